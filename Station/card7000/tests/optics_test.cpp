// The exposer optics board on the lens model and the pulse generator's register pairs.
#include "Station/card7000/tests/CardTest.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "Station/card7000/BLQ7000.h"
#include "Station/card7000/BLQCard.h"
#include "Station/card7000/IPG7000.h"
#include "Station/card7000/detail/Library.h"
#include "testing/ports/OpticsModel.h"

namespace card7000_test {
namespace {

using testing_support::OpticsModel;

using ExposerOptics = CardTest;
using PulseGenerator = CardTest;

// Runs of lens steps in one direction: (direction, steps).
std::vector<std::pair<int, size_t>> Runs(const std::vector<OpticsModel::LensStep>& steps)
{
    // Consecutive steps with the same direction collapse into one entry: the directions -1, -1, 1
    // give {(-1, 2), (1, 1)}. No steps give an empty list.
    std::vector<std::pair<int, size_t>> runs;
    for (const auto& step : steps) {
        // A new run starts at 0 because the increment below also counts the step that opened it.
        if (runs.empty() || runs.back().first != step.direction)
            runs.emplace_back(step.direction, 0);
        ++runs.back().second;
    }
    return runs;
}

TEST_F(PulseGenerator, PulsesAreSpreadOverThePeriod)
{
    using Pairs = std::vector<std::pair<WORD, WORD>>;
    // Each pair is an index and its data, in the order written. An empty list means that the count
    // is refused.
    struct Case {
        DWORD pulses;
        Pairs writes;
    };
    // The accepted counts start at 10, with 9 and 0 refused, and 640001 is too large. Index 2 is
    // written for 1500 and 7000 but left out for 1000, 20000 and 10.
    const Case cases[] = {
        {1000, {{0, 0}, {1, 0}, {3, 0}, {4, 0x80C0}}},
        {1500, {{0, 0}, {1, 0}, {2, 0xFD80}, {3, 0x004F}, {4, 0x562B}}},
        {20000, {{0, 0}, {1, 0}, {3, 0}, {4, 0xE0F0}}},
        {7000, {{0, 0}, {1, 0xFF2A}, {2, 0x072B}, {3, 0x006F}, {4, 0xA5D2}}},
        {10, {{0, 0}, {1, 0}, {3, 0}, {4, 0x0000}}},
        {0, {}},
        {9, {}},
        {640001, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulses);
        // Without this, an error from an earlier refused count could satisfy the check of a later
        // one.
        TRVERROR_ClearError();
        sim.ClearEvents();
        EXPECT_EQ(c.writes.empty() ? 0 : 1, IPG7000_SetIPGPulses(c.pulses));
        std::vector<Step> golden;
        // One pair becomes two port writes, the index first. The golden list holds no sleeps, so a
        // delay between the writes would fail the comparison.
        for (const auto& [index, data] : c.writes) {
            golden.push_back(Step::Out(0x0300, index));
            golden.push_back(Step::Out(0x0700, data));
        }
        EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(), golden));
        EXPECT_EQ(c.writes.empty() ? 2109u : 0u, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
    }
    EXPECT_EQ(1, IPG7000_InitPowerOn());
}

TEST_F(ExposerOptics, TheRepeatPositionIsFoundFromEitherSide)
{
    OpticsModel lens(sim);
    lens.SetLens(300);
    // From 300 the lens goes 300 steps back to reach the sensor and 1 forward to leave it. The
    // result 299 equals that net travel.
    EXPECT_EQ(299, BLQ7000_GotoRepeatPosition());
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{-1, 300}, {1, 1}}), Runs(lens.LensSteps()));
    EXPECT_EQ(1u, CountLines("in BLQCard LenseMove() at 300 Steps Sensor reached"));
    EXPECT_EQ(1u, CountLines("in CBLQCard LenseMove() at 1 Steps Sensor leaved"));
    EXPECT_EQ(1, card7000::g_pBLQCard->IsPositionValid());

    Emulate();
    lens.ClearSteps();
    EXPECT_EQ(7777, BLQ7000_GotoRepeatPosition());
    EXPECT_TRUE(lens.LensSteps().empty());
    EXPECT_EQ(1, BLQ7000_GotoEngravingPosition());
}

TEST_F(ExposerOptics, EachStepIsALowPulseOfTwoHundredMicroseconds)
{
    OpticsModel lens(sim);
    lens.SetLens(300);
    EXPECT_EQ(2, BLQ7000_LenseMove(2, 1, 1));
    // Bit 0x0004 stays set throughout while bit 0x0002 drops for 200 us and returns for 1466 us,
    // so a step takes 1666 us. The first write and the 1 ms sleep come before the steps.
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(),
        {Step::Out(0xAB00, 0x0004), Step::SleepMs(1), Step::Out(0xAB00, 0x0004), Step::DelayUs(200),
         Step::Out(0xAB00, 0x0006), Step::DelayUs(1466), Step::Out(0xAB00, 0x0004), Step::DelayUs(200),
         Step::Out(0xAB00, 0x0006), Step::DelayUs(1466)}));
    EXPECT_EQ(302, lens.Lens());
    // A plain move leaves the position unknown. It becomes valid through a reference run such as
    // BLQ7000_GotoRepeatPosition().
    EXPECT_EQ(0, card7000::g_pBLQCard->IsPositionValid());

    // Leaving the sensor steps 9800 us apart.
    sim.ClearEvents();
    lens.SetLens(0);
    // Five steps are allowed, but the first one already leaves the sensor, so the move ends there
    // and returns 1 with a single long pause.
    EXPECT_EQ(1, BLQ7000_LenseMove(5, 1, 0));
    const auto steps = sim.WritesAndSleeps();
    EXPECT_EQ(1, std::count(steps.begin(), steps.end(), Step::DelayUs(9800)));
}

TEST_F(ExposerOptics, DefocusIsApproachedForwardOverTheLast150Steps)
{
    OpticsModel lens(sim);
    lens.SetLens(300);
    ASSERT_EQ(299, BLQ7000_GotoRepeatPosition());
    ASSERT_EQ(1, BLQ7000_SetCalibParam(300.0, 300.0, 1234));
    EXPECT_EQ(1234, card7000::g_pBLQCard->EngravingPosition());
    struct Case {
        int defocus;
        std::vector<std::pair<int, size_t>> runs;
        LONG position;
    };
    // The target is 1234 minus the defocus, and each case starts where the one before ended, so
    // their order matters. For 834 the target is 400: from 500 the lens goes back 250 to 400 - 150
    // = 250, then forward 150. For 1134 the target 100 leaves no room for 150 steps, so the lens
    // goes back 400 to 0 and forward 100. For 734 both forward parts merge into one run of 500.
    const Case cases[] = {
        {734, {{1, 350 + 150}}, 500},
        {834, {{-1, 250}, {1, 150}}, 400},
        {1134, {{-1, 400}, {1, 100}}, 100},
        {1234, {{-1, 100}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defocus);
        lens.ClearSteps();
        EXPECT_EQ(1, BLQ7000_SetDefokusPosition(c.defocus));
        EXPECT_EQ(c.runs, Runs(lens.LensSteps()));
        EXPECT_EQ(c.position, card7000::g_pBLQCard->Position());
    }
    EXPECT_EQ(1u, CountLines("move to the compensation (spielausgleich) position with 350 steps "));
    EXPECT_EQ(1u, CountLines("move to the compensation (spielausgleich) position with -250 steps "));

    // A target behind the sensor moves nothing.
    lens.ClearSteps();
    // 1234 - 1235 = -1 lies behind the sensor, so the call fails before a step is made.
    EXPECT_EQ(0, BLQ7000_SetDefokusPosition(1235));
    EXPECT_EQ(4525u, TRVERROR_GetLastError());
    EXPECT_TRUE(lens.LensSteps().empty());
    EXPECT_EQ(1u, CountLines("wanted focus behind the sensor position "));
}

TEST_F(ExposerOptics, AnUnknownPositionStartsWithAReferenceRun)
{
    OpticsModel lens(sim);
    lens.SetLens(40);
    BLQ7000_SetCalibParam(300.0, 300.0, 1234);
    EXPECT_EQ(1, BLQ7000_SetDefokusPosition(1134));
    // The reference run (40 back, 1 off the sensor), then 100 forward from there.
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{-1, 40}, {1, 101}}), Runs(lens.LensSteps()));
    EXPECT_EQ(1u, CountLines("in SetDefokusPos.() HeadPos. invalid -> new initialized"));
    // The lens stands at 101 while the board reports 100, because position 0 is one step off the
    // sensor.
    EXPECT_EQ(101, lens.Lens());
    EXPECT_EQ(100, card7000::g_pBLQCard->Position());
}

TEST_F(ExposerOptics, CalibrationRefusesCircumferencesOutOfRange)
{
    // Comparisons with NaN are false, so a range check has to be written in a way that catches it.
    // Both arguments are tried.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double calib, circumference;
        int steps;
        int result;
        DWORD error;
        // A position of -1 marks the refused cases, where the engraving position is not compared.
        LONG position;
    };
    // A circumference larger by 2 pi, which is a radius larger by 1, adds 200 steps: 1234 becomes
    // 1434. The last two cases return 1 and set position 0 but still record error 2155, so the
    // return value alone does not show that the calibration was in range.
    const Case cases[] = {
        {"same circumference", 300.0, 300.0, 1234, 1, 0, 1234},
        {"larger drum", 0.0, 6.283185307179586, 1234, 1, 0, 1434},
        {"no circumference", 300.0, 0.0, 1234, 0, 2155, -1},
        {"circumference not a number", 300.0, nan, 1234, 0, 2155, -1},
        {"calibration not a number", nan, 300.0, 1234, 0, 2155, -1},
        {"negative position", 300.0, 100.0, 0, 1, 2155, 0},
        {"beyond 32 bits", 300.0, 1e12, 0, 1, 2155, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVERROR_ClearError();
        EXPECT_EQ(c.result, BLQ7000_SetCalibParam(c.calib, c.circumference, c.steps));
        EXPECT_EQ(c.error, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
        if (c.position >= 0) {
            EXPECT_EQ(c.position, card7000::g_pBLQCard->EngravingPosition());
        }
    }
    EXPECT_EQ(2u, CountLines("Attention: this circumference is out of the possible range of the head "));
    // Calibration only computes and stores; it must not move the lens.
    EXPECT_TRUE(sim.WritesTo(0xAB00).empty());
}

TEST_F(ExposerOptics, FocusComesFromTheTable)
{
    OpticsModel lens(sim);
    lens.SetLens(0);
    // Not calibrated.
    EXPECT_EQ(0, BLQ7000_SetFokus(10.0));
    EXPECT_EQ(2155u, TRVERROR_GetLastError());

    BLQ7000_SetCalibParam(300.0, 300.0, 1234);
    double steps[40], focus[40];
    // The points lie at focus 0, 10 and so on to 390. The first 35 give 100 steps and the rest,
    // from 350, give 1000. Focus 370 is the 38th point, so the expected 1234 - 1000 = 234 shows
    // that the far end of the table is used.
    for (int i = 0; i < 40; ++i) {
        focus[i] = 10.0 * i;
        steps[i] = i < 35 ? 100.0 : 1000.0;
    }
    BLQ7000_SetFokusTable(steps, focus, 40);
    TRVERROR_ClearError();
    EXPECT_EQ(1, BLQ7000_SetFokus(370.0));
    EXPECT_EQ(1234 - 1000, card7000::g_pBLQCard->Position());

    lens.ClearSteps();
    // Infinity is refused with error 2109 before the lens makes a step.
    EXPECT_EQ(0, BLQ7000_SetFokus(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_TRUE(lens.LensSteps().empty());

    // A refused table keeps the one before.
    BLQ7000_SetFokusTable(nullptr, focus, 3);
    EXPECT_EQ(1u, CountLines("CBLQCard::SetFokusTable 3 points refused (null or not a number) "));
    TRVERROR_ClearError();
    EXPECT_EQ(1, BLQ7000_SetFokus(370.0));
    EXPECT_EQ(1234 - 1000, card7000::g_pBLQCard->Position());
}

TEST_F(ExposerOptics, ShutterAndTheEngravingPosition)
{
    OpticsModel lens(sim);
    EXPECT_EQ(1, BLQ7000_SetHWShutterOpen(1));
    EXPECT_EQ(0x0010, sim.WritesTo(0xAB00).back());
    EXPECT_EQ(1u, CountLines("CBLQCard SetShutter(1)"));

    lens.SetLens(20);
    BLQ7000_SetCalibParam(300.0, 300.0, 50);
    lens.ClearSteps();
    EXPECT_EQ(1, BLQ7000_GotoEngravingPosition());
    // With no known position the call makes a reference run first: 20 back and 1 off the sensor.
    // The 50 steps to the engraving position follow in the same direction, so Runs() joins them to
    // 51.
    EXPECT_EQ((std::vector<std::pair<int, size_t>>{{-1, 20}, {1, 1 + 50}}), Runs(lens.LensSteps()));
    EXPECT_EQ(50, card7000::g_pBLQCard->Position());
    EXPECT_EQ(1, BLQ7000_InitPowerOn());
    // Power-on discards the known position, so the next positioning has to start with a reference
    // run again.
    EXPECT_EQ(0, card7000::g_pBLQCard->IsPositionValid());
}

TEST_F(ExposerOptics, WithoutBoardObjectsTheExportsFail)
{
    // The exports have to cope with missing board objects: they return 0, log the reason and touch
    // no port.
    CARD7000_DeleteCardObjects();
    EXPECT_EQ(0, BLQ7000_GotoRepeatPosition());
    EXPECT_EQ(0, IPG7000_SetIPGPulses(1000));
    EXPECT_EQ(1u, CountLines("BLQ7000_GotoRepeatPosition: no board object (CARD7000_CreateCardObjects not called)"));
    EXPECT_EQ(1u, CountLines("IPG7000_SetIPGPulses: no board object (CARD7000_CreateCardObjects not called)"));
    EXPECT_TRUE(sim.Events().empty());
}

}  // namespace
}  // namespace card7000_test
