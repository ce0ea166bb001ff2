// The exposing dialog of the MB/ZEB page.
#include "Station/hwconf32/ExposingSettings.h"

#include <algorithm>

#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "platform/helpkit/HelpKit32.h"

namespace {

constexpr int kList = 1052;
constexpr int kRows = 10;
constexpr UINT kMovedOn = 0x0400u + 21;

// The element of a list of the current device.
double& Element(CSetup& store, CINIList& list, int row)
{
    // The section is set before the element is taken. The result refers into the list itself, so
    // Set stores through it without a further call; row must be an index the list holds, as the
    // pointer is used directly.
    list.SetSection(store.CurrentDeviceName());
    return *list.GetAt(row);
}

// The list writes itself back with the store when an element changed.
void Set(CSetup& store, CINIList& list, int row, double value) { Element(store, list, row) = value; }

// Brings a typed number into 0 to maximum instead of refusing it: with a maximum of 99, "120"
// becomes 99 and "-5" becomes 0.
double Limited(ui::Window* list, int row, int column, double maximum)
{
    return std::clamp(HELPER_atof(list->GetItemText(row, column)), 0.0, maximum);
}

// Drops the fraction, so 12.7 gives 12. The limits used when saving, 99 and 3500, fit into a WORD.
WORD Whole(double value) { return static_cast<WORD>(hwconf32::TruncateToInt(value)); }

}  // namespace

CExposingSettings::CExposingSettings(CSetup& store) : m_store(store) {}

BOOL CExposingSettings::OnInitDialog(ui::DialogContext& ctx)
{
    // Without the list control the set-up is skipped, but the base class still gets its call. The
    // rows have to exist before that point, because DoDataExchange writes texts into them and does
    // not add any.
    ui::Window* list = ctx.Wnd()->Item(kList);
    if (list != nullptr) {
        const UINT headings[] = {hwconf32::kStringNumber, hwconf32::kStringSpeed, hwconf32::kStringMoves,
                                 hwconf32::kStringFrequence};
        for (int column = 0; column < 4; ++column)
            list->InsertColumn(column, hwconf32::LibraryString(headings[column]), 0);
        for (int row = 0; row < kRows; ++row) {
            CString number;
            number.Format("%d", row + 1);
            list->InsertItem(row, number);
        }
        const int width = list->ClientWidth() / 4;
        for (int column = 0; column < 4; ++column)
            list->SetColumnWidth(column, width);
    }
    return ui::DialogLogic::OnInitDialog(ctx);
}

// Moves all ten rows in one direction, from the cells to the store or back. Column 0, the row
// number, is never read back.
void CExposingSettings::DoDataExchange(CDataExchange* pDX)
{
    ui::Window* list = pDX->PrepareCtrl(kList);
    if (list == nullptr)
        return;
    for (int row = 0; row < kRows; ++row) {
        if (pDX->m_bSaveAndValidate) {
            Set(m_store, m_store.m_ExposeSpeedMS, row, Limited(list, row, 1, 99.0));
            // Moves and frequency are stored as whole numbers, while the speed keeps its fraction:
            // 12.7 typed as moves is stored as 12 and shown as "12.000".
            Set(m_store, m_store.m_ExposeMoves, row, Whole(Limited(list, row, 2, 99.0)));
            Set(m_store, m_store.m_ExposeSMFrequence, row, Whole(Limited(list, row, 3, 3500.0)));
            continue;
        }
        CString text;
        text.Format("%0.3lf", Element(m_store, m_store.m_ExposeSpeedMS, row));
        list->SetItemText(row, 1, text);
        // The fraction is cut for display alone; a stored 2.5 shows as "2.000" and stays 2.5 until
        // the cells are next saved.
        text.Format("%0.3lf", static_cast<double>(Whole(Element(m_store, m_store.m_ExposeMoves, row))));
        list->SetItemText(row, 2, text);
        text.Format("%d", static_cast<int>(Whole(Element(m_store, m_store.m_ExposeSMFrequence, row))));
        list->SetItemText(row, 3, text);
    }
}

LRESULT CExposingSettings::OnMessage(ui::DialogContext& ctx, UINT message, WPARAM, LPARAM)
{
    // Saving applies the limits, and showing again replaces what was typed with what was kept: a
    // speed of 120 turns into "99.000" as soon as the operator moves on.
    if (message == kMovedOn) {
        ctx.UpdateData(TRUE);
        ctx.UpdateData(FALSE);
    }
    return 0;
}
