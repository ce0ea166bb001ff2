// The exchange routines of the setup pages.
#include "Station/hwconf32/PageExchange.h"

#include <algorithm>
#include <string>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/detail/Library.h"
#include "platform/helpkit/HelpKit32.h"

namespace hwconf32 {
namespace {

CString StoredText(int entry)
{
    char text[1024] = {};
    // The returned length decides whether the first read was complete. 1023 characters and the
    // terminator just fit; at 1024 the text is read again into a buffer of 1025 bytes.
    const WORD length = HDWSETUP_GetSetupValueEx(entry, text, sizeof text);
    if (length < sizeof text)
        return text;
    // A text longer than the buffer: the whole of it, so that nothing is cut on the way back.
    std::string whole(length + 1u, '\0');
    HDWSETUP_GetSetupValueEx(entry, whole.data(), static_cast<int>(whole.size()));
    return whole.c_str();
}

}  // namespace

int FindExactItem(ui::Window* list, LPCTSTR text)
{
    for (int item = 0; item < list->GetCount(); ++item) {
        // The comparison is made here because a list box's own exact search ignores case. Of
        // several equal items the first is returned.
        if (list->GetLBText(item) == text)
            return item;
    }
    return -1;
}

void DDX_SetupNumber(CDataExchange* pDX, int nIDC, int entry, const char* format, double minimum, double maximum)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr)
        return;
    // "%d" needs its own path, since passing a double to an integer format is undefined.
    const bool whole = CString(format) == "%d";
    if (pDX->m_bSaveAndValidate) {
        double value = HELPER_atof(control->Text());
        // With limits 0 and 100, a typed 250 is stored as 100. The default limits are infinite and
        // change nothing. std::clamp requires that the minimum does not exceed the maximum.
        value = std::clamp(value, minimum, maximum);
        HDWSETUP_SetSetupValue(entry, value);
        return;
    }
    const double value = HDWSETUP_GetSetupValue(entry);
    CString text;
    if (whole)
        text.Format("%d", static_cast<int>(static_cast<WORD>(TruncateToInt(value))));
    else
        text.Format(format, value);
    control->SetText(text);
}

void DDX_SetupCheck(CDataExchange* pDX, int nIDC, int entry)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr)
        return;
    // Only state 1 counts as checked; the third state of a three-state box is stored as 0.
    if (pDX->m_bSaveAndValidate)
        HDWSETUP_SetSetupValue(entry, control->GetCheck() == 1 ? 1.0 : 0.0);
    else
        control->SetCheck(TruncateToInt(HDWSETUP_GetSetupValue(entry)));
}

void DDX_SetupTextList(CDataExchange* pDX, int nIDC, int entry, bool addMissing)
{
    ui::Window* list = pDX->PrepareCtrl(nIDC);
    if (list == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        HDWSETUP_SetSetupValueEx(entry, list->Text());
        return;
    }
    const CString text = StoredText(entry);
    int item = FindExactItem(list, text);
    if (item < 0)
        item = addMissing ? list->AddString(text) : 0;
    list->SetCurSel(item);
}

void DDX_SetupIndexList(CDataExchange* pDX, int nIDC, int entry, const double* values, int count)
{
    ui::Window* list = pDX->PrepareCtrl(nIDC);
    // An empty table is refused because values[0] serves as the fall-back when saving.
    if (list == nullptr || count <= 0)
        return;
    if (pDX->m_bSaveAndValidate) {
        const int selected = list->GetCurSel();
        // With nothing selected GetCurSel is negative, so the first value is stored.
        HDWSETUP_SetSetupValue(entry, values[selected >= 0 && selected < count ? selected : 0]);
        return;
    }
    const int stored = TruncateToInt(HDWSETUP_GetSetupValue(entry));
    int item = 0;
    // The loop does not stop at a match, so the last one wins: for values 1, 2, 2 and a stored
    // 2.7, cut to 2, item 2 is selected. A table value with a fraction can never match.
    for (int i = 0; i < count; ++i) {
        if (values[i] == stored)
            item = i;
    }
    list->SetCurSel(item);
}

void DDX_SetupText(CDataExchange* pDX, int nIDC, int entry)
{
    ui::Window* control = pDX->PrepareCtrl(nIDC);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        HDWSETUP_SetSetupValueEx(entry, control->Text());
    else
        control->SetText(StoredText(entry));
}

void ExchangeBindings(CDataExchange* pDX, const SetupBinding* table, size_t count)
{
    // The direction comes from `pDX` and is the same for the whole table. A routine whose control
    // is not found returns without touching its entry, and the loop goes on with the next binding.
    // If two rows name one entry, the later row has the last word on saving.
    for (size_t i = 0; i < count; ++i) {
        const SetupBinding& b = table[i];
        switch (b.kind) {
        case SetupBinding::kNumber:
            DDX_SetupNumber(pDX, b.control, b.entry, b.format, b.minimum, b.maximum);
            break;
        case SetupBinding::kCheck:
            DDX_SetupCheck(pDX, b.control, b.entry);
            break;
        case SetupBinding::kTextList:
            DDX_SetupTextList(pDX, b.control, b.entry, b.addMissing);
            break;
        case SetupBinding::kIndexList:
            DDX_SetupIndexList(pDX, b.control, b.entry, b.values, b.valueCount);
            break;
        case SetupBinding::kText:
            DDX_SetupText(pDX, b.control, b.entry);
            break;
        }
    }
}

}  // namespace hwconf32
