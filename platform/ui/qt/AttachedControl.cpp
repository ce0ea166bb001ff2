/*
 * Stores a control's pointer in a dynamic property of its widget and reads it back, optionally
 * filtered by walking the meta-object chain and comparing class names.
 */
#include "platform/ui/qt/AttachedControl.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <cstring>

namespace ui {
namespace {

constexpr const char* kControlProperty = "tarvoAttachedControl";

}  // namespace

void SetAttachedControl(QWidget* widget, QObject* control)
{
    if (widget)
        widget->setProperty(kControlProperty, QVariant::fromValue(control));
}

QObject* AttachedControl(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // A widget without the property yields an invalid QVariant, whose value here is a null
    // pointer.
    return widget->property(kControlProperty).value<QObject*>();
}

bool InheritsByName(const QObject* object, const char* className)
{
    if (!object || !className)
        return false;
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass()) {
        if (std::strcmp(m->className(), className) == 0)
            return true;
    }
    return false;
}

QObject* AttachedControl(const QWidget* widget, const char* className)
{
    QObject* control = AttachedControl(widget);
    // A missing control needs no check of its own, since InheritsByName answers false for null.
    return InheritsByName(control, className) ? control : nullptr;
}

}  // namespace ui
