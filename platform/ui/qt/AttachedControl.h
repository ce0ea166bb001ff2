// The control object attached to a widget. Station controls are objects kept apart from the
// widget they subclass; the widget carries a pointer to its control. Lookup goes by class name
// along the control's meta-object chain, not by qobject_cast: a control class compiled into two
// modules has two meta-objects, and a widget made by one module is found by the other. Call on
// the GUI thread.
#pragma once

class QObject;
class QWidget;

namespace ui {

// Attaches `control` to `widget` (null detaches).
void SetAttachedControl(QWidget* widget, QObject* control);
// The attached control; null when none.
QObject* AttachedControl(const QWidget* widget);
// The attached control when its class or one of its bases is named `className`; else null.
QObject* AttachedControl(const QWidget* widget, const char* className);
// True when the object's class or one of its bases is named `className`.
bool InheritsByName(const QObject* object, const char* className);

}  // namespace ui
