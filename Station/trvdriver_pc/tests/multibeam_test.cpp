// CHwMultibeam on the controller model (hardware mode, the head standing): the lens model with
// its calibration, focus and defocus moves, the answer judgement of a lens move and its
// checks, the calibration run, the stepper move commands, the shutter, the status table and
// the turn-off wait.
#include "Station/trvdriver_pc/HwMultibeam.h"

#include "Station/trvdriver_pc/StepperMotor8000.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "testing/ports/HeadModel.h"
#include "testing/ports/MemoryBoardModel.h"

namespace trvdriver_test {
namespace {

using MultibeamTest = Machine8000Test<CHwMultibeam>;

DWORD LastError() { return TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u; }

TEST_F(MultibeamTest, TheLensFindsTheFocusAndTheDefocusFromBelow)
{
    // Before any calibration the lens cannot go to the focus.
    EXPECT_EQ(0, machine->SetRapportPos(0));
    EXPECT_EQ(2155u, LastError());
    EXPECT_TRUE(Commands().empty());
    TRVERROR_ClearError();

    EXPECT_EQ(1, machine->SetCalibParam(310.0, 300.0, 1800));
    EXPECT_EQ(1481, machine->Lens().FocusPosition());
    EXPECT_EQ(1u, CountLines("CHwMultibeam::SetCalibParam()"));
    EXPECT_EQ(1u, CountLines("Circum=310.000 CalibCircum=300.000 CalibSteps=1800 "));

    // No focus-row distance in the setup: the driver takes this class's 100.
    HDWSETUP_SetSetupValue(44, 0);
    Answers("Ge", {"000000"});
    double focus[11];
    double positions[11] = {};
    for (int i = 0; i < 11; ++i)
        focus[i] = 100.0 * i;
    EXPECT_EQ(1, machine->SetEngrFokus(10.0, focus, positions, 11));
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(100.0 * i, positions[i]);
    EXPECT_EQ((std::vector<std::string>{"Ro065533", "Ge", "Rd001421", "Ge", "Rd000050", "Ge"}), Commands());
    EXPECT_EQ(1471, machine->Lens().LensPosition());

    // Target 1481 - 1451 = 30: back to 0 (the compensation stop), then forward to 30.
    EXPECT_EQ(1, machine->SetDefokusPosition(1451));
    EXPECT_EQ((std::vector<std::string>{"Ro001471", "Ge", "Rd000030", "Ge"}), Commands());
    EXPECT_EQ(30, machine->Lens().LensPosition());

    // A focus beyond the table is taken as 999.
    EXPECT_EQ(1, machine->SetEngrFokus(1200.0, focus, positions, 11));
    EXPECT_EQ(1u, CountLines("CHwMultibeam::SetEngrFokus 999 um "));
    EXPECT_EQ(0, TRVERROR_IsError());

    // No focus points leave the lens where it is.
    Commands();
    EXPECT_EQ(0, machine->SetFokusTable(focus, positions, 0));
    EXPECT_EQ(2109u, LastError());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MultibeamTest, ALensMoveJudgesTheMissingSteps)
{
    ASSERT_EQ(1, machine->SetCalibParam(310.0, 300.0, 1800));
    Answers("Ge", {"000000"});
    ASSERT_EQ(1, machine->SetRapportPos(1));
    Commands();
    struct Case {
        const char* answer;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"000003", {"Rd000100", "Ge", "Qu"}},
        {"000000", {"Rd000100", "Ge"}},
        {"000007", {"Rd000100", "Ge"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Answers("Ge", {c.answer});
        EXPECT_EQ(1, machine->LenseMove(100, 1));
        EXPECT_EQ(c.commands, Commands());
        EXPECT_EQ(1, machine->Lens().LensPositionValid());
    }

    // A failed exchange makes the position invalid: the next defocus first moves fully back.
    controller.SetFault(testing_support::ControllerModel::Fault::kFrameNotOk);
    EXPECT_EQ(0, machine->LenseMove(100, 1));
    EXPECT_EQ(1u, CountLines("Set head position invalid "));
    EXPECT_EQ(0, machine->Lens().LensPositionValid());
    controller.SetFault(testing_support::ControllerModel::Fault::kNone);
    TRVERROR_ClearError();
    Commands();
    EXPECT_EQ(1, machine->SetDefokusPosition(0));
    const std::vector<std::string> after = Commands();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ("Ro065533", after.front());
}

// The forward checks in their order, each on a machine that fails only that one.
class LensChecks : public CHwMultibeam {
public:
    BOOL engPos = 1;
    BOOL screen = 1;
    BOOL MoveToEngPosPossible() override { return engPos; }
    BOOL IsScreenMountedForLenseMove() override { return screen; }
};
using LensCheckTest = Machine8000Test<LensChecks>;

TEST_F(LensCheckTest, AForwardMoveChecksInOrder)
{
    EXPECT_EQ(0, machine->LenseMove(10, 1));
    EXPECT_EQ(2155u, LastError());
    TRVERROR_ClearError();
    ASSERT_EQ(1, machine->SetCalibParam(300.0, 300.0, 1800));
    machine->engPos = 0;
    machine->screen = 0;
    EXPECT_EQ(0, machine->LenseMove(10, 1));
    EXPECT_EQ(4524u, LastError());
    TRVERROR_ClearError();
    machine->engPos = 1;
    EXPECT_EQ(0, machine->LenseMove(10, 1));
    EXPECT_EQ(2126u, LastError());
    TRVERROR_ClearError();
    machine->screen = 1;
    const uint64_t start = sim.Clock().Elapsed() / 1000000;
    EXPECT_EQ(0, machine->LenseMove(10, 1));
    EXPECT_EQ(2003u, LastError());
    EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 5000u);
    bool shown = false;
    for (const auto& [id, text] : Shown())
        shown = shown || id == 4514;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MultibeamTest, TheCalibrationRunMeasuresTheSteps)
{
    Answers("Ge", {"000010"});
    Answers("Gd", {"000100"});
    LONG steps = 0;
    EXPECT_EQ(1, machine->BLQ_ZEB_CalibrateHead(300.0, &steps));
    EXPECT_EQ(65423, steps);
    EXPECT_EQ(65423, machine->Lens().CalibrationSteps());
    EXPECT_EQ((std::vector<std::string>{"Ro065533", "Ge", "Rd000000", "Gd"}), Commands());

    // A failed exchange keeps the previous calibration and says so.
    controller.SetFault(testing_support::ControllerModel::Fault::kFrameNotOk);
    steps = 5;
    EXPECT_EQ(0, machine->BLQ_ZEB_CalibrateHead(300.0, &steps));
    EXPECT_EQ(0, steps);
    EXPECT_EQ(65423, machine->Lens().CalibrationSteps());
    EXPECT_NE(0u, LastError());
    controller.SetFault(testing_support::ControllerModel::Fault::kNone);
    TRVERROR_ClearError();

    machine->SetEmulation(1);
    EXPECT_EQ(1, machine->BLQ_ZEB_CalibrateHead(300.0, &steps));
    EXPECT_EQ(7777, steps);
}

TEST_F(MultibeamTest, StepperMovesOutOfRangeSendNothing)
{
    struct Case {
        DWORD steps;
        BOOL untilSensor;
        WORD frequency;
    };
    const Case cases[] = {{5, 1, 500}, {1000000, 0, 500}, {10, 0, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        TRVERROR_ClearError();
        EXPECT_EQ(0, machine->SmMoveFrequence(c.steps, c.untilSensor, c.frequency, 1));
        EXPECT_EQ(2109u, LastError());
        EXPECT_TRUE(Commands().empty());
    }
}

TEST_F(MultibeamTest, AHeadThatNeverStartsIsStoppedAfterTwoSeconds)
{
    // No stepper board reports the head moving: after 2 s the head is stopped and the move fails.
    struct Case {
        DWORD steps;
        BOOL untilSensor;
        DWORD direction;
        const char* command;
    };
    const Case cases[] = {{0, 1, 1, "Fb0500"}, {1234, 0, 0, "Hb0012340500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TRVERROR_ClearError();
        const uint64_t start = sim.Clock().Elapsed() / 1000000;
        EXPECT_EQ(0, machine->SmMoveFrequence(c.steps, c.untilSensor, 500, c.direction));
        EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 2000u);
        EXPECT_EQ((std::vector<std::string>{c.command, "Hs"}), Commands());
        EXPECT_EQ(2141u, LastError());
    }
    EXPECT_EQ(2u, CountLines("CHwMultibeam::SmMoveFrequence() head not started "));
}

// The machine with the controller's stepper object and a head that moves for 5 ms (virtual)
// after each frequency move and stops at "Hs"; its sensors and switches are on the drive-control
// board.
class MultibeamMoveTest : public MultibeamTest {
protected:
    static constexpr uint64_t kMovingNs = 5'000'000;

    MultibeamMoveTest()
    {
        auto motor = std::make_unique<CStepperMotor8000>(machine);
        motor->SetEmulation(0);
        trvdriver::State().stepper = std::move(motor);
        controller.SetHeadMoves({"Fb", "Hb"}, kMovingNs);
        sim.ClearEvents();
    }

    testing_support::HeadModel head{sim};
};

TEST_F(MultibeamMoveTest, AFrequencyMoveWaitsForTheHeadToStartAndToStop)
{
    struct Case {
        DWORD steps;
        BOOL untilSensor;
        DWORD direction;
        bool leftSwitch;  // reached during the move home
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {0, 1, 1, false, {"Fb0500"}},
        {1234, 0, 0, false, {"Hb0012340500"}},
        // The switch ends the move with 2119: the head is stopped and the move counts as done.
        {1234, 0, 0, true, {"Hb0012340500", "Hs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands.front() + (c.leftSwitch ? " switch" : ""));
        TRVERROR_ClearError();
        head.SetInputAt(testing_support::HeadModel::Input::kLeftSwitch,
                        c.leftSwitch ? std::optional<int64_t>(0) : std::nullopt);
        const size_t stopped = CountLines("CHwMultibeam::SmMoveFrequence() correct stopped on sensor/switch ");
        const uint64_t start = sim.Clock().Elapsed();
        EXPECT_EQ(1, machine->SmMoveFrequence(c.steps, c.untilSensor, 500, c.direction));
        EXPECT_EQ(c.commands, Commands());
        EXPECT_EQ(0, TRVERROR_IsError());
        EXPECT_EQ(stopped + (c.leftSwitch ? 1 : 0),
                  CountLines("CHwMultibeam::SmMoveFrequence() correct stopped on sensor/switch "));
        if (!c.leftSwitch) {
            // The wait ran until the head stood.
            EXPECT_GE(sim.Clock().Elapsed() - start, kMovingNs);
            EXPECT_EQ(0, trvdriver::State().stepper->IsHeadMoving());
        }
        EXPECT_EQ(CStepperMotor7000::kNone, trvdriver::State().stepper->GetMoveState());
    }
    EXPECT_EQ(0u, CountLines("CHwMultibeam::SmMoveFrequence() head not started "));
}

// A machine whose head reports ready when the test says (the exposers' heads report it).
class HeadReadyMachine : public CHwMultibeam {
public:
    BOOL ready = 0;
    BOOL HeadReady() override { return ready; }
};
using HeadReadyTest = Machine8000Test<HeadReadyMachine>;

TEST_F(HeadReadyTest, AWriteWaitsForTheHeadUntilItIsReadyOrTheOperatorStops)
{
    testing_support::MemoryBoardModel board(sim);
    struct Case {
        const char* name;
        bool stop;  // at the third pump the operator stops (an error is recorded), else the head is ready
    };
    const Case cases[] = {{"ready", false}, {"stopped", true}};
    WORD words[2] = {0x1234, 0x5678};
    TQDBlockParams params{};
    params.data = words;
    params.pixelsX = 4;
    params.lines = 8;
    params.byteCount = 4;
    params.countFromPixels = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVERROR_ClearError();
        machine->ready = 0;
        const size_t calls = window.Calls().size();
        const size_t wordsBefore = board.BlockWords().size();
        int pumps = 0;
        helpkit::SetCheckForMessageHookForTests([&] {
            if (++pumps != 3)
                return;
            if (c.stop)
                TRVERROR_SetLastDebugError(2002, "stopped", __FILE__, __LINE__);
            else
                machine->ready = 1;
        });
        const BOOL result = machine->WriteBlock(params);
        helpkit::SetCheckForMessageHookForTests(nullptr);
        EXPECT_EQ(3, pumps);
        if (c.stop) {
            EXPECT_EQ(0, result);
            EXPECT_EQ(wordsBefore, board.BlockWords().size());
        } else {
            EXPECT_EQ(1, result);
            EXPECT_EQ(wordsBefore + 2, board.BlockWords().size());
        }
        // Message 2151 while waiting, hidden again either way.
        using Kind = testing_support::HwViewCall::Kind;
        const std::vector<testing_support::HwViewCall> all = window.Calls();
        std::vector<std::pair<Kind, DWORD>> shown;
        for (size_t i = calls; i < all.size(); ++i)
            if (all[i].kind == Kind::kShow || all[i].kind == Kind::kHide)
                shown.emplace_back(all[i].kind, all[i].kind == Kind::kShow ? all[i].messageId : 0);
        EXPECT_EQ((std::vector<std::pair<Kind, DWORD>>{{Kind::kShow, 2151}, {Kind::kHide, 0}}), shown);
    }
    EXPECT_EQ(2u, CountLines("TQD_SprayBlock() head not ready"));
}

TEST_F(MultibeamTest, TheScreenPressureRampsTheFocusOutputOfTheOpticsBoard)
{
    // The optics board's laser-diode focus output is the high byte of its speed register.
    constexpr WORD kSpeedAndFocus = 0x4B00;
    const auto ramp = [this] {
        std::vector<testing_support::Step> steps;
        for (const testing_support::Step& step : sim.WritesAndSleeps())
            if ((step.kind == testing_support::Step::Kind::kOut && step.address == kSpeedAndFocus) ||
                step == testing_support::Step::SleepMs(250))
                steps.push_back(step.kind == testing_support::Step::Kind::kOut
                                    ? testing_support::Step::Out(kSpeedAndFocus, static_cast<WORD>(step.value >> 8))
                                    : step);
        return steps;
    };

    // Air pressure off: 0 V, the command, then 1 V to 10 V in steps of 250 ms twice.
    Answers("St", {StatusAnswer(0)});
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{8}, 1));
    EXPECT_EQ((std::vector<std::string>{"St", "Bu"}), Commands());
    std::vector<testing_support::Step> golden{testing_support::Step::Out(kSpeedAndFocus, 0)};
    for (int volts = 1; volts <= 10; ++volts)
        golden.insert(golden.end(), {testing_support::Step::Out(kSpeedAndFocus, static_cast<WORD>(volts * 25.5)),
                                     testing_support::Step::SleepMs(250), testing_support::Step::SleepMs(250)});
    EXPECT_TRUE(testing_support::MatchesGolden(ramp(), golden));
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(4513u, Shown()[0].first);

    // Air pressure on (status element 8): the command alone.
    sim.ClearEvents();
    Answers("St", {StatusAnswer(1u << 8)});
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{8}, 1));
    EXPECT_EQ((std::vector<std::string>{"St", "Bu"}), Commands());
    EXPECT_TRUE(sim.WritesTo(kSpeedAndFocus).empty());

    // Off: 0 V and the command, no status read.
    sim.ClearEvents();
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{13}, 0));
    EXPECT_EQ((std::vector<std::string>{"Di"}), Commands());
    EXPECT_EQ(1u, sim.WritesTo(kSpeedAndFocus).size());
}

TEST_F(MultibeamTest, EachWordSentIsTheCommandTablesAtItsIndex)
{
    // "Gd" (29) reads the steps done, "Gr" (33) is another command.
    const std::pair<WORD, const char*> words[] = {{3, "Bc"},  {6, "Bo"},  {22, "Fb"}, {29, "Gd"}, {30, "Ge"},
                                                  {36, "Hb"}, {38, "Hs"}, {54, "Qu"}, {56, "Rd"}, {61, "Ro"}};
    for (const auto& [index, text] : words) {
        char word[8] = {};
        ASSERT_NE(nullptr, TRVDRIVER_GetKommando(word, index));
        EXPECT_STREQ(text, word) << "index " << index;
    }
    char word[8] = {};
    EXPECT_STREQ("Gr", TRVDRIVER_GetKommando(word, 33));
}

TEST_F(MultibeamTest, TheShutterOpensOnceAndClosesEveryTime)
{
    EXPECT_EQ(1, machine->SetShutterOpen(1));
    EXPECT_EQ(1, machine->SetShutterOpen(1));
    EXPECT_EQ(1, machine->SetShutterOpen(0));
    EXPECT_EQ(1, machine->SetShutterOpen(0));
    EXPECT_EQ((std::vector<std::string>{"Bo", "Bc", "Bc"}), Commands());
}

TEST_F(MultibeamTest, TheStatusTableRecordsTheFirstCause)
{
    struct Case {
        std::initializer_list<int> set;
        DWORD error;
    };
    // Elements 11, 13 and 15 are the good states that must be set.
    const Case cases[] = {
        {{11, 13, 15}, 0},          {{1, 2, 11, 13, 15}, 2150}, {{2, 11, 13, 15}, 2122}, {{3, 11, 13, 15}, 2129},
        {{6, 11, 13, 15}, 2124},    {{7, 11, 13, 15}, 2125},    {{10, 11, 13, 15}, 2131}, {{13, 15}, 2131},
        {{12, 11, 13, 15}, 2127},   {{11, 15}, 2127},           {{14, 11, 13, 15}, 2132}, {{11, 13}, 2132},
    };
    for (const Case& c : cases) {
        TRVERROR_ClearError();
        DWORD status[CHw8000::kStatusEntries] = {};
        for (int bit : c.set)
            status[bit] = 1;
        machine->DecodDevReady(status);
        EXPECT_EQ(c.error, LastError());
    }
}

TEST_F(MultibeamTest, ATurnOffThatNeverComesEndsAfterTenSeconds)
{
    // The board's activity flags stay set.
    sim.SetDefaultRead(0xA700, 0x0004);
    const uint64_t start = sim.Clock().Elapsed() / 1000000;
    EXPECT_EQ(0, machine->WaitForTurnOffPossible());
    EXPECT_EQ(4694u, LastError());
    EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 10000u);
    EXPECT_EQ(1u, CountLines("CHwMultibeam::WaitForTurnOffPossible turn off not possible "));
}

}  // namespace
}  // namespace trvdriver_test
