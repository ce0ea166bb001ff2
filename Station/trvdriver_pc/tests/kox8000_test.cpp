// CHwKox8000 on the controller and optics models: the status table, repeat and engraving
// position, calibration, lens moves by millimetres, the screen pressure with its analog ramp,
// both shutters, the focus through the optics board and the initialisation steps.
#include "Station/trvdriver_pc/HwKox8000.h"

#include <cmath>
#include <limits>

#include "Station/card7000/BLQ7000.h"

#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "testing/ports/OpticsModel.h"

namespace trvdriver_test {
namespace {

using testing_support::OpticsModel;
using testing_support::Step;

constexpr WORD kOutputs = 0xAB00;  // the engraving board's general outputs
constexpr WORD kControl = 0x8700;  // its control word (software shutter: bit 6)
constexpr WORD kDac1 = 0xB300;     // its second analog output

using Kox8000Test = Machine8000Test<CHwKox8000>;

unsigned Bits(std::initializer_list<int> bits)
{
    unsigned word = 0;
    for (int bit : bits)
        word |= 1u << bit;
    return word;
}

// Runs of lens steps in one direction: (direction, count).
std::vector<std::pair<int, size_t>> Runs(const std::vector<OpticsModel::LensStep>& steps)
{
    std::vector<std::pair<int, size_t>> runs;
    for (const OpticsModel::LensStep& step : steps) {
        if (runs.empty() || runs.back().first != step.direction)
            runs.emplace_back(step.direction, 0);
        ++runs.back().second;
    }
    return runs;
}

WORD DacCount(double volts) { return static_cast<WORD>(volts * 409.5); }

TEST_F(Kox8000Test, StatusTableRecordsTheFirstCauseOnly)
{
    struct Case {
        const char* name;
        std::initializer_list<int> bits;
        DWORD error;  // 0: nothing recorded
    };
    const Case cases[] = {
        {"good states only", {13}, 0},
        {"cover", {2, 13}, 2122},
        {"side door", {3, 13}, 2123},
        {"air pressure", {6, 13}, 2124},
        {"communication", {7, 13}, 2125},
        {"no screen", {9, 13}, 2126},
        {"counter bearing set", {12, 13}, 2127},
        {"counter bearing clear", {}, 2127},
        {"cover before everything", {2, 3, 6, 7, 9, 12}, 2122},
        {"air pressure before the screen", {6, 9, 13}, 2124},
        {"bits the class does not read", {0, 1, 4, 5, 8, 10, 11, 13, 14, 15}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVERROR_ClearError();
        const size_t lines = LogLines().size();
        DWORD status[CHw8000::kStatusEntries] = {};
        for (int bit : c.bits)
            status[bit] = 1;
        machine->DecodDevReady(status);
        EXPECT_EQ(c.error, TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u);
        // The error line of trverr32 aside, the evaluation writes nothing.
        std::vector<std::string> after = LogLines();
        after.erase(after.begin(), after.begin() + static_cast<long>(lines));
        for (const std::string& line : after)
            EXPECT_EQ(std::string::npos, line.find("CHwKox8000")) << line;
    }
    TRVERROR_ClearError();
    machine->DecodDevReady(nullptr);
    EXPECT_EQ(0, TRVERROR_IsError());
}

TEST_F(Kox8000Test, NotReadyReadsTheStatusWordThroughTheController)
{
    controller.SetInputs(1u << 13);
    controller.SetAnswer("St", StatusAnswer(Bits({9, 13})));
    EXPECT_EQ(0, machine->GetDeviceReady());
    EXPECT_EQ(2126u, TRVERROR_GetLastError());
    // A short answer gives clear bits: counter bearing not in position.
    TRVERROR_ClearError();
    controller.SetAnswer("St", std::string(1, '\x01'));
    EXPECT_EQ(0, machine->GetDeviceReady());
    EXPECT_EQ(2127u, TRVERROR_GetLastError());
    // Moves are possible whatever the machine says.
    EXPECT_EQ(1, machine->IsMovePossible());
}

TEST_F(Kox8000Test, RepeatPositionRunsTheLensToTheSensorAndOff)
{
    OpticsModel lens(sim);
    lens.SetLens(300);
    EXPECT_EQ(1, machine->SetRapportPos(1));
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{-1, 300}, {1, 1}}), Runs(lens.LensSteps()));
    EXPECT_EQ(1u, CountLines("CHwKox8000 SetRapportPos "));
    ASSERT_EQ(1u, Shown().size());
    EXPECT_EQ(3017u, Shown()[0].first);
    // The window is left shown.
    for (const testing_support::HwViewCall& call : window.Calls())
        EXPECT_NE(testing_support::HwViewCall::Kind::kClose, call.kind);
    EXPECT_TRUE(Commands().empty()) << "the controller is not asked";
    EXPECT_EQ(0, TRVERROR_IsError());
}

TEST_F(Kox8000Test, EngravingPositionIsTheCalibratedStepsFromTheSensor)
{
    OpticsModel lens(sim);
    lens.SetLens(50);
    ASSERT_EQ(1, machine->SetCalibParam(640.0, 640.0, 300));
    EXPECT_EQ(1, machine->SetRapportPos(0));
    EXPECT_EQ(3018u, Shown().at(0).first);
    // 50 back to the sensor, 1 off it, then the 300 steps of the engraving position.
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{-1, 50}, {1, 301}}), Runs(lens.LensSteps()));

    // Its result is the optics board's: a circumference it refuses leaves no position to go to.
    TRVERROR_ClearError();
    EXPECT_EQ(0, machine->SetCalibParam(640.0, 0.0, 300));
    EXPECT_EQ(2155u, TRVERROR_GetLastError());
}

TEST_F(Kox8000Test, CalibrationPassesItsValuesInTheOrderGiven)
{
    OpticsModel lens(sim);
    // The optics board reads the first value as the calibration circumference: a screen of
    // 2π mm more than the calibration one (the second value here) lies 200 steps nearer.
    ASSERT_EQ(1, machine->SetCalibParam(640.0 + 2 * M_PI, 640.0, 1000));
    EXPECT_EQ(1, machine->SetRapportPos(0));
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{1, 1 + 800}}), Runs(lens.LensSteps()));
}

TEST_F(Kox8000Test, EmulatedRepeatPositionAndCalibration)
{
    machine->SetEmulation(1);
    EXPECT_EQ(1, machine->SetRapportPos(1));
    EXPECT_EQ(1, machine->SetRapportPos(0));
    LONG steps = 0;
    EXPECT_EQ(1, machine->BLQ_ZEB_CalibrateHead(640.0, &steps));
    EXPECT_EQ(7777, steps);
    EXPECT_EQ(0, TRVERROR_IsError());

    // The engraving position is the count: on the hardware the lens goes 7777 steps off the sensor.
    machine->SetEmulation(0);
    OpticsModel lens(sim);
    EXPECT_EQ(1, machine->SetRapportPos(0));
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{1, 1 + 7777}}), Runs(lens.LensSteps()));
}

TEST_F(Kox8000Test, CalibrationWithAMeasuredCount)
{
    OpticsModel lens(sim);
    lens.SetLens(400);
    LONG steps = 0;
    EXPECT_EQ(1, machine->BLQ_ZEB_CalibrateHead(900.0, &steps));
    EXPECT_EQ(399, steps);
    lens.ClearSteps();
    EXPECT_EQ(1, machine->SetRapportPos(0));
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{-1, 1}, {1, 1 + 399}}), Runs(lens.LensSteps()));
}

TEST_F(Kox8000Test, BadCalibrationInputMovesNothing)
{
    OpticsModel lens(sim);
    lens.SetLens(40);
    for (double circumference : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        TRVERROR_ClearError();
        LONG steps = 5;
        EXPECT_EQ(0, machine->BLQ_ZEB_CalibrateHead(circumference, &steps));
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
        EXPECT_EQ(5, steps);
    }
    TRVERROR_ClearError();
    EXPECT_EQ(0, machine->BLQ_ZEB_CalibrateHead(640.0, nullptr));
    EXPECT_TRUE(lens.LensSteps().empty());
}

TEST_F(Kox8000Test, LensMovesByMillimetres)
{
    struct Case {
        const char* name;
        long start;
        double mm;
        std::vector<std::pair<int, size_t>> runs;
        long end;
    };
    const Case cases[] = {
        // 100 steps back stop at the sensor after 40; forward again until it is left.
        {"back to the sensor", 40, -0.5, {{-1, 40}, {1, 1}}, 1},
        {"back short of the sensor", 400, -0.5, {{-1, 100}}, 300},
        {"forward", 40, 0.5, {{1, 100}}, 140},
        {"a fraction of a step", 40, 0.004, {}, 40},
        {"none", 40, 0.0, {}, 40},
        {"from the sensor back", 0, -1.0, {{1, 1}}, 1},
    };
    OpticsModel lens(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lens.SetLens(c.start);
        lens.ClearSteps();
        EXPECT_EQ(1, machine->BLQ_ZEB_MoveHeadMM(c.mm, 0));
        EXPECT_EQ(c.runs, Runs(lens.LensSteps()));
        EXPECT_EQ(c.end, lens.Lens());
    }
    lens.SetLens(40);
    lens.ClearSteps();
    for (double mm : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        TRVERROR_ClearError();
        EXPECT_EQ(0, machine->BLQ_ZEB_MoveHeadMM(mm, 0));
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
    }
    EXPECT_TRUE(lens.LensSteps().empty());
}

TEST_F(Kox8000Test, ScreenPressureRampsTheSecondAnalogOutput)
{
    controller.SetAnswer("St", StatusAnswer(Bits({13})));
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{8}, 1));
    EXPECT_EQ((std::vector<std::string>{"St", "Bu"}), Commands());
    std::vector<Step> ramp;
    for (const Step& step : sim.WritesAndSleeps())
        if ((step.kind == Step::Kind::kOut && step.address == kDac1) || step == Step::SleepMs(100))
            ramp.push_back(step);
    std::vector<Step> golden{Step::Out(kDac1, 0)};
    for (int volts = 1; volts <= 10; ++volts)
        golden.insert(golden.end(), {Step::Out(kDac1, DacCount(volts)), Step::SleepMs(100)});
    EXPECT_TRUE(testing_support::MatchesGolden(ramp, golden));
    EXPECT_EQ(1u, CountLines("CHwKox8000 SetFixrolScreenPressureOn "));

    // Pressure already on: the command alone.
    sim.ClearEvents();
    controller.SetAnswer("St", StatusAnswer(Bits({5, 13})));
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{8}, 1));
    EXPECT_EQ((std::vector<std::string>{"St", "Bu"}), Commands());
    EXPECT_TRUE(sim.WritesTo(kDac1).empty());

    // Off: 0 V, then the command, no ramp and no status read.
    sim.ClearEvents();
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{13}, 0));
    EXPECT_EQ((std::vector<std::string>{"Di"}), Commands());
    EXPECT_EQ((std::vector<WORD>{0}), sim.WritesTo(kDac1));
}

TEST_F(Kox8000Test, ScreenPressureOrder)
{
    // The analog output goes to 0 V before the command is sent, and the ramp starts after it.
    controller.SetAnswer("St", StatusAnswer(Bits({13})));
    std::vector<std::string> order;
    sim.SetWriteObserver(kDac1, [&](WORD value, uint64_t) {
        order.push_back("dac " + std::to_string(value) + " after " + std::to_string(controller.Received().size()));
    });
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{8}, 1));
    sim.SetWriteObserver(kDac1, nullptr);
    ASSERT_EQ(11u, order.size());
    EXPECT_EQ("dac 0 after 1", order[0]);
    EXPECT_EQ("dac 409 after 2", order[1]);
    EXPECT_EQ("dac 4095 after 2", order[10]);
}

TEST_F(Kox8000Test, ScreenPressureCommandsAndTheirFailures)
{
    // The one-argument form of the driver: 8 "Bu" on, 13 "Di" off.
    controller.SetAnswer("St", StatusAnswer(Bits({5, 13})));
    EXPECT_EQ(1, TRVDRIVER_SetFixrolScreenPressureOn(1));
    EXPECT_EQ(1, TRVDRIVER_SetFixrolScreenPressureOn(0));
    EXPECT_EQ((std::vector<std::string>{"St", "Bu", "Di"}), Commands());

    // A command index outside the table: nothing written, nothing sent.
    sim.ClearEvents();
    for (DWORD index : {DWORD{200}, DWORD{0x10008}}) {
        SCOPED_TRACE(index);
        const size_t before = CountLines("CKommandoHelp::GetKommandoOrReceive wrong number  ");
        EXPECT_EQ(0, machine->SetFixrolScreenPressureOn(index, 1));
        EXPECT_EQ(before + 1, CountLines("CKommandoHelp::GetKommandoOrReceive wrong number  "));
    }
    EXPECT_TRUE(sim.WritesTo(kDac1).empty());
    EXPECT_TRUE(Commands().empty());

    // A command the controller does not take: no ramp.
    controller.SetAnswer("St", StatusAnswer(Bits({13})));
    controller.SetFault(testing_support::ControllerModel::Fault::kFrameNotOk);
    EXPECT_EQ(0, machine->SetFixrolScreenPressureOn(DWORD{8}, 1));
    controller.SetFault(testing_support::ControllerModel::Fault::kNone);
    EXPECT_EQ((std::vector<WORD>{0}), sim.WritesTo(kDac1));
}

TEST_F(Kox8000Test, ShuttersSoftwareThenHardware)
{
    std::vector<std::string> order;
    sim.SetWriteObserver(kControl, [&](WORD value, uint64_t) { order.push_back((value & 0x40) ? "sw open" : "sw shut"); });
    sim.SetWriteObserver(kOutputs, [&](WORD value, uint64_t) { order.push_back((value & 0x10) ? "hw open" : "hw shut"); });
    EXPECT_EQ(1, machine->SetShutterOpen(1));
    EXPECT_EQ((std::vector<std::string>{"sw open", "hw open"}), order);
    order.clear();
    EXPECT_EQ(1, machine->SetShutterOpen(0));
    EXPECT_EQ((std::vector<std::string>{"sw shut", "hw shut"}), order);
    order.clear();
    EXPECT_EQ(1, machine->SetHWShutterOpen(1));
    EXPECT_EQ((std::vector<std::string>{"hw open"}), order);
    sim.SetWriteObserver(kControl, nullptr);
    sim.SetWriteObserver(kOutputs, nullptr);
}

TEST_F(Kox8000Test, LaserPowerAndDefaults)
{
    EXPECT_EQ(1, machine->SetLaserPowerOn(1));
    EXPECT_EQ(1, machine->SetLaserPowerOn(0));
    EXPECT_EQ(1, machine->SetLaserPowerOn(2));
    EXPECT_EQ((std::vector<std::string>{"Ln", "Lf", "Lf"}), Commands());
    controller.SetFault(testing_support::ControllerModel::Fault::kFrameNotOk);
    EXPECT_EQ(0, machine->SetLaserPowerOn(1));
    controller.SetFault(testing_support::ControllerModel::Fault::kNone);

    WORD value = 9;
    WORD second = 9;
    EXPECT_EQ(1, machine->GetAbsaugValue(&value, &second));
    EXPECT_EQ(0, value);
    EXPECT_EQ(0, second);
    EXPECT_EQ(0, machine->GetAbsaugValue(nullptr, &second));

    char text[8] = "x";
    EXPECT_EQ(1, machine->GetRappHeight(text, sizeof text));
    EXPECT_STREQ("0", text);
    machine->SetEmulation(1);
    EXPECT_EQ(1, machine->GetRappHeight(text, sizeof text));
    EXPECT_STREQ("1234", text);
    EXPECT_EQ(0, machine->GetRappHeight(text, 4));
    EXPECT_STREQ("", text);
    EXPECT_EQ(3u, CountLines("CHwKox8000 GetRappHeight "));
    EXPECT_EQ(1, machine->SetModenblende(1));
}

TEST_F(Kox8000Test, FocusThroughTheOpticsBoard)
{
    OpticsModel lens(sim);
    lens.SetLens(20);
    ASSERT_EQ(1, machine->SetCalibParam(640.0, 640.0, 500));
    HDWSETUP_SetSetupValue(44, 0.0);
    // The focus table is (row steps, defocus steps): the focus-row steps come from the driver.
    double focusTable[5] = {0, 40, 80, 120, 160};
    double rowSteps[5] = {-1, -1, -1, -1, -1};
    EXPECT_EQ(1, machine->SetEngrFokus(75.0, focusTable, rowSteps, 5));
    const WORD distance = TRVDRIVER_GetKoxFokusRowsStepDistance();
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(i * distance, rowSteps[i]);
    EXPECT_TRUE(LogHoldsInOrder({"CHwKox8000::SetEngrFokus ", "CDevice::SetEngrFokusBLQ 75 "}));
    // Reference run, then forward to the engraving position less the defocus.
    const long defocus = static_cast<long>(75.0 / distance * 40);
    EXPECT_EQ(1 + 500 - defocus, lens.Lens());

    TRVERROR_ClearError();
    EXPECT_EQ(0, machine->SetEngrFokus(std::numeric_limits<double>::quiet_NaN(), focusTable, rowSteps, 5));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    TRVERROR_ClearError();
    EXPECT_EQ(0, machine->SetEngrFokus(75.0, focusTable, rowSteps, 0x10000));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
}

TEST_F(Kox8000Test, InitialisationSteps)
{
    EXPECT_EQ(1, machine->NRV_Init());
    EXPECT_EQ(1u, CountLines("CHwKox8000 BLQ_Init "));

    // A quit the controller does not take leaves no error; the stepper goes to low speed.
    machine->SetSMSpeedHigh(1);
    EXPECT_DOUBLE_EQ(5.0, machine->GetSMSpeedFaktor());
    EXPECT_EQ(0, sim.WritesTo(kOutputs).back() & 0x08);
    controller.SetFault(testing_support::ControllerModel::Fault::kFrameNotOk);
    EXPECT_EQ(1, machine->OtherCardsInit());
    controller.SetFault(testing_support::ControllerModel::Fault::kNone);
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_DOUBLE_EQ(1.0, machine->GetSMSpeedFaktor());
    EXPECT_EQ(0x08, sim.WritesTo(kOutputs).back() & 0x08);
    EXPECT_EQ(1u, CountLines("CHw8000 SetQuit "));

    // A quit taken keeps an error recorded before.
    TRVERROR_SetLastDebugError(2122, nullptr, __FILE__, __LINE__);
    EXPECT_EQ(1, machine->OtherCardsInit());
    EXPECT_EQ(2122u, TRVERROR_GetLastError());
}

TEST_F(Kox8000Test, AscentsAndConstructorLines)
{
    EXPECT_DOUBLE_EQ(0.0025, machine->GetSpindleAscent());
    machine->SetSMSpeedHigh(1);
    EXPECT_DOUBLE_EQ(0.0125 / 0.0025, machine->GetSMSpeedFaktor());
    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CHwKo8000 ", "Konstruktor CHwKox8000 "}));
}

}  // namespace
}  // namespace trvdriver_test
