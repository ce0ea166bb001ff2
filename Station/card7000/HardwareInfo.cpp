/*
 * Shows a text in a hardware information window for four seconds, then closes it; the window is
 * opened on first request and its handle is kept for later callers.
 */
#include "Station/card7000/HardwareInfo.h"

#include "platform/hwview/HwView32.h"
#include "platform/win32/Clock.h"

namespace card7000 {
namespace {

DWORD g_window = 0;
bool g_windowOpen = false;

}  // namespace

DWORD HardwareInfoWindow()
{
    if (!g_windowOpen) {
        g_window = HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr);
        g_windowOpen = true;
    }
    return g_window;
}

void ShowHardwareInfo(const char* text)
{
    const DWORD window = HardwareInfoWindow();
    HDWGUI_ShowHDWInfo(window, 3016, text);
    Sleep(4000);
    if (g_windowOpen) {
        HDWGUI_HideHDWInfo(window);
        HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr);
        // Cleared so that the next request opens a new window.
        g_windowOpen = false;
    }
}

}  // namespace card7000
