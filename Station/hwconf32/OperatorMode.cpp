// The operator mode in force, the stamping after a confirmed setup, and the dialog's logic.
#include "Station/hwconf32/OperatorMode.h"

#include <algorithm>
#include <cstdint>

#include "Station/hwconf32/AccessCodes.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/OperatorMarker.h"
#include "Station/hwconf32/Setup.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Clock.h"

namespace {

using hwconf32::ValidOperatorMode;

constexpr int kPasswordEdit = 207;
constexpr int kModeList = 1048;
constexpr int kApplyButton = 1049;

// A template without the edit gives an empty text, which is then checked like any typed code.
CString PasswordOf(ui::Window* dialog)
{
    ui::Window* edit = dialog->Item(kPasswordEdit);
    return edit != nullptr ? edit->Text() : CString();
}

}  // namespace

extern "C" {

// Modes 0 to 2 hold without a time limit and are returned without opening the marker file. Modes 3
// to 5 hold only while the marker's stamp is recent enough; without a readable marker they drop to
// 0.
int HDWSETUP_GetOperatorMode()
{
    HWCONF32_ENTER();
    // The held text: OPMode is not read again.
    const int mode = ValidOperatorMode(hwconf32::Store().m_OPMode.GetInt());
    if (mode < 3)
        return mode;
    hwconf32::MarkerFields marker;
    if (!hwconf32::ReadMarker(marker))
        return 0;
    // The difference is taken in 64 bits. Exactly 43200 seconds still keeps the service mode;
    // 43201 gives the fall-back mode. That field can hold any 16-bit number, so it is capped at 2
    // and an expired service mode cannot turn into another one: a stored 5 yields 2.
    const int64_t elapsed = win32::UnixTimeNow() - marker.stamp;
    // A clock set back before the stamp counts as expired, as does a stamp past 2038.
    if (elapsed < 0 || elapsed > hwconf32::kServiceModeSeconds)
        return std::min<int>(marker.fallback, 2);
    return mode;
}

}  // extern "C"

namespace hwconf32 {

// Any number outside 0..5 becomes 0, the lowest level, so a damaged OPMode text cannot raise the
// mode.
int ValidOperatorMode(int mode) { return mode >= 0 && mode < kOperatorModeCount ? mode : 0; }

void StampOperatorMode(int confirmedMode)
{
    const int mode = ValidOperatorMode(confirmedMode);
    // The stamp field is 32 bits: past 2038 it wraps negative, which reads as expired.
    const auto stamp = static_cast<int32_t>(static_cast<uint32_t>(win32::UnixTimeNow()));
    const auto fallback = static_cast<uint16_t>(mode);
    // A service mode renews only the stamp. After confirming 2 and later 4, the fall-back field
    // still holds 2, which is what HDWSETUP_GetOperatorMode returns once the time has run out.
    // With no marker file nothing is stamped.
    StampMarker(stamp, mode < 3 ? &fallback : nullptr);
}

void TakeOperatorMode(const COperatorMode& dialog, CSetup& store)
{
    if (dialog.GetResult() == IDOK)
        store.m_OPMode.SetInt(dialog.m_nMode);
}

}  // namespace hwconf32

COperatorMode::COperatorMode(int mode) : m_nMode(mode), m_nListSelection(mode), m_nResult(0) {}

// Only the list selection follows the mode in force; m_nMode keeps the constructor's value, so the
// two can differ until a code matches or OK is pressed.
void COperatorMode::OnInitDialog() { m_nListSelection = HDWSETUP_GetOperatorMode(); }

int COperatorMode::OnApply(const char* password)
{
    // A negative result means no match; then neither m_nMode nor the list selection changes, so a
    // mode accepted by an earlier Apply survives a later wrong code.
    const int matched = hwconf32::MatchAccessCode(password);
    if (matched < 0) {
        TRVERROR_ShowErrorEx(1, nullptr);
        return -1;
    }
    m_nMode = matched;
    m_nListSelection = matched;
    return matched;
}

void COperatorMode::OnOK(const char* password)
{
    OnApply(password);
    // This matters when the check has failed: the list may still show the mode in force from the
    // opening, while the owner will take m_nMode.
    m_nListSelection = m_nMode;
    m_nResult = IDOK;
}

void COperatorMode::OnCancel() { m_nResult = IDCANCEL; }

void COperatorMode::ShowMode(ui::Window* dialog) const
{
    ui::Window* list = dialog->Item(kModeList);
    if (list == nullptr)
        return;
    // This runs again after each Apply and on OK, so without the reset the list would grow by six
    // items every time.
    list->ResetContent();
    for (int mode = 0; mode < hwconf32::kOperatorModeCount; ++mode)
        list->AddString(ModeName(mode));
    list->SetCurSel(m_nListSelection);
}

BOOL COperatorMode::OnInitDialog(ui::DialogContext& ctx)
{
    OnInitDialog();
    ShowMode(ctx.Wnd());
    return TRUE;
}

BOOL COperatorMode::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    if (id != kApplyButton || code != BN_CLICKED)
        return FALSE;
    OnApply(PasswordOf(ctx.Wnd()));
    ShowMode(ctx.Wnd());
    return TRUE;
}

void COperatorMode::OnOK(ui::DialogContext& ctx)
{
    // The temporary CString lives until the call returns, so the pointer stays valid throughout
    // the check.
    OnOK(static_cast<const char*>(PasswordOf(ctx.Wnd())));
    ShowMode(ctx.Wnd());
    ctx.EndDialog(IDOK);
}

void COperatorMode::OnCancel(ui::DialogContext& ctx)
{
    OnCancel();
    ctx.EndDialog(IDCANCEL);
}

const char* COperatorMode::ModeName(int mode)
{
    static const char* const kNames[hwconf32::kOperatorModeCount] = {
        "Operator level 0", "Operator level 1", "Operator level 2",
        "Service level 3",  "Service level 4",  "Service level 5",
    };
    return mode >= 0 && mode < hwconf32::kOperatorModeCount ? kNames[mode] : "";
}
