/*
 * Paints a widget from a global memory block or, when there is none, from a pixmap. SetDIB only
 * stores the handle; the next paint decodes the block through DibImage and later paints reuse the
 * image. FreeDIB drops handle, image and decoded flag together, so no cached image outlives its
 * block.
 */
#include "Station/StationUIBase/qt/BitmapStatic.h"

#include <QEvent>
#include <QPainter>

#include "Station/StationUIBase/qt/detail/PackedDib.h"

CBitmapStatic::CBitmapStatic(BOOL stretch) : m_bStretch(stretch) {}

CBitmapStatic::~CBitmapStatic() { FreeDIB(); }

void CBitmapStatic::SetBitmap(const QPixmap& bitmap)
{
    FreeDIB();
    m_bitmap = bitmap;
    Repaint();
}

void CBitmapStatic::SetDIB(HGLOBAL dib)
{
    // Passing the current handle again must not free it; clearing the decoded flag below makes the
    // next paint read the block afresh.
    if (dib != m_hDIB)
        FreeDIB();
    m_hDIB = dib;
    m_dibDecoded = false;
    Repaint();
}

void CBitmapStatic::FreeDIB()
{
    if (m_hDIB)
        GlobalFree(m_hDIB);
    m_hDIB = nullptr;
    m_dibImage = QImage();
    m_dibDecoded = false;
}

void CBitmapStatic::Repaint()
{
    if (QWidget* w = GetWidget())
        w->update();
}

const QImage& CBitmapStatic::DibImage()
{
    if (!m_dibDecoded) {
        // Set before decoding, so a block that fails is tried once and not at every paint.
        m_dibDecoded = true;
        const SIZE_T size = GlobalSize(m_hDIB);
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(m_hDIB));
        // The block comes from a rendering of a file: it is checked against its own size.
        m_dibImage = bytes ? station_ui::detail::DecodePackedDib(bytes, size) : QImage();
        if (bytes)
            GlobalUnlock(m_hDIB);
    }
    return m_dibImage;
}

bool CBitmapStatic::WidgetEvent(QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    QWidget* w = GetWidget();
    const QRect client = w->rect();
    QPainter painter(w);
    if (m_hDIB) {
        const QImage& image = DibImage();
        if (image.isNull())
            painter.fillRect(client, Qt::black);
        else if (m_bStretch)
            painter.drawImage(client, image);
        else
            painter.drawImage(0, 0, image);
        return true;
    }
    if (m_bitmap.isNull()) {
        m_bitmap = QPixmap(client.size());
        m_bitmap.fill(Qt::black);
    }
    // One smaller dimension is enough: a 200 x 100 bitmap is scaled into a 150 x 120 client area.
    if (m_bStretch || client.width() < m_bitmap.width() || client.height() < m_bitmap.height())
        painter.drawPixmap(client, m_bitmap);
    else
        painter.drawPixmap(0, 0, m_bitmap);
    return true;
}
