// The driver functions with a step, a guard or a fallback of their own beyond the motions and
// panel texts: the display lines, counter bearing, clamps and pressures of the 8000-series
// controller, the possible speed, the system status, the laser pulse, the text helpers and the
// TOOL functions of the service programs.
#include <string>

#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/Hw8000.h"
#include "Station/trvdriver_pc/LaserPulse.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/win32/Format.h"

namespace {

// Recorded by TRVDRIVER_IsScreenMounted on every call, together with a log line.
constexpr DWORD kErrorNoMachine = 1061;

// The controller object of the machine; null when the machine has none.
CHw8000* Controller(CDevice& device) { return device.GetCHw8000Ptr(); }

// The controller's pressure switch; refused (0) when switching on while the machine is not ready.
template <class Switch>
BOOL PressureOn(const char* function, BOOL on, Switch switchOn)
{
    CDevice* device = trvdriver::Guarded::device(function);
    if (device == nullptr)
        return 0;
    // No device gives 0, but a device without the controller gives 1 before the readiness test,
    // because there is no pressure to switch.
    CHw8000* controller = Controller(*device);
    if (controller == nullptr)
        return 1;
    // The readiness test covers only a request of exactly 1. Switching off skips it, so the
    // pressure can still be released while the machine is not ready.
    if (on == 1) {
        const BOOL ready = device->GetDeviceReady();
        if (ready == 0)
            return ready;
    }
    return switchOn(*controller, on);
}

}  // namespace

extern "C" {

TRVDRIVER_API BOOL TRVDRIVER_GetDisplayString(WORD line, char* text, WORD size)
{
    TRVDRIVER_ENTER();
    CDevice* device = trvdriver::Guarded::device("TRVDRIVER_GetDisplayString");
    if (device == nullptr || text == nullptr)
        return 0;
    CHw8000* controller = Controller(*device);
    if (controller == nullptr) {
        // The fallback text needs room for itself and its terminator.
        if (size > 3)
            win32::FormatToBuffer(text, size, "%s", "123");
        // A size of 3 or less leaves the buffer as it was and still reports 1. The line number has
        // not been looked at yet, so even an unknown line succeeds on a machine without the
        // controller.
        return 1;
    }
    // After this, a recorded error stems from the reading below and not from an earlier call. A
    // caller that still needs an older error must fetch it before asking for a display line.
    TRVERROR_ClearError();
    switch (line) {
    case 0:
        return TRVDRIVER_GetDrumSpeedString(text, size);
    case 1:
        return TRVDRIVER_GetCutSpeedString(text, size);
    case 2:
        return TRVDRIVER_GetRappHeight(text, size);
    case 3:
        return TRVDRIVER_GetHour(text, size);
    case 4: {
        WORD focus = 0;
        // DisplayFokus works in both directions through the same pointer: 0 fetches the value
        // here, while TRVDRIVER_SetDisplayFokus passes 1 to write it. If nothing is stored, the
        // start value 0 is shown.
        controller->DisplayFokus(&focus, 0);
        // Three digits are the minimum width, not a limit: 7 becomes "007" and 1234 stays "1234".
        win32::FormatToBuffer(text, size, "%03u", static_cast<unsigned>(focus));
        return 1;
    }
    default:
        return 0;
    }
}

TRVDRIVER_API BOOL TRVDRIVER_SetGegenlagerOben(BOOL up)
{
    TRVDRIVER_ENTER();
    CDevice* device = trvdriver::Guarded::device("TRVDRIVER_SetGegenlagerOben");
    if (device == nullptr)
        return 0;
    CHw8000* controller = Controller(*device);
    if (controller == nullptr)
        return 1;
    // Before the bearing is lowered, the screen pressure has to be off. If releasing it does not
    // return 1, that result goes back and the bearing is not moved; raising needs no such step.
    if (up == 0) {
        const BOOL released = TRVDRIVER_SetFixrolScreenPressureOn(0);
        if (released != 1)
            return released;
    }
    return controller->SetGegenlagerOben(up);
}

TRVDRIVER_API BOOL TRVDRIVER_SetSpannklammernAuf(BOOL open)
{
    TRVDRIVER_ENTER();
    CDevice* device = trvdriver::Guarded::device("TRVDRIVER_SetSpannklammernAuf");
    if (device == nullptr)
        return 0;
    CHw8000* controller = Controller(*device);
    if (controller == nullptr)
        return 1;
    // When opening succeeds, the result of the head move replaces this one. A 0 can then mean that
    // the clamps are open but the head did not reach its position.
    const BOOL result = controller->SetSpannklammernAuf(open);
    // Opened clamps release the screen: the head goes to the repeat position.
    if (result == 1 && open == 1)
        return TRVDRIVER_SetRapportPos(1);
    return result;
}

TRVDRIVER_API BOOL TRVDRIVER_SetDisplayFokus(DWORD focus)
{
    TRVDRIVER_ENTER();
    CDevice* device = trvdriver::Guarded::device("TRVDRIVER_SetDisplayFokus");
    if (device == nullptr)
        return 0;
    CHw8000* controller = Controller(*device);
    if (controller == nullptr)
        return 1;
    // DisplayFokus wants a pointer to a WORD, so the value is copied into a local of that size;
    // bits above the lower 16 are dropped.
    WORD value = static_cast<WORD>(focus);
    return controller->DisplayFokus(&value, 1);
}

TRVDRIVER_API BOOL TRVDRIVER_SetScreenPressureOn(BOOL on)
{
    TRVDRIVER_ENTER();
    // PressureOn holds the device, controller and readiness checks for both pressure exports, so a
    // change to these rules belongs there and not in the lambdas.
    return PressureOn("TRVDRIVER_SetScreenPressureOn", on,
                      [](CHw8000& controller, BOOL value) { return controller.SetScreenPressureOn(value); });
}

TRVDRIVER_API BOOL TRVDRIVER_SetFixrolPressureOn(BOOL on)
{
    TRVDRIVER_ENTER();
    return PressureOn("TRVDRIVER_SetFixrolPressureOn", on,
                      [](CHw8000& controller, BOOL value) { return controller.SetFixrolPressure(value); });
}

TRVDRIVER_API BOOL TRVDRIVER_TurnLaserdiodeOn(BOOL on)
{
    TRVDRIVER_ENTER();
    CDevice* device = trvdriver::Guarded::device("TRVDRIVER_TurnLaserdiodeOn");
    if (device == nullptr)
        return 0;
    // The call goes to the device and not to the 8000-series controller, so machines without one
    // are served too. It yields no result: the 1 below only says that the command was issued.
    device->SetLaserdiode(on);
    return 1;
}

TRVDRIVER_API WORD TRVDRIVER_GetPossibleSpeedRPM(WORD rpm)
{
    TRVDRIVER_ENTER();
    CDevice* device = trvdriver::State().device.get();
    if (device == nullptr)
        return rpm;
    // Both calls adjust rpm in place, the second working on the result of the first.
    // CHw7000::SpeedToVoltage applies them in the same order, so a change here must be made there
    // too, or the announced speed would differ from the one set.
    device->GetPossibleSpeedRPM(&rpm);
    device->IsFixrolChangeSpeed(&rpm);
    return rpm;
}

TRVDRIVER_API BOOL TRVDRIVER_IsScreenMounted()
{
    TRVDRIVER_ENTER();
    TRVERROR_WriteToLOGFile(" TRVDRIVER_IsScreenMounted do not use this function by 7000er machines \n");
    // The answer is a constant 1, yet an error is recorded with it. A caller that checks the error
    // state sees a failure despite the result.
    TRVDRIVER_RECORD_ERROR(kErrorNoMachine);
    return 1;
}

TRVDRIVER_API const char* TRVDRIVER_pMakeConstlenString(WORD length, char fill, const char* text)
{
    TRVDRIVER_ENTER();
    // The caller reads the text until its thread calls again.
    thread_local CString made;
    // The string outlives the call, so it is emptied first: without a device the caller gets an
    // empty text and not the previous one. For the same reason a pointer returned earlier must not
    // be passed in as text.
    made = "";
    if (trvdriver::Guarded::device("TRVDRIVER_pMakeConstlenString") != nullptr)
        CDevice::pMakeConstlenString(made, length, fill, text);
    return static_cast<LPCSTR>(made);
}

TRVDRIVER_API void TRVDRIVER_DelStr(char* buffer, WORD size)
{
    TRVDRIVER_ENTER();
    // The helper is static and needs no object, but it runs only when a device exists; otherwise
    // the buffer stays unchanged.
    if (trvdriver::Guarded::device("TRVDRIVER_DelStr") != nullptr && buffer != nullptr)
        CDevice::DelStr(buffer, size);
}

TRVDRIVER_API BOOL TRVDRIVER_CheckSystemStatus(BOOL handleFault, BOOL report)
{
    TRVDRIVER_ENTER();
    CDevice* device = trvdriver::State().device.get();
    if (device == nullptr)
        return 1;
    double value = 0.0;
    // The mask reduces the result to 0 or 1. The flow check is a separate statement, not part of a
    // short-circuit, so it runs and can report even when the temperature has already failed.
    const BOOL temperature = device->CheckCoolingWaterTemperature(&value, static_cast<DWORD>(report)) & 1;
    const BOOL flow = device->CheckCoolingWaterFlow(&value, static_cast<DWORD>(report));
    BOOL ok = temperature & flow;
    // A good status has a side effect: the laser power is switched on, and the low bit of that
    // call becomes the result. This function is therefore no pure query.
    if (ok == 1)
        return device->SetLaserPowerOn(1) & 1;
    // ok is 0 at this point, so the AND runs the fault handling for its effect only and the
    // function still returns 0.
    if (handleFault == 1)
        ok = ok & device->HandleCoolingFault();
    return ok;
}

TRVDRIVER_API void TRVDRIVER_SetLaserpulsExplizit(BOOL on, DWORD duration)
{
    TRVDRIVER_ENTER();
    TRVERROR_WriteToLOGFile("SetLaserpulsExplizit %s \n", on == 1 ? "on" : "off");
    CDevice* device = trvdriver::State().device.get();
    if (device == nullptr)
        return;
    // Only a request to switch on fires the laser; an off request switches it off.
    trvdriver::LaserPulseTimed(*device, on, duration);
}

TRVDRIVER_API BOOL TRVDRIVER_TOOLGetCurrentDrumSpeed(DWORD* rpm)
{
    TRVDRIVER_ENTER();
    // TRVDRIVER_GetDrumSpeed fills a 16-bit value, so it gets a local of that size and the DWORD
    // is set from it in full. The copy happens whatever the result, so a failed reading may
    // deliver 0.
    WORD speed = 0;
    const BOOL result = TRVDRIVER_GetDrumSpeed(&speed);
    if (rpm != nullptr)
        *rpm = speed;
    return result;
}

TRVDRIVER_API BOOL TRVDRIVER_TOOLSetDrumSpeed(DWORD rpm)
{
    TRVDRIVER_ENTER();
    // A speed of 0 is the request to switch the drum off. Other values are passed on with 16 bits,
    // so rpm has to stay at or below 65535.
    return rpm != 0 ? TRVDRIVER_OnlyDrumOn(static_cast<WORD>(rpm)) : TRVDRIVER_OnlyDrumOff();
}

TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisMoveToReference(DWORD side, DWORD)
{
    TRVDRIVER_ENTER();
    // Side 0 is the home position; any other value drives to the front.
    return side == 0 ? TRVDRIVER_GoHome() : TRVDRIVER_GoFront();
}

TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisMoveToPositionSteps(DWORD direction, DWORD steps, DWORD)
{
    TRVDRIVER_ENTER();
    // The call blocks until the move has ended, with the quit and keyboard check fixed to on. Zero
    // steps return 1 at once, and the mask leaves only the lowest bit of the result.
    return TRVDRIVER_SmMoveUntilReady(static_cast<int>(steps), static_cast<int>(direction), 1) & 1;
}

TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisMoveToPositionMM(DWORD direction, double mm, DWORD)
{
    TRVDRIVER_ENTER();
    // Any non-zero direction is reduced to 1, so 5 acts like 1. The fixed last argument asks the
    // stepper to wait for the end of the move.
    return TRVDRIVER_GoDefinedDirection(direction != 0 ? 1 : 0, mm, 1) & 1;
}

TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisStop()
{
    TRVDRIVER_ENTER();
    // Inherits the rule of TRVDRIVER_MotorStop, so 1 also comes back from a machine without the
    // controller object.
    return TRVDRIVER_MotorStop();
}

}  // extern "C"
