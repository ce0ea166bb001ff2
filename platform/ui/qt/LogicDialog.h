// The Qt presenter of dialogs whose logic lives below the UI (platform/ui/DialogPresenter.h).
// A Qt target registers, for each (module name, template id), a builder that creates the
// template's controls in a QDialog, with their ids (ui::SetDlgCtrlID) and captions.
// ui::LogicDialog builds the template and runs the logic on it: it centres itself on its owner
// (on the screen without one) and calls OnInitDialog when first shown, routes the controls'
// events to OnCommand (buttons BN_CLICKED, combo and list selections by the user
// CBN_SELCHANGE/LBN_SELCHANGE, edit texts EN_CHANGE, an edit losing the focus EN_KILLFOCUS) and
// their user messages to OnMessage, and maps OK (id 1) to OnOK, Cancel (id 2) and Escape to
// OnCancel. ui::InstallQtDialogPresenter() makes it the presenter of ui::DoModal; a template
// that has no builder gives -1 and one line to the debugger output. GUI thread only.
#pragma once

#include <QDialog>

#include <functional>

#include "platform/ui/DialogPresenter.h"

namespace ui {

using DialogTemplateBuilder = std::function<void(QDialog* dialog)>;

// Records the builder of one template (replacing an earlier one).
void RegisterDialogTemplate(const char* module, int templateId, DialogTemplateBuilder builder);
// The builder of a template; empty when none is registered.
DialogTemplateBuilder FindDialogTemplate(const char* module, int templateId);

class LogicDialog : public QDialog, public DialogContext {
    Q_OBJECT
public:
    LogicDialog(DialogLogic& logic, const DialogTemplateBuilder& builder, QWidget* owner);
    ~LogicDialog() override;

    Window* Wnd() override;
    BOOL UpdateData(BOOL save) override;
    void EndDialog(INT_PTR result) override;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ConnectControls();
    void Command(QWidget* control, int code);

    DialogLogic& logic_;
    bool initialised_ = false;
};

// Installs the LogicDialog presenter and returns the previous one.
DialogPresenter InstallQtDialogPresenter();

}  // namespace ui
