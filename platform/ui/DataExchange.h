// Dialog data exchange over ui::Window, without Qt: the class library's CDataExchange and the
// DDX_/DDV_ routines dialogs use. Dialogs written in Qt (CUniDialog) and dialog logic kept in a
// library below the UI (ui::DialogLogic) exchange their data through these same routines.
//
// Loading (m_bSaveAndValidate FALSE) puts values into the controls; saving reads them back and
// validates. A failed parse or range check shows a box through MessageBox (platform/ui/
// MessageBox.h) in our own words and calls Fail, which ends the exchange; UpdateData then
// returns FALSE and puts the focus on the control that failed. GUI thread only.
#pragma once

#include <functional>

#include "platform/mfc/String.h"
#include "platform/ui/Window.h"
#include "platform/win32/WinTypes.h"

class CDataExchange {
public:
    CDataExchange(ui::Window* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The dialog's control with the id, remembered as the control a failure names. Null, with
    // one log line, when the dialog has no such control.
    ui::Window* PrepareCtrl(int id);
    // Ends the exchange as failed (throws ui::DataExchangeFailure, which UpdateData catches).
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    ui::Window* m_pDlgWnd;
    int m_idLastControl = 0;
};

namespace ui {

// What CDataExchange::Fail throws.
struct DataExchangeFailure {
    int id;  // the control prepared last
};

// Runs `exchange` over `dialog`: save TRUE reads and validates, FALSE loads. FALSE after a
// failure, with the focus on the failed control.
BOOL UpdateData(const std::function<void(CDataExchange*)>& exchange, Window* dialog, BOOL save);

}  // namespace ui

// Text of an edit (or any control) as a string or a number. A number text that does not parse
// shows "Please enter a number." and fails; surrounding blanks are allowed. LONG and DWORD are
// the 32-bit int and UINT here, so their overloads are these.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);

// The check state (0, 1, 2) of a check box.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The 0-based index of the checked radio button of a group, -1 for none. The group is the
// first button (nIDC) and the "Button" controls that follow it with consecutive ids.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// The selected index of a combo box or list box (-1 for none).
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& value);
// A combo box's text. Loading selects the first item that begins with the text (ignoring case),
// or, with none, sets the text of the edit part.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
// As DDX_CBString, but loading selects only an item equal to the text (ignoring case).
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);

// Range checks, effective when saving: a value outside [min, max] shows "Please enter a number
// between <min> and <max>." and fails.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
