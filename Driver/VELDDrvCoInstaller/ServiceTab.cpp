// What every service tab shares: its controls, the "%i" parsing and the run of an action.
#include "Driver/VELDDrvCoInstaller/ServiceTab.h"

#include "platform/win32/Format.h"

namespace velddrv {

bool ParseNumber(const char* text, long long& value)
{
    long long parsed = 0;
    // Scanning goes into a local, so `value` keeps its old content on failure. Text after the
    // number is ignored: "12abc" gives 12, "0x10" gives 16 and "010" gives 8.
    if (!text || win32::Scan(text, "%lli", &parsed) != 1)
        return false;
    value = parsed;
    return true;
}

BOOL ServiceTab::OnInitDialog(ui::DialogContext& ctx)
{
    Load(ctx);
    return TRUE;
}

BOOL ServiceTab::OnCommand(ui::DialogContext& ctx, int id, int code)
{
    if (code != BN_CLICKED || !Owns(id))
        return FALSE;
    // Undoes TabControl: id 11720 belongs to tab 117 and gives n = 20.
    const int n = id % 100;
    // These two boxes show the result of an action, so a click on them starts none.
    if (n == kTabSuccessful || n == kTabSyntaxError)
        return FALSE;
    ui::Window* button = Control(ctx, n);
    // The button stays disabled while its action runs, so that a second click cannot start it
    // again from the events the action lets through.
    if (button)
        button->Enable(FALSE);
    // Cleared before each action, because Number and SyntaxError only ever set it.
    syntaxError_ = false;
    const bool ok = Action(ctx, n);
    if (button)
        button->Enable(TRUE);
    SetChecked(ctx, kTabSyntaxError, syntaxError_);
    // A syntax error outweighs the action's own result, so the two boxes are never checked
    // together here.
    SetChecked(ctx, kTabSuccessful, ok && !syntaxError_);
    return TRUE;
}

ui::Window* ServiceTab::Control(ui::DialogContext& ctx, int n)
{
    // The accessors below all go through this lookup and accept its null, so a control absent from
    // the dialog reads as empty, unchecked or -1, and writes to it do nothing.
    ui::Window* window = ctx.Wnd();
    return window ? window->Item(Id(n)) : nullptr;
}

CString ServiceTab::Text(ui::DialogContext& ctx, int n)
{
    ui::Window* control = Control(ctx, n);
    return control ? control->Text() : CString();
}

void ServiceTab::SetText(ui::DialogContext& ctx, int n, const CString& text)
{
    if (ui::Window* control = Control(ctx, n))
        control->SetText(text);
}

bool ServiceTab::Checked(ui::DialogContext& ctx, int n)
{
    ui::Window* control = Control(ctx, n);
    return control && control->GetCheck() != 0;
}

void ServiceTab::SetChecked(ui::DialogContext& ctx, int n, bool checked)
{
    if (ui::Window* control = Control(ctx, n))
        control->SetCheck(checked ? 1 : 0);
}

int ServiceTab::Selection(ui::DialogContext& ctx, int n)
{
    ui::Window* control = Control(ctx, n);
    return control ? control->GetCurSel() : -1;
}

void ServiceTab::FillList(ui::DialogContext& ctx, int n, const char* const* names, size_t count, int selected)
{
    ui::Window* control = Control(ctx, n);
    if (!control)
        return;
    // Emptied first, so that filling a list again does not double its entries.
    control->ResetContent();
    for (size_t i = 0; i < count; ++i)
        control->AddString(names[i]);
    control->SetCurSel(selected);
}

bool ServiceTab::Number(ui::DialogContext& ctx, int n, long long low, long long high, DWORD& value)
{
    long long parsed = 0;
    // The range is tested on the 64-bit value before narrowing: with `low` 0, "-1" is refused here
    // instead of turning into 4294967295.
    if (!ParseNumber(Text(ctx, n), parsed) || parsed < low || parsed > high) {
        syntaxError_ = true;
        return false;
    }
    value = static_cast<DWORD>(parsed);
    return true;
}

bool ServiceTab::NumberInt(ui::DialogContext& ctx, int n, int low, int high, int& value)
{
    DWORD parsed = 0;
    if (!Number(ctx, n, low, high, parsed))
        return false;
    // Negative values survive the detour through DWORD: -5 passes the range test as a 64-bit
    // number, becomes 4294967291 and is cast back to -5.
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace velddrv
