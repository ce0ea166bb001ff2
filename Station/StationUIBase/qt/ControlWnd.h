// CControlWnd: the base of every station control that is attached to a Qt widget. The class
// library keeps a control object apart from the window it subclasses; here the control is a
// QObject attached to its widget (SubclassWindow, SubclassDlgItem, or a Create of the derived
// class). It sees the widget's events through an event filter (WidgetEvent) and paints there;
// DefaultProcessing lets the widget handle an event itself first. FromWindow of each class finds
// the control again from its widget. When the widget is destroyed the control detaches and calls
// PostNcDestroy, which deletes the control when its self-delete flag is set.
//
// Part of StationUIBaseQt, compiled into each program and UI library that uses it. GUI thread
// only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/win32/WinTypes.h"

class STATIONUIBASE_LOCAL CControlWnd : public QObject {
    Q_OBJECT
public:
    CControlWnd();
    ~CControlWnd() override;
    CControlWnd(const CControlWnd&) = delete;
    CControlWnd& operator=(const CControlWnd&) = delete;

    // Attaches the control to the widget; FALSE for a null widget, one that already has a
    // control, or when this control is attached already.
    BOOL SubclassWindow(QWidget* widget);
    // Attaches to the item `id` of the dialog window `parent` (ui::GetDlgItem); FALSE when missing.
    BOOL SubclassDlgItem(UINT id, QWidget* parent);
    // Detaches and returns the widget (null when none).
    QWidget* UnsubclassWindow();

    QWidget* GetWidget() const { return m_widget.data(); }
    // The window the control's messages go to (ui::OwnerWindow of the widget).
    QWidget* GetOwner() const;

    void SetSelfDelete(BOOL selfDelete) { m_bSelfDelete = selfDelete; }
    BOOL GetSelfDelete() const { return m_bSelfDelete; }

    static CControlWnd* FromWindow(QWidget* widget);

protected:
    // One event of the widget: true when the control handled it (the widget does not see it).
    virtual bool WidgetEvent(QEvent* event) = 0;
    // Called after the widget was destroyed; deletes the control when self-delete is set.
    virtual void PostNcDestroy();
    // Called when the control was attached to its widget.
    virtual void OnAttached() {}
    // Called when UnsubclassWindow detached the control from `widget`, which lives on: undoes
    // what OnAttached set up on it (not called from the destructor of CControlWnd).
    virtual void OnDetached(QWidget* /*widget*/) {}
    // Lets the widget handle the event now, without passing through the control again.
    void DefaultProcessing(QEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WidgetDestroyed();

    QPointer<QWidget> m_widget;
    QMetaObject::Connection m_destroyedConnection;
    BOOL m_bSelfDelete = FALSE;
};

// FromWindow of a control class: the control attached to the widget when it is of that class
// (found by class name, so a control made by another module is found too).
#define STATION_CONTROL_FROM_WINDOW(ClassName)                                                   \
    static ClassName* FromWindow(QWidget* widget)                                                \
    {                                                                                            \
        return static_cast<ClassName*>(ui::AttachedControl(widget, #ClassName));                 \
    }
