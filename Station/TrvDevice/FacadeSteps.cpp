// The facade functions with a step of their own around the driver's function, and the
// application's hardware-message callback.
#include <cassert>
#include <algorithm>
#include <cmath>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvDevice/detail/FacadeState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trvdriver_pc/include/KorLaserPower.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"

namespace {

// Entry numbers of the setup store. ShowEntryNotSet hands such a number to the store to get the
// entry's name for the message.
constexpr int kSetupFixingrolerMax = 21;
constexpr int kSetupPowerMaximalPercent = 111;
constexpr int kSetupPowerRatedPercent = 113;
constexpr DWORD kMessageEntryNotSet = 4870;
constexpr double kPi = 3.14159265359;

// Null until the application sets one; until then TRVDEVIC_MsgToGUI drops its messages.
TRVDEVIC_CALLBACK g_callback = nullptr;

// A whole number of a setup value cut to 16 bits; 0 for a value that is not finite.
WORD SetupWord(int entry)
{
    const double value = HDWSETUP_GetSetupValue(entry);
    if (!std::isfinite(value))
        return 0;
    // The fmod brings the value into the range of int64_t before the cast, which would be
    // undefined for something like 1e30. 70000.9 gives 70000 and then 4464; -1.5 gives -1 and then
    // 65535.
    return static_cast<WORD>(static_cast<int64_t>(std::fmod(std::trunc(value), 65536.0)) & 0xFFFF);
}

// Message 4870 naming the setup entry.
void ShowEntryNotSet(int entry)
{
    // The buffer is zeroed and one longer than the length passed, which leaves room for the
    // terminator.
    char name[256] = {};
    HDWSETUP_GetSetupEntry(entry, name, 255);
    TRVERROR_ShowErrorEx(kMessageEntryNotSet, name);
}

}  // namespace

extern "C" {

TRVDEVIC_API TRVDEVIC_CALLBACK TRVDEVIC_SetHDWCallback(TRVDEVIC_CALLBACK callback)
{
    TRVDEVIC_ENTER();
    g_callback = callback;
    // This is the new callback, not the one it replaced. A caller that wants to restore the old
    // one has to fetch it with TRVDEVIC_GetHDWCallback first.
    return callback;
}

TRVDEVIC_API TRVDEVIC_CALLBACK TRVDEVIC_GetHDWCallback()
{
    TRVDEVIC_ENTER();
    return g_callback;
}

TRVDEVIC_API int TRVDEVIC_MsgToGUI(LONG type, ULONG_PTR value, LONG context)
{
    TRVDEVIC_ENTER();
    // The 0 for a missing callback looks the same as a callback that itself returns 0.
    if (g_callback == nullptr)
        return 0;
    // Addresses travel in the value for the length of the call; below 2^53 a double holds
    // them exactly.
    assert(value < (ULONG_PTR{1} << 53));
    // Only the low 16 bits of the type reach the callback, so message types have to stay below
    // 65536.
    return g_callback(static_cast<WORD>(type), static_cast<double>(value), context);
}

TRVDEVIC_API BOOL TRVDEVIC_GoHome()
{
    TRVDEVIC_ENTER();
    // Logged before the driver call, so the request is on record whatever the driver does with it.
    TRVERROR_WriteToLOGFile("TRVDEVIC_GoHome() \n");
    return TRVDRIVER_GoHome();
}

TRVDEVIC_API BOOL TRVDEVIC_MotorStop()
{
    TRVDEVIC_ENTER();
    TRVERROR_WriteToLOGFile("TRVDEVIC_MotorStop() \n");
    return TRVDRIVER_MotorStop();
}

TRVDEVIC_API BOOL TRVDEVIC_GoFront()
{
    TRVDEVIC_ENTER();
    TRVERROR_WriteToLOGFile("TRVDEVIC_GoFront() \n");
    return TRVDRIVER_GoFront();
}

TRVDEVIC_API BOOL TRVDEVIC_SetGegenlagerOben(BOOL up)
{
    TRVDEVIC_ENTER();
    // The stop comes before the driver's own step, and the function returns the result of that
    // step, not of the stop. The two functions below follow the same order.
    TRVDEVIC_MotorStop();
    return TRVDRIVER_SetGegenlagerOben(up);
}

TRVDEVIC_API BOOL TRVDEVIC_SetSpannklammernAuf(BOOL open)
{
    TRVDEVIC_ENTER();
    TRVDEVIC_MotorStop();
    return TRVDRIVER_SetSpannklammernAuf(open);
}

TRVDEVIC_API BOOL TRVDEVIC_SetRapportPos(DWORD position)
{
    TRVDEVIC_ENTER();
    TRVDEVIC_MotorStop();
    return TRVDRIVER_SetRapportPos(position);
}

// The second argument is ignored. What differs from TRVDEVIC_SetRapportPos is that the pending
// error is cleared before the move.
TRVDEVIC_API BOOL TRVDEVIC_SetRapportPosEx(DWORD position, DWORD)
{
    TRVDEVIC_ENTER();
    TRVERROR_ClearError();
    return TRVDEVIC_SetRapportPos(position);
}

TRVDEVIC_API BOOL TRVDEVIC_SetShutterOpen(BOOL open)
{
    TRVDEVIC_ENTER();
    // The driver's result is not passed on; the caller gets the result of the lamp call.
    TRVDRIVER_SetShutterOpen(open);
    // Status lamp 0 follows the shutter; only 1 counts as open.
    return TRVDEVIC_SetStatusLamp(0, open == 1 ? 1 : 0);
}

TRVDEVIC_API BOOL TRVDEVIC_CheckKeyboard()
{
    TRVDEVIC_ENTER();
    // Messages are checked before the error state is read, so an error raised while handling them
    // already counts in this call. 0 tells the caller to stop, 1 to go on.
    HELPER_CheckForMessage();
    if (TRVERROR_IsError() == 1) {
        TRVERROR_WriteToLOGFile("in CDevice CheckKeyboard aborted \n");
        return 0;
    }
    return 1;
}

TRVDEVIC_API BOOL TRVDEVIC_StartingUp1(DWORD rpm, DWORD previousRpm)
{
    TRVDEVIC_ENTER();
    // The driver takes 16-bit speeds, so both values have to lie within 0 to 65535.
    return TRVDRIVER_StartingUp1(static_cast<WORD>(rpm), static_cast<WORD>(previousRpm));
}

TRVDEVIC_API BOOL TRVDEVIC_GravurVorbereiten(WORD outputKind, WORD rowCoding, WORD spiral, WORD negative,
                                             DWORD outputRowLength, DWORD repeatRowLength, double pulseParameter,
                                             double speed, DWORD rowParameter, WORD startOffset, DWORD lastValue)
{
    TRVDEVIC_ENTER();
    // The braces zero any field of the record that is not assigned below.
    RXAEngraveParams params{};
    params.outputKind = outputKind;
    params.rowCoding = rowCoding;
    params.spiral = spiral;
    params.negative = negative;
    params.outputRowLength = outputRowLength;
    params.repeatRowLength = repeatRowLength;
    params.pulseParameter = pulseParameter;
    params.speed = speed;
    params.rowParameter = rowParameter;
    params.StartposY = startOffset;
    params.lastValue = lastValue;
    return TRVDRIVER_GravurVorbereiten(params);
}

TRVDEVIC_API TQDCardInfo TRVDEVIC_GetCardInfo()
{
    TRVDEVIC_ENTER();
    return TRVDRIVER_GetCardInfo();
}

TRVDEVIC_API BOOL TRVDEVIC_IsFixrol()
{
    TRVDEVIC_ENTER();
    return TRVDRIVER_IsFixrolMounted();
}

TRVDEVIC_API BOOL TRVDEVIC_BLQ_ZEB_SetCalibParamNotForGUI(double circumference, double calibCircumference, LONG steps)
{
    TRVDEVIC_ENTER();
    return TRVDRIVER_SetCalibParam(circumference, calibCircumference, steps);
}

TRVDEVIC_API BOOL TRVDEVIC_BLQ_ZEB_SetCalibParamOnlyForGUI(double circumference, double calibCircumference,
                                                           LONG steps, double thickness)
{
    TRVDEVIC_ENTER();
    // Only types 33 and 37 get the plate thickness added; for others the thickness is ignored and
    // the circumference passes unchanged.
    if (TRVDEVIC_MaschineIstFlexoZEB() == 1 || TRVDEVIC_MaschineIstFlexoKOR() == 1) {
        // A thickness that is no number would make the whole circumference none.
        if (!std::isfinite(thickness)) {
            TRVERROR_WriteToLOGFile("TRVDRIVER_BLQ_ZEB_SetCalibParamOnlyForGUI refuses PlateThickness %lf \n", thickness);
            return 0;
        }
        // The text's last conversion is incomplete; the log prints it as it stands.
        TRVERROR_WriteToLOGFile("TRVDRIVER_BLQ_ZEB_SetCalibParamOnlyForGUI adds FlexoPlateThickness %3.2lf %\n",
                                thickness);
        if (thickness < 0.0) {
            TRVERROR_WriteToLOGFile("TRVDRIVER_BLQ_ZEB_SetCalibParamOnlyForGUI PlateThickness have negative value, "
                                    "changed to positiv \n");
            // Subtracting a negative thickness adds its size, so the sign does not matter: a
            // circumference of 1000 with a thickness of 1 or -1 gives about 1006.28.
            circumference = circumference - 2.0 * kPi * thickness;
        } else {
            circumference = circumference + 2.0 * kPi * thickness;
        }
    }
    return TRVDRIVER_SetCalibParam(circumference, calibCircumference, steps);
}

TRVDEVIC_API double TRVDEVIC_GetPossibleSpeedMS(double speed, double circumference)
{
    TRVDEVIC_ENTER();
    // A circumference of 0 would divide by zero and a negative or non-finite value has no rpm;
    // neither is passed on.
    if (!std::isfinite(circumference) || circumference <= 0.0 || !std::isfinite(speed) || speed < 0.0) {
        TRVERROR_WriteToLOGFile("TRVDEVIC_GetPossibleSpeedMS refuses speed %lf on circumference %lf \n", speed,
                                circumference);
        return 0.0;
    }
    // Speeds beyond 16 bits of rpm are asked as the highest, never wrapped to a slow one.
    const double wanted = std::trunc(60000.0 / circumference * speed);
    const WORD rpm = !std::isfinite(wanted) || wanted > 65535.0 ? WORD{65535} : static_cast<WORD>(wanted);
    const WORD allowed = TRVDRIVER_GetPossibleSpeedRPM(rpm);
    // The speed is recomputed only when the driver changed the rpm, so an accepted one comes back
    // without the loss from truncation: 10.01 on 1000 is asked as 600 rpm and stays 10.01. If only
    // 500 rpm are allowed, it becomes about 8.33.
    if (allowed != rpm)
        speed = allowed * circumference * (1.0 / 60000.0);
    if (TRVDEVIC_MaschineIstKOR91xx_EL8000() == 1) {
        const WORD limit = SetupWord(kSetupFixingrolerMax);
        // Zeroed, so that states the call does not fill in count as off.
        DWORD states[20] = {};
        TRVDEVIC_GetButtonLED(states, 20);
        // State 14 applies the limit on types 38, 40 and 41, state 12 on type 41 alone. The limit
        // can only lower the speed: 300 rpm on 1000 caps it at 5. A setup value that is not finite
        // gives a limit of 0 and so a speed of 0.
        if (states[14] != 0 || (TRVDEVIC_GetMaschinenType() == 41 && states[12] != 0))
            speed = std::min(speed, limit * circumference * (1.0 / 60000.0));
    }
    return speed;
}

TRVDEVIC_API void TRVDEVIC_SetLaserpulsExplizit(BOOL on, DWORD duration)
{
    TRVDEVIC_ENTER();
    // Switching off takes the direct path on every machine, so it never depends on the setup
    // values being usable.
    const bool limited = TRVDEVIC_MaschineIstKOR91xx_EL8000() == 1 || TRVDEVIC_MaschineIstKOR7000R8000Upgr() == 1;
    if (!limited || on == 0) {
        TRVDRIVER_SetLaserpulsExplizit(on, duration);
        return;
    }
    const kor_laser_power::Result voltage = kor_laser_power::KorPulseVoltage(
        HDWSETUP_GetSetupValue(kSetupPowerMaximalPercent), HDWSETUP_GetSetupValue(kSetupPowerRatedPercent));
    if (voltage.Refused()) {
        // On refusal the operator is told which entry is at fault, and neither the voltage nor the
        // pulse is touched.
        ShowEntryNotSet(kor_laser_power::RefusalEntry(voltage.refusal));
        return;
    }
    // The voltage has to be set before the pulse goes on, or the pulse would start at whatever
    // voltage was set earlier.
    TRVDRIVER_SetPlotPowerVoltage(voltage.output);
    TRVDRIVER_SetLaserpulsExplizit(on, duration);
}

}  // extern "C"
