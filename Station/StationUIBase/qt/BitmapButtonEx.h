// CBitmapButtonEx: the owner-drawn bitmap button of the machine panels, attached to a
// QAbstractButton. It shows its normal bitmap, or its pressed bitmap while the button is down,
// centred on a face of GetBackColor (0xC0C0C0) with 2-pixel edges: white top and left and grey
// right and bottom when up, grey top and left when down. Subclasses override GetBackColor and
// DrawExtra (a caption, say). Every paint draws the whole button, and a focus rectangle inside it
// while it has the focus. Bitmaps come from the module's bitmap resources
// (ui::RegisterBitmapResources) or, with the system flag, the predefined bitmaps. Part of
// StationUIBaseQt; GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "Station/StationUIBase/qt/ControlWnd.h"
#include "platform/ui/qt/AttachedControl.h"
#include "platform/win32/Gdi.h"

// Owner-draw actions and states (documented values).
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_FOCUS 0x0010u

class STATIONUIBASE_LOCAL CBitmapButtonEx : public CControlWnd {
    Q_OBJECT
public:
    CBitmapButtonEx();
    // Loads the bitmap `id` as both the normal and the pressed bitmap.
    CBitmapButtonEx(UINT bitmapId, BOOL systemBitmap);
    ~CBitmapButtonEx() override;

    // Frees both bitmaps and loads them again (the low 16 bits of each id with the system flag);
    // FALSE when one fails, the size then 0, 0; else the size is the normal bitmap's.
    BOOL LoadBitmaps(UINT normalId, UINT pressedId, BOOL systemBitmap);
    QSize GetBitmapSize() const { return m_size; }

    // Draws the button: `action` ODA_*, `state` ODS_*.
    virtual void DrawItem(QPainter& painter, const QRect& rect, UINT action, UINT state);
    // Drawn after the bitmap, before the edges; empty here.
    virtual void DrawExtra(QPainter& painter, const QRect& itemRect);
    // The face colour; 0xC0C0C0 here.
    virtual COLORREF GetBackColor();

    QAbstractButton* GetButton() const { return qobject_cast<QAbstractButton*>(GetWidget()); }

    STATION_CONTROL_FROM_WINDOW(CBitmapButtonEx)

protected:
    bool WidgetEvent(QEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_pressed;
    QSize m_size{0, 0};
};
