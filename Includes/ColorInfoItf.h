// IColorInfo, the colour info of a design (ColorInfoUnit), as its screen info header, its
// colourways and the name checks reach it: the screen info header, the colourways and their count,
// the current colourway and the mode. Only those slots are declared; the others are ReservedNN
// placeholders that the colour info's own module fills. Declarations only.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibEnums.h"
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
    // Slot 6: the current colourway.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentColorway(USHORT* u_pusCurrentColorway) = 0;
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
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved25() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32() = 0;
    // Slot 33: the colour info mode (a bit set of _EColorInfoMode).
    virtual HRESULT STDMETHODCALLTYPE GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode) = 0;
};
DEFINE_INTERFACE_IID(IColorInfo, IIDTEXT_IColorInfo)
