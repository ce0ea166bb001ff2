// The screen info header's list operations and the screen operations with logic of their own:
// checks, the cached anything-protected flag, events through the pattern, and the colourways.
#include <cstring>
#include <string>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/HeaderGuard.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Includes/ColorwayItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ServiceItf.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Format.h"

using screeninfo_detail::Raise;

namespace {

// Passed as model number to AddScreenToPackage, this value means that only the colourways are told
// and the screen's own positions stay as they are. It cannot serve as a real model number there.
constexpr USHORT kKeepPositions = 255;

// Tests for three exact values and not for a range, so 255 or 257 is refused just like 0.
bool ValidShades(USHORT shades)
{
    return shades == 2 || shades == 256 || shades == 4096;
}

}  // namespace

// ---- helpers -----------------------------------------------------------------------------------

CScreenInfo& CScreenInfoHeader::ScreenOrRaise(USHORT nr, int line) const
{
    // The line is the caller's own, so the recorded error names the place that asked for the
    // screen. The test must come first, because the slot is dereferenced right after it.
    if (!HoldsScreen(nr))
        Raise(SCREENINFO_E_NOSCREEN, line);
    // The reference is to the screen object and not to its slot. It survives the shifting done by
    // RemoveScreen, but not the removal of that very screen.
    return *m_screens[nr];
}

// Returns the stored pointer without taking a reference, so callers use it within the current call
// and must not release it.
IPattern* CScreenInfoHeader::PatternOrRaise(int line) const
{
    if (!m_pPattern)
        Raise(OMBRA_E_NULLPOINTER, line);
    return m_pPattern;
}

// Asks the pattern afresh each time instead of keeping the number, so added or removed packages
// are seen at once. Valid package numbers run from 0 to one less than the result.
USHORT CScreenInfoHeader::NrOfPackages()
{
    IPattern* pattern = PatternOrRaise(__LINE__);
    USHORT packages = 0;
    ThrowIfFailed(pattern->GetNrOfPackages(&packages), pattern);
    return packages;
}

// Fetches the pattern's IObserving interface for each event. A pattern without it, or an observer
// call that fails, becomes an exception and so fails the operation that sent the event. Events
// without data pass null and 0.
void CScreenInfoHeader::Inform(_EObserverEvent reason, void* data, int size)
{
    IPattern* pattern = PatternOrRaise(__LINE__);
    CComPtr<IObserving> observing;
    ThrowIfFailed(pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), pattern);
    ThrowIfFailed(observing->InformObservers(reason, data, size), observing);
}

// The event data is the address of a local two-byte copy of the screen number. It is gone when
// this method returns, so an observer has to copy the number if it needs it later.
void CScreenInfoHeader::InformScreen(_EObserverEvent reason, USHORT nr)
{
    USHORT screenNr = nr;
    Inform(reason, &screenNr, sizeof(screenNr));
}

// Works out afresh whether any screen that shows its protection has a protected shade, for
// IsAnythingProtected to read. Every operation that adds or removes a screen, or changes
// protection through this header, ends with it.
void CScreenInfoHeader::RecomputeProtected()
{
    bool any = false;
    for (USHORT i = 0; i < m_usNrOfScreens && !any; ++i) {
        const CScreenInfo* screen = m_screens[i].get();
        if (!screen)
            continue;
        bool show = false;
        screen->GetShowProtect(&show);
        // Protected shades count only while the screen shows them, which is why SetShowProtect has
        // to recompute as well.
        if (!show)
            continue;
        // Shade 0 is left out. A screen of 256 shades with only shade 0 protected does not count,
        // while one with shade 5 protected ends both loops at once.
        for (int shade = 1; shade < screen->GetNrOfShades() && !any; ++shade)
            any = screen->IsProtected(shade) != 0;
    }
    // Stored once at the end, so an exception during the search leaves the previous flag in force.
    m_bAnythingProtected = any;
}

// Runs the call for every colourway of the pattern and throws when one returns a failure. There is
// no rollback: if the third of five fails, the first two stay changed and the last two are not
// reached.
template <class Call>
void CScreenInfoHeader::ForEachColorway(Call&& call)
{
    IPattern* pattern = PatternOrRaise(__LINE__);
    CComPtr<IColorInfo> colorInfo;
    ThrowIfFailed(pattern->GetColorInfo(&colorInfo), pattern);
    // A pattern without colour information has no colourways to tell, so this counts as success.
    if (!colorInfo)
        return;
    USHORT count = 0;
    ThrowIfFailed(colorInfo->GetNumberOfColorways(&count), colorInfo);
    for (USHORT k = 0; k < count; ++k) {
        // Declared inside the loop so that each pass starts with an empty pointer and releases its
        // colourway at the end, also when something throws.
        CComPtr<IColorwayHeader> colorway;
        ThrowIfFailed(colorInfo->GetColorwayHeader(k, &colorway), colorInfo);
        if (!colorway)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CComPtr<IColorwayColor> colors;
        ThrowIfFailed(colorway->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colors)), colorway);
        ThrowIfFailed(call(colors.p), colors);
    }
}

// ---- IScreenInfoHeader: the list ---------------------------------------------------------------

HRESULT CScreenInfoHeader::GetNrOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens)
{
    if (!u_pusNrOfScreens)
        return E_POINTER;
    return Guarded<kR>(__LINE__, [&] {
        // Numbers run from 0, so with three packages 3 is already refused.
        if (u_usPackageNr >= NrOfPackages())
            Raise(SCREENINFO_E_NOPACKAGE, __LINE__);
        // Package 0 holds every screen of the list, so the count is known without asking the
        // screens for a position.
        if (u_usPackageNr == 0) {
            *u_pusNrOfScreens = m_usNrOfScreens;
            return;
        }
        // Counted in a local, so the caller's variable changes only once all screens have
        // answered.
        USHORT count = 0;
        for (USHORT i = 0; i < m_usNrOfScreens; ++i) {
            if (ScreenOrRaise(i, __LINE__).GetImageModelPosition(u_usPackageNr) != CScreenInfo::kNoModel)
                ++count;
        }
        *u_pusNrOfScreens = count;
    });
}

// Counts first and fills afterwards. If screens 1 and 3 of four have a position in package 2, the
// result is a count of 2 and the array 1, 3. The array comes from CoTaskMemAlloc and the caller
// frees it with CoTaskMemFree; with no screens it is null.
HRESULT CScreenInfoHeader::GetScreensFromSecondaryPackage(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                                          USHORT** u_ppScreens)
{
    if (!u_pusNrOfScreens || !u_ppScreens)
        return E_POINTER;
    return Guarded<kRM>(__LINE__, [&] {
        if (u_usPackageNr == 0)
            Raise(SCREENINFO_E_NOPACKAGE, __LINE__);
        USHORT count = 0;
        // This call also checks the package number against the upper limit and finds empty slots,
        // so the filling loop below can use the screens directly.
        ThrowIfFailed(GetNrOfScreens(u_usPackageNr, &count), static_cast<IScreenInfoHeader*>(this));
        USHORT* screens = nullptr;
        if (count > 0) {
            screens = static_cast<USHORT*>(CoTaskMemAlloc(count * sizeof(USHORT)));
            if (!screens)
                Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
            USHORT filled = 0;
            // The bound on filled keeps the loop inside the memory allocated for count entries.
            for (USHORT i = 0; i < m_usNrOfScreens && filled < count; ++i) {
                if (m_screens[i]->GetImageModelPosition(u_usPackageNr) != CScreenInfo::kNoModel)
                    screens[filled++] = i;
            }
        }
        *u_pusNrOfScreens = count;
        *u_ppScreens = screens;
    });
}

HRESULT CScreenInfoHeader::SetNrOfScreens(USHORT u_usNrOfScreens)
{
    // Any other number would hand AddScreen an occupied slot or leave empty slots inside the
    // list; only the number of screens held is accepted.
    if (u_usNrOfScreens != m_usNrOfScreens) {
        // This method runs outside Guarded, so it has to record the error itself. The caller gets
        // E_FAIL, and the specific code is found only in the recorded error.
        SetError(SCREENINFO_E_NOSCREEN, __LINE__, screeninfo_detail::kHeaderSource);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CScreenInfoHeader::GetNrOfOverlays(USHORT* u_pusNrOfOverlays)
{
    if (!u_pusNrOfOverlays)
        return E_POINTER;
    *u_pusNrOfOverlays = m_usNrOfOverlays;
    return S_OK;
}

HRESULT CScreenInfoHeader::GetOffsetToFirstScreenInfo(ULONGLONG* u_pui64OffsetToFirstScreenInfo)
{
    if (!u_pui64OffsetToFirstScreenInfo)
        return E_POINTER;
    *u_pui64OffsetToFirstScreenInfo = m_ui64OffsetToFirstScreen;
    return S_OK;
}

HRESULT CScreenInfoHeader::SetOffsetToFirstScreenInfo(ULONGLONG u_ui64OfffsetToFirstScreenInfo)
{
    m_ui64OffsetToFirstScreen = u_ui64OfffsetToFirstScreenInfo;
    return S_OK;
}

// Builds the screen completely, picks its default name, and only then puts it into the list, so a
// failure on the way leaves the list as it was. The new screen's number is the old count.
HRESULT CScreenInfoHeader::AddScreen(_EHalftoneMode u_eHalftoneMode, USHORT u_usModelNr)
{
    return Guarded<kRM>(__LINE__, [&] {
        if (m_usNrOfScreens >= kMaxScreens)
            Raise(SCREENINFO_E_TOOMANY, __LINE__);
        const USHORT nr = m_usNrOfScreens;
        auto screen = std::make_unique<CScreenInfo>(PatternOrRaise(__LINE__), nr,
                                                    static_cast<unsigned short>(u_eHalftoneMode), u_usModelNr);
        // Until the screen is in the list, its sets have to be destroyed here before the exception
        // goes on and the unique_ptr deletes the screen.
        try {
            // The default name number: the count, or the next number no screen is named after.
            unsigned int n = nr;
            // Each new number is compared with all screens again, since it may clash with an
            // earlier one. With three screens named 0, 3 and 4 the search starts at 3, finds 3 and
            // 4 taken and settles on 5. It ends because nr screens can block at most nr numbers.
            for (bool taken = true; taken;) {
                taken = false;
                const COmbraBSTR text(win32::Format("%u", n).c_str());
                for (USHORT i = 0; i < nr && !taken; ++i) {
                    COmbraBSTR name;
                    m_screens[i]->GetName(&name);
                    taken = name.View() == text.View();
                }
                if (taken)
                    ++n;
            }
            // The name number may differ from the slot: in the example above, slot 3 gets 5.
            screen->Renumber(static_cast<unsigned short>(n));
            // The first screen becomes the background. RemoveScreen keeps such a screen, and
            // GetWrongPPs begins its search behind slot 0.
            if (nr == 0)
                screen->MakeBackground();
        } catch (...) {
            screen->DestroySets();
            throw;
        }
        m_screens[nr] = std::move(screen);
        // Raised after the slot is filled and before the recomputation, which looks only at slots
        // below the count.
        ++m_usNrOfScreens;
        // A screen that arrives protected counts at once.
        RecomputeProtected();
    });
}

// Removes a screen and closes the gap, so the numbers of all later screens drop by one. Numbers
// that callers remembered from before no longer fit.
HRESULT CScreenInfoHeader::RemoveScreen(USHORT u_usScreenNr)
{
    return Guarded<kR>(__LINE__, [&] {
        if (u_usScreenNr >= m_usNrOfScreens)
            Raise(SCREENINFO_E_NOSCREEN, __LINE__);
        CScreenInfo& going = ScreenOrRaise(u_usScreenNr, __LINE__);
        bool background = false;
        going.IsBackground(&background);
        // The background screen is kept and the call still succeeds, so success alone does not
        // prove that a screen has gone.
        if (background)
            return;
        going.DestroySets();
        m_screens[u_usScreenNr].reset();
        // Removing 1 from four screens moves 2 to 1 and 3 to 2 and leaves a count of 3. Going
        // upwards matters, as each target slot has just been emptied.
        for (USHORT j = static_cast<USHORT>(u_usScreenNr + 1); j < m_usNrOfScreens; ++j) {
            m_screens[j - 1] = std::move(m_screens[j]);
            CScreenInfo& moved = *m_screens[j - 1];
            // Both numbers must follow the new slot, the screen's own and the one kept for its
            // output.
            moved.Renumber(static_cast<unsigned short>(j - 1));
            moved.SetOutputScreenNr(static_cast<unsigned short>(j - 1));
        }
        --m_usNrOfScreens;
        m_screens[m_usNrOfScreens].reset();
        // The removed screen may have been the only protected one.
        RecomputeProtected();
    });
}

// Finds a screen by its exact name, compared as UTF-8 with upper and lower case distinct. The
// result is preset to -1, so an unknown name gives -1 together with success, and the first match
// wins.
HRESULT CScreenInfoHeader::GetScreenNr(BSTR u_bstrName, short* u_pshScreenNr)
{
    if (!u_pshScreenNr)
        return E_POINTER;
    *u_pshScreenNr = -1;
    return Guarded<kM>(__LINE__, [&] {
        const std::string wanted = com::BstrToUtf8(u_bstrName);
        for (USHORT i = 0; i < m_usNrOfScreens; ++i) {
            COmbraBSTR name;
            ScreenOrRaise(i, __LINE__).GetName(&name);
            if (com::BstrToUtf8(name) == wanted) {
                *u_pshScreenNr = static_cast<short>(i);
                return;
            }
        }
    });
}

HRESULT CScreenInfoHeader::GetScreenNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr, short* u_pshScreenNr)
{
    if (!u_pshScreenNr)
        return E_POINTER;
    *u_pshScreenNr = -1;
    return Guarded<kR>(__LINE__, [&] {
        for (USHORT i = 0; i < m_usNrOfScreens; ++i) {
            // The position is read as signed but the model number is not. A position of 65535
            // becomes -1 and does not match model number 65535, so only positions up to 32767 can
            // be found.
            const auto position = static_cast<short>(ScreenOrRaise(i, __LINE__).GetImageModelPosition(u_usPackageNr));
            if (static_cast<int>(position) == static_cast<int>(u_usModelNr)) {
                *u_pshScreenNr = static_cast<short>(i);
                return;
            }
        }
    });
}

// Looks at no screen and returns the flag last stored by RecomputeProtected, so code that changes
// protection has to refresh it.
HRESULT CScreenInfoHeader::IsAnythingProtected(char* u_pboProtect)
{
    if (!u_pboProtect)
        return E_POINTER;
    *u_pboProtect = m_bAnythingProtected ? 1 : 0;
    return S_OK;
}

// Lists the screens whose status is not ePPCorrect, provided there is a calibrator. The caller
// must go by the count: when it is 0, the array pointer has not been written. Otherwise the caller
// frees both strings of each record and then the array.
HRESULT CScreenInfoHeader::GetWrongPPs(char* u_pboCalibrator, USHORT* u_pusNrOfScreens, _WrongPP** u_ppStructOfWrongPP)
{
    if (!u_pboCalibrator || !u_pusNrOfScreens || !u_ppStructOfWrongPP)
        return E_POINTER;
    *u_pusNrOfScreens = 0;
    return Guarded<kM>(__LINE__, [&] {
        CComPtr<ICalibrator> calibrator;
        DllGetCalibrator(&calibrator);
        if (!calibrator) {
            *u_pboCalibrator = 0;
            return;
        }
        *u_pboCalibrator = 1;
        std::vector<USHORT> wrong;
        // Starts at 1 and so leaves the first screen out.
        for (USHORT i = 1; i < m_usNrOfScreens; ++i) {
            if (ScreenOrRaise(i, __LINE__).GetPPStatus() != ePPCorrect)
                wrong.push_back(i);
        }
        if (wrong.empty())
            return;
        auto* records = static_cast<_WrongPP*>(CoTaskMemAlloc(wrong.size() * sizeof(_WrongPP)));
        if (!records)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        // The zeroes make the cleanup below possible: records not yet filled hold null strings,
        // which SysFreeString ignores.
        std::memset(records, 0, wrong.size() * sizeof(_WrongPP));
        bool modified = false;
        try {
            for (size_t k = 0; k < wrong.size(); ++k) {
                const CScreenInfo& screen = *m_screens[wrong[k]];
                _WrongPP& record = records[k];
                record.ePPStatus = screen.GetPPStatus();
                record.usScreenNr = wrong[k];
                screen.GetName(&record.bstrScreenName);
                // The second name depends on the status: for a file not found it is the name the
                // screen asks for, otherwise the wrong name that the screen has noted.
                if (record.ePPStatus == ePPNotFound)
                    screen.GetProductionName(&record.bstrPPName);
                else
                    screen.GetWrongPPName(&record.bstrPPName);
                // One record with a status other than ePPNotFound is enough to have the pattern
                // marked modified.
                modified = modified || record.ePPStatus != ePPNotFound;
            }
            if (modified) {
                IPattern* pattern = PatternOrRaise(__LINE__);
                ThrowIfFailed(pattern->SetModifiedFlag(1), pattern);
            }
        } catch (...) {
            // Frees the strings of all records and then the array, because the caller receives
            // nothing when this fails. The count is still 0 from the start.
            for (size_t k = 0; k < wrong.size(); ++k) {
                SysFreeString(records[k].bstrScreenName);
                SysFreeString(records[k].bstrPPName);
            }
            CoTaskMemFree(records);
            throw;
        }
        *u_pusNrOfScreens = static_cast<USHORT>(wrong.size());
        *u_ppStructOfWrongPP = records;
    });
}

// ---- IScreenInfo: screen operations with logic of their own ------------------------------------

HRESULT CScreenInfoHeader::SetName(USHORT u_usScreenNr, BSTR u_strName)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        IPattern* pattern = PatternOrRaise(__LINE__);
        // A null or empty name becomes a real empty string, so the steps below need not deal with
        // null.
        COmbraBSTR name(com::BstrView(u_strName).empty() ? u"" : static_cast<const OLECHAR*>(u_strName));
        CComPtr<IColorInfo> colorInfo;
        // The name is checked only if there is colour information. The check receives the address
        // of the local string, and what the string holds afterwards is what the screen gets.
        ThrowIfFailed(pattern->GetColorInfo(&colorInfo), pattern);
        if (colorInfo)
            CheckScreenName(pattern, &name.m_str, static_cast<short>(u_usScreenNr));
        screen.SetName(name);
        // Sent after the name is set, so an observer that asks for the name gets the new one.
        InformScreen(ObserverEvent_ScreenNameChanged, u_usScreenNr);
        ThrowIfFailed(pattern->SaveVariableTags(1), pattern);
    });
}

HRESULT CScreenInfoHeader::SetNrOfShades(USHORT u_usScreenNr, USHORT u_usNrOfShades)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        // The sets load graphs of these sizes only: a screen of any other would save but never
        // load again.
        if (!ValidShades(u_usNrOfShades))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        IPattern* pattern = PatternOrRaise(__LINE__);
        // Goes out while the screen still has its old number of shades. The shading event must
        // follow the change, and the overlay update comes last because it works from the new
        // state.
        Inform(ObserverEvent_BeforeDocChanged, nullptr, 0);
        screen.SetNrOfShades(u_usNrOfShades);
        // The observers get two USHORT values, screen number first: screen 3 changed to 256 shades
        // arrives as 3, 256.
        USHORT shading[2] = {u_usScreenNr, u_usNrOfShades};
        Inform(ObserverEvent_ScreenShadingChanged, shading, sizeof(shading));
        ThrowIfFailed(pattern->UpdateStructForOverlayCalc(1), pattern);
    });
}

// Protects or frees one shade, marks the pattern modified, tells the observers and refreshes the
// cached flag. The pattern is fetched first, so without one the screen is not changed at all.
HRESULT CScreenInfoHeader::Protect(USHORT u_usScreenNr, int u_inShadeNr, char u_boProtect)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        IPattern* pattern = PatternOrRaise(__LINE__);
        screen.Protect(u_inShadeNr, u_boProtect ? 1 : 0);
        ThrowIfFailed(pattern->SetModifiedFlag(1), pattern);
        InformScreen(ObserverEvent_ProtectAreaChanged, u_usScreenNr);
        RecomputeProtected();
    });
}

HRESULT CScreenInfoHeader::SetProtect(USHORT u_usScreenNr, char u_boTransparency, int u_inSize, char* u_paboProtect)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        IPattern* pattern = PatternOrRaise(__LINE__);
        // When the screen answers false, the call ends with success but without the modified mark,
        // the event or the recomputation.
        if (!screen.SetProtect(u_boTransparency != 0, u_inSize, u_paboProtect))
            return;
        ThrowIfFailed(pattern->SetModifiedFlag(1), pattern);
        InformScreen(ObserverEvent_ProtectAreaChanged, u_usScreenNr);
        RecomputeProtected();
    });
}

HRESULT CScreenInfoHeader::SetMark(USHORT u_usScreenNr, char u_boTransparency, int u_inSize, char* u_paboMark,
                                   char u_boUpdate)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        // The order of the two conditions matters: the marks are handed to the screen in any case,
        // and u_boUpdate decides only whether the pattern and the observers hear of it.
        if (!screen.SetMark(u_boTransparency != 0, u_inSize, u_paboMark) || !u_boUpdate)
            return;
        IPattern* pattern = PatternOrRaise(__LINE__);
        Inform(ObserverEvent_BeforeDocChanged, nullptr, 0);
        ThrowIfFailed(pattern->SetModifiedFlag(1), pattern);
        InformScreen(ObserverEvent_MarkAreaChanged, u_usScreenNr);
        ThrowIfFailed(pattern->UpdateStructForOverlayCalc(1), pattern);
    });
}

HRESULT CScreenInfoHeader::SetShowProtect(USHORT u_usScreenNr, char u_boShowProtect)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        screen.SetShowProtect(u_boShowProtect != 0);
        InformScreen(ObserverEvent_ProtectChanged, u_usScreenNr);
        RecomputeProtected();
    });
}

HRESULT CScreenInfoHeader::SetShowMark(USHORT u_usScreenNr, char u_boShowMark, char u_boUpdate)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        bool current = false;
        screen.GetShowMark(&current);
        // Compares the raw char with 0 or 1, so callers should pass just these. A 2 does not equal
        // a flag that is already on and would run through the whole change again.
        if (static_cast<char>(current) == u_boShowMark)
            return;
        // Must precede the change, so that observers can still see the old state. Without
        // u_boUpdate the flag changes silently.
        if (u_boUpdate)
            Inform(ObserverEvent_BeforeDocChanged, nullptr, 0);
        screen.SetShowMark(u_boShowMark != 0);
        if (u_boUpdate) {
            IPattern* pattern = PatternOrRaise(__LINE__);
            ThrowIfFailed(pattern->UpdateStructForOverlayCalc(1), pattern);
            InformScreen(ObserverEvent_MarkChanged, u_usScreenNr);
        }
    });
}

HRESULT CScreenInfoHeader::IsScreenMarked(USHORT u_usScreenNr, char* u_pboMarked)
{
    if (!u_pboMarked)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        *u_pboMarked = 0;
        // Starts at shade 0, unlike the search for protected shades, which begins at 1.
        for (int shade = 0; shade < screen.GetNrOfShades(); ++shade) {
            if (screen.IsMarked(shade)) {
                *u_pboMarked = 1;
                return;
            }
        }
    });
}

HRESULT CScreenInfoHeader::GetHalftoneValue(USHORT u_usScreenNr, USHORT u_usShade, USHORT* u_pusValue)
{
    if (!u_pusValue)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        // Only screens read or written in the older form hold the table; a shade beyond it is
        // refused like one beyond the screen's shades.
        const std::vector<uint16_t>& table = screen.HalftoneTable();
        // Three limits apply. With 4096 shades and a table of 256 entries, shade 300 passes the
        // first but is refused by the last.
        if (u_usShade >= screen.GetNrOfShades() || !screen.HasHalftoneTable() || u_usShade >= table.size())
            Raise(OMBRA_E_INDEX, __LINE__);
        *u_pusValue = table[u_usShade];
    });
}

HRESULT CScreenInfoHeader::GetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, short* u_pshModelNr)
{
    if (!u_pshModelNr)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        // The number itself is not used. The call matters because it throws when the pattern is
        // missing or cannot answer.
        NrOfPackages();
        *u_pshModelNr = static_cast<short>(screen.GetImageModelPosition(u_usPackageNr));
    });
}

HRESULT CScreenInfoHeader::SetImageModelPosition(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        // Package 0 is allowed here, whereas adding to or removing from a package refuses it.
        if (u_usPackageNr >= NrOfPackages())
            Raise(SCREENINFO_E_NOPACKAGE, __LINE__);
        screen.SetImageModelPosition(u_usPackageNr, u_usModelNr);
    });
}

HRESULT CScreenInfoHeader::AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr, USHORT u_usModelNr)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        if (u_usPackageNr == 0 || u_usPackageNr >= NrOfPackages())
            Raise(SCREENINFO_E_NOPACKAGE, __LINE__);
        // The colourways come first, so if one of them fails the screen's own position is still
        // unchanged.
        ForEachColorway([&](IColorwayColor* colors) { return colors->AddScreenToPackage(u_usScreenNr, u_usPackageNr); });
        if (u_usModelNr != kKeepPositions)
            screen.AddScreenToPackage(u_usPackageNr, u_usModelNr);
    });
}

HRESULT CScreenInfoHeader::RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        if (u_usPackageNr == 0 || u_usPackageNr >= NrOfPackages())
            Raise(SCREENINFO_E_NOPACKAGE, __LINE__);
        // The reverse of AddScreenToPackage: the screen gives up its position before the
        // colourways are told, so it stays removed even if a colourway fails.
        screen.RemoveScreenFromPackage(u_usPackageNr);
        ForEachColorway(
            [&](IColorwayColor* colors) { return colors->RemoveScreenFromPackage(u_usScreenNr, u_usPackageNr); });
    });
}

// Renumbers the package in the screen and then in every colourway, so that both keep the same
// number. Neither package number is checked against the pattern's count here.
HRESULT CScreenInfoHeader::ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr, USHORT u_usNewPackageNr)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& screen) {
        screen.ReplacePackageNr(u_usOldPackageNr, u_usNewPackageNr);
        ForEachColorway([&](IColorwayColor* colors) {
            return colors->ReplacePackageNr(u_usScreenNr, u_usOldPackageNr, u_usNewPackageNr);
        });
    });
}

// ---- overlays ----------------------------------------------------------------------------------

HRESULT CScreenInfoHeader::GetNrOfScreensForOverlay(USHORT u_usOverlayNr, USHORT* u_pusNrOfScreensForOverlay)
{
    if (!u_pusNrOfScreensForOverlay)
        return E_POINTER;
    return OnOverlay<kNone>(u_usOverlayNr, __LINE__,
                            [&](COverlayTable& overlay) { *u_pusNrOfScreensForOverlay = overlay.GetNrOfScreens(); });
}

HRESULT CScreenInfoHeader::GetNrOfPixelValues(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues)
{
    if (!u_pusNrOfPixelValues)
        return E_POINTER;
    return OnOverlay<kNone>(u_usOverlayNr, __LINE__,
                            [&](COverlayTable& overlay) { *u_pusNrOfPixelValues = overlay.GetNrOfPixelValues(); });
}

namespace {

// One of the overlay's array getters into the caller's count and array.
template <class Get>
auto HandOutArray(USHORT* count, USHORT** values, Get get)
{
    // Captures by value because the lambda is used after this function has returned, when
    // references to its parameters would be dead. The getter fills the array and returns the
    // count, which is stored only if the getter does not throw.
    return [=](COverlayTable& overlay) { *count = (overlay.*get)(values); };
}

}  // namespace

HRESULT CScreenInfoHeader::GetScreens(USHORT u_usOverlayNr, USHORT* u_pusNrOfScreens, USHORT** u_ppusScreens)
{
    if (!u_pusNrOfScreens || !u_ppusScreens)
        return E_POINTER;
    // The member pointer chooses the getter, so this and the three methods below differ only in
    // the array they ask for.
    return OnOverlay<kM>(u_usOverlayNr, __LINE__, HandOutArray(u_pusNrOfScreens, u_ppusScreens, &COverlayTable::GetScreens));
}

HRESULT CScreenInfoHeader::GetPixelValues(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusPixelValues)
{
    if (!u_pusNrOfPixelValues || !u_ppusPixelValues)
        return E_POINTER;
    return OnOverlay<kM>(u_usOverlayNr, __LINE__,
                         HandOutArray(u_pusNrOfPixelValues, u_ppusPixelValues, &COverlayTable::GetPixelValues));
}

HRESULT CScreenInfoHeader::GetDensities(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusDensities)
{
    if (!u_pusNrOfPixelValues || !u_ppusDensities)
        return E_POINTER;
    return OnOverlay<kM>(u_usOverlayNr, __LINE__,
                         HandOutArray(u_pusNrOfPixelValues, u_ppusDensities, &COverlayTable::GetDensities));
}

HRESULT CScreenInfoHeader::GetIndices(USHORT u_usOverlayNr, USHORT* u_pusNrOfPixelValues, USHORT** u_ppusIndices)
{
    if (!u_pusNrOfPixelValues || !u_ppusIndices)
        return E_POINTER;
    return OnOverlay<kM>(u_usOverlayNr, __LINE__,
                         HandOutArray(u_pusNrOfPixelValues, u_ppusIndices, &COverlayTable::GetIndices));
}
