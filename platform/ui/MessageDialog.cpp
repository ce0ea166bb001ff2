// The dialog hook and its headless default.
#include "platform/ui/MessageDialog.h"

#include <mutex>
#include <utility>

#include "platform/mfc/String.h"
#include "platform/win32/DebugOutput.h"

namespace ui {
namespace {

std::mutex& HandlerLock()
{
    static std::mutex lock;
    return lock;
}

// Shared by all threads; read or replace it only under HandlerLock.
MessageDialogHandler& Handler()
{
    static MessageDialogHandler handler;
    return handler;
}

}  // namespace

MessageDialogHandler SetMessageDialogHandler(MessageDialogHandler handler)
{
    std::lock_guard<std::mutex> guard(HandlerLock());
    return std::exchange(Handler(), std::move(handler));
}

MessageDialogAnswer ShowMessageDialog(const MessageDialogRequest& request)
{
    MessageDialogHandler handler;
    {
        // Released before the handler runs, so a handler can show a further dialog without
        // blocking on this lock.
        std::lock_guard<std::mutex> guard(HandlerLock());
        handler = Handler();
    }
    if (handler)
        return handler(request);
    CString line;
    line.Format("Message dialog [%s] %s -> 1", request.caption.c_str(), request.text.c_str());
    OutputDebugString(line);
    // The check state goes back as it came in, so a headless run does not alter the caller's
    // setting.
    return MessageDialogAnswer{1, request.checked};
}

// Only horizontal edges count. A window from 100 to 400 and a button 75 wide give 100 + 150 - 37 =
// 213.
LONG OkOnlyButtonLeft(const RECT& windowRect, const RECT& buttonRect)
{
    return windowRect.left + (windowRect.right - windowRect.left) / 2 - (buttonRect.right - buttonRect.left) / 2;
}

}  // namespace ui
