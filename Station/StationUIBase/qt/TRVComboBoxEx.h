// CTRVComboBoxEx: the combo box of the station dialogs, attached to a QComboBox. It reports a
// choice from its list and a left button release to its owner (WM_TRV_VALUECHANGED), draws the
// error/warning frame of CControlBase, and with Return as Tab moves the focus on at a key-up of
// Return, but only once a key went up in it (or a character was typed) since the focus came
// from a neighbour in the focus chain (the Return-pending flag). The dialog takes the key press
// of Return itself, so only its key-up reaches the control. Part of StationUIBaseQt; GUI thread
// only.
#pragma once

#include <QComboBox>
#include <QString>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "Station/StationUIBase/qt/ControlBase.h"
#include "Station/StationUIBase/qt/ControlWnd.h"
#include "platform/ui/qt/AttachedControl.h"

#define TRV_COMBO_LIST_COMMAND 1000  // the command of a choice from the drop-down list

class STATIONUIBASE_LOCAL CTRVComboBoxEx : public CControlWnd, public CControlBase {
    Q_OBJECT
public:
    CTRVComboBoxEx();
    ~CTRVComboBoxEx() override;

    // Stores the identifier to report, sets the drop-list flag for a combo box that is not
    // editable, and attaches to the dialog item; FALSE when the item is missing.
    BOOL SubclassControl(UINT id, QWidget* parent, WORD notifyId);

    BOOL GetReturnPending() const { return m_bReturnPending; }
    BOOL GetDropList() const { return m_bDropList; }
    int GetLastSelection() const { return m_nLastSelection; }
    const QString& GetFocusText() const { return m_strFocusText; }

    QComboBox* GetComboBox() const { return qobject_cast<QComboBox*>(GetWidget()); }

    STATION_CONTROL_FROM_WINDOW(CTRVComboBoxEx)

protected:
    bool WidgetEvent(QEvent* event) override;
    void OnAttached() override;
    void OnDetached(QWidget* widget) override;

private:
    void OnCommand(int command);

    BOOL m_bReturnPending = FALSE;
    int m_nLastSelection = 0;
    BOOL m_bDropList = FALSE;
    QString m_strFocusText;
    QMetaObject::Connection m_activated;
    QMetaObject::Connection m_edited;
};
