// IScreenInfo, the screens of a design (the screen info header's face that names a screen by its
// number), as the output parameter sets reach it. Declared up to GetNrOfShades; the slots before
// it are ReservedNN placeholders. Declarations only.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IScreenInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    // Slot 10: the number of shades of the screen (2, 256 or 4096).
    virtual HRESULT STDMETHODCALLTYPE GetNrOfShades(USHORT u_usScreenNr, USHORT* u_pusNrOfShades) = 0;
};
DEFINE_INTERFACE_IID(IScreenInfo, IIDTEXT_IScreenInfo)
