// The facade's start, hardware-information window and error helper.
#include "Station/TrvDevice/detail/FacadeState.h"

#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HardwareInfoWindow.h"

namespace trvdev32 {

// Constant initialisation makes it ready before any static constructor runs, so g_lifetime in the
// application object's file can call SetWork whatever order the files are initialised in.
constinit station_ui_base::LibraryStart g_libraryStart;

namespace {

constinit hwview::HardwareInfoWindow g_hardwareInfo;

}  // namespace

void ShowHardwareInfo(DWORD messageId) { g_hardwareInfo.Show(messageId); }

void CloseHardwareInfo() { g_hardwareInfo.Close(); }

void RecordError(DWORD code, const char* sourceFile, unsigned line)
{
    TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

}  // namespace trvdev32
