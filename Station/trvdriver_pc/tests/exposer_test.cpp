// The exposer machines on the controller model and the head model (hardware mode): the status
// tables, the drum speed, the head state and its emulation switch, the front test, the lens
// counts of the ZEB family (with the refused forward move the controller would cut), the
// screen pressure on the drive-control board, the status lamps and the suction value.
#include "Station/trvdriver_pc/HwFlexoKOR.h"
#include "Station/trvdriver_pc/HwZeb8000.h"

#include <memory>

#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "testing/ports/HeadModel.h"

namespace trvdriver_test {
namespace {

using ZebTest = Machine8000Test<CHwZeb8000>;
using CerFlexoTest = Machine8000Test<CHwCerFlexo>;
using CerzebTest = Machine8000Test<CHwCerzeb>;

DWORD ExposerLastError() { return TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u; }

// The drive-control board's laser-diode focus output is the high byte of its speed register.
constexpr WORD kDriveSpeedAndFocus = 0x4B00;

TEST(ExposerStatusTest, EachFamilyRecordsTheFirstCauseOfItsTable)
{
    struct Case {
        bool flexoKor;
        std::initializer_list<int> set;
        DWORD error;
    };
    // FlexoKOR's elements 11, 13 and 15 are good states that must be set.
    const Case cases[] = {
        {false, {}, 0},           {false, {1, 2}, 2150},         {false, {2}, 2154},
        {false, {3, 4}, 2130},    {false, {4}, 2152},            {false, {5}, 2126},
        {false, {6}, 2124},       {false, {7, 8}, 2125},         {false, {8, 9, 10}, 0},
        {true, {11, 13, 15}, 0},  {true, {1, 2, 11, 13, 15}, 2150}, {true, {2, 11, 13, 15}, 2122},
        {true, {5, 11, 13, 15}, 2128}, {true, {6, 11, 13, 15}, 2124}, {true, {7, 11, 13, 15}, 2125},
        {true, {8, 11, 13, 15}, 4864}, {true, {9, 11, 13, 15}, 4865}, {true, {10, 11, 13, 15}, 2131},
        {true, {13, 15}, 2131},   {true, {12, 11, 13, 15}, 2127}, {true, {11, 15}, 2127},
        {true, {14, 11, 13, 15}, 2132}, {true, {11, 13}, 2132},  {true, {3, 4, 11, 13, 15}, 0},
    };
    testing_support::SendLogToFile();
    CHwZeb8000 zeb;
    CHwFlexoKOR kor;
    for (const Case& c : cases) {
        TRVERROR_ClearError();
        DWORD status[CHw8000::kStatusEntries] = {};
        for (int bit : c.set)
            status[bit] = 1;
        if (c.flexoKor)
            kor.DecodDevReady(status);
        else
            zeb.DecodDevReady(status);
        EXPECT_EQ(c.error, ExposerLastError()) << (c.flexoKor ? "FlexoKOR" : "ZEB") << " case " << (&c - cases);
    }
    TRVERROR_ClearError();
}

TEST_F(ZebTest, ConstructionSetsTheAscentsAndChecksTheSwitches)
{
    EXPECT_DOUBLE_EQ(0.005, machine->GetSpindleAscent());
    EXPECT_DOUBLE_EQ(0.03175, machine->GetSpindleAscentOnHead());
    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CHwMultibeam ", "Konstruktor CHwZeb8000 ",
                                 "CHwZeb8000::SetCheckMoveToEngPosPossible set to TRUE "}));
    EXPECT_EQ(0, machine->IsZebFrontPos());
    machine->SetFastSMRampPossibleZEB(1);
    EXPECT_EQ(1, machine->IsZebFrontPos());
    EXPECT_EQ(1, machine->IsFixingClampClosed());
    // The light valves need neither the shutter nor the laser power: nothing is sent.
    EXPECT_EQ(1, machine->SetShutterOpen(1));
    EXPECT_EQ(1, machine->SetLaserPowerOn(1));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ZebTest, TheDrumSpeedIsReportedInHundredths)
{
    Answers("Gs", {"1234"});
    WORD rpm = 0;
    EXPECT_EQ(1, machine->GetDrumSpeed(&rpm));
    EXPECT_EQ(12, rpm);
    EXPECT_EQ((std::vector<std::string>{"Gs"}), Commands());
}

TEST_F(ZebTest, TheExposureLightIsSwitchedByCommand)
{
    EXPECT_EQ(1, machine->SetExpoLight(1));
    EXPECT_EQ(1, machine->IsExpoLightOn());
    EXPECT_EQ(1, machine->SetExpoLight(0));
    EXPECT_EQ(0, machine->IsExpoLightOn());
    EXPECT_EQ((std::vector<std::string>{"Un", "Uo"}), Commands());
    EXPECT_TRUE(LogHoldsInOrder({"CHwZeb8000::SetExpoLight on ", "CHwZeb8000::SetExpoLight off "}));
}

TEST_F(ZebTest, TheHeadStatusEmulationAnswersWithoutReadingTheBoards)
{
    HDWSETUP_SetSetupValue(45, 1);
    CHwZeb8000 emulated;
    emulated.SetEmulation(0);
    sim.ClearEvents();
    Commands();
    EXPECT_EQ(1, emulated.HeadReady());
    EXPECT_EQ(1, emulated.EnoughInk());
    EXPECT_EQ(1, emulated.IsScreenMountedForLenseMove());
    EXPECT_TRUE(sim.Events().empty());
    EXPECT_TRUE(Commands().empty());

    // Without it the drive-control board is asked; the head model's head is not ready.
    HDWSETUP_SetSetupValue(45, 0);
    CHwZeb8000 real;
    real.SetEmulation(0);
    sim.ClearEvents();
    EXPECT_EQ(0, real.HeadReady());
    EXPECT_FALSE(sim.Events().empty());
}

TEST_F(ZebTest, TheFrontIsTestedWithTheSensorOnlyWhileTheLightIsOn)
{
    testing_support::HeadModel head(sim);
    // The ZEB's right sensor counts as reached while its input is not active.
    struct Case {
        bool light;
        bool sensorActive;
        BOOL front;
    };
    for (const Case& c : {Case{true, false, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
        head.SetInputAt(testing_support::HeadModel::Input::kRightSensor,
                        c.sensorActive ? std::optional<int64_t>(0) : std::nullopt);
        machine->SetExpoLight(c.light ? 1 : 0);
        EXPECT_EQ(c.front, machine->TestFront()) << c.light << c.sensorActive;
    }
    // The right switch counts in any case.
    head.SetInputAt(testing_support::HeadModel::Input::kRightSwitch, 0);
    EXPECT_EQ(1, machine->TestFront());
}

TEST_F(CerFlexoTest, TheFrontAlwaysAsksTheSensorToo)
{
    testing_support::HeadModel head(sim);
    EXPECT_EQ(0, machine->IsExpoLightOn());
    EXPECT_EQ(1, machine->TestFront());
    head.SetInputAt(testing_support::HeadModel::Input::kRightSensor, 0);
    EXPECT_EQ(0, machine->TestFront());
}

TEST_F(ZebTest, ALensMoveTheControllerWouldCutIsNotSent)
{
    // The x-position control switches let the head go (bit 13 of the drive-control board), a
    // screen is mounted.
    sim.SetDefaultRead(0x5300, 0xFFFF);
    Answers("St", {StatusAnswer(0)});
    ASSERT_EQ(1, machine->SetCalibParam(300.0, 300.0, 1800));
    Answers("Ge", {"0000"});
    ASSERT_EQ(1, machine->SetRapportPos(1));
    // The full travel back goes out as 9999 steps and ends at the back end.
    EXPECT_EQ((std::vector<std::string>{"Ro9999", "Ge"}), Commands());
    EXPECT_EQ(0, machine->Lens().LensPosition());
    EXPECT_EQ(1, machine->Lens().LensPositionValid());

    EXPECT_EQ(1, machine->LenseMove(9000, 1));
    EXPECT_EQ((std::vector<std::string>{"St", "Rd9000", "Ge"}), Commands());
    // Forward past 9999 steps in all, and a single move above 9999: nothing goes out.
    for (LONG steps : {1000, 12345}) {
        SCOPED_TRACE(steps);
        TRVERROR_ClearError();
        EXPECT_EQ(0, machine->LenseMove(steps, 1));
        EXPECT_EQ(2109u, ExposerLastError());
        // The screen check reads the status word; no lens move goes out.
        EXPECT_EQ(std::vector<std::string>{"St"}, Commands());
        EXPECT_EQ(0, machine->Lens().LensPositionValid());
        Answers("Ge", {"0000"});
        ASSERT_EQ(1, machine->SetRapportPos(1));
        Commands();
    }
    // Both refused moves and the three moves back.
    EXPECT_EQ(5u, CountLines("steps are reduced to 9999 for the ZEB-Eprom "));

    // Two millimetres back at 0.03175 mm a step: 62 steps.
    TRVERROR_ClearError();
    EXPECT_EQ(1, machine->BLQ_ZEB_MoveHeadMM(2.0, 0));
    EXPECT_EQ((std::vector<std::string>{"Ro0062", "Ge"}), Commands());
}

TEST_F(CerFlexoTest, TheLensCountsHaveSixDigitsAndNoLimit)
{
    sim.SetDefaultRead(0x5300, 0xFFFF);
    Answers("St", {StatusAnswer(0)});
    ASSERT_EQ(1, machine->SetCalibParam(300.0, 300.0, 1800));
    Answers("Ge", {"000000"});
    ASSERT_EQ(1, machine->SetRapportPos(1));
    Commands();
    EXPECT_EQ(1, machine->LenseMove(12345, 1));
    EXPECT_EQ((std::vector<std::string>{"St", "Rd012345", "Ge"}), Commands());
}

TEST_F(CerFlexoTest, ThePressureSetsTheFocusOutputWithoutARamp)
{
    struct Case {
        BOOL on;
        DWORD index;
        WORD volts;  // the output's byte count
        const char* command;
    };
    for (const Case& c : {Case{1, 8, 255, "Bu"}, Case{0, 13, 0, "Di"}}) {
        sim.ClearEvents();
        EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(c.index, c.on));
        EXPECT_EQ(std::vector<std::string>{c.command}, Commands());
        const std::vector<WORD> writes = sim.WritesTo(kDriveSpeedAndFocus);
        ASSERT_EQ(1u, writes.size());
        EXPECT_EQ(c.volts, writes[0] >> 8);
    }
    EXPECT_EQ(2u, CountLines("CHwMultibeam SetFixrolScreenPressureOn finished "));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CerzebTest, ThePressureSendsNothing)
{
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(DWORD{8}, 1));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(sim.WritesTo(kDriveSpeedAndFocus).empty());
    EXPECT_DOUBLE_EQ(0.015875, machine->GetSpindleAscentOnHead());
}

class FlexoKorTest : public Machine8000Test<CHwFlexoKOR> {
protected:
    FlexoKorTest() { CHwFlexoKOR::ResetStatusLamps(); }
    ~FlexoKorTest() override { CHwFlexoKOR::ResetStatusLamps(); }
};

TEST_F(FlexoKorTest, ALampIsSwitchedOnlyWhenItsStateChanges)
{
    EXPECT_EQ(1, machine->SetStatusLamp(1, 1));
    EXPECT_EQ(1, machine->SetStatusLamp(1, 1));
    EXPECT_EQ((std::vector<std::string>{"Lr0", "Lg1"}), Commands());
    EXPECT_EQ(1, machine->SetStatusLamp(1, 0));
    EXPECT_EQ((std::vector<std::string>{"Lr1", "Lg0"}), Commands());
    EXPECT_EQ(1, machine->SetStatusLamp(0, 1));
    EXPECT_EQ((std::vector<std::string>{"Ly1"}), Commands());
    machine->SetStatusLamp(5, 1);
    EXPECT_TRUE(Commands().empty());

    // The table is the library's: another machine object sees the same states.
    CHwFlexoKOR other;
    other.SetEmulation(0);
    EXPECT_EQ(1, other.SetStatusLamp(0, 1));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(FlexoKorTest, TheLampTestWaitsASecondUnlessEmulated)
{
    const std::vector<std::string> test{"Lr1", "Ly1", "Lg1", "Lr0", "Ly0", "Lg0"};
    uint64_t start = sim.Clock().Elapsed() / 1000000;
    EXPECT_EQ(1, machine->SetStatusLamp(2, 1));
    EXPECT_EQ(test, Commands());
    EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 1000u);

    CHwFlexoKOR::ResetStatusLamps();
    machine->SetEmulation(1);
    start = sim.Clock().Elapsed() / 1000000;
    EXPECT_EQ(1, machine->SetStatusLamp(2, 1));
    EXPECT_LT(sim.Clock().Elapsed() / 1000000 - start, 1000u);
}

TEST_F(FlexoKorTest, TheSuctionIsShownAroundItsSetPoint)
{
    struct Case {
        const char* measured;
        const char* setPoint;
        WORD level;
        WORD value;
    };
    // A set point of 0 with nothing measured would divide by 0: it shows 100.
    const Case cases[] = {
        {"120", "120", 2, 90}, {"200", "120", 0, 36}, {"150", "120", 1, 70},
        {"000", "120", 2, 100}, {"000", "000", 2, 100}, {"999", "999", 2, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        Answers("Tv", {c.measured});
        Answers("Rv", {c.setPoint});
        WORD value = 7;
        WORD level = 7;
        EXPECT_EQ(1, machine->GetAbsaugValue(&value, &level));
        EXPECT_EQ(c.level, level);
        EXPECT_EQ(c.value, value);
        EXPECT_EQ((std::vector<std::string>{"Tv", "Rv"}), Commands());
    }

    // An error pending: nothing is asked.
    TRVERROR_SetLastDebugError(2124, nullptr, __FILE__, __LINE__);
    WORD value = 7;
    WORD level = 7;
    EXPECT_EQ(0, machine->GetAbsaugValue(&value, &level));
    EXPECT_EQ(0, value);
    EXPECT_TRUE(Commands().empty());
    TRVERROR_ClearError();
}

TEST_F(FlexoKorTest, TheDefocusIsAddedAndTheShutterWaitsASecond)
{
    EXPECT_DOUBLE_EQ(0.005, machine->GetSpindleAscentOnHead());
    ASSERT_EQ(1, machine->SetCalibParam(300.0, 300.0, 1000));
    EXPECT_EQ(1000, machine->Lens().FocusPosition());
    Answers("Ge", {"000000"});
    EXPECT_EQ(1, machine->SetDefokusPosition(10));
    EXPECT_EQ(1010, machine->Lens().LensPosition());
    Commands();

    const uint64_t start = sim.Clock().Elapsed() / 1000000;
    EXPECT_EQ(1, machine->SetShutterOpen(1));
    EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 1000u);
    EXPECT_EQ(1, machine->SetShutterOpen(0));
    EXPECT_EQ((std::vector<std::string>{"Bo", "Bc"}), Commands());
    EXPECT_EQ(1u, CountLines("CHwFlexoKOR::SetShutterOpen 'open' "));
    EXPECT_EQ(0, machine->BlockSwabNecessary());
}

}  // namespace
}  // namespace trvdriver_test
