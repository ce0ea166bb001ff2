// The Qt presenter of dialog logic.
#include "platform/ui/qt/LogicDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QShowEvent>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/mfc/String.h"
#include "platform/ui/qt/ControlEvents.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/DebugOutput.h"

namespace ui {
namespace {

using TemplateKey = std::pair<std::string, int>;

// A function-local static exists from its first use, so templates can be registered from static
// initialisers of other source files.
std::mutex& TemplatesLock()
{
    static std::mutex lock;
    return lock;
}

std::map<TemplateKey, DialogTemplateBuilder>& Templates()
{
    // Never deleted, so the map and the builders in it outlive the destruction of other statics at
    // exit.
    static auto* templates = new std::map<TemplateKey, DialogTemplateBuilder>;
    return *templates;
}

INT_PTR PresentWithQt(const char* module, int templateId, DialogLogic& logic, HWND owner)
{
    const DialogTemplateBuilder builder = FindDialogTemplate(module, templateId);
    if (!builder) {
        CString line;
        line.Format("Dialog %d of %s not shown: no template is registered", templateId, module);
        OutputDebugString(line);
        return -1;
    }
    QWidget* parent = QtWindow::WidgetOf(owner);
    // Without a widget for the owner the active window takes its place, which keeps the dialog
    // above the window in use.
    if (!parent)
        parent = QApplication::activeWindow();
    LogicDialog dialog(logic, builder, parent ? parent->window() : nullptr);
    return dialog.exec();
}

}  // namespace

void RegisterDialogTemplate(const char* module, int templateId, DialogTemplateBuilder builder)
{
    std::lock_guard<std::mutex> guard(TemplatesLock());
    // A null module is stored under the empty name, and FindDialogTemplate looks it up the same
    // way.
    Templates()[TemplateKey(module ? module : "", templateId)] = std::move(builder);
}

// Returns a copy, so the builder runs after the lock is released and may itself register or look
// up templates.
DialogTemplateBuilder FindDialogTemplate(const char* module, int templateId)
{
    std::lock_guard<std::mutex> guard(TemplatesLock());
    const auto found = Templates().find(TemplateKey(module ? module : "", templateId));
    return found == Templates().end() ? DialogTemplateBuilder() : found->second;
}

LogicDialog::LogicDialog(DialogLogic& logic, const DialogTemplateBuilder& builder, QWidget* owner)
    : QDialog(owner), logic_(logic)
{
    if (builder)
        builder(this);
    // Must follow the builder, because only controls that exist by now are connected.
    ConnectControls();
}

LogicDialog::~LogicDialog() = default;

Window* LogicDialog::Wnd() { return QtWindow::Of(this); }

BOOL LogicDialog::UpdateData(BOOL save) { return ui::UpdateData(logic_, Wnd(), save); }

void LogicDialog::EndDialog(INT_PTR result) { done(static_cast<int>(result)); }

// Does not close the dialog: the logic decides, and closes it through EndDialog. That calls done()
// and not accept(), so it does not come back here.
void LogicDialog::accept() { logic_.OnOK(*this); }

// Escape and the window's close button also arrive here by way of QDialog.
void LogicDialog::reject() { logic_.OnCancel(*this); }

void LogicDialog::ConnectControls()
{
    // Buttons with the ids of OK and Cancel end in OnOK and OnCancel and are not passed to
    // OnCommand as well.
    ConnectControlEvents(this, [this](QWidget* control, int code) {
        if (qobject_cast<QAbstractButton*>(control) != nullptr) {
            const int id = GetDlgCtrlID(control);
            if (id == IDOK) {
                accept();
                return;
            }
            if (id == IDCANCEL) {
                reject();
                return;
            }
        }
        Command(control, code);
    });
}

void LogicDialog::Command(QWidget* control, int code)
{
    // Events raised before OnInitDialog has returned are dropped. If it fills an edit, for
    // example, the resulting EN_CHANGE does not reach the logic.
    if (initialised_)
        logic_.OnCommand(*this, GetDlgCtrlID(control), code);
}

void LogicDialog::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and must not initialise the dialog.
    if (!initialised_ && !event->spontaneous()) {
        // An explicit size set by the builder is kept; otherwise the size follows the contents. It
        // has to be settled before the dialog is centred.
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        QtWindow::Of(this)->Center();
        logic_.OnInitDialog(*this);
        initialised_ = true;
    }
    QDialog::showEvent(event);
}

bool LogicDialog::event(QEvent* event)
{
    if (event->type() == UserMessageEvent::EventType()) {
        auto* message = static_cast<UserMessageEvent*>(event);
        // Unlike Command, this does not wait for initialised_, so a user message can reach the
        // logic before OnInitDialog.
        message->setResult(logic_.OnMessage(*this, message->message(), message->wParam(), message->lParam()));
        return true;
    }
    return QDialog::event(event);
}

DialogPresenter InstallQtDialogPresenter() { return SetDialogPresenter(&PresentWithQt); }

}  // namespace ui
