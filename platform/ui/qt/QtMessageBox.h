// The Qt message box handler: every MessageBox/AfxMessageBox of the process (platform/ui/
// MessageBox.h) becomes a QMessageBox with the caption and text (UTF-8, invalid sequences shown
// as replacement characters), the icon of the MB_ICON bits, the buttons of the MB_ type in
// Windows' order and wording, the default button of MB_DEFBUTTONn, the owner handle's widget
// (else the active window) as owner, MB_TOPMOST on top and MB_TASKMODAL/MB_SYSTEMMODAL
// application-modal. Escape answers IDOK on an OK-only box and IDCANCEL where the box has
// Cancel; on other boxes it does nothing, and the window's close button is refused likewise.
//
// A box shown on a thread other than the GUI thread cannot have a widget: it answers its
// default button (as headless) and writes one line to the debugger output.
#pragma once

#include "platform/ui/MessageBox.h"

namespace ui {

// Installs the Qt handler and returns the handler it replaces.
MessageBoxHandler InstallQtMessageBoxHandler();

// Shows one box as the handler does (GUI thread; other threads get the default answer).
int QtMessageBox(HWND owner, const char* text, const char* caption, UINT style);

}  // namespace ui
