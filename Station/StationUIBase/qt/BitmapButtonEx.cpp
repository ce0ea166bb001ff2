/*
 * Paints a button from two pixmaps instead of the widget's own style. LoadBitmaps fills the pixmap
 * pair and the size that DrawItem centres by. A paint event reaches WidgetEvent, which turns the
 * button's down, checked, enabled and focus states into ODS flags and hands them to DrawItem.
 * DrawItem calls the virtual GetBackColor and DrawExtra, so a subclass can change the look without
 * repeating the edge drawing.
 */
#include "Station/StationUIBase/qt/BitmapButtonEx.h"

#include <QEvent>
#include <QStyleOptionFocusRect>

#include "platform/mfc/ModuleState.h"
#include "platform/ui/qt/BitmapResources.h"
#include "platform/ui/qt/Colors.h"

namespace {

QPixmap LoadOne(UINT id, BOOL systemBitmap)
{
    if (systemBitmap)
        return ui::LoadSystemBitmap(id & 0xFFFFu);
    return ui::LoadBitmap(AfxGetResourceHandle(), id);
}

constexpr COLORREF kEdgeLight = 0xFFFFFF;
constexpr COLORREF kEdgeShadow = 0x808080;

}  // namespace

CBitmapButtonEx::CBitmapButtonEx() = default;

// The load result cannot be returned from here; a failed load shows as a GetBitmapSize of 0, 0.
CBitmapButtonEx::CBitmapButtonEx(UINT bitmapId, BOOL systemBitmap) { LoadBitmaps(bitmapId, bitmapId, systemBitmap); }

CBitmapButtonEx::~CBitmapButtonEx() = default;

BOOL CBitmapButtonEx::LoadBitmaps(UINT normalId, UINT pressedId, BOOL systemBitmap)
{
    m_normal = QPixmap();
    m_pressed = QPixmap();
    m_size = QSize(0, 0);
    // Both go into locals first, so one failed load leaves the members cleared and not half
    // replaced.
    QPixmap normal = LoadOne(normalId, systemBitmap);
    QPixmap pressed = LoadOne(pressedId, systemBitmap);
    if (normal.isNull() || pressed.isNull())
        return FALSE;
    m_normal = normal;
    m_pressed = pressed;
    m_size = m_normal.size();
    if (QWidget* w = GetWidget())
        w->update();
    return TRUE;
}

void CBitmapButtonEx::DrawItem(QPainter& painter, const QRect& rect, UINT action, UINT state)
{
    // Draws just the focus rectangle and leaves the rest as it is. WidgetEvent passes
    // ODA_DRAWENTIRE and never sets ODS_GRAYED, so its paints go past this branch.
    if (action == ODA_FOCUS || state == ODS_GRAYED) {
        QStyleOptionFocusRect option;
        option.rect = rect.adjusted(3, 3, -3, -3);
        if (QWidget* w = GetWidget())
            w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, w);
        return;
    }
    const bool selected = (state & ODS_SELECTED) != 0;
    // QRect::right() is the last column inside, so an 80-pixel button at 0 has right() 79 and 80
    // here.
    const int right = rect.right() + 1;
    const int bottom = rect.bottom() + 1;
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The face, outlined by the default pen.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(ui::ColorFromColorRef(GetBackColor()));
    painter.drawRect(0, 0, right - 1, bottom - 1);
    if (m_size.width() > 0 && m_size.height() > 0) {
        const QPixmap& bitmap = selected ? m_pressed : m_normal;
        // A 32-pixel bitmap in an 80-pixel button starts at 24; one 100 pixels wide starts at -10
        // and loses both sides.
        const int x = (rect.width() - m_size.width()) / 2;
        const int y = (rect.height() - m_size.height()) / 2;
        painter.drawPixmap(x, y, bitmap);
    }
    // The edges are filled afterwards and cover whatever a subclass draws beneath them.
    DrawExtra(painter, rect);
    const QColor topLeft = ui::ColorFromColorRef(selected ? kEdgeShadow : kEdgeLight);
    painter.fillRect(0, 0, right, 2, topLeft);
    painter.fillRect(0, 0, 2, bottom, topLeft);
    if (!selected) {
        const QColor shadow = ui::ColorFromColorRef(kEdgeShadow);
        painter.fillRect(right - 2, 0, 2, bottom, shadow);
        painter.fillRect(0, bottom - 2, right, 2, shadow);
    }
    if (state & ODS_FOCUS) {
        QStyleOptionFocusRect option;
        option.rect = rect.adjusted(4, 4, -4, -4);
        if (QWidget* w = GetWidget())
            w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, w);
    }
}

void CBitmapButtonEx::DrawExtra(QPainter&, const QRect&) {}

COLORREF CBitmapButtonEx::GetBackColor() { return 0xC0C0C0; }

bool CBitmapButtonEx::WidgetEvent(QEvent* event)
{
    if (event->type() != QEvent::Paint)
        return false;
    QAbstractButton* button = GetButton();
    if (!button)
        return false;
    UINT state = 0;
    if (button->isDown() || button->isChecked())
        state |= ODS_SELECTED;
    if (!button->isEnabled())
        state |= ODS_DISABLED;
    if (button->hasFocus())
        state |= ODS_FOCUS;
    QPainter painter(button);
    DrawItem(painter, button->rect(), ODA_DRAWENTIRE, state);
    // True keeps the widget's own paint handler from drawing over the result.
    return true;
}
