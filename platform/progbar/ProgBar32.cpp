/*
 * Keeps the cancel state of the open progress windows and passes their calls on to one installed
 * handler. Opening a window creates its entry, which must exist before a callback can be set or a
 * value passed on; closing removes it. One mutex guards the handler pointer and the entries, and
 * is released before the handler or a callback runs, so both may call back in.
 */
#include "platform/progbar/ProgBar32.h"

#include <map>
#include <mutex>

namespace {

struct Window {
    PROGRESS_CANCELCALLBACK callback = nullptr;
    void* context = nullptr;
    bool cancelled = false;
};

std::mutex g_mutex;
progbar::ProgressHandler* g_handler = nullptr;
std::map<HWND, Window> g_windows;

}  // namespace

extern "C" {

BOOL PROGRESS_InitWithCancel(HWND window, const char* text, long minimum, long maximum)
{
    progbar::ProgressHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
        if (handler == nullptr)
            return TRUE;
        // Replaces an entry left from an earlier opening, which drops its cancelled flag and its
        // callback, so the callback has to be set after this call.
        g_windows[window] = Window{};
    }
    handler->Init(window, text != nullptr ? text : "", minimum, maximum);
    return TRUE;
}

void PROGRESS_SetCancelCallback(HWND window, PROGRESS_CANCELCALLBACK callback, void* context)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_windows.find(window);
    if (found == g_windows.end())
        return;
    found->second.callback = callback;
    found->second.context = context;
}

BOOL PROGRESS_CurrentValueEx(HWND window, long value, int mode)
{
    progbar::ProgressHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto found = g_windows.find(window);
        if (g_handler == nullptr || found == g_windows.end())
            return TRUE;
        handler = g_handler;
    }
    handler->Value(window, value, mode);
    // Looked up afresh because the handler may have cancelled or closed the window meanwhile; a
    // cancel pressed inside Value thus already turns this call's answer to FALSE.
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = g_windows.find(window);
    return found != g_windows.end() && found->second.cancelled ? FALSE : TRUE;
}

void PROGRESS_DeleteDlg(HWND window)
{
    progbar::ProgressHandler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_windows.erase(window) == 0)
            return;
        handler = g_handler;
    }
    if (handler != nullptr)
        handler->Delete(window);
}

}  // extern "C"

namespace progbar {

ProgressHandler* InstallProgressHandler(ProgressHandler* handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    ProgressHandler* previous = g_handler;
    g_handler = handler;
    // Removing the handler forgets the open windows without Delete calls; swapping in another
    // handler keeps them.
    if (handler == nullptr)
        g_windows.clear();
    return previous;
}

void PressCancel(HWND window)
{
    PROGRESS_CANCELCALLBACK callback = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto found = g_windows.find(window);
        // Tested and set under one lock, so two simultaneous presses run the callback once per
        // opening.
        if (found == g_windows.end() || found->second.cancelled)
            return;
        found->second.cancelled = true;
        callback = found->second.callback;
        context = found->second.context;
    }
    // Outside the lock: the callback may call back into the library.
    if (callback != nullptr)
        callback(context);
}

}  // namespace progbar
