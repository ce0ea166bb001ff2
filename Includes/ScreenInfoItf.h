// The screens of a design as their neighbours reach them: IScreenInfoHeader, the screen info
// header's face for the list as a whole (declared up to GetScreensFromSecondaryPackage, which the
// colourways call), and IScreenInfo, its face that names a screen by its number (GetNrOfShades for
// the output parameter sets, GetInvolvedPackages for the colourways). The slots around them are
// ReservedNN placeholders. Declarations only.
//
// Threads: called on the thread of the pattern's apartment.
#pragma once

#include "Defines/TypeLibIids.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IScreenInfoHeader : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    // Slot 7: the numbers of the screens of a package other than 0, in task-allocator memory that
    // the caller frees (null for none).
    virtual HRESULT STDMETHODCALLTYPE GetScreensFromSecondaryPackage(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                                     USHORT** u_ppScreens) = 0;
};
DEFINE_INTERFACE_IID(IScreenInfoHeader, IIDTEXT_IScreenInfoHeader)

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
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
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
    virtual HRESULT STDMETHODCALLTYPE Reserved33() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved38() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved39() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved40() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved41() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved43() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved44() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved45() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved46() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved47() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved48() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved49() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved50() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved51() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved52() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved53() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved54() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved55() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved56() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved57() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved58() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved59() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved60() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved61() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved62() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved63() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved64() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved65() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved66() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved67() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved68() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved69() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved70() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved71() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved72() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved73() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved74() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved75() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved76() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved77() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved78() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved79() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved80() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved81() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved82() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved83() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved84() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved85() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved86() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved87() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved88() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved89() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved90() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved91() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved92() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved93() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved94() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved95() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved96() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved97() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved98() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved99() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved100() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved101() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved102() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved103() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved104() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved105() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved106() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved107() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved108() = 0;
    // Slot 109: the packages that hold the screen, in task-allocator memory that the caller
    // frees (nothing is allocated, and the array pointer not written, for a count of 0).
    virtual HRESULT STDMETHODCALLTYPE GetInvolvedPackages(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages,
                                                          USHORT** u_ppusPackageNrs) = 0;
};
DEFINE_INTERFACE_IID(IScreenInfo, IIDTEXT_IScreenInfo)
