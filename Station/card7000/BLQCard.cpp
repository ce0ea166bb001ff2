// The exposer optics board: lens moves, reference and engraving positions, defocus with
// backlash compensation, focus from the table.
#include "Station/card7000/BLQCard.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "Station/card7000/RXA7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/Clock.h"

namespace {

constexpr DWORD kPositionMissed = 2003;
constexpr DWORD kBehindSensor = 4525;
constexpr DWORD kNotCalibrated = 2155;
constexpr DWORD kValueOutOfRange = 2109;

// These are bit numbers, not masks: SetOutputBit shifts 1 by them, so step, direction and shutter
// become masks 0x02, 0x04 and 0x10.
constexpr int kStepBit = 1;
constexpr int kDirectionBit = 2;
constexpr int kShutterBit = 4;
constexpr int kSensorBit = 0;

// Bounds a search run whose sensor never changes. SetFokus also uses it as the upper limit of a
// defocus.
constexpr int kSearchSteps = 100000;
constexpr LONG kBacklashSteps = 150;
constexpr double kStepsPerMmRadius = 200;

}  // namespace

CBLQCard::~CBLQCard() = default;

void CBLQCard::InvalidatePosition()
{
    m_position = 0;
    m_bPositionValid = 0;
}

int CBLQCard::InitPowerOn()
{
    InvalidatePosition();
    return 1;
}

// Read, change and write back of the whole output word, because the engraving board's other
// outputs share it and must keep their state. Nothing else may write the outputs between the two
// calls.
void CBLQCard::SetOutputBit(int bit, bool on)
{
    WORD outputs = RXA7000_GetOKOutput();
    outputs = static_cast<WORD>(on ? outputs | (1u << bit) : outputs & ~(1u << bit));
    RXA7000_SetOKOutput(outputs);
}

bool CBLQCard::SensorActive()
{
    return ((RXA7000_GetFINP() >> kSensorBit) & 1) == 0;
}

// Moves until the steps are done or the sensor changes, and returns the steps made, so a result
// below the request means an early stop. With towardSensor set it stops when the sensor is
// reached, even on a forward move; with 0 it stops when the sensor is left. It does not update
// m_position: the caller has to set or invalidate it.
int CBLQCard::LenseMove(int steps, int forward, int towardSensor)
{
    TRVERROR_WriteToLOGFile("BLQCard LenseMove(%ld,%u,%u)\n", static_cast<LONG>(steps), static_cast<unsigned>(forward),
                            static_cast<unsigned>(towardSensor));
    if (m_bEmulation)
        return steps;
    // Only exactly 1 drives away from the sensor; any other value drives towards it. The direction
    // is set before the first step pulse.
    SetOutputBit(kDirectionBit, forward == 1);
    Sleep(1);
    // With the 200 us pulse a step takes 1666 us (about 600 steps a second) or, when leaving the
    // sensor, 10000 us (100 a second), so the edge that defines position 0 is crossed slowly.
    const DWORD stepDelayUs = towardSensor ? 1466 : 9800;
    for (int i = 0; i < steps; ++i) {
        // The sensor is read before each step, so i is the number of steps already made.
        if (towardSensor && SensorActive()) {
            TRVERROR_WriteToLOGFile("in BLQCard LenseMove() at %ld Steps Sensor reached\n", static_cast<LONG>(i));
            return i;
        }
        if (!towardSensor && !SensorActive()) {
            TRVERROR_WriteToLOGFile("in CBLQCard LenseMove() at %ld Steps Sensor leaved\n", static_cast<LONG>(i));
            return i;
        }
        SetOutputBit(kStepBit, false);
        REALTIME_DelayUS(200);
        SetOutputBit(kStepBit, true);
        REALTIME_DelayUS(stepDelayUs);
    }
    return steps;
}

// The second run goes forward off the sensor, so the drive's play is already taken up in the
// direction of a following forward move.
int CBLQCard::GotoRepeatPosition()
{
    TRVERROR_WriteToLOGFile("in GotoRepeatPosition move to the reference sensor \n");
    const int a = LenseMove(kSearchSteps, 0, 1);
    TRVERROR_WriteToLOGFile("in GotoRepeatPosition leave sensor \n");
    const int b = LenseMove(kSearchSteps, 1, 0);
    TRVERROR_WriteToLOGFile("leaving ready \n\n");
    // Position 0 is the point where the sensor lets go on the way out, not where it was first met.
    m_position = 0;
    m_bPositionValid = 1;
    // 7777 lies below kSearchSteps, so callers take an emulated run as a success.
    if (m_bEmulation)
        return 7777;
    return a > b ? a - b : 0;
}

int CBLQCard::GotoEngravingPosition()
{
    // Emulation returns before the position is touched; if it was unknown it stays so, and the
    // next defocus move still makes its reference run.
    if (m_bEmulation)
        return 1;
    TRVERROR_WriteToLOGFile("GotoEngravingPosition\n");
    if (GotoRepeatPosition() >= kSearchSteps) {
        TRVERROR_WriteToLOGFile("Fail I in GotoEngravingPosition\n");
        CARD7000_RECORD_ERROR(kPositionMissed);
        return 0;
    }
    TRVERROR_WriteToLOGFile("GotoEngravingPosition leave Sensor with %ld Steps \n", m_engravingPosition);
    // Starts from position 0 and only goes forward, so no backlash step is needed. The sensor
    // coming on again on the way ends the move early and counts as a miss.
    if (LenseMove(m_engravingPosition, 1, 1) < m_engravingPosition) {
        TRVERROR_WriteToLOGFile("Couldn't reach Engraving Position\n");
        InvalidatePosition();
        CARD7000_RECORD_ERROR(kPositionMissed);
        return 0;
    }
    m_position = m_engravingPosition;
    return 1;
}

int CBLQCard::SetCalibParam(double calibCircumference, double circumference, int calibratedSteps)
{
    TRVERROR_WriteToLOGFile("BLQCard::SetKalibrationParameter()\n");
    m_calibCircumference = calibCircumference;
    m_circumference = circumference;
    m_calibratedSteps = calibratedSteps;
    // A circumference that is not a number counts as none.
    if (!(circumference > 0) || !std::isfinite(circumference) || !std::isfinite(calibCircumference)) {
        CARD7000_RECORD_ERROR(kNotCalibrated);
        return 0;
    }
    // The difference in circumference over 2 pi is the difference in radius. With 31.4 mm more
    // than the calibration drum and 3000 calibrated steps: 4.997 mm * 200 + 3000 = 3999.49, cut to
    // 3999.
    const double position =
        std::trunc((circumference - calibCircumference) / (2 * std::numbers::pi) * kStepsPerMmRadius + calibratedSteps);
    // A position beyond 32 bits is as far out of the head's range as a negative one.
    if (!(position >= 0) || position > INT32_MAX) {
        TRVERROR_WriteToLOGFile("Attention: this circumference is out of the possible range of the head \n");
        TRVERROR_WriteToLOGFile("Change die calibrated focus steps \n");
        CARD7000_RECORD_ERROR(kNotCalibrated);
        // From an engraving position of 0, a positive defocus gives a target below 0, which
        // SetDefokusPosition refuses.
        m_engravingPosition = 0;
        return 1;
    }
    // The range was tested on the double, since converting a value that does not fit LONG is
    // undefined.
    m_engravingPosition = static_cast<LONG>(position);
    return 1;
}

int CBLQCard::SetDefokusPosition(int defocusSteps)
{
    TRVERROR_WriteToLOGFile("BLQCard SetDefokusPosition(%ld)\n", static_cast<LONG>(defocusSteps));
    if (!m_bPositionValid) {
        if (GotoRepeatPosition() >= kSearchSteps) {
            TRVERROR_WriteToLOGFile("Fail I in SetDefokusPos\n");
            CARD7000_RECORD_ERROR(kPositionMissed);
            return 0;
        }
        TRVERROR_WriteToLOGFile("in SetDefokusPos.() HeadPos. invalid -> new initialized\n");
    }
    // A positive defocus moves the lens from the engraving position towards the sensor. The
    // subtraction is done in 64 bits because the int range could overflow.
    const int64_t target = int64_t{m_engravingPosition} - defocusSteps;
    if (target < 0) {
        TRVERROR_WriteToLOGFile("wanted focus behind the sensor position \n");
        CARD7000_RECORD_ERROR(kBehindSensor);
        return 0;
    }
    // The engraving position is at most 2^31 - 1 and the defocus at least -2^31.
    if (target > INT32_MAX) {
        CARD7000_RECORD_ERROR(kValueOutOfRange);
        return 0;
    }
    TRVERROR_WriteToLOGFile("act: %ld  wanted  %ld \n", m_position, static_cast<LONG>(target));
    // Moves from m_position to an absolute position. Both are between 0 and 2^31 - 1, so the
    // distance fits an int. A short move leaves the lens at an unknown place, so the position is
    // invalidated.
    auto move = [this](LONG to, const char* text) {
        const int64_t m = int64_t{to} - m_position;
        TRVERROR_WriteToLOGFile(text, static_cast<LONG>(m));
        const int steps = static_cast<int>(std::llabs(m));
        if (LenseMove(steps, m > 0 ? 1 : 0, 1) < steps) {
            TRVERROR_WriteToLOGFile("Error in CBLQCard::SetDefokusPosition()\n");
            InvalidatePosition();
            CARD7000_RECORD_ERROR(kPositionMissed);
            return false;
        }
        m_position = to;
        return true;
    };
    // Engraving position 3999 and defocus 200 give target 3799 and compensation 3649. From 5000
    // the lens goes back 1351 steps, then 150 forward; from 0 it goes forward 3649, then 150. A
    // target below 150 is approached from 0 with fewer steps.
    const LONG compensation = static_cast<LONG>(target - kBacklashSteps > 0 ? target - kBacklashSteps : 0);
    if (!move(compensation, "move to the compensation (spielausgleich) position with %ld steps \n"))
        return 0;
    if (!move(static_cast<LONG>(target), "move to Defokusposition with %ld steps \n"))
        return 0;
    return 1;
}

// Any value but 0 sets the output bit. The lens position stays valid.
int CBLQCard::SetHWShutterOpen(int open)
{
    TRVERROR_WriteToLOGFile("CBLQCard SetShutter(%u)\n", static_cast<unsigned>(open));
    SetOutputBit(kShutterBit, open != 0);
    return 1;
}

int CBLQCard::SetFokus(double focusUm)
{
    TRVERROR_WriteToLOGFile("CBLQard SetFokus \n");
    TRVERROR_WriteToLOGFile("Fokus: %2.1f um\n", focusUm);
    // 0 calibrated steps stands for a calibration that was never set.
    if (m_calibratedSteps == 0) {
        CARD7000_RECORD_ERROR(kNotCalibrated);
        return 0;
    }
    const double steps = m_focusTable.Value(focusUm);
    // A focus that is not a number would give a lens position that is none.
    if (!std::isfinite(focusUm) || !std::isfinite(steps)) {
        CARD7000_RECORD_ERROR(kValueOutOfRange);
        return 0;
    }
    // Limited to 0 to 100000 before the cast, which then drops the fraction: 42.9 becomes 42. A
    // focus therefore never puts the lens beyond the engraving position, whereas
    // SetDefokusPosition itself accepts a negative defocus.
    const double limited = steps < 0 ? 0 : (steps > kSearchSteps ? kSearchSteps : steps);
    return SetDefokusPosition(static_cast<int>(limited));
}

void CBLQCard::SetFokusTable(const double* steps, const double* focusUm, WORD n)
{
    if (!m_focusTable.Set(steps, focusUm, n)) {
        TRVERROR_WriteToLOGFile("CBLQCard::SetFokusTable %u points refused (null or not a number) \n", static_cast<unsigned>(n));
        // A null pointer is only logged; an error is recorded only when both arrays were given.
        if (steps != nullptr && focusUm != nullptr)
            CARD7000_RECORD_ERROR(kValueOutOfRange);
    }
}
