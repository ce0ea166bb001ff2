// IColorInfo, the colour info of a design (ColorInfoUnit), as its screen info header and the name
// checks reach it: the screen info header, the colourways and their count. Only those slots are
// declared; the others are ReservedNN placeholders that the colour info's own module fills.
// Declarations only.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IScreenInfoHeader;
struct IColorwayHeader;

struct IColorInfo : public IUnknown {
    // Slot 3: the screen info header with a reference (null while there is none).
    virtual HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(/* [opaque] */ IScreenInfoHeader** u_ppIScreenInfoHeader) = 0;
    // Slot 4: colourway u_usColorwayNr with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetColorwayHeader(USHORT u_usColorwayNr, /* [opaque] */ IColorwayHeader** u_ppIColorwayHeader) = 0;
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
    // Slot 16: the number of colourways.
    virtual HRESULT STDMETHODCALLTYPE GetNumberOfColorways(USHORT* u_pusNrOfColorways) = 0;
};
DEFINE_INTERFACE_IID(IColorInfo, IIDTEXT_IColorInfo)
