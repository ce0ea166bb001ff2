// Dialogs whose logic lives in a library below the UI. Such a library keeps a dialog's
// behaviour as a ui::DialogLogic, without Qt, and shows it with ui::DoModal by its module name
// and template id; the presenter that the program installed builds the template's controls and
// runs the logic on them (the Qt presenter: platform/ui/qt/LogicDialog.h). Without a presenter
// DoModal answers IDCANCEL and writes one line to the debugger output, so headless runs go on.
//
// Control events reach OnCommand with the class library's notification codes: BN_CLICKED for a
// button, CBN_SELCHANGE/LBN_SELCHANGE for a selection the user changed, EN_CHANGE for a changed
// edit text, EN_KILLFOCUS when an edit loses the focus. OK (id 1) runs OnOK, Cancel (id 2) and
// Escape run OnCancel; the user messages of the controls (WM_USER + n) reach OnMessage.
//
// GUI thread only; the presenter slot itself may be set from any thread.
#pragma once

#include <functional>

#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/WinTypes.h"

#ifndef BN_CLICKED
#define BN_CLICKED 0
#define CBN_SELCHANGE 1
#define LBN_SELCHANGE 1
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#endif

namespace ui {

// What the logic sees of its running dialog.
class DialogContext {
public:
    virtual Window* Wnd() = 0;
    // Runs the logic's DoDataExchange over the dialog (see ui::UpdateData).
    virtual BOOL UpdateData(BOOL save) = 0;
    // Closes the dialog; DoModal returns `result`.
    virtual void EndDialog(INT_PTR result) = 0;

protected:
    ~DialogContext() = default;
};

class DialogLogic {
public:
    // Loads the controls; TRUE lets the dialog set the focus itself.
    virtual BOOL OnInitDialog(DialogContext& ctx)
    {
        ctx.UpdateData(FALSE);
        return TRUE;
    }
    virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
    // A control event; TRUE when handled.
    virtual BOOL OnCommand(DialogContext& /*ctx*/, int /*id*/, int /*code*/) { return FALSE; }
    // A user message of a control; the result goes back to the sender.
    virtual LRESULT OnMessage(DialogContext& /*ctx*/, UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/)
    {
        return 0;
    }
    // Saves and validates, and closes with IDOK when that succeeds.
    virtual void OnOK(DialogContext& ctx)
    {
        if (ctx.UpdateData(TRUE))
            ctx.EndDialog(IDOK);
    }
    virtual void OnCancel(DialogContext& ctx) { ctx.EndDialog(IDCANCEL); }
    virtual ~DialogLogic() = default;
};

// Runs the logic's DoDataExchange over `window`.
BOOL UpdateData(DialogLogic& logic, Window* window, BOOL save);

// Shows the template `templateId` of module `module` modally with `logic`, owned by `owner`.
using DialogPresenter = std::function<INT_PTR(const char* module, int templateId, DialogLogic& logic, HWND owner)>;
// Installs the presenter (empty: none) and returns the previous one.
DialogPresenter SetDialogPresenter(DialogPresenter presenter);
// Runs the installed presenter; IDCANCEL and one log line without one.
INT_PTR DoModal(const char* module, int templateId, DialogLogic& logic, HWND owner);

}  // namespace ui
