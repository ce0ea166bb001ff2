// The control events of dialogs and pages.
#include "platform/ui/qt/ControlEvents.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <memory>

#include "platform/ui/DialogPresenter.h"

namespace ui {

// Each connection's lambda holds a share of one copy of the handler, so state captured in the
// handler is common to all controls and lasts until the last connection is gone.
void ConnectControlEvents(QWidget* root, ControlEventHandler handler)
{
    auto shared = std::make_shared<ControlEventHandler>(std::move(handler));
    // The search is recursive but runs once: a control created below root later sends nothing
    // unless it is connected itself.
    for (QWidget* control : root->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QObject::connect(button, &QAbstractButton::clicked, root, [shared, button] { (*shared)(button, BN_CLICKED); });
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // activated comes from the user's choice alone, so code that sets the current index
            // does not call the handler.
            QObject::connect(combo, &QComboBox::activated, root, [shared, combo] { (*shared)(combo, CBN_SELCHANGE); });
        } else if (auto* list = qobject_cast<QListWidget*>(control)) {
            QObject::connect(list, &QListWidget::itemSelectionChanged, root,
                             [shared, list] { (*shared)(list, LBN_SELCHANGE); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            if (qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;  // the edit part of a combo box speaks through its combo box
            // textChanged also fires when code sets the text, so a handler must expect EN_CHANGE
            // while the controls are being filled.
            QObject::connect(edit, &QLineEdit::textChanged, root, [shared, edit] { (*shared)(edit, EN_CHANGE); });
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
            QObject::connect(plain, &QPlainTextEdit::textChanged, root, [shared, plain] { (*shared)(plain, EN_CHANGE); });
        }
    }
    // focusChanged covers the whole application, hence the test that the widget losing the focus
    // lies below root. It is null when the focus comes from outside the application.
    QObject::connect(qApp, &QApplication::focusChanged, root, [shared, root](QWidget* old, QWidget*) {
        if (old && root->isAncestorOf(old) && (qobject_cast<QLineEdit*>(old) || qobject_cast<QPlainTextEdit*>(old)))
            (*shared)(old, EN_KILLFOCUS);
    });
}

}  // namespace ui
