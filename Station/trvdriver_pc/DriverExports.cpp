// The driver functions that the machine classes and the board call back: the stepper moves,
// the controller quit and the focus-row step distance.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/Hw8000.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/win32/crt.h"

namespace {

// Setup index of the stored focus-row step distance. TRVDRIVER_GetKoxFokusRowsStepDistance reads
// it and writes its fallback back under the same index.
constexpr int kSetupKoxFocusRowsStepDistance = 44;

// The caller passes the complete log line, so the log names the export that found no motor. The
// pointer is borrowed from the driver state and may be null, so each caller tests it before use.
CStepperMotor7000* Stepper(const char* missingLine)
{
    CStepperMotor7000* stepper = trvdriver::State().stepper.get();
    if (stepper == nullptr)
        TRVERROR_WriteToLOGFile(missingLine);
    return stepper;
}

// Takes the export's name instead of a finished log line. The callers turn a null result into a
// return value of 0.
CStepperMotor7000* GuardedStepper(const char* function) { return trvdriver::Guarded::stepper(function); }

CDevice* GuardedDevice(const char* function) { return trvdriver::Guarded::device(function); }

// The fallback text of a machine without a controller, cut to the buffer's size.
BOOL WriteFallbackText(char* text, int size, const char* fallback)
{
    // The size must be ruled out here: with 0, the subtraction below would wrap to a huge size_t
    // and the copy would no longer be limited by the buffer.
    if (text == nullptr || size <= 0)
        return 0;
    // One byte stays reserved for the terminator. "12.3" into a buffer of 3 copies min(4, 2) = 2
    // characters and leaves "12".
    const size_t length = std::min(std::strlen(fallback), static_cast<size_t>(size) - 1);
    std::memcpy(text, fallback, length);
    text[length] = '\0';
    return 1;
}

// A text of the 8000-series controller object; the fallback text where there is none.
template <class Read>
BOOL ControllerText(const char* function, char* text, int size, const char* fallback, Read read)
{
    CDevice* device = GuardedDevice(function);
    if (device == nullptr || text == nullptr)
        return 0;
    // A missing device or a null buffer is a failure, but a device without this controller still
    // succeeds with the placeholder text. A caller therefore cannot tell from the result whether
    // the text was measured.
    CHw8000* controller = device->GetCHw8000Ptr();
    if (controller == nullptr)
        return WriteFallbackText(text, size, fallback);
    // The readers take a 16-bit length, so the int is limited before the cast. A size of 65536
    // becomes 65535 instead of 0, and -1 becomes 0 instead of 65535.
    return read(*controller, text, static_cast<WORD>(std::clamp(size, 0, 0xFFFF)));
}

}  // namespace

extern "C" {

TRVDRIVER_API BOOL TRVDRIVER_GetDrumSpeedString(char* text, int size)
{
    TRVDRIVER_ENTER();
    // The lambda only selects the reader. Null checks, size limiting and the fallback stay in
    // ControllerText, so a further panel text needs just its name, its placeholder and its reader.
    return ControllerText("TRVDRIVER_GetDrumSpeedString", text, size, "--",
                          [](CHw8000& hw, char* t, WORD n) { return hw.GetDrumSpeedString(t, n); });
}

TRVDRIVER_API BOOL TRVDRIVER_GetCutSpeedString(char* text, int size)
{
    TRVDRIVER_ENTER();
    return ControllerText("TRVDRIVER_GetCutSpeedString", text, size, "12.3",
                          [](CHw8000& hw, char* t, WORD n) { return hw.GetCutSpeed(t, n); });
}

TRVDRIVER_API BOOL TRVDRIVER_GetHour(char* text, int size)
{
    TRVDRIVER_ENTER();
    return ControllerText("TRVDRIVER_GetHour", text, size, "123",
                          [](CHw8000& hw, char* t, WORD n) { return hw.GetHour(t, n); });
}

// The caller must provide room for count entries, because the fallback loop writes exactly that
// many, each 0 or 1. A count of 0 without a controller writes nothing and still returns 1.
TRVDRIVER_API BOOL TRVDRIVER_GetButtonLED(DWORD* states, WORD count)
{
    TRVDRIVER_ENTER();
    CDevice* device = GuardedDevice("TRVDRIVER_GetButtonLED");
    if (device == nullptr || states == nullptr)
        return 0;
    CHw8000* controller = device->GetCHw8000Ptr();
    if (controller != nullptr)
        return controller->GetButtonLED(states, count);
    // Without a controller the panel shows random states.
    for (WORD i = 0; i < count; ++i)
        states[i] = static_cast<DWORD>(crt::rand() % 2);
    return 1;
}

TRVDRIVER_API BOOL TRVDRIVER_SetAbsaugOn(BOOL on)
{
    TRVDRIVER_ENTER();
    CDevice* device = GuardedDevice("TRVDRIVER_SetAbsaugOn");
    if (device == nullptr)
        return 0;
    CHw8000* controller = device->GetCHw8000Ptr();
    // A device without the controller object has nothing to switch and counts as success; only a
    // missing device is reported as 0 by this function itself.
    return controller != nullptr ? controller->SetAbsaugOn(on) : 1;
}

TRVDRIVER_API BOOL TRVDRIVER_SmMove(int steps, int direction, int checkQuit)
{
    TRVDRIVER_ENTER();
    // Zero steps succeed before the motor is looked up, so such a call returns 1 and logs nothing
    // even where no stepper exists.
    if (steps == 0)
        return 1;
    CStepperMotor7000* stepper = Stepper("TRVDRIVER_SmMove() motor pointer is zero \n");
    // The count is converted to unsigned, so -1 would turn into 4294967295 steps. The way to go
    // belongs in direction, never in the sign of steps.
    return stepper == nullptr ? 0 : stepper->SmMove(static_cast<DWORD>(steps), direction, checkQuit);
}

TRVDRIVER_API BOOL TRVDRIVER_WaitForMoveReady(int direction, int checkKeyboard)
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = Stepper("TRVDRIVER_WaitForMoveReady() motor pointer is zero \n");
    if (stepper == nullptr)
        return 0;
    // The wait gives no verdict here. Whatever ended it, CheckMoveState decides the result, so it
    // has to be asked after the wait and not before.
    stepper->WaitForMoveReady(direction, checkKeyboard);
    return stepper->CheckMoveState();
}

// Joins the start of a move and the wait for its end in one call. CHw7000::RXA_DoOneRow hands this
// function to the RXA7000 board as a callback, so its signature and its blocking behaviour must
// stay as they are.
TRVDRIVER_API int TRVDRIVER_SmMoveUntilReady(int steps, int direction, int flag)
{
    TRVDRIVER_ENTER();
    if (steps == 0)
        return 1;
    CStepperMotor7000* stepper = Stepper("TRVDRIVER_SmMoveUntilReady() motor pointer is zero \n");
    if (stepper == nullptr)
        return 0;
    const BOOL moved = stepper->SmMove(static_cast<DWORD>(steps), direction, flag);
    // Only a result of exactly 1 leads on to the wait. Any other value goes back unchanged, so the
    // code does not wait for a move that was not started.
    if (moved != 1)
        return moved;
    stepper->WaitForMoveReady(direction, flag);
    return stepper->CheckMoveState();
}

TRVDRIVER_API BOOL TRVDRIVER_GoToSensor(int side, int passThrough, int* steps)
{
    TRVDRIVER_ENTER();
    trvdriver::DriverState& state = trvdriver::State();
    // Without a device or a stepper this reports 1 and leaves *steps untouched, unlike the motions
    // further down. The caller should give its step variable a start value.
    if (state.device == nullptr || state.stepper == nullptr)
        return 1;
    return state.stepper->GoToSensor(side, passThrough, steps);
}

// The motions below report 0 without their objects: a move that did not happen is no success.
TRVDRIVER_API BOOL TRVDRIVER_IsHeadMoving()
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_IsHeadMoving");
    return stepper == nullptr ? 0 : stepper->IsHeadMoving();
}

TRVDRIVER_API BOOL TRVDRIVER_GoHome()
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_GoHome");
    return stepper == nullptr ? 0 : stepper->GoHome();
}

TRVDRIVER_API BOOL TRVDRIVER_GoHomeNoWait()
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_GoHomeNoWait");
    if (stepper == nullptr)
        return 0;
    // Only the 8000-series controller moves home on its own; the others wait for the move.
    return trvdriver::State().device->GetCHw8000Ptr() != nullptr ? stepper->GoHomeNoWait() : stepper->GoHome();
}

TRVDRIVER_API BOOL TRVDRIVER_MotorStop()
{
    TRVDRIVER_ENTER();
    CDevice* device = GuardedDevice("TRVDRIVER_MotorStop");
    if (device == nullptr)
        return 0;
    // The controller is tested before the stepper is fetched, so a machine without one gets 1 and
    // no stop command is sent to its motor.
    if (device->GetCHw8000Ptr() == nullptr)
        return 1;
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_MotorStop");
    return stepper == nullptr ? 0 : stepper->MotorStop();
}

TRVDRIVER_API BOOL TRVDRIVER_GoFront()
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_GoFront");
    return stepper == nullptr ? 0 : stepper->GoFront();
}

TRVDRIVER_API BOOL TRVDRIVER_GoDefinedDirection(WORD direction, double mm, int wait)
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_GoDefinedDirection");
    // Distance and wait flag go to the stepper unchanged. TRVDRIVER_TOOLXAxisMoveToPositionMM
    // relies on this when it passes a direction of 0 or 1 and a wait of 1.
    return stepper == nullptr ? 0 : stepper->GoDefinedDirection(direction, mm, wait);
}

TRVDRIVER_API BOOL TRVDRIVER_CheckAllSensors()
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_CheckAllSensors");
    return stepper == nullptr ? 0 : stepper->CheckAllSensors();
}

TRVDRIVER_API BOOL TRVDRIVER_MoveToRepeatPosition(int withReference)
{
    TRVDRIVER_ENTER();
    CStepperMotor7000* stepper = GuardedStepper("TRVDRIVER_MoveToRepeatPosition");
    return stepper == nullptr ? 0 : stepper->MoveToRepeatPosition(withReference);
}

TRVDRIVER_API BOOL TRVDRIVER_SmMoveFrequence(DWORD steps, BOOL untilSensor, DWORD frequency, DWORD direction)
{
    TRVDRIVER_ENTER();
    // This move runs through the device, not the stepper object, and a missing device counts as
    // success.
    CDevice* device = trvdriver::State().device.get();
    if (device == nullptr)
        return 1;
    // Only the low 16 bits of the frequency survive the cast: 70000 would arrive as 4464, so
    // callers have to stay at or below 65535.
    return device->SmMoveFrequence(steps, untilSensor, static_cast<WORD>(frequency), direction);
}

// CHw7000::OtherCardsInit also calls this while the boards are being initialised, and it clears
// the error when the result is not 1.
TRVDRIVER_API BOOL TRVDRIVER_SetQuit()
{
    TRVDRIVER_ENTER();
    // The quit goes to the 8000-series controller object; machines without one have nothing
    // to quit.
    CDevice* device = trvdriver::State().device.get();
    CHw8000* controller = device != nullptr ? device->GetCHw8000Ptr() : nullptr;
    return controller != nullptr ? controller->SetQuit() : 1;
}

TRVDRIVER_API WORD TRVDRIVER_GetKoxFokusRowsStepDistance()
{
    TRVDRIVER_ENTER();
    const double stored = HDWSETUP_GetSetupValue(kSetupKoxFocusRowsStepDistance);
    // NaN, infinity, zero and negative values give 0, which selects the fallback below. Otherwise
    // the fraction is dropped and the value reduced modulo 65536 before the cast, since converting
    // a double outside the integer's range is undefined. 50.9 gives 50, while 0.5 and 65536 both
    // give 0.
    const WORD distance = std::isfinite(stored) && stored > 0.0
                              ? static_cast<WORD>(static_cast<uint32_t>(std::fmod(std::trunc(stored), 65536.0)))
                              : 0;
    if (distance > 0)
        return distance;
    CDevice* device = trvdriver::State().device.get();
    const WORD fallback = device != nullptr ? device->GetKoxFokusRowsStepDistance() : 50;
    // The fallback is stored, so later calls find it in the setup and return before asking the
    // device. A fallback of 0 would not count as stored, and the next call would come here again.
    HDWSETUP_SetSetupValue(kSetupKoxFocusRowsStepDistance, fallback);
    return fallback;
}

}  // extern "C"
