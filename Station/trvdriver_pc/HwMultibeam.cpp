// CHwMultibeam: the multi-beam machine.
#include "Station/trvdriver_pc/HwMultibeam.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Station/card7000/QDX7000.h"
#include "Station/card7000/TQD7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"

namespace {

// Controller command words, by their index in the command table.
constexpr WORD kBc = 3;   // shutter close
constexpr WORD kBo = 6;   // shutter open
constexpr WORD kFb = 22;  // front move with steps and frequency
constexpr WORD kHb = 36;  // home move with steps and frequency
constexpr WORD kHs = 38;  // head stop

constexpr DWORD kOutOfRange = 2109;
constexpr DWORD kNotCalibrated = 2155;
constexpr DWORD kNoMemory = 5;
constexpr DWORD kHeadNotStarted = 2141;
constexpr DWORD kTurnOffNotPossible = 4694;
constexpr DWORD kMessagePressure = 4513;
constexpr DWORD kMessageHeadNotReady = 2151;
constexpr DWORD kMessageMoveRange = 3016;

// Both limits are exclusive: the largest accepted values, 999999 steps and frequency 9999, just
// fill the six-digit and four-digit fields of the move command.
constexpr DWORD kMostMoveSteps = 1000000;
constexpr WORD kMostFrequency = 10000;
constexpr DWORD kRangeNoticeMs = 2000;
constexpr DWORD kHeadStartLimitMs = 2000;
constexpr DWORD kTurnOffLimitMs = 10000;
constexpr DWORD kPollMs = 10;
constexpr DWORD kShutterOpenMs = 100;
constexpr DWORD kRampStepMs = 250;

constexpr WORD kDefaultFocusRowsStepDistance = 100;
constexpr WORD kEmulatedPulses = 7777;

// One cause of the status table: a bit that counts when set, or (second form) the pair "bit
// set or other bit clear".
struct StatusCause {
    int setBit;
    int clearBit;  // -1: none
    DWORD error;
};

// The order decides which error is reported, because the search stops at the first match. With a
// status of all zeros the single-bit causes do not hold, but {10, 11} does, since entry 11 is
// clear, so 2131 is recorded.
constexpr StatusCause kStatusTable[] = {
    {1, -1, 2150}, {2, -1, 2122}, {3, -1, 2129}, {6, -1, 2124},
    {7, -1, 2125}, {10, 11, 2131}, {12, 13, 2127}, {14, 15, 2132},
};

// Sets the class name only; the other parameters keep the defaults of LensParameters.
trvdriver::LensParameters MultibeamLens()
{
    trvdriver::LensParameters p;
    p.className = "CHwMultibeam";
    return p;
}

// The array reference makes the compiler insist on a buffer of exactly 8 characters. False means
// the command table gave no word for the index, and callers then give up before sending anything.
bool Word(WORD index, char (&word)[8])
{
    return TRVDRIVER_GetKommando(word, index) != nullptr;
}

}  // namespace

// Allocates both arrays or neither. If one allocation fails, the other is released and count stays
// 0, so a caller recognises success by count being equal to the n it asked for. The contents are
// not initialised; SetFokusTable copies them in.
SFOCTAB::SFOCTAB(WORD n)
{
    TRVERROR_WriteToLOGFile("Kontruktor SFOCTAB\n");
    focus = new (std::nothrow) double[n];
    positions = new (std::nothrow) double[n];
    if (focus == nullptr || positions == nullptr) {
        delete[] focus;
        delete[] positions;
        focus = nullptr;
        positions = nullptr;
        count = 0;
        return;
    }
    count = n;
}

SFOCTAB::~SFOCTAB()
{
    TRVERROR_WriteToLOGFile("Destruktor SFOCTAB\n");
    delete[] focus;
    delete[] positions;
}

CHwMultibeam::CHwMultibeam() : m_lens(*this, MultibeamLens())
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwMultibeam \n");
    SetSpindleAscent(0.00125, 0.00625, 0.005);
}

CHwMultibeam::~CHwMultibeam()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwMultibeam \n");
    delete m_pFocusTable;
    m_pFocusTable = nullptr;
}

BOOL CHwMultibeam::IsPLLInRange() { return TQD7000_IsPLLInRange(); }

BOOL CHwMultibeam::SetRapportPos(DWORD toBack) { return m_lens.SetRapportPos(toBack); }

// Records at most one error, that of the first cause in table order. The array needs at least 16
// entries, as the highest index in the table is 15; a null pointer is ignored.
void CHwMultibeam::DecodDevReady(const DWORD* status)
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

BOOL CHwMultibeam::EncoderUebergaenge() { return 1; }

BOOL CHwMultibeam::WaitFokstat() { return 1; }

// Waits in two stages: first for the board to allow the turn-off, then for the head to stand
// still. It returns 1 only when both have happened.
BOOL CHwMultibeam::WaitForTurnOffPossible()
{
    // A board that never reports idle would hold the job for ever: the wait ends after 10 s.
    const DWORD start = REALTIME_GetSystemTickCount();
    while (TQD7000_IsTurnOffPossible() == 0) {
        // The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0
        // and a present value of 0x10 give 32 ms.
        if (REALTIME_GetSystemTickCount() - start >= kTurnOffLimitMs) {
            TRVERROR_WriteToLOGFile("CHwMultibeam::WaitForTurnOffPossible turn off not possible \n");
            TRVDRIVER_RECORD_ERROR_IF_NONE(kTurnOffNotPossible);
            return 0;
        }
        REALTIME_Delay(kPollMs);
    }
    // This stage is not timed. It ends when the head no longer moves, or with result 0 as soon as
    // CheckKeyboard returns 0.
    while (TRVDRIVER_IsHeadMoving() == 1) {
        if (CheckKeyboard() == 0)
            return 0;
    }
    return 1;
}

BOOL CHwMultibeam::IsTurnOffPossible() { return TQD7000_IsTurnOffPossible(); }

BOOL CHwMultibeam::RXA_Init()
{
    TRVERROR_WriteToLOGFile("CHwMultibeam RXA/TQD_Init \n");
    return TQD7000_InitPowerOn();
}

// Both board calls are made even if the first one fails; the result is 1 only if each of them
// returned 1.
BOOL CHwMultibeam::GravurVorbereiten(RXAEngraveParams params)
{
    TRVERROR_WriteToLOGFile("CHwMultibeam GravurVorbereiten \n");
    const int prepared = TQD7000_GravurVorbereiten();
    const int height = TQD7000_SetPlotHeightPI(params.rowParameter);
    return prepared == 1 && height == 1 ? 1 : 0;
}

BOOL CHwMultibeam::RXA_OpenTIFFFiles(int, int, int, double resX, double resY)
{
    TQD7000_OpenTIFFFiles(BlockSwabNecessary(), resX, resY);
    return 1;
}

BOOL CHwMultibeam::RXA_CloseTIFFFiles(int resetNumber) { return TQD7000_CloseTIFFFiles(resetNumber); }

BOOL CHwMultibeam::BlockSwabNecessary() { return 1; }

// Holds the block back until the head is ready. While it waits, a message is shown and the
// keyboard is checked on each pass; CheckKeyboard returning 0 ends the wait with 0 and the block
// is not written. Both ways out of the loop hide the message.
BOOL CHwMultibeam::WriteBlock(TQDBlockParams params)
{
    if (HeadReady() == 0) {
        TRVERROR_WriteToLOGFile("TQD_SprayBlock() head not ready\n");
        trvdriver::ShowHardwareInfo(kMessageHeadNotReady);
        for (;;) {
            if (CheckKeyboard() == 0) {
                trvdriver::HideHardwareInfo();
                return 0;
            }
            if (HeadReady() != 0)
                break;
            REALTIME_Delay(kPollMs);
        }
        trvdriver::HideHardwareInfo();
    }
    return TQD7000_WriteBlock(params);
}

BOOL CHwMultibeam::TriggerBlock(TQDBlockParams params) { return TQD7000_TriggerBlock(params); }

BOOL CHwMultibeam::RXA_WriteToBankPossible() { return TQD7000_WriteToBankPossible(); }

BOOL CHwMultibeam::SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps)
{
    return m_lens.SetCalibParam(circumference, calibCircumference, static_cast<LONG>(calibSteps));
}

BOOL CHwMultibeam::BLQ_ZEB_CalibrateHead(double, LONG* steps) { return m_lens.Calibrate(steps); }

BOOL CHwMultibeam::BLQ_ZEB_MoveHeadMM(double mm, LONG front)
{
    if (RefuseValue("BLQ_ZEB_MoveHeadMM", mm))
        return 0;
    return m_lens.MoveMM(mm, front);
}

// Looks up the command word before touching the voltage, so a wrong index changes no output.
// Switching on from no pressure sets 0 V, sends the command and then ramps up. If the pressure is
// already on, only the command is sent, because a drop to 0 V would interrupt it. Switching off
// sets 0 V before the command.
BOOL CHwMultibeam::SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on)
{
    char word[8] = {};
    if (kommandoIndex > 0xFFFFu || !Word(static_cast<WORD>(kommandoIndex), word)) {
        if (kommandoIndex > 0xFFFFu)
            TRVERROR_WriteToLOGFile("CKommandoHelp::GetKommandoOrReceive wrong number  \n");
        return 0;
    }
    bool already = false;
    if (on == 1) {
        TRVERROR_ClearError();
        already = IsAirPressureOn() == 1;
        if (!already)
            QDX7000_SetLDKFokusspannung(0.0);
    } else {
        QDX7000_SetLDKFokusspannung(0.0);
    }
    BOOL result = SendKommando(word);
    if (result == 1 && on == 1 && !already) {
        trvdriver::ShowHardwareInfo(kMessagePressure);
        result = CheckKeyboard();
        // Ten steps of 1 V with two waits of 250 ms each, so about 5 s in all. Whole volts are
        // exact in a double, so the 10 V step is reached. The wait is split to check the keyboard
        // twice per step; a 0 from it ends the ramp and becomes the result. An emulated machine
        // leaves after the first step.
        for (double volts = 1.0; result != 0 && volts <= 10.0; volts += 1.0) {
            QDX7000_SetLDKFokusspannung(volts);
            REALTIME_Delay(kRampStepMs);
            result = CheckKeyboard();
            if (result == 0)
                break;
            REALTIME_Delay(kRampStepMs);
            result = CheckKeyboard();
            if (m_bEmulation)
                break;
        }
        trvdriver::HideHardwareInfo();
        trvdriver::CloseHardwareInfo();
    }
    TRVERROR_WriteToLOGFile("CHwMultibeam SetFixrolScreenPressureOn finished \n");
    return result;
}

// The answer comes from status entry 8. SetFixrolScreenPressureOn uses it to decide whether the
// ramp is needed.
BOOL CHwMultibeam::IsAirPressureOn()
{
    DWORD status[CHw8000::kStatusEntries] = {};
    ReadStatusBits(status);
    return status[8] == 1 ? 1 : 0;
}

TQDCardInfo CHwMultibeam::GetCardInfo()
{
    TQDCardInfo info{0, 0, 0};
    const TQDCardInfo board = TQD7000_GetCardInfo();
    std::memcpy(&info, &board, sizeof(info));
    return info;
}

// Runs one head move from start to finish: checks the ranges, builds the command, sends it, waits
// for the head to start and then for the move to end. A nonzero direction selects the front move,
// 0 the home move. The call blocks until the move is over or has failed.
BOOL CHwMultibeam::SmMoveFrequence(DWORD steps, BOOL untilSensor, WORD frequency, DWORD direction)
{
    if (steps >= kMostMoveSteps || frequency >= kMostFrequency) {
        trvdriver::ShowHardwareInfo(kMessageMoveRange, " SmMoveFrequence ");
        REALTIME_Delay(kRangeNoticeMs);
        trvdriver::HideHardwareInfo();
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    char word[8] = {};
    if (!Word(direction != 0 ? kFb : kHb, word))
        return 0;
    char command[32] = {};
    // A move to the sensor carries no step field, so a nonzero count contradicts it and is
    // refused. With frequency 500 the word is followed by "0500"; a counted move of 1200 steps
    // gets "0012000500". The zero padding keeps the fields at fixed widths.
    if (untilSensor == 1) {
        if (steps != 0) {
            TRVERROR_WriteToLOGFile("CHwMultibeam::SmMoveFrequence wrong step value \n");
            TRVDRIVER_RECORD_ERROR(kOutOfRange);
            return 0;
        }
        std::snprintf(command, sizeof(command), "%s%04u", word, static_cast<unsigned>(frequency));
    } else {
        std::snprintf(command, sizeof(command), "%s%06lu%04u", word, static_cast<unsigned long>(steps),
                      static_cast<unsigned>(frequency));
    }
    // The move state is cleared before the command goes out; clearing it afterwards could wipe
    // what the new move has already reported.
    CStepperMotor7000* stepper = trvdriver::State().stepper.get();
    if (stepper != nullptr)
        stepper->ClearMoveState();
    if (SendKommando(command) == 0)
        return 0;
    if (!m_bEmulation) {
        // The head gets 2 s of clock time to start, polled every 10 ms.
        const DWORD start = REALTIME_GetSystemTickCount();
        bool started = false;
        while (!started) {
            // The head is asked before the clock is looked at, so a start seen on the last poll
            // still counts. Without a stepper object started stays false, and the move ends in the
            // head-stop branch once the limit has passed.
            started = stepper != nullptr && stepper->IsHeadMoving() == 1;
            if (started || REALTIME_GetSystemTickCount() - start >= kHeadStartLimitMs)
                break;
            REALTIME_Delay(kPollMs);
        }
        if (!started) {
            TRVERROR_WriteToLOGFile("CHwMultibeam::SmMoveFrequence() head not started \n");
            // The command has already been sent, so a head stop follows in case the move still
            // begins after the caller has been told it failed.
            char stop[8] = {};
            if (Word(kHs, stop))
                SendKommando(stop);
            TRVDRIVER_RECORD_ERROR_IF_NONE(kHeadNotStarted);
            return 0;
        }
    }
    const BOOL waited = TRVDRIVER_WaitForMoveReady(static_cast<int>(direction), 1);
    if (waited == 0) {
        const DWORD last = TRVERROR_GetLastError();
        // These three errors mean that the move ended on a sensor or switch, which counts as
        // success here, for counted moves as well. The error is cleared so that later checks of
        // the last error do not take it for a failure. Other errors stay recorded and the result
        // is 0.
        if (last == 2118 || last == 2119 || last == 2120) {
            TRVERROR_WriteToLOGFile("CHwMultibeam::SmMoveFrequence() correct stopped on sensor/switch \n");
            if (stepper != nullptr)
                stepper->ClearMoveState();
            TRVERROR_WriteToLOGFile("CHwMultibeam::SmMoveFrequence() do ClearError() \n");
            TRVERROR_ClearError();
            return 1;
        }
    }
    return waited;
}

BOOL CHwMultibeam::SetShutterOpen(BOOL open)
{
    // Only opening is skipped when the shutter is already open. A close command is sent every
    // time, whatever the flag says.
    if (open == 1 && m_bShutterOpen == 1)
        return 1;
    char word[8] = {};
    if (!Word(open == 1 ? kBo : kBc, word))
        return 0;
    TRVERROR_WriteToLOGFile("CHwMultibeam::SetShutterOpen '%s' \n", open == 1 ? "open" : "close");
    m_bShutterOpen = open == 1 ? 1 : 0;
    const BOOL r = SendKommando(word);
    // Opening returns to the caller only after 100 ms, which gives the shutter time to move;
    // closing does not wait.
    if (open == 1)
        REALTIME_Delay(kShutterOpenMs);
    return r;
}

// Fills valueTable with the lens steps of each focus row, stores it together with focusTable as
// the interpolation table, then moves to the wanted focus. valueTable is the caller's and must
// have room for n values.
BOOL CHwMultibeam::SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n)
{
    const WORD distance = TRVDRIVER_GetKoxFokusRowsStepDistance();
    // Has to come before the clamping: comparisons with NaN are false, so NaN would pass through
    // the clamp unchanged and reach the integer conversion.
    if (!std::isfinite(focus)) {
        TRVERROR_WriteToLOGFile("CHwMultibeam::SetEngrFokus focus not a number \n");
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    const double clamped = focus < 0.0 ? 0.0 : (focus > 999.0 ? 999.0 : focus);
    TRVERROR_WriteToLOGFile("CHwMultibeam::SetEngrFokus %u um \n",
                            static_cast<unsigned>(static_cast<WORD>(static_cast<LONG>(std::trunc(clamped)))));
    // The count is narrowed to a WORD further down, where 65536 would turn into 0, so larger
    // counts are refused here.
    if (n > 0xFFFFu || valueTable == nullptr || focusTable == nullptr || n == 0) {
        TRVERROR_WriteToLOGFile("CHwMultibeam::SetFokusTable begin \n");
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    // Row i lies i times the row distance from the first: with a distance of 100, three rows give
    // 0, 100 and 200. If their focus values are 0, 50 and 100, a focus of 25 interpolates to 50
    // steps.
    for (DWORD i = 0; i < n; ++i)
        valueTable[i] = static_cast<double>(i) * distance;
    if (!SetFokusTable(focusTable, valueTable, static_cast<WORD>(n)))
        return 0;
    return SetFokus(clamped);
}

// Copies both arrays into a table owned by this object, so the caller may reuse or free its own
// afterwards. After a failed allocation no table is left, and SetFokus then refuses to move.
BOOL CHwMultibeam::SetFokusTable(const double* focusValues, const double* positions, WORD n)
{
    TRVERROR_WriteToLOGFile("CHwMultibeam::SetFokusTable begin \n");
    // No points would leave the interpolation nothing to go by.
    if (n == 0 || focusValues == nullptr || positions == nullptr) {
        TRVERROR_WriteToLOGFile("CHwMultibeam::SetFokusTable no points \n");
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    // The arrays of a table have a fixed length, so it is reused only for the same number of
    // points. Copying more points into it would write past their end.
    if (m_pFocusTable != nullptr && m_pFocusTable->count != n) {
        TRVERROR_WriteToLOGFile("Focus table already exist, delete it now\n");
        delete m_pFocusTable;
        m_pFocusTable = nullptr;
    }
    if (m_pFocusTable == nullptr)
        m_pFocusTable = new (std::nothrow) SFOCTAB(n);
    // The count also has to match because an SFOCTAB whose arrays could not be allocated still
    // exists, with count 0. As n is not 0 here, such a table falls through to the delete below.
    if (m_pFocusTable != nullptr && m_pFocusTable->count == n) {
        std::memcpy(m_pFocusTable->focus, focusValues, sizeof(double) * n);
        std::memcpy(m_pFocusTable->positions, positions, sizeof(double) * n);
        TRVERROR_WriteToLOGFile("CHwMultibeam::SetFokusTable end correct \n");
        return 1;
    }
    TRVERROR_WriteToLOGFile("CHwMultibeam::SetFokusTable could not create focus table \n");
    delete m_pFocusTable;
    m_pFocusTable = nullptr;
    TRVDRIVER_RECORD_ERROR(kNoMemory);
    return 0;
}

// Turns a focus value into lens steps through the stored table and moves the lens there. It needs
// a calibrated lens and a filled table, and fails with 2155 or 2109 before any move if one is
// lacking.
BOOL CHwMultibeam::SetFokus(double focus)
{
    TRVERROR_WriteToLOGFile("CHwMultibeam::SetFokus %2.1f um\n", focus);
    if (m_lens.CalibrationSteps() == 0) {
        TRVDRIVER_RECORD_ERROR(kNotCalibrated);
        return 0;
    }
    if (m_pFocusTable == nullptr || m_pFocusTable->count == 0) {
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    double steps = ASM_GetLinearInterpoliertenWert(m_pFocusTable->focus, m_pFocusTable->positions,
                                                   static_cast<int>(m_pFocusTable->count), focus);
    // Keeps the target within 0 and the full lens travel. NaN has to be caught here, since it
    // would slip past the upper limit and make the conversion to LONG undefined. That conversion
    // drops the fraction: 149.9 becomes 149.
    if (!std::isfinite(steps) || steps < 0.0)
        steps = 0.0;
    if (steps > trvdriver::LensModel::kFullTravel)
        steps = trvdriver::LensModel::kFullTravel;
    return m_lens.SetDefokusPosition(static_cast<LONG>(steps));
}

void CHwMultibeam::OneSmStep() { QDX7000_OneSMStep(); }

WORD CHwMultibeam::GetSMStepAdresse() { return QDX7000_GetSMStepAdresse(); }

void CHwMultibeam::SetSMDirection(int direction) { TQD7000_SetSMDirection(direction); }

void CHwMultibeam::SetSMSpeedHigh(BOOL high)
{
    m_bSMSpeedHigh = high;
    QDX7000_SetSMSpeed(high);
}

void CHwMultibeam::SetLaserpulsExplizit(BOOL on) { TQD7000_SetLaserpulsExplizit(on); }

WORD CHwMultibeam::GetEncoderPulses() { return kEmulatedPulses; }

WORD CHwMultibeam::GetIPGPulses() { return kEmulatedPulses; }

double CHwMultibeam::GetSpindleAscentOnHead() { return m_dSpindleAscentHead; }

WORD CHwMultibeam::GetKoxFokusRowsStepDistance() { return kDefaultFocusRowsStepDistance; }

// Answers 1 without reading the status, where CHwKor91xxR looks at entry 5.
BOOL CHwMultibeam::IsScreenMountedForLenseMove() { return 1; }

// Six digits here, against five on CHwKor91xxR: 42 is appended as "000042". The limit of 999999
// also makes the text fit the 8-character buffer. The command must be a terminated string with
// room for six more characters; a refused count leaves it unchanged.
BOOL CHwMultibeam::MakeStepsForLenseMoveInRange(LONG* steps, char* command)
{
    if (steps == nullptr || command == nullptr || *steps < 0 || *steps > 999999) {
        TRVERROR_WriteToLOGFile("CHwMultibeam::MakeStepsForLenseMoveInRange steps out of range \n");
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    char digits[8] = {};
    std::snprintf(digits, sizeof(digits), "%06ld", static_cast<long>(*steps));
    std::strcat(command, digits);
    return 1;
}

BOOL CHwMultibeam::MoveToEngPosPossible() { return 1; }

BOOL CHwMultibeam::IsDefokusAdded() { return 0; }

// The lens model calls this back through its host interface; the wait itself is the function that
// CHwKor91xxR uses too, run on this machine.
BOOL CHwMultibeam::LensWaitForPosition() { return trvdriver::WaitForLensStand(*this); }
