/*
 * Keeps control ids and dialog marks as dynamic properties on the widgets themselves, so they
 * vanish with the widget and no table has to follow its lifetime. Lookups by id walk down the
 * widget tree and owner lookups walk up it; both stop at the same boundary, a top-level or dialog
 * window.
 */
#include "platform/ui/qt/ControlIds.h"

#include <QDialog>
#include <QVariant>
#include <QWidget>

namespace ui {
namespace {

constexpr const char* kIdProperty = "tarvoDlgCtrlId";
constexpr const char* kDialogProperty = "tarvoDialogWindow";

QWidget* FindIn(QWidget* parent, int id)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        // The id is compared before the boundary test below, so a nested dialog window can be
        // found by its own id although its contents cannot.
        if (GetDlgCtrlID(widget) == id)
            return widget;
        if (IsDialogWindow(widget) || widget->isWindow())
            continue;
        if (QWidget* found = FindIn(widget, id))
            return found;
    }
    return nullptr;
}

}  // namespace

void SetDlgCtrlID(QWidget* widget, int id)
{
    if (widget)
        widget->setProperty(kIdProperty, id);
}

int GetDlgCtrlID(const QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant id = widget->property(kIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* GetDlgItem(QWidget* dialog, int id)
{
    if (!dialog || id == 0)
        return nullptr;
    return FindIn(dialog, id);
}

void SetDialogWindow(QWidget* widget, bool isDialog)
{
    if (widget)
        widget->setProperty(kDialogProperty, isDialog);
}

bool IsDialogWindow(const QWidget* widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QDialog*>(widget))
        return true;
    // A property that was never set reads as false.
    return widget->property(kDialogProperty).toBool();
}

QWidget* OwnerWindow(const QWidget* control)
{
    if (!control)
        return nullptr;
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        if (w->isWindow() || IsDialogWindow(w))
            return w;
    }
    return nullptr;
}

}  // namespace ui
