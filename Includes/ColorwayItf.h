// The colourway side of a design: IBaseColor, one base colour (its CIE XYZ values and, with the
// colourway module, its HSV, RGB and key). Declared up to GetXYZ, the slot the screens call.
// Declarations only.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Unknown.h"

struct IBaseColor : public IUnknown {
    // Slot 3: the colour's CIE XYZ values.
    virtual HRESULT STDMETHODCALLTYPE GetXYZ(float* u_pdbX, float* u_pdbY, float* u_pdbZ) = 0;
};
DEFINE_INTERFACE_IID(IBaseColor, IIDTEXT_IBaseColor)
