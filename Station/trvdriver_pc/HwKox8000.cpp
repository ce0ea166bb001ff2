// CHwKox8000: the multi-head laser engraver.
#include "Station/trvdriver_pc/HwKox8000.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Station/card7000/BLQ7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"

namespace {

constexpr DWORD kMessageRepeatPosition = 3017;
constexpr DWORD kMessageEngravingPosition = 3018;
constexpr DWORD kPositionMissed = 2003;

// The optics board counts this many steps when its sensor is never reached.
constexpr int kSensorNotFound = 100000;
constexpr double kLensStepsPerMm = 200.0;

constexpr int kRampSteps = 10;  // 1 V to 10 V
constexpr DWORD kRampDelayMs = 100;

// One cause of the status table: a bit that counts when set, or (second form) the pair "bit
// set or other bit clear".
struct StatusCause {
    int setBit;
    int clearBit;  // -1: none
    DWORD error;
};

constexpr StatusCause kStatusTable[] = {
    {2, -1, 2122}, {3, -1, 2123}, {6, -1, 2124}, {7, -1, 2125}, {9, -1, 2126}, {12, 13, 2127},
};

}  // namespace

CHwKox8000::CHwKox8000()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwKox8000 \n");
    SetSpindleAscent(0.0025, 0.0125, 0.0);
}

CHwKox8000::~CHwKox8000()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwKox8000 \n");
}

BOOL CHwKox8000::GetAbsaugValue(WORD* value, WORD* secondValue)
{
    if (value == nullptr || secondValue == nullptr)
        return 0;
    *value = 0;
    *secondValue = 0;
    return 1;
}

BOOL CHwKox8000::GetRappHeight(char* text, DWORD size)
{
    TRVERROR_WriteToLOGFile("CHwKox8000 GetRappHeight \n");
    if (text == nullptr || size == 0)
        return 0;
    const char* source = m_bEmulation ? "1234" : "0";
    const size_t length = std::strlen(source);
    if (length >= size) {
        text[0] = '\0';
        return 0;
    }
    std::memcpy(text, source, length + 1);
    return 1;
}

BOOL CHwKox8000::SetRapportPos(DWORD toRepeat)
{
    TRVERROR_WriteToLOGFile("CHwKox8000 SetRapportPos \n");
    const bool repeat = toRepeat == 1;
    trvdriver::ShowHardwareInfo(repeat ? kMessageRepeatPosition : kMessageEngravingPosition);
    if (!repeat)
        return BLQ7000_GotoEngravingPosition();
    // A lens that never reaches its sensor is not at the repeat position: the job must not
    // go on as if it were.
    if (BLQ7000_GotoRepeatPosition() >= kSensorNotFound) {
        TRVERROR_WriteToLOGFile("CHwKox8000 SetRapportPos the lens found no sensor \n");
        TRVDRIVER_RECORD_ERROR_IF_NONE(kPositionMissed);
        return 0;
    }
    return 1;
}

void CHwKox8000::DecodDevReady(const DWORD* status)
{
    if (status == nullptr)
        return;
    for (const StatusCause& cause : kStatusTable) {
        const bool holds = status[cause.setBit] == 1 || (cause.clearBit >= 0 && status[cause.clearBit] == 0);
        if (holds) {
            TRVDRIVER_RECORD_ERROR(cause.error);
            return;
        }
    }
}

BOOL CHwKox8000::IsMovePossible() { return 1; }

BOOL CHwKox8000::SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps)
{
    // Passed in the order given: calibrated machines rely on the optics board reading the
    // first value as its calibration circumference.
    return BLQ7000_SetCalibParam(circumference, calibCircumference, static_cast<int>(calibSteps));
}

BOOL CHwKox8000::BLQ_ZEB_CalibrateHead(double circumference, LONG* steps)
{
    if (RefuseValue("BLQ_ZEB_CalibrateHead", circumference))
        return 0;
    if (steps == nullptr) {
        TRVERROR_WriteToLOGFile("CHwKox8000 BLQ_ZEB_CalibrateHead without a step count \n");
        return 0;
    }
    const int found = BLQ7000_GotoRepeatPosition();
    // Without the sensor the count is the search length, not a distance: calibrating with it
    // would put the focus far outside the lens travel.
    if (found >= kSensorNotFound) {
        TRVERROR_WriteToLOGFile("CHwKox8000 BLQ_ZEB_CalibrateHead the lens found no sensor \n");
        TRVDRIVER_RECORD_ERROR(kPositionMissed);
        return 0;
    }
    *steps = found;
    return SetCalibParam(circumference, circumference, static_cast<DWORD>(found));
}

BOOL CHwKox8000::BLQ_ZEB_MoveHeadMM(double mm, LONG)
{
    if (RefuseValue("BLQ_ZEB_MoveHeadMM", mm))
        return 0;
    const double wanted = std::trunc(std::fabs(mm * kLensStepsPerMm));
    // Far beyond any lens travel; the bound keeps the count an int.
    const int steps = wanted < INT_MAX ? static_cast<int>(wanted) : INT_MAX;
    const int forward = mm > 0 ? 1 : 0;
    // The move stops at the reference sensor; from there the same count back stops as soon as
    // the lens has left it. The lens position is unknown afterwards either way, so the next
    // focus move runs to the reference first.
    const int done = BLQ7000_LenseMove(steps, forward, 1);
    if (done != steps)
        BLQ7000_LenseMove(steps, 1 - forward, 0);
    return 1;
}

BOOL CHwKox8000::NRV_Init()
{
    TRVERROR_WriteToLOGFile("CHwKox8000 BLQ_Init \n");
    return BLQ7000_InitPowerOn();
}

BOOL CHwKox8000::OtherCardsInit()
{
    if (TRVDRIVER_SetQuit() == 0)
        TRVERROR_ClearError();
    SetSMSpeedHigh(0);
    return 1;
}

BOOL CHwKox8000::SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on)
{
    // The command word first, so that a wrong index touches no output.
    char word[8] = {};
    if (kommandoIndex > 0xFFFFu || TRVDRIVER_GetKommando(word, static_cast<WORD>(kommandoIndex)) == nullptr) {
        if (kommandoIndex > 0xFFFFu)
            TRVERROR_WriteToLOGFile("CKommandoHelp::GetKommandoOrReceive wrong number  \n");
        return 0;
    }
    const bool switchOn = on == 1;
    const bool already = switchOn && IsAirPressureOn() == 1;
    BOOL result = already ? 1 : RXA7000_SetDAC1(0.0);
    if (result == 1)
        result = SendKommando(word);
    if (result == 1 && switchOn && !already) {
        for (int volts = 1; volts <= kRampSteps; ++volts) {
            result = RXA7000_SetDAC1(static_cast<double>(volts));
            REALTIME_Delay(kRampDelayMs);
        }
    }
    TRVERROR_WriteToLOGFile("CHwKox8000 SetFixrolScreenPressureOn \n");
    return result;
}

BOOL CHwKox8000::SetModenblende(DWORD) { return 1; }

BOOL CHwKox8000::SetShutterOpen(BOOL open)
{
    SetSWShutterOpen(open);
    return SetHWShutterOpen(open);
}

BOOL CHwKox8000::SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n)
{
    TRVERROR_WriteToLOGFile("CHwKox8000::SetEngrFokus \n");
    // The optics board counts its points in 16 bits; a larger count is no table.
    if (n > 0xFFFFu) {
        TRVERROR_WriteToLOGFile("CHwKox8000::SetEngrFokus %lu points refused \n", n);
        TRVDRIVER_RECORD_ERROR(2109);
        return 0;
    }
    return SetEngrFokusBLQ(focus, const_cast<double*>(focusTable), valueTable, static_cast<WORD>(n));
}

void CHwKox8000::SetSMSpeedHigh(BOOL high)
{
    m_bSMSpeedHigh = high;
    RXA7000_SetSMSpeed(high);
}

BOOL CHwKox8000::SetLaserPowerOn(BOOL on) { return SendKommandoIndex(on == 1 ? kommando::kLn : kommando::kLf); }

BOOL CHwKox8000::SetHWShutterOpen(BOOL open) { return BLQ7000_SetHWShutterOpen(open); }
