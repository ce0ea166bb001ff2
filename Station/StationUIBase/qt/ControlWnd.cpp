/*
 * Ties a control object to a widget it does not own. SubclassWindow registers the control on the
 * widget and installs the event filter that feeds WidgetEvent; UnsubclassWindow undoes both. If
 * the widget dies first, its destroyed signal leads to WidgetDestroyed instead.
 */
#include "Station/StationUIBase/qt/ControlWnd.h"

#include <QEvent>

#include "platform/ui/qt/AttachedControl.h"
#include "platform/ui/qt/ControlIds.h"

CControlWnd::CControlWnd() = default;

// The derived part is already gone here, so a class that needs its own OnDetached has to detach
// earlier.
CControlWnd::~CControlWnd() { UnsubclassWindow(); }

BOOL CControlWnd::SubclassWindow(QWidget* widget)
{
    if (!widget || m_widget || ui::AttachedControl(widget))
        return FALSE;
    m_widget = widget;
    ui::SetAttachedControl(widget, this);
    widget->installEventFilter(this);
    m_destroyedConnection = connect(widget, &QObject::destroyed, this, [this] { WidgetDestroyed(); });
    OnAttached();
    return TRUE;
}

BOOL CControlWnd::SubclassDlgItem(UINT id, QWidget* parent)
{
    return SubclassWindow(ui::GetDlgItem(parent, static_cast<int>(id)));
}

QWidget* CControlWnd::UnsubclassWindow()
{
    QWidget* widget = m_widget.data();
    if (widget) {
        // Without this, the widget's later destruction would still run PostNcDestroy on a control
        // that has let go of it.
        disconnect(m_destroyedConnection);
        widget->removeEventFilter(this);
        if (ui::AttachedControl(widget) == this)
            ui::SetAttachedControl(widget, nullptr);
    }
    // Cleared before OnDetached, which therefore gets the widget as an argument.
    m_widget = nullptr;
    if (widget)
        OnDetached(widget);
    return widget;
}

QWidget* CControlWnd::GetOwner() const { return ui::OwnerWindow(m_widget.data()); }

CControlWnd* CControlWnd::FromWindow(QWidget* widget)
{
    return static_cast<CControlWnd*>(ui::AttachedControl(widget, "CControlWnd"));
}

void CControlWnd::PostNcDestroy()
{
    if (m_bSelfDelete)
        delete this;
}

void CControlWnd::DefaultProcessing(QEvent* event)
{
    // QObject::event is public: the widget's own handler runs without the event filters.
    if (QObject* widget = m_widget.data())
        widget->event(event);
}

bool CControlWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget.data())
        return WidgetEvent(event);
    return QObject::eventFilter(watched, event);
}

void CControlWnd::WidgetDestroyed()
{
    disconnect(m_destroyedConnection);
    m_widget = nullptr;
    // Has to stay last, since PostNcDestroy may delete this object.
    PostNcDestroy();
}
