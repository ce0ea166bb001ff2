// CStartupDlg: one splash window. A frameless QDialog that stays on top and deletes itself when
// closed, built from template 101 (227 x 145 dialog units of "MS Sans Serif" 8 pt, converted
// through ui::MapDialogRect) with static items 1001 to 1011. It keeps a copy of its record.
// Timer 1000 (the timeout, when not 0) closes it; timer 1001 (50 ms) shows and repaints it.
// Part of SPLASH32; GUI thread only.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QTimer>

#include "Station/splash32/Splash32.h"

class QLabel;

class CStartupDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the window from the record (the picture as the record says: file or resource).
    CStartupDlg(const STARTUPPARAMS& params, int timeoutSeconds);
    ~CStartupDlg() override;

    // Reads a picture file; null when it is missing, not a picture, or too large.
    static QPixmap ReadPictureFile(const char* path);
    // Whether the picture of the record could be loaded.
    bool HasPicture() const { return !m_picture.isNull(); }
    // Runs initialisation steps 1 to 6 and shows the window.
    void OnInitDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* Item(int id) const;
    void BuildTemplate();
    void SetFonts();
    void SetTexts();
    void FitToPicture();
    void OnTimeout();

    STARTUPPARAMS m_params;
    int m_timeout;
    QColor m_textColor;
    QPixmap m_picture;
    QTimer m_closeTimer;   // timer 1000
    QTimer m_showTimer;    // timer 1001
};

namespace splash32 {

// The handle of the splash remembered by STARTUP_ShowStartup (null when none).
HWND& RememberedSplash();

}  // namespace splash32
