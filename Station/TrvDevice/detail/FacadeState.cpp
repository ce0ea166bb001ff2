// The facade's start, hardware-information window and error helper.
#include "Station/TrvDevice/detail/FacadeState.h"

#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HwView32.h"

namespace trvdev32 {

constinit station_ui_base::LibraryStart g_libraryStart;

namespace {

DWORD g_hardwareInfo = 0;
bool g_hardwareInfoOpen = false;

}  // namespace

void ShowHardwareInfo(DWORD messageId)
{
    if (!g_hardwareInfoOpen) {
        g_hardwareInfo = HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr);
        g_hardwareInfoOpen = true;
    }
    HDWGUI_ShowHDWInfo(g_hardwareInfo, messageId, nullptr);
}

void CloseHardwareInfo()
{
    if (!g_hardwareInfoOpen)
        return;
    HDWGUI_HideHDWInfo(g_hardwareInfo);
    HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr);
    g_hardwareInfoOpen = false;
    g_hardwareInfo = 0;
}

void RecordError(DWORD code, const char* sourceFile, unsigned line)
{
    TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

}  // namespace trvdev32
