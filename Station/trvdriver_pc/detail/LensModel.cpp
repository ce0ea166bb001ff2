// The lens machinery of the command-driven focus lenses.
#include "Station/trvdriver_pc/detail/LensModel.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Station/card7000/GVL7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"

namespace trvdriver {
namespace {

// The lens commands by their index in the controller's command table.
constexpr WORD kLensGd = 29;  // steps done
constexpr WORD kLensGe = 30;  // steps not done
constexpr WORD kLensRd = 56;  // lens forward
constexpr WORD kLensRo = 61;  // lens back

// Fetches a command word into its own buffer, which is zeroed before the constructor body fills
// it. A temporary of this type lives until the end of the full expression, long enough for a call
// that takes its word as an argument; the pointer must not be kept beyond that.
struct LensKommando {
    explicit LensKommando(WORD index) { TRVDRIVER_GetKommando(word, index); }
    char word[8] = {};
};

constexpr DWORD kNotCalibrated = 2155;
constexpr DWORD kOutsideScreenArea = 4524;
constexpr DWORD kNoScreen = 2126;
constexpr DWORD kPositionInvalid = 2003;
constexpr DWORD kBehindSensor = 4525;
constexpr DWORD kOutOfRange = 2109;
constexpr DWORD kMessagePositionInvalid = 4514;
constexpr DWORD kMessageRepeatPosition = 3017;
constexpr DWORD kMessageEngravingPosition = 3018;
constexpr DWORD kInvalidWaitMs = 5000;
constexpr LONG kMostSteps = 999999;  // six digits
constexpr LONG kEmulatedCalibration = 7777;
constexpr double kPi = 3.14159265359;
constexpr size_t kCommandSize = 32;
constexpr size_t kAnswerSize = 256;

constexpr DWORD kPositionStartDelayMs = 1000;
constexpr int kPositionPolls = 600;
constexpr DWORD kPositionPollDelayMs = 150;

}  // namespace

BOOL WaitForLensStand(LensHost& host)
{
    TRVERROR_WriteToLOGFile("wait for repeat front/back begin \n");
    const BOOL emulation = host.LensEmulation();
    if (!emulation)
        REALTIME_Delay(kPositionStartDelayMs);
    // The delays alone add up to 600 * 150 ms = 90 s after the start delay, and the calling thread
    // is blocked for that time. The result of the keyboard check is not used, so it does not end
    // the loop.
    for (int poll = 0; poll < kPositionPolls; ++poll) {
        // Emulation is tested first, so an emulated machine does not read the stepper board here.
        if (emulation || GVL7000_TestRapportStand() == 1) {
            TRVERROR_WriteToLOGFile("wait for repeat front/back correct finished \n");
            return 1;
        }
        host.LensCheckKeyboard();
        REALTIME_Delay(kPositionPollDelayMs);
    }
    TRVERROR_WriteToLOGFile("repeat/engraving-position not reached \n");
    TRVDRIVER_RECORD_ERROR(2114);
    return 0;
}

// Stops at the first character that is not a digit: "12 x" gives 12, while "-5", an empty answer
// and null give 0. The limit is tested after each digit, so the 64-bit value cannot overflow and a
// long row of digits ends at 0x7FFFFFFF.
LONG LensModel::AnswerValue(const char* answer)
{
    long long value = 0;
    for (const char* c = answer; c != nullptr && *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<LONG>(value);
}

BOOL LensModel::MoveCommand(WORD index, LONG steps)
{
    char command[kCommandSize] = {};
    std::snprintf(command, sizeof(command), "%s", LensKommando(index).word);
    // The host takes the count by pointer, so it works on a copy.
    LONG count = steps;
    if (!m_host.LensAppendSteps(&count, command)) {
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    return m_host.LensSend(command);
}

// The model is changed before the command goes out, and a failure in the exchange then resets it
// to 0 and not valid. The refusals before the command return early and leave position and validity
// as they were.
BOOL LensModel::LenseMove(LONG steps, BOOL front)
{
    TRVERROR_WriteToLOGFile("LenseMove start \n");
    // A count the command cannot carry is refused before the model or the lens changes.
    if (steps < 0 || steps > kMostSteps) {
        TRVERROR_WriteToLOGFile("LenseMove %ld steps out of range \n", steps);
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    WORD word = kLensRo;
    if (front == 0) {
        TRVERROR_WriteToLOGFile("go back \n");
        word = kLensRo;
        // A full move back ends at the sensor wherever the lens stood, so it sets the position
        // instead of subtracting and makes a lost position valid again. A shorter move back only
        // counts down and leaves the validity alone.
        if (steps == kFullTravel) {
            m_lensPosition = 0;
            m_valid = 1;
        } else {
            m_lensPosition -= steps;
        }
    } else {
        TRVERROR_WriteToLOGFile("go front \n");
        // Forward moves need a calibration, a permitted head position, a mounted screen and a
        // valid lens position. Moves back skip these checks, so the lens can still be brought to
        // the sensor when one of them fails.
        if (m_calibSteps == 0) {
            TRVERROR_WriteToLOGFile("focus not calibrated \n");
            TRVERROR_WriteToLOGFile("LenseMove finished with error \n");
            TRVDRIVER_RECORD_ERROR(kNotCalibrated);
            return 0;
        }
        if (m_p.checkEngPosSwitches && m_host.LensMoveToEngPosPossible() == 0) {
            TRVERROR_WriteToLOGFile("%s::LenseMove not possible to move head to engr pos \n", m_p.className);
            TRVERROR_WriteToLOGFile("move head left/right to leave the x-position control switches \n");
            TRVERROR_WriteToLOGFile("LenseMove finished with error \n");
            TRVDRIVER_RECORD_ERROR(kOutsideScreenArea);
            return 0;
        }
        if (m_host.LensScreenMounted() == 0) {
            TRVERROR_WriteToLOGFile("no screen mounted \n");
            TRVERROR_WriteToLOGFile("LenseMove finished with error \n");
            TRVDRIVER_RECORD_ERROR(kNoScreen);
            return 0;
        }
        if (m_valid == 0) {
            ShowHardwareInfo(kMessagePositionInvalid);
            // Keeps the message on screen for five seconds; the caller's thread waits here.
            REALTIME_Delay(kInvalidWaitMs);
            HideHardwareInfo();
            CloseHardwareInfo();
            TRVERROR_WriteToLOGFile("LenseMove finished with error\n");
            if (m_p.recordInvalidPosition)
                TRVDRIVER_RECORD_ERROR(kPositionInvalid);
            return 0;
        }
        word = kLensRd;
        m_lensPosition += steps;
    }

    BOOL r = MoveCommand(word, steps);
    char answer[kAnswerSize] = {};
    // The steps not done are asked for only after the command was sent and the head stands.
    // Otherwise the answer stays empty and the move counts as failed.
    if (r == 1)
        r = m_host.LensWaitForPosition() == 1 ? m_host.LensAsk(LensKommando(kLensGe).word, answer) : 0;
    // Only forward moves are judged by the missing steps, since a full move back normally reaches
    // the sensor with steps left over. An answer of "3" keeps the move successful but sets quit;
    // "7" fails it unless acceptManyMissing is set. The model keeps the full wanted count in the
    // accepted cases.
    if (front != 0) {
        TRVERROR_WriteToLOGFile("LenseMove wanted %ld   wrong %s \n", steps, answer);
        const LONG missing = AnswerValue(answer);
        if (r == 1 && missing >= 1 && missing <= 4) {
            TRVERROR_WriteToLOGFile("wrong steps but continue with quit\n");
            TRVDRIVER_SetQuit();
        } else if (r == 1 && missing >= 5 && !m_p.acceptManyMissing) {
            r = 0;
        }
    }
    if (r == 0) {
        TRVERROR_WriteToLOGFile("Set head position invalid \n");
        m_lensPosition = 0;
        m_valid = 0;
    }
    TRVERROR_WriteToLOGFile("LenseMove finished \n");
    return r;
}

BOOL LensModel::SetRapportPos(DWORD toBack)
{
    if (toBack != 0) {
        ShowHardwareInfo(kMessageRepeatPosition);
        const BOOL r = LenseMove(kFullTravel, 0);
        HideHardwareInfo();
        return r;
    }
    // LenseMove makes the same check, but here it also prevents the move back below from running
    // before the refusal.
    if (m_calibSteps == 0) {
        TRVERROR_WriteToLOGFile("focus not calibrated \n");
        TRVERROR_WriteToLOGFile("SetRapportPos finished \n");
        TRVDRIVER_RECORD_ERROR(kNotCalibrated);
        return 0;
    }
    if (m_p.skipWhenAtFocus && m_focusPosition == m_lensPosition) {
        TRVERROR_WriteToLOGFile("CHwMultibeam::SetRapportPos()  head is already in front position \n");
        return 1;
    }
    // Without the backlash approach a focus behind the lens is reached from the sensor. The result
    // is not looked at: a failed move back leaves the position not valid, and the forward move
    // below is then refused.
    if (!m_p.backlashApproach && m_focusPosition < m_lensPosition) {
        ShowHardwareInfo(kMessageRepeatPosition);
        LenseMove(kFullTravel, 0);
        HideHardwareInfo();
    }
    ShowHardwareInfo(kMessageEngravingPosition);
    // With the focus at 5000 and the lens at 5200, the backlash variant moves 200 steps back; the
    // other variant stands at 0 by now and moves 5000 forward.
    const BOOL r = m_focusPosition > m_lensPosition || !m_p.backlashApproach
                       ? LenseMove(m_focusPosition - m_lensPosition, 1)
                       : LenseMove(m_lensPosition - m_focusPosition, 0);
    HideHardwareInfo();
    return r;
}

BOOL LensModel::SetCalibParam(double circumference, double calibCircumference, LONG calibSteps)
{
    TRVERROR_WriteToLOGFile("%s::SetCalibParam()\n", m_p.className);
    TRVERROR_WriteToLOGFile("Circum=%.3lf CalibCircum=%.3lf CalibSteps=%ld \n", circumference, calibCircumference,
                            calibSteps);
    // The three values are stored before the check, so the getters show them even after a refusal,
    // while the focus position keeps its old value.
    m_circumference = circumference;
    m_calibCircumference = calibCircumference;
    m_calibSteps = calibSteps;
    // Written as a negated comparison so that NaN is refused too.
    if (!(circumference > 0.0) || !(calibCircumference > 0.0) || !std::isfinite(circumference) ||
        !std::isfinite(calibCircumference)) {
        TRVDRIVER_RECORD_ERROR(kNotCalibrated);
        return 0;
    }
    const double ascent = m_host.LensAscentOnHead();
    // Half the difference in circumference over pi is the difference in radius, and the ascent is
    // the travel of one step. With 640 calibrated, 620 mounted, an ascent of 0.01 and 3000
    // calibration steps: 20 * 0.5 / pi = 3.183, which is 318.3 steps, so the focus is 3318. A
    // smaller screen needs the lens further forward.
    double focus = (calibCircumference - circumference) * 0.5 / kPi / ascent + calibSteps;
    // An ascent of 0 gives infinity or NaN and ends here as 0, as does a focus behind the sensor.
    if (!std::isfinite(focus) || focus < 0.0)
        focus = 0.0;
    // The limit comes before the cast because converting a double outside the range of LONG is
    // undefined.
    m_focusPosition = focus < 2147483647.0 ? static_cast<LONG>(focus) : 2147483647;
    return 1;
}

// Runs the lens back to the sensor, then forward off it, and computes the calibration from the
// step counts the controller reports. It uses MoveCommand directly, because LenseMove refuses a
// forward move while there is no calibration.
BOOL LensModel::Calibrate(LONG* steps)
{
    TRVERROR_WriteToLOGFile("%s MoveHeadBack \n", m_p.className);
    if (MoveCommand(kLensRo, kFullTravel) == 1)
        m_host.LensWaitForPosition();
    char answer[kAnswerSize] = {};
    LONG notDone = 0;
    const bool upOk = m_host.LensAsk(LensKommando(kLensGe).word, answer) == 1;
    if (upOk) {
        notDone = AnswerValue(answer);
        TRVERROR_WriteToLOGFile("not done steps up to the sensor %s \n", answer);
    }
    bool downOk = false;
    LONG down = 0;
    if (upOk) {
        TRVERROR_WriteToLOGFile("move down from the sensor \n");
        // The command carries a count of 0; how far the lens really went is read back with the
        // steps-done command.
        if (MoveCommand(kLensRd, 0) == 1) {
            m_host.LensWaitForPosition();
            char downAnswer[kAnswerSize] = {};
            if (m_host.LensAsk(LensKommando(kLensGd).word, downAnswer) == 1) {
                downOk = true;
                down = AnswerValue(downAnswer);
                TRVERROR_WriteToLOGFile("steps down from the sensor %s \n", downAnswer);
            }
        }
    }
    LONG calibration = 0;
    const bool measured = upOk && downOk;
    if (measured) {
        // Full travel less the steps not done is the way to the sensor, and the steps down from it
        // are taken off. With 60000 not done and 33 down, 65533 - 33 - 60000 = 5500.
        calibration = kFullTravel - down - notDone;
        m_valid = 1;
        TRVERROR_WriteToLOGFile("calibration steps %ld \n", calibration);
        if (calibration < 0) {
            calibration = 0;
            TRVERROR_WriteToLOGFile("calibration steps after correction %ld \n", calibration);
        }
        m_lensPosition = 0;
    } else {
        m_lensPosition = 0;
        m_valid = 0;
    }
    // An emulated machine reports success with a fixed calibration even if the exchange gave
    // nothing; the validity set above stays as it is.
    if (m_host.LensEmulation()) {
        m_calibSteps = kEmulatedCalibration;
        if (steps != nullptr)
            *steps = kEmulatedCalibration;
        return 1;
    }
    // A failed exchange measured nothing: the previous calibration stays and the caller is told.
    if (!measured) {
        if (steps != nullptr)
            *steps = 0;
        // A more exact code recorded during the exchange, such as 2109 from MoveCommand, is kept.
        TRVDRIVER_RECORD_ERROR_IF_NONE(kPositionInvalid);
        return 0;
    }
    m_calibSteps = calibration;
    if (steps != nullptr)
        *steps = calibration;
    return 1;
}

BOOL LensModel::MoveMM(double mm, LONG front)
{
    const double ascent = m_host.LensAscentOnHead();
    // The sign of the distance is dropped, as the direction comes from front alone, and part steps
    // are cut off: 1.0 at an ascent of 0.3 gives 3 steps. An ascent of 0 yields infinity or NaN
    // and is refused below.
    const double wanted = std::trunc(std::fabs(mm) / ascent);
    if (!std::isfinite(wanted) || wanted > kMostSteps) {
        TRVDRIVER_RECORD_ERROR(kOutOfRange);
        return 0;
    }
    const LONG steps = static_cast<LONG>(wanted);
    if (front == 1) {
        if (m_calibSteps == 0)
            m_calibSteps = 1;
        const BOOL r = LenseMove(steps, 1);
        // Cleared whatever the result, so SetRapportPos(0) is refused until Calibrate or
        // SetCalibParam supplies a calibration.
        m_calibSteps = 0;
        return r;
    }
    return LenseMove(steps, front);
}

BOOL LensModel::SetDefokusPosition(LONG steps)
{
    TRVERROR_WriteToLOGFile("%s::SetDefokusPosition %ld steps\n", m_p.className, steps);
    // The target is absolute, so a lost position is first restored by a full move back.
    if (m_valid == 0) {
        if (SetRapportPos(1) == 0) {
            TRVERROR_WriteToLOGFile("Fail I in SetDefokusPos\n");
            TRVDRIVER_RECORD_ERROR(kPositionInvalid);
            return 0;
        }
        TRVERROR_WriteToLOGFile("in SetDefokusPos.() HeadPos. invalid -> new initialized\n");
    }
    // The host decides the direction: with the focus at 5000, 120 steps mean 5120 or 4880.
    const LONG target = m_host.LensDefokusAdded() != 0 ? m_focusPosition + steps : m_focusPosition - steps;
    if (target < 0) {
        TRVERROR_WriteToLOGFile("wanted focus behind the sensor position \n");
        TRVDRIVER_RECORD_ERROR(kBehindSensor);
        return 0;
    }
    if (!m_p.backlashApproach) {
        if (target == m_lensPosition)
            return 1;
        TRVERROR_WriteToLOGFile("act: %ld  wanted  %ld \n", m_lensPosition, target);
        // After the move back the position is 0, so the forward move covers the whole target. If
        // it failed, LenseMove refuses the forward move.
        if (target < m_lensPosition)
            SetRapportPos(1);
        const BOOL r = LenseMove(target - m_lensPosition, 1);
        if (r == 0) {
            TRVERROR_WriteToLOGFile("Error in SetDefokusPosition()\n");
            // LenseMove leaves the validity alone when it refuses a move early; clearing it here
            // makes the next defocus start with a full move back.
            m_valid = 0;
        }
        return r;
    }
    TRVERROR_WriteToLOGFile("act: %ld  wanted  %ld \n", m_lensPosition, target);
    // Stopping 50 steps short lets the last move run forward, which takes up the play. For target
    // 5120 a lens at 5000 moves 70 forward and then 50; a lens at 6000 moves 930 back and then 50
    // forward. Below 50 the stop is at 0.
    const LONG compensation = target - kBacklash > 0 ? target - kBacklash : 0;
    const LONG move1 = compensation - m_lensPosition;
    TRVERROR_WriteToLOGFile("move to the compensation (spielausgleich) position with %ld steps \n", move1);
    BOOL r = LenseMove(move1 < 0 ? -move1 : move1, move1 > 0);
    if (r != 0) {
        // Computed only now, because the first move has changed the lens position.
        const LONG move2 = target - m_lensPosition;
        TRVERROR_WriteToLOGFile("move to Defokusposition with %ld steps \n", move2);
        r = LenseMove(move2 < 0 ? -move2 : move2, move2 > 0);
    }
    if (r == 0) {
        TRVERROR_WriteToLOGFile("Error in SetDefokusPosition()\n");
        m_valid = 0;
        return 0;
    }
    return r;
}

}  // namespace trvdriver
