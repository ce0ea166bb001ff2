// The Qt presenter of dialog logic.
#include "platform/ui/qt/LogicDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/mfc/String.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/DebugOutput.h"

namespace ui {
namespace {

using TemplateKey = std::pair<std::string, int>;

std::mutex& TemplatesLock()
{
    static std::mutex lock;
    return lock;
}

std::map<TemplateKey, DialogTemplateBuilder>& Templates()
{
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
    if (!parent)
        parent = QApplication::activeWindow();
    LogicDialog dialog(logic, builder, parent ? parent->window() : nullptr);
    return dialog.exec();
}

}  // namespace

void RegisterDialogTemplate(const char* module, int templateId, DialogTemplateBuilder builder)
{
    std::lock_guard<std::mutex> guard(TemplatesLock());
    Templates()[TemplateKey(module ? module : "", templateId)] = std::move(builder);
}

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
    ConnectControls();
}

LogicDialog::~LogicDialog() = default;

Window* LogicDialog::Wnd() { return QtWindow::Of(this); }

BOOL LogicDialog::UpdateData(BOOL save) { return ui::UpdateData(logic_, Wnd(), save); }

void LogicDialog::EndDialog(INT_PTR result) { done(static_cast<int>(result)); }

void LogicDialog::accept() { logic_.OnOK(*this); }

void LogicDialog::reject() { logic_.OnCancel(*this); }

void LogicDialog::ConnectControls()
{
    for (QWidget* control : findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            connect(button, &QAbstractButton::clicked, this, [this, button] {
                const int id = GetDlgCtrlID(button);
                if (id == IDOK)
                    accept();
                else if (id == IDCANCEL)
                    reject();
                else
                    Command(button, BN_CLICKED);
            });
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            connect(combo, &QComboBox::activated, this, [this, combo] { Command(combo, CBN_SELCHANGE); });
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { Command(list, LBN_SELCHANGE); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;  // the edit part of a combo box speaks through its combo box
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { Command(edit, EN_CHANGE); });
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            connect(plain, &QPlainTextEdit::textChanged, this, [this, plain] { Command(plain, EN_CHANGE); });
        }
    }
    // An edit of this dialog losing the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && isAncestorOf(old) && (qobject_cast<QLineEdit*>(old) || qobject_cast<QPlainTextEdit*>(old)))
            Command(old, EN_KILLFOCUS);
    });
}

void LogicDialog::Command(QWidget* control, int code)
{
    if (initialised_)
        logic_.OnCommand(*this, GetDlgCtrlID(control), code);
}

void LogicDialog::showEvent(QShowEvent* event)
{
    if (!initialised_ && !event->spontaneous()) {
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
        message->setResult(logic_.OnMessage(*this, message->message(), message->wParam(), message->lParam()));
        return true;
    }
    return QDialog::event(event);
}

DialogPresenter InstallQtDialogPresenter() { return SetDialogPresenter(&PresentWithQt); }

}  // namespace ui
