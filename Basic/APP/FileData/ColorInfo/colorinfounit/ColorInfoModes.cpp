// The picture entries of the packages, the two saved-state lists and the colour-info mode with
// the state rewrites that a change of mode makes in every package.
#include <algorithm>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfo.h"
#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfoEvents.h"
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Includes/OmbraException.h"
#include "platform/com/TaskMem.h"

using namespace colorinfo;

namespace {

constexpr const char* kSource = "ColorInfo";
// Error number raised when a package that already has a picture entry is given a second one.
constexpr int kPackageHeld = 4334;
// Values of `inKind` in the saved records: a picture record carries screen number 0, so the kind
// and not the screen number tells the two apart.
constexpr int32_t kPictureKind = 2;
constexpr int32_t kScreenKind = 0;
// A saved record with this screen number is skipped on restore, whatever its kind.
constexpr USHORT kUnused = 0xFFFF;

// Throws a heap-allocated exception by pointer, so whoever catches it takes over ownership. Use it
// only inside a body run by OmbraMethodBody, as the methods here do.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// Strips the option bits, which all lie above the low ten: 0x20021 gives 0x21, so setting or
// clearing bit 17 does not count as a change of main mode.
int32_t MainMode(int32_t mode)
{
    return mode & kMainModeMask;
}

// Expects a value already passed through MainMode, because it compares for equality; with an
// option bit still set the answer would be false.
bool IsEditMode(int32_t main)
{
    return main == ColorInfoMode_Edit || main == ColorInfoMode_EditEdgeToEdge;
}

bool IsPluginMode(int32_t main)
{
    return main == ColorInfoMode_Plugin || main == ColorInfoMode_PluginNoPicture || main == ColorInfoMode_PluginNoScreens;
}

}  // namespace

// Linear search that returns a pointer into the vector, or null when the package has no picture.
// Adding, removing or assigning entries can invalidate the pointer, so callers look the entry up
// again after calls that reach observers or the pattern.
_UIModelProperties* CColorInfo::Picture(USHORT package)
{
    for (auto& entry : m_pictureProperties) {
        if (entry.usPackageNr == package)
            return &entry;
    }
    return nullptr;
}

// ---- the picture entries -------------------------------------------------------------------

HRESULT CColorInfo::AddPictureProperties(_UIModelProperties u_structUIPictureProp)
{
    // Keeps the rule of one entry per package, which Picture relies on when it returns the first
    // match.
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const USHORT package = u_structUIPictureProp.usPackageNr;
        if (Picture(package))
            Raise(kPackageHeld, __LINE__);
        // The entry must be in the list before its status is adjusted, since SelectPicture finds
        // it by package number and silently does nothing for an unknown one.
        m_pictureProperties.push_back(u_structUIPictureProp);
        if (m_eColorInfoMode & 0xC)
            SelectPicture(package, SelectStatus_Ignore, TRUE);
        if (m_eColorInfoMode & kEditModes)
            SelectPicture(package, SelectStatus_Off, TRUE);
    });
}

// Succeeds even when the package has no picture, and sends no event. Without `u_boAndPackage` the
// other entries keep their numbers and the package merely loses its picture.
HRESULT CColorInfo::RemovePicture(USHORT u_usPackageNr, char u_boAndPackage)
{
    std::erase_if(m_pictureProperties, [&](const _UIModelProperties& e) { return e.usPackageNr == u_usPackageNr; });
    if (u_boAndPackage) {
        // The package itself goes too, so higher numbers move down to close the gap: with entries
        // 0, 1, 2, 3 and package 1 removed, 2 and 3 become 1 and 2.
        for (auto& entry : m_pictureProperties) {
            if (entry.usPackageNr > u_usPackageNr)
                --entry.usPackageNr;
        }
    }
    return S_OK;
}

// Hands out a copy in COM task memory that the caller must release with CoTaskMemFree.
HRESULT CColorInfo::GetPictureProperties(USHORT* u_pusNrOfPackages, _UIModelProperties** u_ppstructUIPictureProp)
{
    if (!u_pusNrOfPackages || !u_ppstructUIPictureProp)
        return E_POINTER;
    const size_t n = m_pictureProperties.size();
    // With no entries the count is set to 0 and the array pointer is left as the caller passed it,
    // so the count has to be checked first.
    if (n > 0) {
        auto* copy = static_cast<_UIModelProperties*>(CoTaskMemAlloc(n * sizeof(_UIModelProperties)));
        if (!copy) {
            SetError(OMBRA_E_OUTOFMEMORY, __LINE__, kSource);
            return E_FAIL;
        }
        std::copy(m_pictureProperties.begin(), m_pictureProperties.end(), copy);
        *u_ppstructUIPictureProp = copy;
    }
    *u_pusNrOfPackages = static_cast<USHORT>(n);
    return S_OK;
}

// Replaces the whole list without events or mode adjustments. A null array is accepted with a
// count of 0, which empties the list.
HRESULT CColorInfo::SetPictureProperties(USHORT u_usNrOfPackages, _UIModelProperties* u_pstructUIPictureProp)
{
    if (u_usNrOfPackages > 0 && !u_pstructUIPictureProp)
        return E_POINTER;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // The entries are copied also when the count is unchanged: a copy of the colour info
        // onto one with as many entries would otherwise keep the target's stale states.
        m_pictureProperties.assign(u_pstructUIPictureProp, u_pstructUIPictureProp + u_usNrOfPackages);
    });
}

// Changes the visibility of a picture and then brings its selection into line with the mode. This
// method and SetSelectedStatusForPicture call each other; the recursion ends because each stores
// its new status before calling the other, and an unchanged toggle status does nothing here.
HRESULT CColorInfo::SetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eToggleStatus, char u_boUpdate,
                                              char* u_pboFound)
{
    if (u_pboFound)
        *u_pboFound = FALSE;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // An unknown package is not an error: the call succeeds and only `u_pboFound` stays FALSE.
        if (!Picture(u_usPackageNr))
            return;
        if (Picture(u_usPackageNr)->eToggleStatus != u_eToggleStatus) {
            const USHORT p = u_usPackageNr;
            // Has to run ahead of the first write, while the old status is still in place.
            if (u_boUpdate)
                BeforeChange();
            // Looked up afresh because BeforeChange may have led to changes in the list.
            Picture(p)->eToggleStatus = u_eToggleStatus;
            // The pattern is marked as modified even when no update was asked for; a change of
            // selection does not do this.
            ThrowIfFailed(Pattern()->SetModifiedFlag(TRUE), m_pPattern);
            if (u_boUpdate) {
                ThrowIfFailed(m_pPattern->UpdateStructForOverlayCalc(TRUE), m_pPattern);
                USHORT data = p;
                PatternNotify(ObserverEvent_TogglePicture, &data, sizeof(data));
            }
            // In the edit modes, showing an ignored picture selects it, and hiding a selected one
            // makes it Ignore. A picture that is visible but merely Off in selection is left
            // alone.
            if (m_eColorInfoMode & kEditModes) {
                const _UIModelProperties* entry = Picture(p);
                if (entry && u_eToggleStatus == SelectStatus_On && entry->eSelectedStatus == SelectStatus_Ignore)
                    SelectPicture(p, SelectStatus_On, TRUE);
                else if (entry && u_eToggleStatus == SelectStatus_Off && entry->eSelectedStatus == SelectStatus_On)
                    SelectPicture(p, SelectStatus_Ignore, TRUE);
            }
            // Comes after the edit-mode rule so that the selection ends equal to the requested
            // toggle status, even if that rule has just chosen Ignore.
            if (m_eColorInfoMode & kSameBrushAndEyeBit)
                SelectPicture(p, u_eToggleStatus, TRUE);
        }
        if (u_pboFound)
            *u_pboFound = TRUE;
    });
}

// A package without a picture reports Off with found FALSE and still returns S_OK, so only the
// found flag separates it from a picture that is really off.
HRESULT CColorInfo::GetToggleStatusForPicture(USHORT u_usPackageNr, _ESelectStatus* u_peToggleStatus, char* u_pboFound)
{
    if (!u_peToggleStatus || !u_pboFound)
        return E_POINTER;
    const _UIModelProperties* entry = Picture(u_usPackageNr);
    *u_peToggleStatus = entry ? entry->eToggleStatus : SelectStatus_Off;
    *u_pboFound = entry ? TRUE : FALSE;
    return S_OK;
}

// Stores the selection and then applies the mode's rules. Those rules also run when the status was
// already the requested one, so selecting a selected picture again still clears the screens.
HRESULT CColorInfo::SetSelectedStatusForPicture(USHORT u_usPackageNr, _ESelectStatus u_eSelectedStatus,
                                                char u_boUpdate, char* u_pboFound)
{
    if (u_pboFound)
        *u_pboFound = FALSE;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const USHORT p = u_usPackageNr;
        _UIModelProperties* entry = Picture(p);
        if (!entry)
            return;
        if (entry->eSelectedStatus != u_eSelectedStatus) {
            entry->eSelectedStatus = u_eSelectedStatus;
            // Observers hear of real changes only, and only when the caller wants an update; mode
            // changes pass FALSE here and send one combined record instead.
            if (u_boUpdate) {
                SelectModelData data;
                data.packageNr = p;
                data.status = u_eSelectedStatus;
                data.update = static_cast<uint8_t>(u_boUpdate);
                PatternNotify(ObserverEvent_SelectModel, &data, sizeof(data));
            }
        }
        // In the edit modes a picture and the screens of its package are not selected together, so
        // selecting the picture turns screens 1 and up off. Screen 0 is left out, as in the other
        // screen loops that change states.
        if (u_eSelectedStatus == SelectStatus_On && (m_eColorInfoMode & kEditModes)) {
            for (USHORT screen = 1; screen < m_usNrOfScreens; ++screen)
                SelectScreen(p, screen, SelectStatus_Off, u_boUpdate);
            // The calls into the pattern may have changed the list, so the earlier pointer is not
            // reused.
            entry = Picture(p);
            // A selected picture must be visible for editing. Only Off is lifted; a toggle status
            // of Ignore stays.
            if (entry && entry->eToggleStatus == SelectStatus_Off)
                TogglePicture(p, SelectStatus_On, TRUE);
        }
        // Passes TRUE whatever `u_boUpdate` says, so a silent selection can still send a toggle
        // event when the two statuses differ.
        if (m_eColorInfoMode & kSameBrushAndEyeBit)
            TogglePicture(p, u_eSelectedStatus, TRUE);
        if (u_pboFound)
            *u_pboFound = TRUE;
    });
}

HRESULT CColorInfo::GetSelectedStatusForPicture(USHORT u_usPackageNr, _ESelectStatus* u_peSelectedStatus,
                                                char* u_pboFound)
{
    if (!u_peSelectedStatus || !u_pboFound)
        return E_POINTER;
    const _UIModelProperties* entry = Picture(u_usPackageNr);
    *u_peSelectedStatus = entry ? entry->eSelectedStatus : SelectStatus_Off;
    *u_pboFound = entry ? TRUE : FALSE;
    return S_OK;
}

// Turns a failure result into an exception for use inside method bodies. The found flag is dropped
// on purpose of use: callers may name a package without a picture and nothing happens.
void CColorInfo::SelectPicture(USHORT package, _ESelectStatus status, char update)
{
    char found = 0;
    ThrowIfFailed(SetSelectedStatusForPicture(package, status, update, &found), static_cast<IColorInfo*>(this));
}

void CColorInfo::TogglePicture(USHORT package, _ESelectStatus status, char update)
{
    char found = 0;
    ThrowIfFailed(SetToggleStatusForPicture(package, status, update, &found), static_cast<IColorInfo*>(this));
}

// Goes through the pattern rather than writing to a colourway directly, so the pattern handles the
// update flag.
void CColorInfo::SelectScreen(USHORT package, USHORT screen, _ESelectStatus status, char update)
{
    ThrowIfFailed(Pattern()->SelectScreen(package, screen, status, update), m_pPattern);
}

// ---- the mode ------------------------------------------------------------------------------------

bool CColorInfo::ScreenState(IColorwayColor* colour, StateKind kind, USHORT screen, USHORT package,
                             _ESelectStatus* out)
{
    // Reads either status through one path. False means that the screen was not found in that
    // package, in which case callers disregard the status.
    char found = 0;
    *out = SelectStatus_Off;
    const HRESULT hr = kind == StateKind::Selected ? colour->GetSelectedStatusForScreen(screen, package, out, &found)
                                                   : colour->GetToggleStatusForScreen(screen, package, out, &found);
    ThrowIfFailed(hr, colour);
    return found != 0;
}

// Takes a snapshot of the pictures and of the current colourway's screens, replacing any earlier
// one. With 2 packages that both have pictures, and 3 screens found in each, the list gets 2 * (1
// + 2) = 6 records, as screen 0 is not saved.
void CColorInfo::SaveStates(StateKind kind, std::vector<SavedModelStatus>& into)
{
    into.clear();
    USHORT packages = 0;
    ThrowIfFailed(Pattern()->GetNrOfPackages(&packages), m_pPattern);
    CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
    for (USHORT i = 0; i < packages; ++i) {
        if (const _UIModelProperties* entry = Picture(i))
            into.push_back({i, kPictureKind, 0,
                            kind == StateKind::Selected ? entry->eSelectedStatus : entry->eToggleStatus});
        for (USHORT j = 1; j < m_usNrOfScreens; ++j) {
            _ESelectStatus status;
            if (ScreenState(colour, kind, j, i, &status))
                into.push_back({i, kScreenKind, j, status});
        }
    }
}

// Gives back saved selections, but only to items that are Ignore now; a status chosen in the
// meantime wins. For example, a screen saved as Off that is now On stays On.
void CColorInfo::RestoreSelections()
{
    std::vector<SavedModelStatus> saved;
    // Swapping empties the member first, so a snapshot is used once and calls made during the loop
    // cannot disturb the iteration.
    saved.swap(m_savedSelections);
    CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
    for (const SavedModelStatus& record : saved) {
        if (record.usScreenNr == kUnused)
            continue;
        if (record.inKind == kPictureKind) {
            const _UIModelProperties* entry = Picture(record.usPackageNr);
            // The mode is already the new one here, so restoring On in an edit mode also turns off
            // the package's screens. Picture records precede their screens in the list, and those
            // screens then no longer count as Ignore.
            if (entry && entry->eSelectedStatus == SelectStatus_Ignore)
                SelectPicture(record.usPackageNr, record.eStatus, TRUE);
        } else {
            _ESelectStatus now;
            if (ScreenState(colour, StateKind::Selected, record.usScreenNr, record.usPackageNr, &now) &&
                now == SelectStatus_Ignore)
                SelectScreen(record.usPackageNr, record.usScreenNr, record.eStatus, TRUE);
        }
    }
}

// Works like RestoreSelections for the toggle statuses, then clears leftover Ignore values. The
// caller has already dropped the same-status bit from the mode, so that rule no longer copies
// these toggles into the selections.
void CColorInfo::RestoreVisibilities()
{
    std::vector<SavedModelStatus> saved;
    saved.swap(m_savedVisibilities);
    CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
    for (const SavedModelStatus& record : saved) {
        if (record.usScreenNr == kUnused)
            continue;
        if (record.inKind == kPictureKind) {
            const _UIModelProperties* entry = Picture(record.usPackageNr);
            if (entry && entry->eToggleStatus == SelectStatus_Ignore)
                TogglePicture(record.usPackageNr, record.eStatus, TRUE);
        } else {
            _ESelectStatus now;
            if (ScreenState(colour, StateKind::Toggle, record.usScreenNr, record.usPackageNr, &now) &&
                now == SelectStatus_Ignore) {
                char found = 0;
                ThrowIfFailed(colour->SetToggleStatusForScreen(record.usScreenNr, record.usPackageNr, record.eStatus,
                                                               TRUE, &found),
                              colour);
            }
        }
    }
    // Whatever is still hidden from the mode becomes merely off.
    std::vector<USHORT> ignored;
    // Package numbers are collected first because TogglePicture reaches observers, which must not
    // happen while iterating over the list itself.
    for (const auto& entry : m_pictureProperties) {
        if (entry.eToggleStatus == SelectStatus_Ignore)
            ignored.push_back(entry.usPackageNr);
    }
    for (USHORT package : ignored)
        TogglePicture(package, SelectStatus_Off, TRUE);
    USHORT packages = 0;
    ThrowIfFailed(Pattern()->GetNrOfPackages(&packages), m_pPattern);
    // Catches screens that had no saved record as well as those whose saved status was itself
    // Ignore.
    for (USHORT i = 0; i < packages; ++i) {
        for (USHORT j = 1; j < m_usNrOfScreens; ++j) {
            _ESelectStatus now;
            if (ScreenState(colour, StateKind::Toggle, j, i, &now) && now == SelectStatus_Ignore) {
                char found = 0;
                ThrowIfFailed(colour->SetToggleStatusForScreen(j, i, SelectStatus_Off, TRUE, &found), colour);
            }
        }
    }
}

// Acts on the masks of the whole colour info, not of one package, and leaves masks that are not
// ordinary untouched.
void CColorInfo::SetOrdinaryMasksOff()
{
    if (m_usNrOfMasks == 0)
        return;
    CComPtr<IMaskInfo> masks = MaskInfo();
    for (USHORT k = 0; k < m_usNrOfMasks; ++k) {
        char ordinary = 0;
        ThrowIfFailed(masks->IsOrdinaryMask(k, &ordinary), masks);
        if (ordinary)
            ThrowIfFailed(masks->SetSelectedStatusForMask(k, SelectStatus_Off), masks);
    }
}

// Rewrites one package in layers: the main mode first, then the package 0 restriction, then the
// same-status rule. Later layers override earlier ones, so their order matters. Selections are
// changed with the update flag off and reported together at the end.
void CColorInfo::ApplyModeToPackage(USHORT i, int32_t mode)
{
    CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
    const int32_t main = MainMode(mode);
    // Reads the status anew on each call, since the selection may change between uses.
    auto pictureSelected = [&] {
        const _UIModelProperties* entry = Picture(i);
        return entry ? entry->eSelectedStatus : SelectStatus_Off;
    };
    auto allScreensIgnore = [&] {
        for (USHORT j = 1; j < m_usNrOfScreens; ++j)
            SelectScreen(i, j, SelectStatus_Ignore, FALSE);
    };

    if (IsEditMode(main)) {
        // Decides whether the picture or the screens keep the selection. If both are On the
        // screens win, and a package without a picture also takes the screen branch.
        bool screenOn = false;
        for (USHORT j = 1; j < m_usNrOfScreens && !screenOn; ++j) {
            _ESelectStatus status;
            screenOn = ScreenState(colour, StateKind::Selected, j, i, &status) && status == SelectStatus_On;
        }
        if (pictureSelected() == SelectStatus_On && !screenOn) {
            // The picture stays selected, so the screens are switched off in each colourway and
            // not just in the current one.
            for (USHORT w = 0; w < m_usNrOfColorways; ++w) {
                CComPtr<IColorwayColor> each = ColorwayColor(w);
                for (USHORT j = 1; j < m_usNrOfScreens; ++j) {
                    char found = 0;
                    ThrowIfFailed(each->SetSelectedStatusForScreen(j, i, SelectStatus_Off, &found), each);
                }
            }
        } else {
            SelectPicture(i, SelectStatus_Off, FALSE);
            for (USHORT j = 1; j < m_usNrOfScreens; ++j) {
                _ESelectStatus toggle, selected;
                if (!ScreenState(colour, StateKind::Toggle, j, i, &toggle) ||
                    !ScreenState(colour, StateKind::Selected, j, i, &selected))
                    continue;
                // Matches selection to visibility: a hidden screen that is selected becomes
                // Ignore, and a visible one that is Ignore becomes On. Other combinations, such as
                // visible and Off, stay as they are.
                if (toggle == SelectStatus_Off && selected == SelectStatus_On)
                    SelectScreen(i, j, SelectStatus_Ignore, FALSE);
                else if (toggle == SelectStatus_On && selected == SelectStatus_Ignore)
                    SelectScreen(i, j, SelectStatus_On, FALSE);
            }
        }
        SetOrdinaryMasksOff();
    } else if (IsPluginMode(main)) {
        // Ignore left by an earlier mode is lifted before this mode sets its own. Going from
        // PluginNoPicture to PluginNoScreens thus turns the picture back On before the screens
        // become Ignore.
        if (Picture(i) && pictureSelected() == SelectStatus_Ignore)
            SelectPicture(i, SelectStatus_On, FALSE);
        for (USHORT j = 1; j < m_usNrOfScreens; ++j) {
            _ESelectStatus selected;
            if (ScreenState(colour, StateKind::Selected, j, i, &selected) && selected == SelectStatus_Ignore)
                SelectScreen(i, j, SelectStatus_On, FALSE);
        }
        // The first match wins, so the full-tone bit has an effect only when neither of the two
        // tests before it holds.
        if (mode & ColorInfoMode_PluginNoPicture) {
            SelectPicture(i, SelectStatus_Ignore, FALSE);
        } else if (mode & ColorInfoMode_PluginNoScreens) {
            allScreensIgnore();
        } else if (mode & kNoFullToneBit) {
            CComPtr<IScreenInfo> info;
            ThrowIfFailed(m_pPattern->GetScreenInfo(&info), m_pPattern);
            for (USHORT j = 1; info && j < m_usNrOfScreens; ++j) {
                USHORT shades = 0;
                ThrowIfFailed(info->GetNrOfShades(j, &shades), info);
                // Exactly two shades marks a full-tone screen here; one with three shades keeps
                // its selection.
                if (shades == 2)
                    SelectScreen(i, j, SelectStatus_Ignore, FALSE);
            }
        }
        SetOrdinaryMasksOff();
    } else if (main == ColorInfoMode_PluginDst) {
        SelectPicture(i, SelectStatus_Ignore, FALSE);
        allScreensIgnore();
    }
    // Runs after the main mode because that step may just have set items of this package to On.
    if ((mode & kOnlyPackage0Bit) && i != 0) {
        SelectPicture(i, SelectStatus_Ignore, FALSE);
        allScreensIgnore();
    }
    if (mode & kSameBrushAndEyeBit) {
        if (const _UIModelProperties* entry = Picture(i)) {
            // Passing the status it already has looks idle, but SetSelectedStatusForPicture then
            // copies it to the toggle status. For pictures the selection therefore decides:
            // selected On with toggle Off ends with both On.
            if (entry->eSelectedStatus != entry->eToggleStatus)
                SelectPicture(i, entry->eSelectedStatus, FALSE);
        }
        for (USHORT j = 1; j < m_usNrOfScreens; ++j) {
            _ESelectStatus toggle, selected;
            // For screens it is the toggle status that decides: toggle Off with selected On ends
            // with the selection Off.
            if (ScreenState(colour, StateKind::Toggle, j, i, &toggle) &&
                ScreenState(colour, StateKind::Selected, j, i, &selected) && toggle != selected)
                SelectScreen(i, j, toggle, FALSE);
        }
    }
    SendMultipleSelect(i);
}

// Reports the package's picture and screens of the current colourway in one event of fixed size;
// slots beyond the screen count stay zero.
void CColorInfo::SendMultipleSelect(USHORT package)
{
    _MultipleSelectInfo data{};
    data.usPackageNr = package;
    char found = 0;
    _ESelectStatus picture = SelectStatus_Off;
    GetSelectedStatusForPicture(package, &picture, &found);
    data.ePictureStatus = picture;
    // The record holds the statuses of 64 screens, the colour info's limit.
    const USHORT n = std::min<USHORT>(m_usNrOfScreens, kMaxScreensInRecord);
    data.usNrOfScreens = n;
    CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
    for (USHORT j = 0; j < n; ++j) {
        // Slot 0 is always sent as Ignore. For higher slots ScreenState overwrites this value,
        // giving Off when the screen is not found.
        _ESelectStatus status = SelectStatus_Ignore;
        if (j > 0)
            ScreenState(colour, StateKind::Selected, j, package, &status);
        data.aeScreenStatus[j] = status;
    }
    PatternNotify(ObserverEvent_MultipleSelectModel, &data, sizeof(data));
}

// Saves, switches, restores and rewrites in that order. The packages are rewritten even when the
// mode is unchanged, and the mode event goes out last, when the new states are in place.
HRESULT CColorInfo::SetColorInfoMode(_EColorInfoMode u_eColorInfoMode)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const int32_t o = m_eColorInfoMode;
        const int32_t m = u_eColorInfoMode;
        const bool mainChanges = MainMode(o) != MainMode(m);
        // The snapshot must be taken before the rewrites below overwrite it. It is made only on
        // leaving plain Plugin, not its variants, and kept until the next change of main mode:
        // Plugin to PluginDst saves, PluginDst to Edit restores.
        if (MainMode(o) == ColorInfoMode_Plugin && mainChanges)
            SaveStates(StateKind::Selected, m_savedSelections);
        // Must precede the restores and rewrites, because the picture setters consult this member
        // for their coupling rules.
        m_eColorInfoMode = u_eColorInfoMode;
        if (MainMode(o) != ColorInfoMode_Plugin && mainChanges)
            RestoreSelections();
        const bool sameOn = (m & kSameBrushAndEyeBit) != 0;
        const bool sameWasOn = (o & kSameBrushAndEyeBit) != 0;
        // Judged apart from the main mode, so setting or clearing this bit alone saves or restores
        // the visibilities.
        if (sameOn && !sameWasOn)
            SaveStates(StateKind::Toggle, m_savedVisibilities);
        else if (!sameOn && sameWasOn)
            RestoreVisibilities();
        USHORT packages = 0;
        ThrowIfFailed(Pattern()->GetNrOfPackages(&packages), m_pPattern);
        for (USHORT i = 0; i < packages; ++i)
            ApplyModeToPackage(i, m);
        ModeData data;
        data.mode = m;
        Notify(ObserverEvent_ColorInfoModeChanged, &data, sizeof(data));
    });
}
