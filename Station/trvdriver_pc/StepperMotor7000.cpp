// CStepperMotor7000: the ramp, the sensor checks and the moves of the 7000 machines.
#include "Station/trvdriver_pc/StepperMotor7000.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "Station/card7000/GVL7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/ports/Rtime32.h"

namespace {

// The factor 0.2 in CalibrateSmRampe is 1000 microseconds divided by these 5000 steps; a change
// here needs a new factor there.
constexpr DWORD kCalibrationSteps = 5000;
// A start frequency of 0 would divide by zero in the ramp: it counts as this many steps/s.
constexpr WORD kFallbackStartF = 500;

}  // namespace

// Without a device the object stays usable as a shell: the ramp is empty, emulation keeps its
// default of 1, and the operations refuse through NoMachine.
CStepperMotor7000::CStepperMotor7000(CDevice* device) : m_pDevice(device)
{
    TRVERROR_WriteToLOGFile("Konstruktor CStepperMotor7000 \n");
    if (m_pDevice == nullptr) {
        TRVERROR_WriteToLOGFile("no pointer to hardware in CStepperMotor \n ");
        return;
    }
    // Start 500, stop 2500 and increment 20 give (2500 - 500) / 20 = 100 entries, from 500 up to
    // 2480 steps/s. The last entry stays one increment below the stop frequency.
    m_startF = m_pDevice->GetSmStartFrequenz();
    m_stopF = m_pDevice->GetSmStopFrequenz();
    m_deltaF = m_pDevice->GetSmDeltaF();
    if (m_startF == 0)
        m_startF = kFallbackStartF;
    // A ramp of no entries (no increment, or an end not above the start) would leave nothing to
    // step with: it gets one entry at the start frequency.
    m_rampLength = m_deltaF != 0 && m_stopF > m_startF ? static_cast<WORD>((m_stopF - m_startF) / m_deltaF) : 0;
    if (m_rampLength == 0)
        m_rampLength = 1;
    // Microseconds of step delay that RampMove adds up before it moves to the next ramp entry.
    m_timeStep = 2500;
    try {
        m_ramp.assign(m_rampLength, 0);
    } catch (const std::bad_alloc&) {
        TRVERROR_WriteToLOGFile("Error during initializing of the Sm-Ramp \n");
        TRVDRIVER_RECORD_ERROR(2106);
        // A length of 0 marks the ramp as missing. RampMove tests it and returns 0 before it would
        // index the empty vector.
        m_rampLength = 0;
    }
    FillRamp(0.0);
    m_bEmulation = m_pDevice->IsEmulation();
    m_moveState = kNone;
}

CStepperMotor7000::~CStepperMotor7000()
{
    TRVERROR_WriteToLOGFile("Destruktor CStepperMotor7000 \n");
}

// Operations call this before they touch m_pDevice. SendKommandoIndex and UsableAscent do not
// check for themselves, so their callers must have done so.
bool CStepperMotor7000::NoMachine(const char* operation) const
{
    if (m_pDevice != nullptr)
        return false;
    TRVERROR_WriteToLOGFile("CStepperMotor::%s without hardware \n", operation);
    return true;
}

void CStepperMotor7000::FillRamp(double overheadUs)
{
    for (size_t i = 0; i < m_ramp.size(); ++i) {
        const double frequency = m_startF + static_cast<double>(i) * m_deltaF;
        // Period of the frequency less the host's own time per step, rounded to the nearest
        // microsecond. 500 steps/s give 2000; with an overhead of 20 the entry becomes 1980.
        const double delay = std::trunc(1e6 / frequency - overheadUs + 0.5);
        // An overhead larger than the delay leaves no wait, never a wrapped one.
        m_ramp[i] = static_cast<WORD>(std::clamp(delay, 0.0, 65535.0));
    }
}

// The parameter text follows the command word directly, with no separator. An index outside the
// command table gives 0 and nothing is sent.
BOOL CStepperMotor7000::SendKommandoIndex(WORD index, const char* parameter)
{
    char word[8] = {};
    if (TRVDRIVER_GetKommando(word, index) == nullptr)
        return 0;
    return m_pDevice->SendKommando((std::string(word) + parameter).c_str());
}

double CStepperMotor7000::UsableAscent(const char* operation)
{
    // The comparison is also false for NaN, and isfinite rejects infinity. A usable ascent is
    // above 0, so callers can test the result against exactly 0.0 for failure.
    const double ascent = m_pDevice->GetSpindleAscent();
    if (ascent > 0.0 && std::isfinite(ascent))
        return ascent;
    // Steps per millimetre cannot be had from an ascent of 0 or less.
    TRVERROR_WriteToLOGFile("CStepperMotor::%s spindle ascent not usable \n", operation);
    TRVDRIVER_RECORD_ERROR(2109);
    return 0.0;
}

// Moves in single steps until the sensor of the side responds, then on until it is free again.
// With passThrough 0 the head approaches towards the side and reverses to leave; with 1 it travels
// away from the side and runs through the sensor without turning. The step count is the net
// travel: 120 steps to reach and 15 to leave give 105 with a reversal and 135 when passing
// through. On a failure after the search has begun, it is -1.
BOOL CStepperMotor7000::GoToSensor(int side, int passThrough, int* steps)
{
    if (NoMachine("GoToSensor") || steps == nullptr)
        return 0;
    const double ascent = UsableAscent("GoToSensor");
    if (ascent == 0.0)
        return 0;
    // Search limit of 25 mm in steps, but at least 5000. An ascent of 0.01 mm gives 2500, so 5000
    // applies; 0.002 mm gives about 12500. The cap of 4.0e9 keeps the conversion to DWORD in
    // range.
    const double byDistance = std::trunc(25.0 / ascent);
    const DWORD maximum = byDistance > 5000.0 ? static_cast<DWORD>(std::min(byDistance, 4.0e9)) : 5000;
    *steps = -1;
    TRVERROR_WriteToLOGFile("GoToSensor begin \n");
    // Emulation reports success but leaves the step count at -1, so a caller must not use the
    // count as a distance.
    if (m_bEmulation) {
        TRVERROR_WriteToLOGFile("GoToSensor ready emulation \n");
        return 1;
    }
    int direction = passThrough == 0 ? side : (side == 0 ? 1 : 0);
    // Also records the contact in m_moveState. If the sensor is never left, that state remains;
    // only the successful end sets it back to kNone.
    auto sensorActive = [this, side] {
        if (side == 0) {
            if (m_pDevice->TestSensor(0)) {
                m_moveState = kLeftSensor;
                return true;
            }
        } else if (m_pDevice->TestFront()) {
            m_moveState = kRightSensorOrSwitch;
            return true;
        }
        return false;
    };
    m_pDevice->SetSMDirection(direction);
    TRVERROR_WriteToLOGFile("move up to the sensor \n");
    DWORD reached = 0;
    while (reached < maximum && !sensorActive()) {
        m_pDevice->OneSmStep();
        REALTIME_Delay(3);
        ++reached;
    }
    // A sensor that first responds after the very last permitted step still counts as not reached,
    // because the loop ends on the count before it tests again.
    if (reached >= maximum) {
        m_pDevice->SetSMDirection(0);
        TRVDRIVER_RECORD_ERROR(2145);
        TRVERROR_WriteToLOGFile("no sensor reached \n");
        return 0;
    }
    TRVERROR_WriteToLOGFile("sensor reached with %u steps \n", static_cast<unsigned>(reached));
    *steps = static_cast<int>(reached);
    TRVERROR_WriteToLOGFile("move from the sensor \n");
    if (passThrough == 0) {
        direction = direction == 0 ? 1 : 0;
        m_pDevice->SetSMDirection(direction);
    }
    DWORD left = 0;
    while (left < maximum && sensorActive()) {
        m_pDevice->OneSmStep();
        REALTIME_Delay(3);
        ++left;
    }
    m_pDevice->SetSMDirection(0);
    if (left >= maximum) {
        *steps = -1;
        TRVDRIVER_RECORD_ERROR(2144);
        TRVERROR_WriteToLOGFile("sensor not leaved \n");
        TRVERROR_WriteToLOGFile("GoToSensor with error finished \n");
        return 0;
    }
    *steps = passThrough == 1 ? *steps + static_cast<int>(left) : *steps - static_cast<int>(left);
    m_moveState = kNone;
    TRVERROR_WriteToLOGFile("sensor leaved with %u steps \n", static_cast<unsigned>(left));
    TRVERROR_WriteToLOGFile("GoToSensor ready \n");
    return 1;
}

// Clears a sensor the head has already run into: the search then takes 0 steps and only the
// leaving part moves. From a switch beyond the sensor, the head first travels back to the sensor
// and then through it.
BOOL CStepperMotor7000::PassSensor(int side)
{
    int ignored = 0;
    return GoToSensor(side, 1, &ignored);
}

// For very short moves, at a fixed pause per step without a ramp. The direction is only logged
// here; SmMove has already set it on the device.
BOOL CStepperMotor7000::LinearMove(DWORD steps, int direction)
{
    if (NoMachine("LinearMove"))
        return 0;
    TRVERROR_WriteToLOGFile("LinearMove St= %ld Ri= %d \n", static_cast<LONG>(steps), direction);
    if (!m_bEmulation) {
        for (DWORD i = 0; i < steps; ++i) {
            m_pDevice->OneSmStep();
            REALTIME_Delay(5);
        }
    }
    return 1;
}

// Steps the motor with a delay taken from ramp entry k, raising k at the start and lowering it at
// the end. The direction only selects which sensors are checked; the caller sets the motor's
// direction first. A dry run takes no steps and no ramp delays, but does all the other work of the
// loop, which is what CalibrateSmRampe times. It therefore runs in emulation as well.
BOOL CStepperMotor7000::RampMove(DWORD steps, int direction, int checkQuit, int dryRun)
{
    if (NoMachine("RampMove"))
        return 0;
    if (dryRun == 0 && m_bEmulation)
        return 1;
    const DWORD n = steps;
    const DWORD rampLength = m_rampLength;
    if (rampLength == 0)
        return 0;
    // With 100 ramp entries, 1000 steps accelerate before step 100 and decelerate from step 900. A
    // move of 150 steps is too short for both ramps, so both limits are 75 and it turns from one
    // to the other in the middle.
    const DWORD accelEnd = std::min(rampLength, n / 2);
    const DWORD decelStart = n > 2 * rampLength ? n - rampLength : n / 2;
    const WORD group = m_pDevice->GetMaschinenGruppe();
    DWORD k = 0;
    DWORD t = 0;
    DWORD delay = 0;
    BOOL result = 1;
    for (DWORD i = 0; i < n; ++i) {
        // Checked before the step, so the motor is not driven further into an active contact. The
        // move ends here without a deceleration.
        if (CheckSensoren(direction) == 0) {
            result = 0;
            break;
        }
        if (dryRun == 0) {
            m_pDevice->OneSmStep();
            delay = m_ramp[k];
            REALTIME_DelayUS(delay);
        }
        // The ramp advances by elapsed delay, not by step count. At 2000 microseconds the sum is
        // 2000 after one step and 4000 after two; that exceeds 2500, so k changes on the second
        // step and the sum restarts at 0.
        t += delay;
        if (t > m_timeStep) {
            t = 0;
            if (i >= decelStart) {
                if (k > 0)
                    --k;
            } else if (i < accelEnd && k + 1 < rampLength) {
                ++k;
            }
        }
        // The abort signal depends on the machine group: the rapport state for groups 2 and 3, the
        // colour select for 0 and 1. Other groups have no abort here.
        if (checkQuit == 1) {
            bool quit = false;
            if (group == 2 || group == 3) {
                if (GVL7000_TestRapportStand() == 0) {
                    TRVERROR_WriteToLOGFile("in RampMove7000 Quit \n");
                    quit = true;
                }
            } else if (group == 0 || group == 1) {
                if (m_pDevice->GetColorselect() == 1) {
                    TRVERROR_WriteToLOGFile("in RampMove7000 ColorSelect \n");
                    quit = true;
                }
            }
            // An abort slows down instead of stopping dead. During acceleration, i jumps to its
            // mirror position: at step 40 of 10000 it becomes 9960, which leaves 39 steps to slow
            // down. Clearing checkQuit keeps the abort from being recorded twice and i from
            // jumping again. A sensor met on the way still ends the move and replaces kAborted.
            if (quit) {
                m_moveState = kAborted;
                TRVDRIVER_RECORD_ERROR(2002);
                result = 0;
                checkQuit = 0;
                // Straight into the deceleration.
                if (i < accelEnd)
                    i = n - i;
                else if (i < decelStart)
                    i = decelStart;
                // Puts the sum over the limit, so that the ramp goes down at the very next step.
                t = m_timeStep + 1;
            }
        }
    }
    // Stretches the pause after the last step to at least 1 ms: a delay of 400 gets 600 more.
    if (delay < 1000)
        REALTIME_DelayUS(1000 - delay);
    return result;
}

// Left has a separate switch and sensor, and the switch is tested first, so it is the one reported
// when both respond. On the right, TestFront gives one answer for both, hence the combined state.
// Emulation reports all contacts free.
BOOL CStepperMotor7000::CheckSensoren(int direction)
{
    if (NoMachine("CheckSensoren"))
        return 0;
    if (m_bEmulation)
        return 1;
    if (direction == 0) {
        if (m_pDevice->TestSchalter(0)) {
            m_moveState = kLeftSwitch;
            TRVERROR_WriteToLOGFile("CheckSensoren() left switch contact \n");
            return 0;
        }
        if (m_pDevice->TestSensor(0)) {
            m_moveState = kLeftSensor;
            TRVERROR_WriteToLOGFile("CheckSensoren() left sensor contact \n");
            return 0;
        }
    } else if (m_pDevice->TestFront()) {
        m_moveState = kRightSensorOrSwitch;
        TRVERROR_WriteToLOGFile("CheckSensoren() right sensor/switch contact \n");
        return 0;
    }
    return 1;
}

// Times two dry runs of RampMove and refills the ramp with the average overhead per step taken off
// each delay. An average of 100 ms for 5000 steps is 20 microseconds a step, so a 2000 microsecond
// entry becomes 1980.
BOOL CStepperMotor7000::CalibrateSmRampe()
{
    if (NoMachine("CalibrateSmRampe"))
        return 0;
    const DWORD begin = REALTIME_GetSystemTickCount();
    FillRamp(0.0);
    if (m_bEmulation)
        TRVERROR_WriteToLOGFile("CalibrateSmRampe emulated \n");
    DWORD total = 0;
    BOOL result = 1;
    for (int run = 0; run < 2; ++run) {
        const DWORD start = REALTIME_GetSystemTickCount();
        result = RampMove(kCalibrationSteps, 1, 1, 1);
        total += REALTIME_GetSystemTickCount() - start;
    }
    const DWORD duration = total / 2;
    TRVERROR_WriteToLOGFile("dwTimeMove %d \n", static_cast<int>(duration));
    // Milliseconds for 5000 steps: 0.2 x ms is microseconds a step.
    const double overhead = 0.2 * duration;
    TRVERROR_WriteToLOGFile("Zeit Steps %d \n", static_cast<int>(overhead));
    if (result == 0)
        TRVERROR_WriteToLOGFile("Error in RampMove");
    FillRamp(overhead);
    TRVERROR_WriteToLOGFile("CalibrateSmRampe needs %ld ms\n", static_cast<LONG>(REALTIME_GetSystemTickCount() - begin));
    return result;
}

// Asks for far more steps than the travel needs, so the move is meant to end at the left sensor or
// switch. SmMove then returns 0, which is the expected outcome here; the move state decides what
// follows. PassSensor moves the head off the contact, while any other ending is judged by
// CheckMoveState.
BOOL CStepperMotor7000::GoHome()
{
    if (NoMachine("GoHome"))
        return 0;
    TRVERROR_WriteToLOGFile("CStepperMotor7000::GoHome() \n");
    if (m_pDevice->IsMovePossible() == 0)
        return 0;
    m_pDevice->SetSMSpeedHigh(1);
    if (SmMove(100000000, 0, 1) == 1)
        WaitForMoveReady(0, 1);
    if (m_moveState == kLeftSensor || m_moveState == kLeftSwitch)
        return PassSensor(0);
    return CheckMoveState();
}

// Mirror image of GoHome: runs right until the front contact responds, then backs off to the left
// through PassSensor.
BOOL CStepperMotor7000::GoFront()
{
    if (NoMachine("GoFront"))
        return 0;
    if (m_pDevice->IsMovePossible() == 0)
        return 0;
    m_pDevice->SetSMSpeedHigh(1);
    if (SmMove(100000000, 1, 1) == 1)
        WaitForMoveReady(1, 1);
    if (m_moveState == kRightSensor || m_moveState == kRightSensorOrSwitch)
        return PassSensor(1);
    return CheckMoveState();
}

BOOL CStepperMotor7000::GoDefinedDirection(int direction, double mm, int wait)
{
    if (NoMachine("GoDefinedDirection"))
        return 0;
    const double ascent = UsableAscent("GoDefinedDirection");
    if (ascent == 0.0)
        return 0;
    // Rounds to the nearest whole step: 150 mm at an ascent of 0.01 mm is 15000 steps. The range
    // check has to come before the conversion to DWORD, which is undefined for values that do not
    // fit.
    const double exact = std::trunc(mm / ascent + 0.5);
    // A distance that is no number, negative or beyond any move would become a wild step count.
    if (!std::isfinite(exact) || exact < 0.0 || exact > 4.0e9) {
        TRVERROR_WriteToLOGFile("CStepperMotor::GoDefinedDirection wrong distance \n");
        TRVDRIVER_RECORD_ERROR(2109);
        return 0;
    }
    const DWORD steps = static_cast<DWORD>(exact);
    if (m_pDevice->IsMovePossible() == 0) {
        TRVERROR_WriteToLOGFile("in GoDefinedDirection with IsHeadMovePossible stopped \n");
        return 0;
    }
    BOOL result = SmMove(steps, direction, 1);
    if (wait == 1 && result == 1)
        result = WaitForMoveReady(direction, 1);
    // Turns the reason for the stop into a recorded error, such as 2118 for the left sensor.
    if (result == 0)
        result = CheckMoveState();
    return result;
}

// Every move by step count passes through here. The state is cleared first, so that afterwards it
// describes this move alone. The direction must be set before RampMove or LinearMove, as neither
// sets it, and it is put back to 0 once the move ends. Up to 3 steps go without a ramp.
BOOL CStepperMotor7000::SmMove(DWORD steps, int direction, int checkQuit)
{
    if (NoMachine("SmMove"))
        return 0;
    m_moveState = kNone;
    if (steps == 0 || m_bEmulation)
        return 1;
    m_pDevice->SetSMDirection(direction);
    const BOOL result = steps > 3 ? RampMove(steps, direction, checkQuit, 0) : LinearMove(steps, direction);
    m_pDevice->SetSMDirection(0);
    return result;
}

// Nothing to wait for: SmMove returns only after its last step, so the arguments are not used.
BOOL CStepperMotor7000::WaitForMoveReady(int, int)
{
    if (NoMachine("WaitForMoveReady"))
        return 0;
    return 1;
}

WORD CStepperMotor7000::GetMoveState() { return m_moveState; }

// Records the error code that belongs to the current state and returns 0. With kNone the result
// depends on the library's error state, so an error left from earlier also gives 0.
BOOL CStepperMotor7000::CheckMoveState()
{
    if (NoMachine("CheckMoveState"))
        return 0;
    switch (m_moveState) {
    case kNone:
        return TRVERROR_IsError() == 0 ? 1 : 0;
    case kLeftSensor:
        TRVDRIVER_RECORD_ERROR(2118);
        return 0;
    case kLeftSwitch:
        TRVDRIVER_RECORD_ERROR(2119);
        return 0;
    case kRightSensor:
    case kRightSensorOrSwitch:
        TRVDRIVER_RECORD_ERROR(2120);
        return 0;
    case kAborted:
        TRVDRIVER_RECORD_ERROR(2002);
        return 0;
    default:
        return 0;
    }
}

void CStepperMotor7000::SetMoveState(WORD state) { m_moveState = state; }

void CStepperMotor7000::ClearMoveState() { m_moveState = kNone; }

void CStepperMotor7000::SetEmulation(int on)
{
    m_bEmulation = on;
    if (on == 1)
        TRVERROR_WriteToLOGFile("CStepperMotor SetEmulation TRUE \n");
}

// Without a reference run only the repeat command is sent. Otherwise the head goes to the front
// contact, moves 150 mm back to the left and then sends the command; a failed leg ends the
// sequence before the command goes out.
int CStepperMotor7000::MoveToRepeatPosition(int withReference)
{
    if (NoMachine("MoveToRepeatPosition"))
        return 0;
    if (m_bEmulation)
        return 1;
    if (withReference == 0)
        return SendKommandoIndex(kommando::kRc);
    BOOL result = GoFront();
    if (result == 1) {
        TRVERROR_WriteToLOGFile("front correct finished \n");
        TRVERROR_ClearError();
        result = GoDefinedDirection(0, 150.0, 1);
        if (result == 1) {
            TRVERROR_WriteToLOGFile("to right correct finished \n");
            result = SendKommandoIndex(kommando::kRc);
        }
    }
    return result;
}

BOOL CStepperMotor7000::CheckAllSensors()
{
    if (NoMachine("CheckAllSensors"))
        return 0;
    if (m_bEmulation)
        return 1;
    m_moveState = kNone;
    // The right side is tested only when the left is free, so the state keeps the first contact
    // found and CheckMoveState reports that one.
    if (CheckSensoren(0) == 1)
        CheckSensoren(1);
    return CheckMoveState();
}

// Moves run to their end inside the call that starts them, so between calls the head is at rest.
BOOL CStepperMotor7000::IsHeadMoving() { return 0; }
BOOL CStepperMotor7000::GoHomeNoWait() { return 0; }
BOOL CStepperMotor7000::MotorStop() { return 0; }
