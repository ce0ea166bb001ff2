// The edit hook.
#include "Station/StationUIBase/qt/EditHook.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include <memory>

#include "Station/StationUIBase/qt/EditEx.h"
#include "platform/ui/qt/AttachedControl.h"

namespace {

// Owns the one hook that InstallEditHook and RemoveEditHook replace or destroy.
std::unique_ptr<CEditHook>& ModuleHook()
{
    static std::unique_ptr<CEditHook> hook;
    return hook;
}

}  // namespace

CEditHook::CEditHook(DWORD returnAsTab) : m_returnAsTab(returnAsTab)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CEditHook::~CEditHook()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool CEditHook::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends Polish before a widget is first shown, when its class and parent can be examined.
    if (event->type() != QEvent::Polish)
        return false;
    // An exact class match, so classes derived from QLineEdit are left alone.
    if (watched->metaObject() != &QLineEdit::staticMetaObject)
        return false;
    auto* edit = static_cast<QLineEdit*>(watched);
    QWidget* parent = edit->parentWidget();
    // The check for an attached control also stops a repeated Polish from adding a second one.
    if (!parent || parent->metaObject() == &QComboBox::staticMetaObject || ui::AttachedControl(edit))
        return false;
    auto* control = new CEditEx;
    // No pointer is kept here, so the control must delete itself when its edit is destroyed.
    control->SetSelfDelete(TRUE);
    control->SetReturnAsTab(m_returnAsTab != 0);
    if (!control->SubclassWindow(edit))
        delete control;
    return false;
}

void InstallEditHook(DWORD returnAsTab)
{
    // The old filter is removed before the new one is installed, so the two never overlap.
    ModuleHook().reset();
    ModuleHook() = std::make_unique<CEditHook>(returnAsTab);
}

// Edits already hooked keep their CEditEx; only new attachments stop.
void RemoveEditHook() { ModuleHook().reset(); }
