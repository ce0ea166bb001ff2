// CPersFrame: the main frame of a station program, a QMainWindow with a QMdiArea as its central
// widget, that reopens where the operator left it. It owns five profile entries of section
// "MainWindow" (WindowLeft, WindowTop, WindowRight, WindowBottom: the normal rectangle as whole
// numbers; WindowFScreen: 1 maximised, the default). At its first show it restores them: the
// stored rectangle as its normal geometry (moved onto the primary screen when it lies off every
// screen) and maximised or normal; an empty stored rectangle shows it maximised with a normal
// geometry of the window system's choice. Closing stores the placement; the values reach the
// profile when the frame is destroyed.
//
// CShadedFrame: the station programs' frame base; its caption is the frame's title, a blank and
// GetDocTitle (the active MDI sub-window's title, or "Untitled"). Part of StationUIBaseQt; GUI
// thread only.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/StationUIBaseExport.h"

class STATIONUIBASE_LOCAL CPersFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CPersFrame(QWidget* parent = nullptr);
    ~CPersFrame() override;

    // Stores the normal rectangle (left, top, left + width, top + height) and WindowFScreen.
    void SavePlacement();
    // Shows and activates the frame (nCmdShow -1: as its state says).
    virtual void ActivateFrame(int nCmdShow = -1);

    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    BOOL GetFirstSize() const { return m_bFirstSize; }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RestorePlacement();

    QMdiArea* m_pMdiArea;
    std::unique_ptr<CINIData> m_pLeft;
    std::unique_ptr<CINIData> m_pTop;
    std::unique_ptr<CINIData> m_pRight;
    std::unique_ptr<CINIData> m_pBottom;
    std::unique_ptr<CINIData> m_pFScreen;
    BOOL m_bFirstSize = TRUE;
};

class STATIONUIBASE_LOCAL CShadedFrame : public CPersFrame {
    Q_OBJECT
public:
    explicit CShadedFrame(QWidget* parent = nullptr);
    ~CShadedFrame() override;

    // The frame's own title, the first part of its caption.
    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_strTitle; }

    // Composes the caption: the title, a blank and GetDocTitle, whatever the flag.
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    // The active document's title: the active MDI sub-window's title, or "Untitled" when there
    // is none or it is empty.
    virtual QString GetDocTitle();
    // Forgets the caption fonts and empties the caption rectangle.
    void ResetCaption();

    bool HasCaptionFonts() const { return m_captionFont[0].has_value() || m_captionFont[1].has_value(); }
    const QRect& GetCaptionRect() const { return m_rectCaption; }
    void SetCaptionFonts(const QFont& active, const QFont& inactive);
    void SetCaptionRect(const QRect& rect) { m_rectCaption = rect; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void FollowActiveDocument();

    QString m_strTitle;
    std::optional<QFont> m_captionFont[2];
    BOOL m_bActive = FALSE;
    QRect m_rectCaption;
    QPixmap m_bitmaps[2];
    QMetaObject::Connection m_titleConnection;
    QMetaObject::Connection m_activatedConnection;
};
