/*
 * Finds a control's frame colour by asking the windows above it, and draws the frame. The answers
 * are needed at once, so the questions are sent and not posted.
 */
#include "Station/StationUIBase/qt/ControlBase.h"

#include <QPainter>

#include "platform/ui/qt/Colors.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/UserMessage.h"

namespace {

constexpr COLORREF kErrorColor = 0x0000FF;
constexpr COLORREF kWarningColor = 0xFF00FF;
constexpr COLORREF kPlainColor = 0xFFFFFF;

}  // namespace

COLORREF CControlBase::AskFrameColor(QWidget* widget, LPARAM control) const
{
    QWidget* owner = ui::OwnerWindow(widget);
    // Error comes before warning at each level, but a warning from the nearer owner wins over an
    // error only the farther one reports.
    for (int level = 0; level < 2 && owner; ++level) {
        if (ui::SendUserMessage(owner, WM_TRV_ISERROR, m_nID, control) == 1)
            return kErrorColor;
        if (ui::SendUserMessage(owner, WM_TRV_ISWARNING, m_nID, control) == 1)
            return kWarningColor;
        owner = ui::OwnerWindow(owner);
    }
    return kPlainColor;
}

void CControlBase::DrawFrame(QWidget* widget, COLORREF color)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ui::ColorFromColorRef(color), 0));
    painter.setBrush(Qt::NoBrush);
    // The outline covers one pixel more than the size given: at width 100 it runs from column 1 to
    // 97.
    painter.drawRect(1, 1, widget->width() - 4, widget->height() - 4);
}
