// The driver state, the hardware-information window and the error helpers.
#include "Station/trvdriver_pc/detail/DriverState.h"

#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/TakeOff.h"
#include "platform/hwview/HwView32.h"

namespace trvdriver {

constinit station_ui_base::LibraryStart g_libraryStart;

namespace {

DWORD g_hardwareInfo = 0;
bool g_hardwareInfoOpen = false;

}  // namespace

void DriverState::Clear()
{
    takeOff.reset();
    stepper.reset();
    device.reset();
}

DriverState& State()
{
    static DriverState state;
    return state;
}

namespace {

bool Missing(const void* object, const char* function)
{
    if (object != nullptr)
        return false;
    TRVERROR_WriteToLOGFile("%s device pointer is zero \n", function);
    return true;
}

}  // namespace

CDevice* Guarded::device(const char* function)
{
    CDevice* machine = State().device.get();
    return Missing(machine, function) ? nullptr : machine;
}

CStepperMotor7000* Guarded::stepper(const char* function)
{
    DriverState& state = State();
    if (Missing(state.device.get(), function) || Missing(state.stepper.get(), function))
        return nullptr;
    return state.stepper.get();
}

void ShowHardwareInfo(DWORD messageId) { ShowHardwareInfo(messageId, nullptr); }

void ShowHardwareInfo(DWORD messageId, const char* text)
{
    if (!g_hardwareInfoOpen) {
        g_hardwareInfo = HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr);
        g_hardwareInfoOpen = true;
    }
    HDWGUI_ShowHDWInfo(g_hardwareInfo, messageId, text);
}

void HideHardwareInfo()
{
    if (g_hardwareInfoOpen)
        HDWGUI_HideHDWInfo(g_hardwareInfo);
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

void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line)
{
    if (TRVERROR_IsError() == 0)
        TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

}  // namespace trvdriver
