// Colours between COLORREF (0x00BBGGRR, platform/win32/Gdi.h) and QColor, and the system
// colours of the classic window style taken from the application's palette. Call GetSysColor
// on the GUI thread (it reads QApplication's palette).
#pragma once

#include <QColor>

#include "platform/win32/Gdi.h"

namespace ui {

QColor ColorFromColorRef(COLORREF color);
COLORREF ColorRefFromColor(const QColor& color);
// The palette colour of a COLOR_ index (button face, highlight, shadow, 3D light, selection,
// window and window text); 0 for an index not in the table.
COLORREF GetSysColor(int index);

}  // namespace ui
