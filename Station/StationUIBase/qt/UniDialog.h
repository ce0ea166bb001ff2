// CUniDialog: the base of the station programs' dialogs written in Qt. It exchanges its data
// through DoDataExchange over ui::QtWindow (platform/ui/DataExchange.h), so the same DDX_
// routines serve it and dialog logic kept without Qt. When it is first shown, OnInitDialog
// centres it on its parent (on the screen without one) and loads the controls; OK runs OnOK,
// which saves and validates and closes only when that succeeds.
//
// Control colours: OnCtlColor is called for each control with the CTLCOLOR_ type of its class
// ("Edit" and editable combo boxes CTLCOLOR_EDIT, list boxes CTLCOLOR_LISTBOX, buttons
// CTLCOLOR_BTN, statics CTLCOLOR_STATIC) when the dialog initialises and after a palette or
// style change. It may change the control's palette (text colours) and returns the background
// brush: the base returns the dialog's own colours. Edits and lists take the brush as their
// base colour, the others as their window colour.
//
// Part of StationUIBaseQt; GUI thread only.
#pragma once

#include <QBrush>
#include <QDialog>
#include <QPalette>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/WinTypes.h"

#ifndef CTLCOLOR_MSGBOX
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
#endif

class STATIONUIBASE_LOCAL CUniDialog : public QDialog {
    Q_OBJECT
public:
    CUniDialog(UINT templateId, QWidget* parent = nullptr);
    ~CUniDialog() override;

    UINT GetTemplateId() const { return m_templateId; }
    // Loads (FALSE) or saves and validates (TRUE); FALSE after a failure, with the focus on
    // the control that failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Centres the dialog, then loads the controls and colours them; returns TRUE.
    virtual BOOL OnInitDialog();
    // The background brush of one control of the dialog (see above).
    virtual QBrush OnCtlColor(QPalette& palette, QWidget* control, UINT nCtlColor);

    // OK: saves and validates, then closes with IDOK. Cancel closes with IDCANCEL.
    void accept() override;
    void reject() override;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Calls OnCtlColor for every control and applies what it returns.
    void ColourControls();

    UINT m_templateId;
    bool m_bInitialised = false;
    bool m_bColouring = false;
};
