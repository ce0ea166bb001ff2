// The film take-off: the row phases of the light barrier, an interruption, the disabled
// object, and the driver's take-off codes.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include "Station/trvdriver_pc/HwWRP7000.h"
#include "Station/trvdriver_pc/TakeOff.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "testing/ports/HeadModel.h"

namespace trvdriver_test {
namespace {

using testing_support::HeadModel;

// Checks the light barrier sequence of CTakeOff, first on the object itself and then through the
// numeric codes of TRVDRIVER_FilmTakeOff. FilmTakeOffMode is called with a row number and moves a
// phase on; that phase belongs to the class, not to an object. The tests see the barrier only
// through port traffic: writes show it switched or reset, and reads of 0x5300 show it queried. The
// head model supplies the interruption.
constexpr WORD kBarrierControl = 0x5F00;  // bit 4: 0 on, 1 off
constexpr WORD kBarrierReset = 0x5700;

// The phase outlives each CTakeOff object, so it is reset here or one test would start in the
// phase another left behind. Emulation is switched off so that the calls reach the simulated
// ports.
class TakeOffTest : public DriverTest {
protected:
    TakeOffTest()
    {
        CTakeOff::ResetPhase();
        ASM_SetEmulation(0);
        CARD7000_SetEmulation(0);
        sim.ClearEvents();
    }
    size_t BarrierWrites() const { return sim.WritesTo(kBarrierControl).size() + sim.WritesTo(kBarrierReset).size(); }
    // The last control write decides, with bit 4 clear meaning on. With no write since the last
    // ClearEvents() the answer is false, so off and untouched look alike here.
    bool BarrierOn() const
    {
        const auto writes = sim.WritesTo(kBarrierControl);
        return !writes.empty() && (writes.back() & 0x10) == 0;
    }

    HeadModel head{sim};
};

TEST_F(TakeOffTest, TheBarrierIsSwitchedOnAtTheTenthRowAndQueriedThreeRowsLater)
{
    CTakeOff takeOff;
    takeOff.SetEnabled(1);
    // Drops the writes made by the constructor, so that the zero below speaks for rows 1 to 9
    // alone.
    sim.ClearEvents();
    for (DWORD row = 1; row <= 9; ++row)
        EXPECT_EQ(1, takeOff.FilmTakeOffMode(row));
    EXPECT_EQ(0u, BarrierWrites());
    EXPECT_EQ(0, CTakeOff::Phase());

    // Row 10 takes the phase from 0 to 1, rows 11 and 12 to 2 and 3, and row 13 queries the
    // barrier, switches it off and returns to 0. Row 14 starts nothing; row 20 begins the next
    // cycle.
    struct Row {
        DWORD row;
        WORD phaseAfter;
        bool on;
    } rows[] = {{10, 1, true}, {11, 2, true}, {12, 3, true}, {13, 0, false}, {14, 0, false}, {20, 1, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(1, takeOff.FilmTakeOffMode(r.row)) << r.row;
        EXPECT_EQ(r.phaseAfter, CTakeOff::Phase()) << r.row;
        EXPECT_EQ(r.on, BarrierOn()) << r.row;
    }
    EXPECT_EQ(1u, sim.ReadCount(0x5300));  // queried once, at row 13
}

TEST_F(TakeOffTest, AnInterruptedBarrierFailsTheRowAndTheNextCallStartsAgain)
{
    CTakeOff takeOff;
    takeOff.SetEnabled(1);
    // Brings the phase to 3, the state in which the next call queries the barrier.
    for (DWORD row = 10; row <= 12; ++row)
        EXPECT_EQ(1, takeOff.FilmTakeOffMode(row));
    head.SetLightBarrierInterrupted(true);
    EXPECT_EQ(0, takeOff.FilmTakeOffMode(13));
    EXPECT_EQ(2137u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("light barrier interrupted "));
    EXPECT_FALSE(BarrierOn());
    // A failed query switches the barrier off but leaves the phase at 3. The next call only
    // returns it to 0 and succeeds, although the barrier is still interrupted.
    EXPECT_EQ(3, CTakeOff::Phase());
    EXPECT_EQ(1, takeOff.FilmTakeOffMode(14));
    EXPECT_EQ(0, CTakeOff::Phase());
}

TEST_F(TakeOffTest, ADisabledTakeOffLeavesTheHardwareAlone)
{
    // A new object stays disabled until SetEnabled(1). In that state the check answers 1 without
    // reading the port.
    CTakeOff takeOff;
    sim.ClearEvents();
    for (DWORD row = 0; row < 40; ++row)
        EXPECT_EQ(1, takeOff.FilmTakeOffMode(row));
    takeOff.LightBarrierOn();
    takeOff.LightBarrierReset();
    EXPECT_EQ(1, takeOff.CheckLightBarrier());
    EXPECT_EQ(0u, BarrierWrites());
    EXPECT_EQ(0u, sim.ReadCount(0x5300));
}

TEST_F(TakeOffTest, ConstructionAndDestructionSwitchTheBarrierOff)
{
    {
        CTakeOff takeOff;
        EXPECT_FALSE(sim.WritesTo(kBarrierControl).empty());
        EXPECT_FALSE(BarrierOn());
        // Cleared inside the scope, so the writes found after the closing brace can only come from
        // the destructor.
        sim.ClearEvents();
    }
    EXPECT_FALSE(sim.WritesTo(kBarrierControl).empty());
    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CTakeOff ", "Destruktor CTakeOff "}));
}

TEST_F(TakeOffTest, DriverCodes)
{
    // Without a device a code fails with 1061, while the row call below succeeds because it has no
    // object to act on.
    EXPECT_EQ(0, TRVDRIVER_FilmTakeOff(3));
    EXPECT_EQ(1061u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("TRVDRIVER_FilmTakeOff but device pointer is zero "));
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOffMode(10));  // no take-off object

    trvdriver::State().device = std::make_unique<CHwWRP7001>();
    trvdriver::State().device->SetEmulation(0);
    TRVERROR_ClearError();
    for (WORD code = 2; code <= 8; ++code)
        EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(code)) << code;  // nothing to act on yet
    // An unknown code is logged but still returns 1, so the return value alone does not reveal it.
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(9));
    EXPECT_EQ(1u, CountLines("wrong function for TRVDRIVER_TakeOff "));
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(1));
    // A second creation is refused with 0; the object has to be deleted with code 2 first, as the
    // end of this test does.
    EXPECT_EQ(0, TRVDRIVER_FilmTakeOff(1));
    EXPECT_EQ(1u, CountLines("pTakeOff already exist "));
    sim.ClearEvents();
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(3));  // disabled: nothing
    EXPECT_EQ(0u, BarrierWrites());
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(7));
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(3));
    EXPECT_TRUE(BarrierOn());
    head.SetLightBarrierInterrupted(true);
    // Code 6 queries the barrier: 0 while it is interrupted, 1 once it is free.
    EXPECT_EQ(0, TRVDRIVER_FilmTakeOff(6));
    head.SetLightBarrierInterrupted(false);
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(6));
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(4));
    EXPECT_FALSE(BarrierOn());
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(8));
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(2));
    EXPECT_EQ(nullptr, trvdriver::State().takeOff);
    EXPECT_EQ(1, TRVDRIVER_FilmTakeOff(1));
}

}  // namespace
}  // namespace trvdriver_test
