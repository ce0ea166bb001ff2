/*
 * Keeps the engine's one state object and passes errors and status texts on to their libraries,
 * fetching the window handle through OpenStatusWindow, so that even HideStatus opens a window when
 * none is open.
 */
#include "Station/cs8io/detail/LibraryState.h"

#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HwView32.h"

namespace cs8io {

constinit station_ui_base::LibraryStart g_libraryStart;

namespace {

LibraryState g_state;
DWORD g_statusWindow = 0;

}  // namespace

LibraryState& State() { return g_state; }

DWORD OpenStatusWindow()
{
    if (g_statusWindow == 0)
        g_statusWindow = HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr);
    return g_statusWindow;
}

void ShowStatus(DWORD messageId, const char* text) { HDWGUI_ShowHDWInfo(OpenStatusWindow(), messageId, text); }

void HideStatus() { HDWGUI_HideHDWInfo(OpenStatusWindow()); }

void CloseStatusWindow()
{
    HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr);
    // A zero handle makes the next ShowStatus or HideStatus open a new window instead of using the
    // closed one.
    g_statusWindow = 0;
}

void RecordError(DWORD code, const char* sourceFile, unsigned line)
{
    TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line)
{
    if (TRVERROR_IsError() == 0)
        TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

}  // namespace cs8io
