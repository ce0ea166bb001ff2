// CEditEx: the numeric edit of the station dialogs, attached to a QLineEdit. It reports a changed
// value to its owner when it loses the focus (WM_TRV_VALUECHANGED, wParam = its identifier,
// lParam = the CEditEx), draws its error/warning frame (CControlBase), and takes the machine
// keyboards' keys: with the step flag, Page Up/Page Down add/subtract 10 and Up/Down 1; a comma
// types a point; Ctrl+Backspace (and Ctrl+Z) restores the text the edit had when it got the
// focus; with Return as Tab, Return moves the focus on. A Qt key press is the key-down step
// followed by the character step for the key's text. Part of StationUIBaseQt; GUI thread only.
#pragma once

#include <QLineEdit>
#include <QString>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "Station/StationUIBase/qt/ControlBase.h"
#include "Station/StationUIBase/qt/ControlWnd.h"
#include "platform/ui/qt/AttachedControl.h"

class STATIONUIBASE_LOCAL CEditEx : public CControlWnd, public CControlBase {
    Q_OBJECT
public:
    CEditEx();
    ~CEditEx() override;

    void SetStepFlag(BOOL step) { m_bStep = step; }
    BOOL GetStepFlag() const { return m_bStep; }
    const QString& GetFocusText() const { return m_strFocusText; }

    QLineEdit* GetEdit() const { return qobject_cast<QLineEdit*>(GetWidget()); }

    STATION_CONTROL_FROM_WINDOW(CEditEx)

protected:
    bool WidgetEvent(QEvent* event) override;

private:
    // The key-down step: true when the key is handled (no default processing).
    bool OnKeyDown(int virtualKey);
    // The character step: true when the character is handled.
    bool OnChar(int character, QEvent* event);
    void Step(double delta);

    QString m_strFocusText;
    BOOL m_bStep = FALSE;
};
