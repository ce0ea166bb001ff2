// CControlBase: what the numeric edit and the combo box share: the identifier they report to
// their owner, the changed flag, the Return-as-Tab flag, and the error/warning frame. The owner
// is asked with WM_USER+20 (in error?) and WM_USER+30 (in warning?); a reply of 1 draws the
// frame red or magenta, else it is white. When the owner answers neither, the owner's owner is
// asked the same two questions. Part of StationUIBaseQt; GUI thread only.
#pragma once

#include <QWidget>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/WinTypes.h"

#define WM_TRV_VALUECHANGED (0x0400u + 10)  // posted: the value was changed or chosen
#define WM_TRV_ISERROR (0x0400u + 20)       // sent: is the value in error? (1 = yes)
#define WM_TRV_ISWARNING (0x0400u + 30)     // sent: is the value in warning? (1 = yes)

class STATIONUIBASE_LOCAL CControlBase {
public:
    CControlBase() = default;
    virtual ~CControlBase() = default;

    void SetID(WORD id) { m_nID = id; }
    WORD GetID() const { return m_nID; }
    BOOL GetChanged() const { return m_bChanged; }
    BOOL GetReturnAsTab() const { return m_bReturnAsTab; }
    void SetReturnAsTab(BOOL returnAsTab) { m_bReturnAsTab = returnAsTab; }

    // The frame colour the owners ask for: red (0x0000FF) in error, magenta (0xFF00FF) in
    // warning, else white. `control` is the object passed as lParam.
    COLORREF AskFrameColor(QWidget* widget, LPARAM control) const;
    // Draws the 1-pixel frame inside the client area, from (1, 1) to (right - 2, bottom - 2).
    static void DrawFrame(QWidget* widget, COLORREF color);

protected:
    WORD m_nID = 0;
    BOOL m_bChanged = FALSE;
    BOOL m_bReturnAsTab = FALSE;
};
