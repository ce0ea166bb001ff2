// CBitmapStatic: a static control that shows a bitmap or a DIB block, attached to any widget. A
// DIB block (a GlobalAlloc block, platform/win32/GlobalMemory.h) is owned by the control and
// freed when another image is set, by FreeDIB and when the control is destroyed; it is drawn at
// 0, 0 in the client size, stretched when the stretch flag is set. A block that does not hold a
// whole bitmap draws black. A bitmap is drawn stretched to the client size when the stretch flag
// is set or the client area is smaller than the bitmap, else unscaled at 0, 0; without one the
// control is black. Part of StationUIBaseQt; GUI thread only.
#pragma once

#include <QImage>
#include <QPixmap>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "Station/StationUIBase/qt/ControlWnd.h"
#include "platform/ui/qt/AttachedControl.h"
#include "platform/win32/GlobalMemory.h"

class STATIONUIBASE_LOCAL CBitmapStatic : public CControlWnd {
    Q_OBJECT
public:
    explicit CBitmapStatic(BOOL stretch = FALSE);
    ~CBitmapStatic() override;

    // Shows the bitmap; frees the DIB block and repaints.
    void SetBitmap(const QPixmap& bitmap);
    // Shows the DIB block and takes it over; frees the previous one and repaints.
    void SetDIB(HGLOBAL dib);
    // Frees the DIB block and clears the handle.
    void FreeDIB();

    const QPixmap& GetBitmap() const { return m_bitmap; }
    HGLOBAL GetDIB() const { return m_hDIB; }
    BOOL GetStretch() const { return m_bStretch; }

    STATION_CONTROL_FROM_WINDOW(CBitmapStatic)

protected:
    bool WidgetEvent(QEvent* event) override;

private:
    void Repaint();
    // The DIB block decoded, cached until the block changes; null when it does not fit.
    const QImage& DibImage();

    QPixmap m_bitmap;
    HGLOBAL m_hDIB = nullptr;
    BOOL m_bStretch;
    QImage m_dibImage;
    bool m_dibDecoded = false;
};
