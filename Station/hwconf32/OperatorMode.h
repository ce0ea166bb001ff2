// COperatorMode: the logic of the operator-mode dialog (caption "Operatormode"), without its
// window: the password edit (hidden characters), the list of the six modes that the operator
// cannot change, and the buttons OK, Cancel and "&Apply". The dialog's mode starts as the mode
// the dialog is made with (the setup page passes HDWSETUP_GetOperatorMode()); typing the access
// code of a mode and pressing Apply (or OK) makes that mode the dialog's mode. A code that
// matches no mode shows message 1 and leaves the mode. The dialog itself stores nothing: after
// OK its owner takes m_nMode into the store's OPMode (TakeOperatorMode).
//
// As a ui::DialogLogic it runs on template 337: the password edit 207, the mode list 1048 and
// "&Apply" 1049. User-interface thread only.
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/ui/DialogPresenter.h"

class CSetup;

class HWCONF32_LOCAL COperatorMode : public ui::DialogLogic {
public:
    explicit COperatorMode(int mode = 1);

    // The dialog on its template: the list is filled with the six modes and shows the mode in
    // force; Apply and OK take the password edit's text.
    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;
    void OnOK(ui::DialogContext& ctx) override;
    void OnCancel(ui::DialogContext& ctx) override;

    // On opening: the list shows the mode in force (HDWSETUP_GetOperatorMode).
    void OnInitDialog();
    // Checks the password: on the first access code in mode order that is exactly `password`,
    // that mode becomes the dialog's mode and the list, loaded again, shows it; the mode is
    // returned. Otherwise message 1 is shown, the mode stays, and the result is -1.
    int OnApply(const char* password);
    // Runs the check once more (so a wrong or empty code shows message 1 here too), sets the
    // list to the dialog's mode and ends the dialog with IDOK.
    void OnOK(const char* password);
    // Ends the dialog with IDCANCEL.
    void OnCancel();

    // The mode the list shows, and how the dialog ended (0 while it is open, IDOK, IDCANCEL).
    int GetListSelection() const { return m_nListSelection; }
    int GetResult() const { return m_nResult; }
    // The six list items, one per mode 0..5.
    static const char* ModeName(int mode);

    int m_nMode;  // the dialog's mode

private:
    // Fills the list with the six modes and selects the mode the dialog shows.
    void ShowMode(ui::Window* dialog) const;

    int m_nListSelection;
    int m_nResult;
};

namespace hwconf32 {

// The setup page's part after the dialog: when it ended with OK, the dialog's mode becomes the
// text of the store's OPMode (it reaches the registry with the store's write-back).
HWCONF32_LOCAL void TakeOperatorMode(const COperatorMode& dialog, CSetup& store);

}  // namespace hwconf32
