#include "Station/StationUIBase/qt/detail/ControlKeys.h"

namespace station_ui::detail {

int CharacterOf(const QKeyEvent& key)
{
    const bool control = key.modifiers().testFlag(Qt::ControlModifier);
    if (control && (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Z))
        return kCharRestore;
    // The window system gives Delete the text 127, which is Ctrl+Backspace's character here:
    // Delete types nothing.
    if (key.key() == Qt::Key_Delete)
        return 0;
    const QString text = key.text();
    if (text.isEmpty())
        return 0;
    return text.at(0).unicode();
}

QWidget* TabNeighbour(QWidget* widget, bool forward)
{
    if (!widget)
        return nullptr;
    QWidget* w = widget;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == widget)
            return nullptr;
        if (w->window() == widget->window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(widget->window()) &&
            w->isEnabled() && !w->focusProxy())
            return w;
    }
}

void MoveFocusAsTab(QWidget* widget, bool forward)
{
    if (QWidget* next = TabNeighbour(widget, forward))
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

}  // namespace station_ui::detail

#include <QApplication>
#include <QPointer>

namespace station_ui::detail {
namespace {

// The focus widget as the last focusChanged signal left it. Qt sends FocusIn before it emits
// focusChanged, so during a FocusIn this still names the widget that lost the focus.
QPointer<QWidget>& FollowedFocus()
{
    static QPointer<QWidget> focus;
    return focus;
}

}  // namespace

void FollowFocus()
{
    static bool following = false;
    if (following || !qApp)
        return;
    following = true;
    FollowedFocus() = QApplication::focusWidget();
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { FollowedFocus() = now; });
}

QWidget* FocusLosingWidget() { return FollowedFocus().data(); }

}  // namespace station_ui::detail
