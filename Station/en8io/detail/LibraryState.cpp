/*
 * Holds the engine's single state instance and the small services built on it: messages to the
 * application, the status window and error recording. Messages pass through SendToApplication,
 * which adds the stored context, and window calls share one handle that is opened on demand.
 */
#include "Station/en8io/detail/LibraryState.h"

#include <cstdarg>

#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HwView32.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/Format.h"

namespace en8io {

constinit station_ui_base::LibraryStart g_libraryStart;

namespace {

LibraryState g_state;

// The hardware status window: opened lazily, closed when the engine is done with it.
DWORD g_statusWindow = 0;

DWORD StatusWindow()
{
    // A handle of 0 means not open, so if opening yields 0 the next call tries again.
    if (g_statusWindow == 0)
        g_statusWindow = HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr);
    return g_statusWindow;
}

// The timed notice's text: at most 119 characters.
constexpr size_t kNoticeLength = 119;

}  // namespace

LibraryState& State() { return g_state; }

void SetJobState(JobState state)
{
    g_state.jobState = state;
    // Preparing and paused both disable the start controls; running and stopped enable them.
    const bool enabled = state == kJobRunning || state == kJobStopped;
    SendToApplication(kMsgStartControls, enabled ? 1.0 : 0.0);
}

int SendToApplication(WORD type, double value)
{
    if (g_state.callback == nullptr)
        return 0;
    return g_state.callback(type, value, g_state.context);
}

bool IsEmulation() { return g_state.initRecord == nullptr || g_state.initRecord->dwEmulation != 0; }

bool IsOutputFileWanted() { return g_state.initRecord != nullptr && g_state.initRecord->dwOutputFile != 0; }

void ShowStatus(DWORD messageId, const char* text) { HDWGUI_ShowHDWInfo(StatusWindow(), messageId, text); }

// The window is one per process: whoever opened it, this hides it.
void HideStatus() { HDWGUI_HideHDWInfo(StatusWindow()); }

void CloseStatusWindow()
{
    HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr);
    // Forgetting the handle makes the next ShowStatus open a new window.
    g_statusWindow = 0;
}

void ShowTimedNotice(const char* format, ...)
{
    char text[kNoticeLength + 1] = {};
    va_list args;
    va_start(args, format);
    win32::FormatToBufferV(text, sizeof text, format, args);
    va_end(args);
    // Passed as an argument, not as the format, so a percent sign in the finished text is not
    // interpreted again.
    TRVERROR_WriteToLOGFile("%s", text);
    ShowStatus(3019, text);
    // Blocks the caller for the 4 s that the notice stays visible.
    REALTIME_Delay(4000);
    CloseStatusWindow();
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

}  // namespace en8io
