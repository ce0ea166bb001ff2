// CStepperMotor7000 on the head model: the ramp and its calibration, ramp and linear moves,
// sensors and switches, the move states, the quit during a ramp and a stepper without machine.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include <cmath>

#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/HeadModel.h"

namespace trvdriver_test {
namespace {

using testing_support::ControllerModel;
using testing_support::HeadModel;
using testing_support::Step;

constexpr WORD kStepStrobe = 0xA700;

// An engraver with settable stepper frequencies and a colour-select input that turns on at a
// given call.
class TestEngraver : public CHwKo7000 {
public:
    WORD GetSmStartFrequenz() override { return startF; }
    WORD GetSmStopFrequenz() override { return stopF; }
    WORD GetSmDeltaF() override { return deltaF; }
    BOOL GetColorselect() override { return ++colorSelectCalls >= colorSelectAt ? 1 : 0; }

    WORD startF = 500, stopF = 2500, deltaF = 100;
    int colorSelectCalls = 0;
    int colorSelectAt = 1 << 30;
};

class Stepper7000Test : public DriverTest {
protected:
    Stepper7000Test() { machine.SetMaschinenType({1, 2, 2}); }

    void Hardware(CStepperMotor7000& stepper)
    {
        machine.SetEmulation(0);
        stepper.SetEmulation(0);
        sim.ClearEvents();
    }
    // The delays in microseconds, without the engraving board's 1 ms settling of a direction
    // change.
    std::vector<uint64_t> DelaysUs() const
    {
        std::vector<uint64_t> delays;
        for (const Step& step : sim.WritesAndSleeps())
            if (step.kind == Step::Kind::kDelay && step != Step::SleepMs(1))
                delays.push_back(step.duration / 1000);
        return delays;
    }

    ControllerModel controller{sim, ControllerModel::Frames::k7000};
    HeadModel head{sim};
    TestEngraver machine;
};

TEST_F(Stepper7000Test, RampTableFromTheMachinesFrequencies)
{
    struct Case {
        WORD startF, stopF, deltaF;
        size_t length;
        WORD first, last;
    } cases[] = {
        {500, 2500, 100, 20, 2000, 417},  // 10^6 / 2400
        {200, 10000, 10, 980, 5000, 100},
        {500, 20000, 80, 243, 2000, 50},
        {500, 500, 0, 1, 2000, 2000},     // no increment: one entry at the start
        {800, 400, 10, 1, 1250, 1250},    // an end below the start: the same
        {0, 2500, 100, 20, 2000, 417},   // no start frequency: 500 steps/s
    };
    for (const Case& c : cases) {
        machine.startF = c.startF;
        machine.stopF = c.stopF;
        machine.deltaF = c.deltaF;
        CStepperMotor7000 stepper(&machine);
        ASSERT_EQ(c.length, stepper.Ramp().size()) << c.startF << " " << c.stopF << " " << c.deltaF;
        EXPECT_EQ(c.first, stepper.Ramp().front());
        EXPECT_EQ(c.last, stepper.Ramp().back());
    }
}

TEST_F(Stepper7000Test, RampMoveAcceleratesAndDeceleratesOverTheSteps)
{
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    struct Case {
        DWORD steps;
        std::vector<uint64_t> delays;
    } cases[] = {
        // R = 20: accelEnd 3, decelStart 3; the index moves when 2500 us have passed.
        {6, {2000, 2000, 1667, 1667, 2000, 2000}},
        {4, {2000, 2000, 1667, 1667}},
    };
    for (const Case& c : cases) {
        sim.ClearEvents();
        EXPECT_EQ(1, stepper.RampMove(c.steps, 1, 0, 0));
        EXPECT_EQ(c.delays, DelaysUs()) << c.steps;
        EXPECT_EQ(c.steps, sim.WritesTo(kStepStrobe).size());
    }
    // A short last delay is made up to 1 ms.
    machine.startF = 2000;
    machine.stopF = 4000;
    CStepperMotor7000 fast(&machine);
    fast.SetEmulation(0);
    sim.ClearEvents();
    EXPECT_EQ(1, fast.RampMove(2, 1, 0, 0));
    EXPECT_EQ((std::vector<uint64_t>{500, 500, 500}), DelaysUs());
}

TEST_F(Stepper7000Test, SmMoveOfThreeStepsIsLinearAndOfFourARamp)
{
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    EXPECT_EQ(1, stepper.SmMove(3, 1, 0));
    std::vector<Step> moves;
    for (const Step& step : sim.WritesAndSleeps())
        if (step.address == kStepStrobe || (step.kind == Step::Kind::kDelay && step != Step::SleepMs(1)))
            moves.push_back(step);
    ASSERT_EQ(6u, moves.size());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(kStepStrobe, moves[2 * i].address);
        EXPECT_EQ(Step::SleepMs(5), moves[2 * i + 1]);
    }
    EXPECT_EQ(3, head.Position());
    sim.ClearEvents();
    EXPECT_EQ(1, stepper.SmMove(4, 0, 0));
    EXPECT_EQ((std::vector<uint64_t>{2000, 2000, 1667, 1667}), DelaysUs());
    EXPECT_EQ(-1, head.Position());
    // Emulated, nothing moves.
    stepper.SetEmulation(1);
    sim.ClearEvents();
    EXPECT_EQ(1, stepper.SmMove(400, 1, 0));
    EXPECT_TRUE(sim.WritesTo(kStepStrobe).empty());
}

TEST_F(Stepper7000Test, MoveStatesBecomeErrorCodes)
{
    CStepperMotor7000 stepper(&machine);
    struct Case {
        WORD state;
        BOOL result;
        DWORD error;
    } cases[] = {{1, 0, 2118}, {3, 0, 2119}, {2, 0, 2120}, {4, 0, 2120}, {5, 0, 2002}, {9, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        TRVERROR_ClearError();
        stepper.SetMoveState(c.state);
        EXPECT_EQ(c.result, stepper.CheckMoveState()) << c.state;
        EXPECT_EQ(c.error, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u) << c.state;
    }
    TRVERROR_SetLastDebugError(2002, nullptr, "test", 1);
    stepper.ClearMoveState();
    EXPECT_EQ(0, stepper.CheckMoveState());  // a pending error fails even a clean move
}

TEST_F(Stepper7000Test, SensorsAndSwitchesStopTheMove)
{
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    struct Case {
        HeadModel::Input input;
        int64_t at;
        int direction;
        WORD state;
        const char* line;
    } cases[] = {
        {HeadModel::Input::kLeftSwitch, -10, 0, 3, "CheckSensoren() left switch contact "},
        {HeadModel::Input::kLeftSensor, -10, 0, 1, "CheckSensoren() left sensor contact "},
        {HeadModel::Input::kRightSwitch, 10, 1, 4, "CheckSensoren() right sensor/switch contact "},
    };
    for (const Case& c : cases) {
        head.SetPosition(0);
        head.SetInputAt(c.input, c.at);
        EXPECT_EQ(0, stepper.SmMove(1000, c.direction, 0));
        EXPECT_EQ(c.state, stepper.GetMoveState());
        EXPECT_EQ(c.at, head.Position());
        EXPECT_LE(1u, CountLines(c.line));
        head.SetInputAt(c.input, std::nullopt);
    }
    // The engraver's front is its right limit switch only.
    head.SetPosition(0);
    head.SetInputAt(HeadModel::Input::kRightSensor, 5);
    EXPECT_EQ(1, stepper.SmMove(20, 1, 0));
    EXPECT_EQ(1, stepper.CheckAllSensors());
}

TEST_F(Stepper7000Test, GoToSensorCountsTheStepsBetweenReachingAndLeaving)
{
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    head.SetInputAt(HeadModel::Input::kRightSwitch, 120);
    int steps = 0;
    EXPECT_EQ(1, stepper.GoToSensor(1, 0, &steps));
    EXPECT_EQ(119, steps);
    EXPECT_EQ(119, head.Position());
    EXPECT_EQ(0, stepper.GetMoveState());
    EXPECT_EQ(1u, CountLines("sensor reached with 120 steps "));
    EXPECT_EQ(1u, CountLines("sensor leaved with 1 steps "));

    // The home side: back to the left sensor, then forward until it is free.
    head.SetPosition(0);
    head.SetInputAt(HeadModel::Input::kRightSwitch, std::nullopt);
    head.SetInputAt(HeadModel::Input::kLeftSensor, 0);
    head.SetPosition(40);
    EXPECT_EQ(1, stepper.GoToSensor(0, 0, &steps));
    EXPECT_EQ(40 - 1, steps);
    EXPECT_EQ(1, head.Position());

    // No sensor within 25 mm (2000 steps, at least 5000).
    head.SetInputAt(HeadModel::Input::kLeftSensor, std::nullopt);
    head.SetPosition(0);
    TRVERROR_ClearError();
    EXPECT_EQ(0, stepper.GoToSensor(1, 0, &steps));
    EXPECT_EQ(-1, steps);
    EXPECT_EQ(5000, head.Position());
    EXPECT_EQ(2145u, TRVERROR_GetLastError());

    // A sensor that stays active.
    head.SetInputAt(HeadModel::Input::kRightSwitch, -1'000'000);
    TRVERROR_ClearError();
    EXPECT_EQ(0, stepper.GoToSensor(1, 0, &steps));
    EXPECT_EQ(-1, steps);
    EXPECT_EQ(2144u, TRVERROR_GetLastError());
    EXPECT_EQ(0, stepper.GoToSensor(1, 0, nullptr));
}

TEST_F(Stepper7000Test, WithoutASpindleAscentNothingMoves)
{
    machine.SetSpindleAscent(0.0);
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    int steps = 7;
    EXPECT_EQ(0, stepper.GoToSensor(1, 0, &steps));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    TRVERROR_ClearError();
    EXPECT_EQ(0, stepper.GoDefinedDirection(1, 10.0, 1));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_TRUE(sim.WritesTo(kStepStrobe).empty());
    machine.SetSpindleAscent(0.0125);
    TRVERROR_ClearError();
    EXPECT_EQ(0, stepper.GoDefinedDirection(1, std::nan(""), 1));
    EXPECT_EQ(0, stepper.GoDefinedDirection(1, -3.0, 1));
    EXPECT_TRUE(sim.WritesTo(kStepStrobe).empty());
    EXPECT_EQ(1, stepper.GoDefinedDirection(1, 0.1, 1));  // 8 steps
    EXPECT_EQ(8, head.Position());
}

TEST_F(Stepper7000Test, AQuitDuringTheRampDecelerates)
{
    machine.SetMaschinenType({1, 1, 5});  // a plotter's quit is the colour select
    machine.colorSelectAt = 5;
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    EXPECT_EQ(0, stepper.SmMove(1000, 1, 1));
    EXPECT_EQ(5, stepper.GetMoveState());
    EXPECT_EQ(2002u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("in RampMove7000 ColorSelect "));
    // Quit after the fifth step, within the acceleration: as many steps again to slow down.
    EXPECT_EQ(8, head.Position());
    // The delays grow again while slowing down.
    EXPECT_EQ((std::vector<uint64_t>{2000, 2000, 1667, 1667, 1429, 1429, 1667, 1667}), DelaysUs());
}

TEST_F(Stepper7000Test, TheControllersRepeatStandQuitsAnEngraversRamp)
{
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    controller.SetInputs(1u << 12);  // not at the repeat position
    EXPECT_EQ(0, stepper.SmMove(100, 1, 1));
    EXPECT_EQ(5, stepper.GetMoveState());
    EXPECT_EQ(1u, CountLines("in RampMove7000 Quit "));
    EXPECT_EQ(1, head.Position());  // quit at the first step: nothing left to slow down
}

TEST_F(Stepper7000Test, CalibrationSubtractsTheCostOfTheChecks)
{
    machine.startF = 200;
    machine.stopF = 10000;
    machine.deltaF = 10;
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    // 1 ms an access: a dry step costs two reads (front switch and repeat stand), so 10 s for
    // 5000 steps and 2000 us a step.
    sim.SetAccessCost(1'000'000);
    EXPECT_EQ(1, stepper.CalibrateSmRampe());
    EXPECT_TRUE(sim.WritesTo(kStepStrobe).empty());
    EXPECT_EQ(1u, CountLines("Zeit Steps 2000 "));
    EXPECT_EQ(3000, stepper.Ramp().front());  // 5000 - 2000
    EXPECT_EQ(0, stepper.Ramp().back());      // below zero: no wait, never a wrapped one
    for (WORD delay : stepper.Ramp())
        EXPECT_GE(5000, delay);

    TestEngraver emulated;
    CStepperMotor7000 quick(&emulated);
    EXPECT_EQ(1, quick.CalibrateSmRampe());
    EXPECT_LE(1u, CountLines("CalibrateSmRampe emulated "));
}

TEST_F(Stepper7000Test, AStepperWithoutMachineFailsEveryOperation)
{
    CStepperMotor7000 stepper(nullptr);
    EXPECT_EQ(1u, CountLines("no pointer to hardware in CStepperMotor "));
    int steps = 0;
    EXPECT_EQ(0, stepper.SmMove(10, 1, 0));
    EXPECT_EQ(0, stepper.RampMove(10, 1, 0, 1));
    EXPECT_EQ(0, stepper.LinearMove(10, 1));
    EXPECT_EQ(0, stepper.GoToSensor(1, 0, &steps));
    EXPECT_EQ(0, stepper.GoHome());
    EXPECT_EQ(0, stepper.GoFront());
    EXPECT_EQ(0, stepper.GoDefinedDirection(1, 1.0, 1));
    EXPECT_EQ(0, stepper.CalibrateSmRampe());
    EXPECT_EQ(0, stepper.CheckAllSensors());
    EXPECT_EQ(0, stepper.MoveToRepeatPosition(1));
    EXPECT_EQ(0, stepper.WaitForMoveReady(1, 1));
    EXPECT_EQ(1u, CountLines("CStepperMotor::SmMove without hardware "));
    EXPECT_TRUE(sim.Events().empty());
}

TEST_F(Stepper7000Test, GoHomeRunsToTheLeftSensorAndPassesIt)
{
    CStepperMotor7000 stepper(&machine);
    Hardware(stepper);
    head.SetPosition(300);
    head.SetInputAt(HeadModel::Input::kLeftSensor, 0);
    EXPECT_EQ(1, stepper.GoHome());
    EXPECT_EQ(1, head.Position());  // stopped at the sensor, then passed forward out of it
    EXPECT_EQ(0, stepper.GetMoveState());
}

}  // namespace
}  // namespace trvdriver_test
