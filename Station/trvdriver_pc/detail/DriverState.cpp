// The driver state, the hardware-information window and the error helpers.
#include "Station/trvdriver_pc/detail/DriverState.h"

#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/TakeOff.h"
#include "platform/hwview/HardwareInfoWindow.h"

namespace trvdriver {

// Constant initialisation makes this object ready before any dynamic initialiser of the library
// runs, so the application object's file can hand it its work at load whatever the order of the
// source files.
constinit station_ui_base::LibraryStart g_libraryStart;

namespace {

constinit hwview::HardwareInfoWindow g_hardwareInfo;

}  // namespace

// Afterwards the pointers are null, so the Guarded functions log and return null until the state
// is filled again.
void DriverState::Clear()
{
    takeOff.reset();
    stepper.reset();
    device.reset();
}

DriverState& State()
{
    // Built at the first call. At process end the members go in reverse order of declaration,
    // which is the same order as in Clear().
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
    // The test stops at the first missing object, so a missing machine gives one log line, not
    // two.
    if (Missing(state.device.get(), function) || Missing(state.stepper.get(), function))
        return nullptr;
    return state.stepper.get();
}

void ShowHardwareInfo(DWORD messageId) { ShowHardwareInfo(messageId, nullptr); }

void ShowHardwareInfo(DWORD messageId, const char* text) { g_hardwareInfo.Show(messageId, text); }

void HideHardwareInfo() { g_hardwareInfo.Hide(); }

void CloseHardwareInfo() { g_hardwareInfo.Close(); }

void RecordError(DWORD code, const char* sourceFile, unsigned line)
{
    TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line)
{
    // Keeps the first error, which is nearest to the cause, when a caller further up reports the
    // same failure again.
    if (TRVERROR_IsError() == 0)
        TRVERROR_SetLastDebugError(code, nullptr, sourceFile, line);
}

}  // namespace trvdriver
