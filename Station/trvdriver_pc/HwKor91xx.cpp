// CHwKor91xx and CHwKor93xx: the 8000-series laser engravers.
#include "Station/trvdriver_pc/HwKor91xx.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "Station/card7000/GVL7000.h"
#include "Station/card7000/QDX7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Format.h"

namespace {

// Entries 91 to 94 serve the checks and the limits sent to the controller; 108 and 109 serve the
// pause decision alone.
constexpr int kSetupFlowMin = 91;
constexpr int kSetupTemperatureMin = 92;
constexpr int kSetupTemperatureMax = 93;
constexpr int kSetupTemperatureOffset = 94;
constexpr int kSetupTemperaturePause = 108;
constexpr int kSetupFlowPause = 109;

// Upper bound in °C for setup entry 93: a higher entry is lowered to it and written back.
constexpr double kTemperatureCeiling = 25.0;
// Lower bound in l/min for setup entry 91, also written back.
constexpr double kFlowFloor = 0.85;
// Used for both quantities, in °C and in l/min, and just while the alarm of that quantity is set.
constexpr double kHysteresis = 0.5;
constexpr double kFlowUnit = 0.02;  // l/min per flow-table unit
constexpr double kFlowSwitchMargin = 10.0;
// Raw 117 stands for 19 °C in the table below, before the setup offset is added.
constexpr double kEmulatedTemperatureRaw = 117.0;
// Raw 209 is 50 table units, which is 1.0 l/min.
constexpr double kEmulatedFlowRaw = 209.0;

constexpr size_t kAnswerSize = 256;
// 240 polls of 250 ms: the shutter gets about 60 s to close.
constexpr int kShutterPolls = 240;
constexpr DWORD kShutterPollDelayMs = 250;
// The message appears after the 22nd delay, about 5.5 s, so a normal closing shows none.
constexpr int kShutterMessageFromPoll = 22;
constexpr DWORD kMessageShutter = 3019;

// Element 12 has two uses: a 1 means no AOM supply in CHwKor91xx, while CHwKor93xx reads it as its
// flow switch.
constexpr int kStatusAomSupply = 12;
constexpr int kStatusShutter = 13;

// The controller's raw temperature byte against the water temperature in °C.
double g_temperatureRaw[] = {24,  28,  32,  36,  40,  44,  48,  53,  58,  62,  67,  72,  78,
                             83,  88,  94,  100, 105, 111, 117, 123, 130, 136, 143, 149, 156,
                             163, 170, 177, 184, 191, 198, 206, 213, 221, 229, 236, 244, 252};
// Entry i belongs to entry i of the raw table. The pair is used in both directions: raw to °C for
// readings, °C to raw for limits.
double g_temperature[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
// The controller's raw flow byte against the flow in table units (84 before 83, as measured).
double g_flowRaw[] = {0,   57,  144, 169, 183, 193, 200, 206, 209, 215, 217,
                      220, 222, 225, 228, 230, 232, 234, 237, 245, 250, 254};
double g_flow[] = {0, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 77, 84, 83, 98, 114, 128, 138, 150, 163};
constexpr int kTemperaturePoints = static_cast<int>(std::size(g_temperature));
constexpr int kFlowPoints = static_cast<int>(std::size(g_flow));
// One count is passed for both arrays of a pair, so arrays of different length would be read past
// the end.
static_assert(std::size(g_temperatureRaw) == 39 && std::size(g_temperature) == 39);
static_assert(std::size(g_flowRaw) == 22 && std::size(g_flow) == 22);

// A setup value; one that is not a finite number counts as 0 (unset).
double Setup(int index)
{
    const double value = HDWSETUP_GetSetupValue(index);
    // The callers test for 0 to find an unset entry, so a NaN takes that path instead of slipping
    // through every comparison.
    return std::isfinite(value) ? value : 0.0;
}

// The limit command: the word and the raw value's low byte as three digits at least.
std::string LimitCommand(WORD index, double raw)
{
    char word[8] = {};
    TRVDRIVER_GetKommando(word, index);
    // The fraction is dropped and one byte is kept: 149.9 gives 149, and 256 would wrap to 0.
    const int value = static_cast<int>(static_cast<int64_t>(std::trunc(raw)) & 0xFF);
    // Padded with zeros: 88 is sent as "088".
    return win32::Format("%s%03d", word, value);
}

struct DecodeCause {
    int element;
    DWORD error;
};

// The first match wins, as in the base class, but here just elements equal to 1 count, so a status
// of all zeros records nothing. The highest index used is 11.
constexpr DecodeCause kDecodeTable[] = {
    {1, 2128}, {2, 2122}, {3, 4865}, {4, 4864}, {5, 2126}, {6, 2124}, {7, 2125}, {10, 2150}, {11, 2131},
};

}  // namespace

CHwKor91xx::CHwKor91xx()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwKor91xx \n");
    SetSpindleAscent(0.0025, 0.0125, 0.0);
}

CHwKor91xx::~CHwKor91xx() { TRVERROR_WriteToLOGFile("Destruktor CHwKor91xx \n"); }

void CHwKor91xx::ShowSetupEntryError(int entry)
{
    char name[256] = {};
    // One byte less than the zeroed buffer holds is offered, which keeps the last one as
    // terminator.
    HDWSETUP_GetSetupEntry(entry, name, 255);
    TRVERROR_ShowErrorEx(4870, name);
}

BOOL CHwKor91xx::StopAfterInit()
{
    // The stepper speed is set to low before the motor is switched off; the result tells of the
    // motor alone.
    SetSMSpeedHigh(0);
    return MotorOff();
}

BOOL CHwKor91xx::GetCoolingWaterTemperature(double* value)
{
    if (value == nullptr)
        return 0;
    // The offset is added after the table lookup. SetCoolingWaterTemperature subtracts it again,
    // so the limits in the controller are on its own raw scale.
    const double offset = Setup(kSetupTemperatureOffset);
    double raw = kEmulatedTemperatureRaw;
    BOOL result = 1;
    if (!m_bEmulation) {
        char answer[kAnswerSize] = {};
        char word[8] = {};
        TRVDRIVER_GetKommando(word, kommando::kGt);
        // When this fails *value is written all the same, from the buffer as it stands, so the
        // result must be checked before the value is used.
        result = SendKommandoWithAnswer(word, answer);
        // The byte is a number, not text. The cast keeps it positive where char is signed: 198
        // would otherwise become -58. Raw 120 lies halfway between 117 and 123 and gives 19.5 °C
        // plus the offset.
        raw = static_cast<uint8_t>(answer[0]);
    }
    *value = ASM_GetLinearInterpoliertenWert(g_temperatureRaw, g_temperature, kTemperaturePoints, raw) + offset;
    return result;
}

BOOL CHwKor91xx::GetCoolingWaterFlow(double* value)
{
    if (value == nullptr)
        return 0;
    char answer[kAnswerSize] = {};
    char word[8] = {};
    TRVDRIVER_GetKommando(word, kommando::kGf);
    const BOOL result = SendKommandoWithAnswer(word, answer);
    const double raw = m_bEmulation ? kEmulatedFlowRaw : static_cast<uint8_t>(answer[0]);
    // Unlike the temperature, the flow leaves *value untouched when the reading failed.
    if (result != 0)
        *value = ASM_GetLinearInterpoliertenWert(g_flowRaw, g_flow, kFlowPoints, raw) * kFlowUnit;
    return result;
}

// Goes from the setup entries through the limits in the controller to the reading, then compares.
// The alarm flag carries over from one call to the next and decides whether the hysteresis
// applies.
BOOL CHwKor91xx::CheckCoolingWaterTemperature(double* value, DWORD report)
{
    if (value == nullptr)
        return 0;
    // Just the low byte counts: 0x100 reports nothing. The log lines are written either way.
    const bool reportIt = (report & 0xFF) != 0;
    const double min = Setup(kSetupTemperatureMin);
    double max = Setup(kSetupTemperatureMax);
    const double band = m_bTemperatureAlarm != 0 ? kHysteresis : 0.0;
    // Crossed limits switch the laser off here; an unset entry below sets the alarm and leaves the
    // laser to the caller.
    if (min > max) {
        SetLaserPowerOn(0);
        // The minimum is the entry to correct when the two limits are crossed.
        ShowSetupEntryError(kSetupTemperatureMin);
        return 0;
    }
    if (min == 0.0) {
        m_bTemperatureAlarm = 1;
        ShowSetupEntryError(kSetupTemperatureMin);
        return 0;
    }
    if (max == 0.0) {
        m_bTemperatureAlarm = 1;
        ShowSetupEntryError(kSetupTemperatureMax);
        return 0;
    }
    // The flag holds the result of the send, so a failed one is repeated at the next call and a
    // successful one is not.
    if (m_bTemperatureLimitsSent == 0)
        m_bTemperatureLimitsSent = SetCoolingWaterTemperature();
    const BOOL r = GetCoolingWaterTemperature(value);
    // Replaces the emulated reading with the middle of the limits as entered: 15 and 25 give 20.
    if (m_bEmulation)
        *value = (max + min) / 2.0;
    if (max > kTemperatureCeiling) {
        max = kTemperatureCeiling;
        HDWSETUP_SetSetupValue(kSetupTemperatureMax, kTemperatureCeiling);
    }
    // Water that is too cold is logged and can be reported, but the result stays that of the
    // reading and the alarm flag does not change.
    if (*value < min) {
        TRVERROR_WriteToLOGFile("BOOL CHwKor91xx::CheckCoolingWaterTemperature(): Watertemperature too low: %f °C. "
                                "Should be > %f °C\n",
                                *value, min);
        if (reportIt)
            TRVDRIVER_RECORD_ERROR(4887);
        return r;
    }
    // Reaching the maximum sets the alarm, and with it the hysteresis for the following calls.
    if (*value >= max) {
        m_bTemperatureAlarm = 1;
        TRVERROR_WriteToLOGFile("BOOL CHwKor91xx::CheckCoolingWaterTemperature(): Watertemperature too high: %f °C. "
                                "Should be < %f °C\n",
                                *value, max + kHysteresis);
        if (reportIt)
            TRVDRIVER_RECORD_ERROR(4887);
        return 0;
    }
    // Takes effect just while the alarm was already set. With a maximum of 25, a reading of 25
    // raises the alarm, 24.7 keeps it and 24.5 clears it; without an alarm 24.7 passes.
    if (*value > max - band) {
        m_bTemperatureAlarm = 1;
        TRVERROR_WriteToLOGFile("BOOL CHwKor91xx::CheckCoolingWaterTemperature(): Watertemperature too high: %f °C. "
                                "Should be: < %f °C\n",
                                *value, max - band);
        if (reportIt)
            TRVDRIVER_RECORD_ERROR(4887);
        return 0;
    }
    m_bTemperatureAlarm = 0;
    return r;
}

// The flow counterpart of the temperature check, with a minimum alone. Both readings and limits go
// through virtual methods, so CHwKor93xx runs this same check with its flow switch.
BOOL CHwKor91xx::CheckCoolingWaterFlow(double* value, DWORD report)
{
    if (value == nullptr)
        return 0;
    const bool reportIt = (report & 0xFF) != 0;
    const double band = m_bFlowAlarm != 0 ? kHysteresis : 0.0;
    double min = 0.0;
    if (!FlowMinimum(min)) {
        m_bFlowAlarm = 1;
        return 0;
    }
    // A CHwKor91xx reading that fails does not write *value, and the comparison below uses it, so
    // the caller must have given it a value.
    const BOOL r = GetCoolingWaterFlow(value);
    if (m_bFlowLimitSent == 0)
        m_bFlowLimitSent = SetCoolingWaterFlow();
    if (m_bEmulation)
        *value = min;
    // With a minimum of 1.0, a flow of 0.98 raises the alarm, 1.2 keeps it and 1.5 clears it.
    if (*value < min + band) {
        m_bFlowAlarm = 1;
        TRVERROR_WriteToLOGFile("BOOL CHwKor91xx::CheckCoolingWaterFlow(): Waterflow too low: %f l/min. Should be: < "
                                "%f l/min\n",
                                *value, *value < min ? min : min + band);
        if (reportIt)
            TRVDRIVER_RECORD_ERROR(4888);
        return 0;
    }
    m_bFlowAlarm = 0;
    return r;
}

BOOL CHwKor91xx::HandleCoolingFault()
{
    const BOOL off = SetLaserPowerOn(0);
    // Sent even when switching the laser off failed; the result is 1 just when both commands gave
    // 1.
    const BOOL red = SendKommandoIndex(kommando::kLr);
    return off == 1 && red == 1 ? 1 : 0;
}

// 1 lets the job go on, 0 asks for a pause. No error is recorded here; a failed reading is just
// logged.
BOOL CHwKor91xx::CheckForPauseBecauseOfWaterORTemperature()
{
    const double temperaturePause = Setup(kSetupTemperaturePause);
    const double flowPause = Setup(kSetupFlowPause);
    // A device that is not ready, or emulation, never asks for a pause, and the controller is then
    // not read.
    if (GVL7000_TestDeviceReady() == 0 || m_bEmulation)
        return 1;
    // A reading that failed counts as out of range: the job pauses rather than engrave on an
    // unknown cooling state.
    double temperature = 0.0;
    double flow = 0.0;
    const BOOL temperatureRead = GetCoolingWaterTemperature(&temperature);
    const BOOL flowRead = GetCoolingWaterFlow(&flow);
    // The limits are sent from here too if no check has managed it yet.
    if (m_bTemperatureLimitsSent == 0)
        m_bTemperatureLimitsSent = SetCoolingWaterTemperature();
    if (m_bFlowLimitSent == 0)
        m_bFlowLimitSent = SetCoolingWaterFlow();
    if (temperatureRead == 0 || flowRead == 0) {
        TRVERROR_WriteToLOGFile("CHwKor91xx::CheckForPauseBecauseOfWaterORTemperature() cooling water not read \n");
        return 0;
    }
    // The temperature pauses on reaching its limit, the flow just below its own; there is no
    // hysteresis. An unset entry 108 counts as 0 and pauses at every reading from 0 °C up.
    if (temperature >= temperaturePause)
        return 0;
    if (flow < flowPause)
        return 0;
    return 1;
}

BOOL CHwKor91xx::SetRapportPos(DWORD) { return 1; }

void CHwKor91xx::DecodDevReady(const DWORD* status)
{
    if (status == nullptr)
        return;
    TRVERROR_WriteToLOGFile("CHwKor91xx::DecodDevReady \n");
    for (const DecodeCause& cause : kDecodeTable) {
        if (status[cause.element] == 1) {
            TRVDRIVER_RECORD_ERROR(cause.error);
            return;
        }
    }
}

// 4865 is what DecodDevReady records for element 3. Every other error is cleared by
// IsMovePossible.
bool CHwKor91xx::BlocksMove(DWORD error) const { return error == 2124 || error == 4865; }

BOOL CHwKor91xx::TestFokstat() { return 1; }

BOOL CHwKor91xx::IsFixingClampClosed()
{
    TRVERROR_WriteToLOGFile("CHwKor91xx::IsFixingClampClosed(), yes cause this machine has no clamps \n");
    return 1;
}

BOOL CHwKor91xx::SetModenblende(DWORD) { return 1; }

BOOL CHwKor91xx::SetShutterOpen(BOOL open)
{
    // The base class does the switching and the delay after opening; what follows here supervises
    // closing.
    const BOOL opened = CHwKo8000::SetShutterOpen(open);
    if (open != 0)
        return opened;
    // An error already recorded skips the supervision, and 1 comes back without a look at the
    // shutter.
    if (TRVERROR_IsError() == 1)
        return 1;
    TRVERROR_WriteToLOGFile("CHwKor91xx::SetShutterOpen wait until shutter is closed \n");
    // A closing shutter must not be abortable: the wait pumps no messages.
    bool closed = false;
    bool shown = false;
    for (int poll = 1; poll <= kShutterPolls; ++poll) {
        DWORD status[CHw8000::kStatusEntries] = {};
        ReadStatusBits(status);
        if (m_bEmulation || status[kStatusShutter] == 0) {
            closed = true;
            break;
        }
        REALTIME_Delay(kShutterPollDelayMs);
        if (poll >= kShutterMessageFromPoll && !shown) {
            trvdriver::ShowHardwareInfo(kMessageShutter, "wait until shutter is closed \n");
            shown = true;
        }
    }
    // Hidden on both ways out of the loop, but just if it was shown.
    if (shown)
        trvdriver::HideHardwareInfo();
    if (closed)
        return 1;
    TRVERROR_WriteToLOGFile("CHwKor91xx::SetShutterOpen shutter is not closed \n");
    TRVDRIVER_RECORD_ERROR(4846);
    return 0;
}

BOOL CHwKor91xx::IsAOMVoltageValid()
{
    DWORD status[CHw8000::kStatusEntries] = {};
    ReadStatusBits(status);
    if (m_bEmulation)
        return 1;
    // The laser goes off before the error is recorded. The status is read in emulation too, but
    // its content is ignored there.
    if (status[kStatusAomSupply] == 1) {
        SetLaserPowerOn(0);
        TRVERROR_WriteToLOGFile("CHwKor91xx::IsAOMVoltageValid()  not voltage from AOM 28V power supply \n");
        TRVDRIVER_RECORD_ERROR(4889);
        return 0;
    }
    return 1;
}

// Through the virtual call this 0 also makes the inherited IsFixrolChangeSpeed return 0 and leave
// the speed unchanged.
BOOL CHwKor91xx::IsFixrolMounted() { return 0; }
BOOL CHwKor91xx::RechtesStuetzRadHinten() { return 0; }
BOOL CHwKor91xx::SetEngrFokus(double, const double*, double*, DWORD) { return 1; }

void CHwKor91xx::SetSMSpeedHigh(BOOL high)
{
    m_bSMSpeedHigh = high;
    RXA7000_SetSMSpeed(high);
}

BOOL CHwKor91xx::SetLaserPowerOn(BOOL on)
{
    // The mask reduces the result to its lowest bit, so callers can compare with 1. Any argument
    // other than 1 switches the laser off.
    return SendKommandoIndex(on == 1 ? kommando::kLn : kommando::kLf) & 1;
}

BOOL CHwKor91xx::SetCoolingWaterTemperature()
{
    const double offset = Setup(kSetupTemperatureOffset);
    double max = Setup(kSetupTemperatureMax);
    const double min = Setup(kSetupTemperatureMin);
    // An offset above the maximum would give a negative temperature for the lookup, below the
    // table's first point.
    if (offset > max) {
        SetLaserPowerOn(0);
        ShowSetupEntryError(kSetupTemperatureOffset);
        return 0;
    }
    if (min > max) {
        SetLaserPowerOn(0);
        ShowSetupEntryError(kSetupTemperatureMin);
        return 0;
    }
    if (max == 0.0) {
        SetLaserPowerOn(0);
        ShowSetupEntryError(kSetupTemperatureMax);
        return 0;
    }
    if (min == 0.0) {
        SetLaserPowerOn(0);
        ShowSetupEntryError(kSetupTemperatureMin);
        return 0;
    }
    if (max > kTemperatureCeiling) {
        max = kTemperatureCeiling;
        HDWSETUP_SetSetupValue(kSetupTemperatureMax, kTemperatureCeiling);
    }
    // With an offset of 1, a maximum of 25 is looked up as 24 and gives raw 149; a minimum of 15
    // is looked up as 14 and gives 88.
    const double rawMax =
        ASM_GetLinearInterpoliertenWert(g_temperature, g_temperatureRaw, kTemperaturePoints, max - offset);
    const double rawMin =
        ASM_GetLinearInterpoliertenWert(g_temperature, g_temperatureRaw, kTemperaturePoints, min - offset);
    const std::string maxCommand = LimitCommand(kommando::kTm, rawMax);
    TRVERROR_WriteToLOGFile("BOOL CHwKor91xx::SetCoolingWaterTemperatureMax() Command to GVL: %s\n", maxCommand.c_str());
    const BOOL maxSent = GVL8000_RepSendTxt(maxCommand.c_str());
    const std::string minCommand = LimitCommand(kommando::kTn, rawMin);
    TRVERROR_WriteToLOGFile("BOOL CHwKor91xx::SetCoolingWaterTemperatureMin() Command to GVL: %s\n", minCommand.c_str());
    // The minimum is sent even if the maximum was not taken.
    const BOOL minSent = GVL8000_RepSendTxt(minCommand.c_str());
    // Both limits must have been taken, or they are sent again at the next check.
    return maxSent == 1 && minSent == 1 ? 1 : 0;
}

bool CHwKor91xx::FlowMinimum(double& min)
{
    min = Setup(kSetupFlowMin);
    // Just exactly 0 counts as unset; a negative entry is raised to the floor below.
    if (min == 0.0) {
        SetLaserPowerOn(0);
        ShowSetupEntryError(kSetupFlowMin);
        return false;
    }
    if (min < kFlowFloor) {
        min = kFlowFloor;
        HDWSETUP_SetSetupValue(kSetupFlowMin, kFlowFloor);
    }
    return true;
}

BOOL CHwKor91xx::SetCoolingWaterFlow()
{
    double min = 0.0;
    if (!FlowMinimum(min))
        return 0;
    // The reverse of the reading: 1.0 l/min is 50 units, which gives raw 209.
    const double raw = ASM_GetLinearInterpoliertenWert(g_flow, g_flowRaw, kFlowPoints, min / kFlowUnit);
    const std::string command = LimitCommand(kommando::kDm, raw);
    TRVERROR_WriteToLOGFile("BOOL CHwKor91xx::SetCoolingWaterFlow() Command to GVL: %s\n", command.c_str());
    return GVL8000_RepSendTxt(command.c_str());
}

BOOL CHwKor93xx::GetCoolingWaterFlow(double* value)
{
    if (value == nullptr)
        return 0;
    // The switch is turned into a flow the inherited check can judge: element 12 at 0 gives the
    // minimum plus 10, clear of the hysteresis, and anything else gives 0, which is below the
    // floor of 0.85.
    const double min = Setup(kSetupFlowMin);
    DWORD status[CHw8000::kStatusEntries] = {};
    const BOOL result = ReadStatusBits(status);
    *value = status[kStatusAomSupply] == 0 ? min + kFlowSwitchMargin : 0.0;
    return result;
}

BOOL CHwKor93xx::SetEcoDutyCycle(double duty) { return RXA7000_SetEcoDutyCycle(duty); }

BOOL CHwKor93xx::TestSensor(int side)
{
    const int reported = side == 0 ? QDX7000_TestLeftSensor() : QDX7000_TestRightSensor();
    // Just a reported 0 gives 1. Side 0 is the left sensor, every other number the right one.
    return reported == 0 ? 1 : 0;
}

// Element 12 is the flow switch on this model, so the inherited test would take it for the AOM
// supply.
BOOL CHwKor93xx::IsAOMVoltageValid() { return 1; }
// The 1 marks the limit as sent, so the inherited checks do not ask again.
BOOL CHwKor93xx::SetCoolingWaterFlow() { return 1; }
