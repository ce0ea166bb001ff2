// The colourway side of a design: IBaseColor, one base colour (its CIE XYZ values and, with the
// colourway module, its HSV, RGB and key), declared up to GetXYZ, the slot the screens call;
// IColorwayHeader and IColorwayColor, one colourway and its colours, declared with the slots the
// screen info header and the name checks call and ReservedNN placeholders for the others, which
// the colourway module fills. Declarations only.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IBaseColor : public IUnknown {
    // Slot 3: the colour's CIE XYZ values.
    virtual HRESULT STDMETHODCALLTYPE GetXYZ(float* u_pdbX, float* u_pdbY, float* u_pdbZ) = 0;
};
DEFINE_INTERFACE_IID(IBaseColor, IIDTEXT_IBaseColor)

struct IColorwayHeader : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    // Slot 18: a new copy of the colourway's name.
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* u_pbstrName) = 0;
};
DEFINE_INTERFACE_IID(IColorwayHeader, IIDTEXT_IColorwayHeader)

// The colours of one colourway; u_usScreenNr is a colour index.
struct IColorwayColor : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    // Slot 12: lists the package for the colour; a package already listed records 4334.
    virtual HRESULT STDMETHODCALLTYPE AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) = 0;
    // Slot 13: removes the package's entry of the colour.
    virtual HRESULT STDMETHODCALLTYPE RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    // Slot 20: the colour's first entry of the old package takes the new number.
    virtual HRESULT STDMETHODCALLTYPE ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr,
                                                       USHORT u_usNewPackageNr) = 0;
};
DEFINE_INTERFACE_IID(IColorwayColor, IIDTEXT_IColorwayColor)
