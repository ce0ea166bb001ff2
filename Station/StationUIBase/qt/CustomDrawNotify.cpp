/*
 * Carries the custom-draw exchange between a toolbar's paint and its notify window. PrePaint must
 * come first, because its stored answer decides whether ItemPrePaint and PostPaint send anything;
 * the answer to ItemPrePaint decides the same for ItemPostPaint.
 */
#include "Station/StationUIBase/qt/CustomDrawNotify.h"

#include "Station/StationUIBase/qt/ToolBarEx.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/Messages.h"

CCustomDrawNotify::CCustomDrawNotify(CToolBarEx* bar, QPainter* painter, QWidget* notifyWindow)
    : hdr{bar, static_cast<UINT_PTR>(ui::GetDlgCtrlID(bar)), NM_CUSTOMDRAW}, hdc(painter), pBar(bar), pNotifyWindow(notifyWindow)
{
}

LRESULT CCustomDrawNotify::Notify()
{
    if (!pNotifyWindow)
        return 0;
    return ui::SendUserMessage(pNotifyWindow.data(), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(this));
}

void CCustomDrawNotify::PrePaint()
{
    dwDrawStage = CDDS_PREPAINT;
    lPrePaintAnswer = Notify();
}

BOOL CCustomDrawNotify::ItemPrePaint(int index)
{
    // Cleared first, so that ItemPostPaint stays silent when no item notification is sent.
    lItemAnswer = 0;
    if (!(lPrePaintAnswer & CDRF_NOTIFYITEMDRAW))
        return TRUE;
    dwDrawStage = CDDS_ITEMPREPAINT;
    rc = pBar->GetItemRect(index);
    dwItemSpec = pBar->GetItemID(index);
    const UINT style = pBar->GetButtonStyle(index);
    uItemState = 0;
    if (style & TBBS_DISABLED)
        uItemState |= CDIS_DISABLED;
    if (style & (TBBS_PRESSED | TBBS_CHECKED))
        uItemState |= CDIS_CHECKED;
    lItemlParam = 0;
    lItemAnswer = Notify();
    // An answer of 0x14 skips the default drawing (0x04) and still gets the item post-paint
    // notification (0x10).
    return (lItemAnswer & CDRF_SKIPDEFAULT) ? FALSE : TRUE;
}

void CCustomDrawNotify::ItemPostPaint()
{
    if (!(lItemAnswer & CDRF_NOTIFYPOSTPAINT))
        return;
    // Only the stage changes; the record still describes the button of the last ItemPrePaint, so
    // the two calls belong together.
    dwDrawStage = CDDS_ITEMPOSTPAINT;
    Notify();
}

void CCustomDrawNotify::PostPaint()
{
    if (!(lPrePaintAnswer & CDRF_NOTIFYPOSTPAINT))
        return;
    dwDrawStage = CDDS_POSTPAINT;
    Notify();
}
