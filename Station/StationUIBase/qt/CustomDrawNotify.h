// CCustomDrawNotify: the custom-draw notification record that CToolBarEx sends, as WM_NOTIFY
// user messages (wParam = the bar's control id, lParam = the record), to its notify window while
// it paints. Stages: pre-paint 1, post-paint 2, item pre-paint 0x10001, item post-paint 0x10002.
// Answers tested: 0x20 (notify per item), 0x10 (notify after painting), 0x04 (skip the default
// drawing). Item state: 4 disabled, 8 pressed or checked. Without a notify window every
// notification answers 0. Built for one paint; GUI thread only. Part of StationUIBaseQt.
#pragma once

#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/win32/WinTypes.h"

#define NM_CUSTOMDRAW (-12)
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_ITEMPREPAINT 0x00010001u
#define CDDS_ITEMPOSTPAINT 0x00010002u
#define CDRF_DODEFAULT 0x00000000u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_NOTIFYPOSTPAINT 0x00000010u
#define CDRF_NOTIFYITEMDRAW 0x00000020u
#define CDIS_DISABLED 0x0004u
#define CDIS_CHECKED 0x0008u

class CToolBarEx;

struct NMHDR {
    QWidget* hwndFrom;
    UINT_PTR idFrom;
    int code;
};

class STATIONUIBASE_LOCAL CCustomDrawNotify {
public:
    CCustomDrawNotify(CToolBarEx* bar, QPainter* painter, QWidget* notifyWindow);

    // Sends the record to the notify window; its answer, 0 without one.
    LRESULT Notify();
    void PrePaint();
    // FALSE when the receiver asked to skip the button's default drawing.
    BOOL ItemPrePaint(int index);
    void ItemPostPaint();
    void PostPaint();

    NMHDR hdr;
    DWORD dwDrawStage = 0;
    QPainter* hdc;
    QRect rc;
    DWORD_PTR dwItemSpec = 0;
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
    LRESULT lPrePaintAnswer = 0;
    LRESULT lItemAnswer = 0;
    CToolBarEx* pBar;
    QPointer<QWidget> pNotifyWindow;
};
