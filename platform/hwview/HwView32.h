// HWVIEW32: the hardware-status window of the machine layers, as the board library and the job
// engines call it. The window itself belongs to the user interface: a station program installs
// a handler that shows it; without one the calls do nothing but hand out the window's handle.
// There is one window per process. Code 1002 as the first argument of HDWGUI_ShowHDWInfo opens
// it and returns its handle; code 1005 closes it; any other first argument is the handle of the
// open window, whose status message `messageId` (ids of the shared message table) is shown
// with an optional text. Codes and handles never collide: the handle is above 0xFFFF.
// Call from the user-interface thread (the handler runs on the caller's thread); the calls
// themselves are safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

#define HWVIEW32_API __attribute__((visibility("default")))

extern "C" {

// 1002: opens the window (if not open) and returns its handle. 1005: closes it, returns 0.
// The handle of the open window: shows the message and text (null: none), returns the handle.
// A stale or unknown handle shows nothing and returns 0.
HWVIEW32_API DWORD HDWGUI_ShowHDWInfo(DWORD handleOrCode, DWORD messageId, const char* text);
// Hides the window of the handle (it stays open).
HWVIEW32_API void HDWGUI_HideHDWInfo(DWORD handle);

// The status box (StatusBox.cpp): a small window showing the text of one message of the shared
// message table while something takes its time; hiding it takes it away. Through the installed
// handler; without one nothing happens.
HWVIEW32_API void HDWGUI_ShowStatusBox(DWORD messageNumber);
HWVIEW32_API void HDWGUI_HideStatusBox();

}  // extern "C"

namespace hwview {

constexpr DWORD kOpenWindow = 1002;
constexpr DWORD kCloseWindow = 1005;

// What a station program plugs in to show the window. Every call names the window's handle.
class HwViewHandler {
public:
    virtual ~HwViewHandler() = default;
    virtual void Open(DWORD handle) = 0;
    virtual void Show(DWORD handle, DWORD messageId, const char* text) = 0;
    virtual void Hide(DWORD handle) = 0;
    virtual void Close(DWORD handle) = 0;
    // The status box; nothing by default.
    virtual void ShowStatusBox(DWORD /*messageNumber*/) {}
    virtual void HideStatusBox() {}
};

// The installed handler; null when there is none.
HwViewHandler* InstalledHwViewHandler();

// Installs the handler (null: none) and returns the previous one.
HwViewHandler* InstallHwViewHandler(HwViewHandler* handler);

}  // namespace hwview
