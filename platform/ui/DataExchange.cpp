// Dialog data exchange over ui::Window.
#include "platform/ui/DataExchange.h"

#include <cfloat>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/ui/MessageBox.h"
#include "platform/win32/DebugOutput.h"

ui::Window* CDataExchange::PrepareCtrl(int id)
{
    // Stored before the lookup and kept until the next PrepareCtrl. The DDV_ checks take no
    // control id, so a failed check is blamed on the control prepared last: each DDV_ call has to
    // come straight after the DDX_ call of its value.
    m_idLastControl = id;
    ui::Window* control = m_pDlgWnd ? m_pDlgWnd->Item(id) : nullptr;
    if (!control) {
        CString line;
        line.Format("Data exchange: the dialog has no control %d", id);
        OutputDebugString(line);
    }
    return control;
}

void CDataExchange::Fail() { throw ui::DataExchangeFailure{m_idLastControl}; }

namespace ui {

// Turns the exception of Fail into a FALSE result. The exchange stops at the first failure, so
// values saved before it keep their new contents and those after it are untouched. Exceptions of
// another type pass through to the caller.
BOOL UpdateData(const std::function<void(CDataExchange*)>& exchange, Window* dialog, BOOL save)
{
    CDataExchange dx(dialog, save);
    try {
        exchange(&dx);
    } catch (const DataExchangeFailure& failure) {
        // Looked up again by id, because the exception carries no window pointer; with a null
        // dialog or a missing control the focus stays where it is.
        if (Window* control = dialog ? dialog->Item(failure.id) : nullptr)
            control->SetFocus();
        return FALSE;
    }
    return TRUE;
}

}  // namespace ui

namespace {

// Strips blanks and tabs at both ends, but not line breaks. The view points into the characters of
// `text`, so it must not outlive that string or a change to it.
std::string_view Trimmed(const CString& text)
{
    std::string_view view(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength()));
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t'))
        view.remove_prefix(1);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t'))
        view.remove_suffix(1);
    return view;
}

// Parses the whole (trimmed) text as T; false for anything else, overflow included.
template <class T>
bool ParseWhole(const CString& text, T& value)
{
    std::string_view view = Trimmed(text);
    // std::from_chars accepts a minus sign but no plus sign, so "+5" is passed on as "5". A lone
    // "+" leaves nothing and is refused below.
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    if (view.empty())
        return false;
    // Parsed into a local so that the caller's value changes only on full success: "12abc" yields
    // 12 here, is then refused for its rest, and `value` keeps what it had.
    T parsed{};
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), parsed);
    if (error != std::errc() || end != view.data() + view.size())
        return false;
    value = parsed;
    return true;
}

// The box has to come first, since Fail throws and nothing after it runs. Callers can rely on this
// never returning.
[[noreturn]] void FailWith(CDataExchange* pDX, LPCTSTR text)
{
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

// Shared body of the numeric DDX_Text overloads. `format` serves loading only and must fit T, as
// it goes to a printf-style call; saving picks the parser by T. On a failed parse `value` is left
// unchanged, and a missing control skips the exchange without failing it.
template <class T>
void ExchangeNumber(CDataExchange* pDX, int nIDC, T& value, LPCTSTR format)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate) {
        if (!ParseWhole(control->Text(), value))
            FailWith(pDX, "Please enter a number.");
    } else {
        CString text;
        text.Format(format, value);
        control->SetText(text);
    }
}

// Combo boxes and list boxes share this; the index is passed through both ways without a check
// against the number of items.
void ExchangeIndex(CDataExchange* pDX, int nIDC, int& value)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        value = control->GetCurSel();
    else
        control->SetCurSel(value);
}

// The first item from the top that begins with `text`, ignoring case; -1 for none.
int FindPrefix(const ui::Window& control, const CString& text)
{
    const int count = control.GetCount();
    for (int i = 0; i < count; ++i) {
        CString item = control.GetLBText(i);
        // The length test drops items shorter than the text. An empty text matches the first item,
        // so loading an empty string into a filled list selects item 0.
        if (item.GetLength() >= text.GetLength() && item.Left(text.GetLength()).CompareNoCase(text) == 0)
            return i;
    }
    return -1;
}

// `exact` matters only when loading, where it picks the search; saving takes the control's text as
// it stands, whether or not it equals an item.
void ExchangeComboText(CDataExchange* pDX, int nIDC, CString& value, bool exact)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = control->Text();
        return;
    }
    // A start of -1 makes the search begin at the first item.
    const int index = exact ? control->FindStringExact(-1, value) : FindPrefix(*control, value);
    if (index >= 0)
        control->SetCurSel(index);
    else
        control->SetText(value);
}

// Does nothing while loading, so out-of-range values can still be shown. Both bounds are allowed:
// with 1 to 5, a 5 passes and a 6 fails. A NaN fails too, because both comparisons are false for
// it. The value has already been stored by the DDX_ call when this refuses it.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, LPCTSTR format)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString text;
    text.Format(format, minVal, maxVal);
    FailWith(pDX, text);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        value = control->Text();
    else
        control->SetText(value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeNumber(pDX, nIDC, value, "%d"); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeNumber(pDX, nIDC, value, "%u"); }
// 15 significant digits show 0.1 as "0.1"; 17 would show 0.10000000000000001.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { ExchangeNumber(pDX, nIDC, value, "%.15g"); }

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        value = control->GetCheck();
    else
        control->SetCheck(value);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    // Only the first button goes through PrepareCtrl: it becomes the control a failure names, and
    // a null dialog ends here, which makes the direct use of m_pDlgWnd below valid.
    if (!pDX->PrepareCtrl(nIDC))
        return;
    // Also serves as the "nothing found yet" mark for the loop.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    for (int index = 0;; ++index) {
        // Uses Item rather than PrepareCtrl, because running past the last button is the normal
        // end of the loop and should not be logged as a missing control.
        ui::Window* button = pDX->m_pDlgWnd->Item(nIDC + index);
        // The group ends at the first unused id or control of another class. Check boxes and push
        // buttons are of class "Button" as well, so one with the next id would be counted in.
        if (!button || button->ClassName().CompareNoCase("Button") != 0)
            break;
        if (pDX->m_bSaveAndValidate) {
            // The first checked button wins. With buttons 100 to 102 and only 102 checked, the
            // value becomes 2.
            if (button->GetCheck() != 0 && value < 0)
                value = index;
        } else {
            // Sets every button of the group, so the old choice is cleared; a value of -1 leaves
            // all unchecked.
            button->SetCheck(index == value ? 1 : 0);
        }
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& value) { ExchangeIndex(pDX, nIDC, value); }
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& value) { ExchangeIndex(pDX, nIDC, value); }
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { ExchangeComboText(pDX, nIDC, value, false); }
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) { ExchangeComboText(pDX, nIDC, value, true); }

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Please enter a number between %d and %d.");
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Please enter a number between %u and %u.");
}

void DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Please enter a number between %ld and %ld.");
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, "Please enter a number between %.15g and %.15g.");
}
