// PROGBAR32: the progress windows of the station libraries, as the design file library calls
// them. The window itself belongs to the user interface: a station program installs a handler
// that shows it and reports the operator's cancel (progbar::PressCancel); without a handler the
// calls do nothing, report success and nothing is ever cancelled. A window is named by its
// owner window (0: the library's own main window); one progress display per owner.
// The calls are safe from any thread; the handler runs on the caller's thread.
#pragma once

#include "platform/win32/WinTypes.h"

#define PROGBAR32_API __attribute__((visibility("default")))

extern "C" {

// Called once when the operator presses the cancel button of the window.
typedef void (*PROGRESS_CANCELCALLBACK)(void* context);

// Opens the progress window with a cancel button over the owner: the text and the range.
PROGBAR32_API BOOL PROGRESS_InitWithCancel(HWND window, const char* text, long minimum, long maximum);
// The function the window's cancel button calls (null: none), with its context.
PROGBAR32_API void PROGRESS_SetCancelCallback(HWND window, PROGRESS_CANCELCALLBACK callback, void* context);
// Shows the value; FALSE once cancel was pressed on the window.
PROGBAR32_API BOOL PROGRESS_CurrentValueEx(HWND window, long value, int mode);
// Closes the window.
PROGBAR32_API void PROGRESS_DeleteDlg(HWND window);

}  // extern "C"

namespace progbar {

// What a station program plugs in to show the windows.
class ProgressHandler {
public:
    virtual ~ProgressHandler() = default;
    virtual void Init(HWND window, const char* text, long minimum, long maximum) = 0;
    virtual void Value(HWND window, long value, int mode) = 0;
    virtual void Delete(HWND window) = 0;
};

// Installs the handler (null: none) and returns the previous one.
PROGBAR32_API ProgressHandler* InstallProgressHandler(ProgressHandler* handler);

// The operator pressed cancel on the window: its callback runs, and its values report FALSE
// until the window is opened again. Nothing happens for a window that is not open.
PROGBAR32_API void PressCancel(HWND window);

}  // namespace progbar
