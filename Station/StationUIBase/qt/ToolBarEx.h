// CToolBarEx: the flat tool bar of the station programs' main windows, a QToolBar whose buttons
// are QActions with a command id, an image index, an optional text and the class library's style
// bits. When flat and an image list exists (its own, or one built from the button bitmap, a
// strip in which 0xC0C0C0 is transparent) the bar paints itself: buttons without borders that
// rise under the mouse (hot tracking, ended by the 250 ms hot timer once the mouse left), sink
// when pressed or checked, etched separators, embossed disabled buttons, button texts, a gripper
// when docked, and custom-draw notifications to its notify window (CCustomDrawNotify). Without
// an image list, or not flat, it paints as QToolBar does. Part of StationUIBaseQt; GUI thread
// only.
#pragma once

#include <QAction>
#include <QBasicTimer>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QToolBar>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/WinTypes.h"

#define ID_SEPARATOR 0
#define AFX_IDW_TOOLBAR 0xE800

// Button styles (the class library's values: style in the low word, state in the high word).
#define TBBS_BUTTON 0x00000000u
#define TBBS_SEPARATOR 0x00000001u
#define TBBS_CHECKBOX 0x00000002u
#define TBBS_CHECKED 0x00010000u
#define TBBS_PRESSED 0x00020000u
#define TBBS_DISABLED 0x00040000u
#define TBBS_HIDDEN 0x00080000u
#define TBBS_WRAPPED 0x00200000u

// The command state a command-UI update gives one button.
class STATIONUIBASE_LOCAL CToolCmdUI {
public:
    UINT m_nID = 0;
    int m_nIndex = 0;
    bool m_bHandled = false;
    void Enable(BOOL on = TRUE);
    void SetCheck(int check = 1);
    UINT m_nStyle = 0;
};

class STATIONUIBASE_LOCAL CToolBarEx : public QToolBar {
    Q_OBJECT
public:
    // The parent is the notify window of the custom-draw notifications.
    explicit CToolBarEx(QWidget* parent = nullptr);
    ~CToolBarEx() override;

    // One button per id (ID_SEPARATOR makes a separator); images are numbered in order over the
    // buttons. A null array makes `count` separators. FALSE for a negative count.
    BOOL SetButtons(const UINT* ids, int count);
    // The button strip (bitmap `id` of the module's resources); FALSE when missing.
    BOOL LoadBitmap(HINSTANCE instance, UINT id);
    // Button and image sizes; recomputes the image offset.
    void SetSizes(QSize button, QSize image);
    BOOL SetButtonText(int index, const char* text);
    void SetButtonStyle(int index, UINT style);
    UINT GetButtonStyle(int index) const;
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int index) const;
    QRect GetItemRect(int index) const;
    int CommandToIndex(UINT id) const;
    QAction* GetButtonAction(int index) const;
    // An image list of the bar's own, used in place of one built from the button bitmap.
    void SetImageList(const QVector<QPixmap>& images);

    // Asks `update` for the state of every button; repaints the buttons whose style changed.
    // With disableIfNoHandler a button that `update` leaves unhandled is disabled.
    virtual void OnUpdateCmdUI(const std::function<void(CToolCmdUI&)>& update, BOOL disableIfNoHandler);

    // Hot tracking: the mouse at `point` (bar coordinates), and the hot timer's handler.
    void OnMouseMove(const QPoint& point);
    void OnHotTimer();
    int GetHotButton() const { return m_nHotButton; }
    bool IsHotTimerRunning() const { return m_hotTimer.isActive(); }

    BOOL GetFlat() const { return m_bFlat; }
    void SetFlat(BOOL flat);
    QPoint GetImageOffset() const { return m_imageOffset; }
    void CalcImageOffset();
    COLORREF GetFaceColor() const { return m_clrFace; }
    COLORREF GetLightColor() const { return m_clrLight; }
    QWidget* GetNotifyWindow() const { return m_pNotifyWnd.data(); }

    // Paint helpers, virtual for the station programs' bars.
    virtual void DrawDisabledButton(QImage& button);
    virtual void DrawSeparator(QPainter& painter, const QRect& rect);
    virtual void DrawGripper(QPainter& painter, const QRect& windowRect);

signals:
    // A button was clicked: its command id.
    void Command(UINT id);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Button {
        QPointer<QAction> action;
        UINT id;
        int image;
        UINT style;
        QString text;
    };

    void ReadColors();
    void ApplyStyle(int index, UINT style);
    void UpdateNonClientMargins();
    bool PaintsItself() const;
    // The image list of this paint: the own one, or one built from the button bitmap.
    QVector<QPixmap> CurrentImages() const;
    void PaintButton(QPainter& painter, int index, const QVector<QPixmap>& images, class CCustomDrawNotify& notify);
    bool HasTexts() const;
    void RepaintButton(int index);

    std::vector<Button> m_buttons;
    BOOL m_bFlat = TRUE;
    QPoint m_imageOffset{0, 0};
    COLORREF m_clrFace = 0;
    COLORREF m_clrHighlight = 0;
    COLORREF m_clrShadow = 0;
    COLORREF m_clrLight = 0;
    int m_nHotButton = -1;
    QBasicTimer m_hotTimer;
    bool m_bMouseInside = false;
    std::vector<UINT> m_styles;
    QPointer<QWidget> m_pNotifyWnd;
    QFont m_font;
    QPixmap m_bitmap;
    std::optional<QVector<QPixmap>> m_ownImages;
    QPointer<QWidget> m_pLeadingRoom;
    QPointer<QAction> m_leadingRoomAction;
    QSize m_buttonSize{23, 22};
    QSize m_imageSize{16, 15};
};
