// The message dialog without a window system: a caption, a text, a picture, a check box and OK
// (and Cancel, unless OK-only). The text manager's confirmations show it through ShowMessageDialog;
// what the dialog does is decided by the handler installed with SetMessageDialogHandler: the Qt
// station programs install one that shows the real dialog, tests install a scripted one.
// Without a handler the dialog answers OK with the check state unchanged and writes one log
// line, so everything runs headless. This header never includes Qt.
//
// The handler is process-wide; it is called on the thread that shows the dialog. Installing and
// showing are safe from any thread.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/WinTypes.h"

namespace ui {

struct MessageDialogRequest {
    HWND owner = nullptr;
    std::string caption;    // UTF-8
    std::string text;       // UTF-8
    std::string checkText;  // the check box's text
    bool checked = true;    // the check box's state when the dialog opens
    bool okOnly = false;    // Cancel hidden, OK centred
    UINT pictureId = 0;     // the bitmap resource shown
};

struct MessageDialogAnswer {
    int result = 1;        // 1 OK; 2 Cancel or the close box
    bool checked = true;   // the check box's state when the dialog closed
};

using MessageDialogHandler = std::function<MessageDialogAnswer(const MessageDialogRequest&)>;

// Installs the process's dialog handler (an empty one restores the headless default) and
// returns the one it replaces.
MessageDialogHandler SetMessageDialogHandler(MessageDialogHandler handler);

// Shows one dialog through the installed handler.
MessageDialogAnswer ShowMessageDialog(const MessageDialogRequest& request);

// The left edge of OK in the OK-only layout, in the coordinates of both rectangles: the
// window's left + its width / 2 - the button's width / 2, each division truncated.
LONG OkOnlyButtonLeft(const RECT& windowRect, const RECT& buttonRect);

}  // namespace ui
