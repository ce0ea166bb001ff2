// The port simulator's record and golden comparison, and the virtual clock under it.
#include <gtest/gtest.h>

#include "testing/ports/PortSimulator.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Clock.h"

namespace {

using testing_support::PortSimulator;
using testing_support::Step;

TEST(PortSimulator, SleepsAndDelaysAreEntriesOfTheRecord)
{
    PortSimulator sim;
    ASM_Hout(0xC700, 5);
    Sleep(10);
    ASM_Hout(0xCB00, 4);
    REALTIME_DelayUS(10);
    EXPECT_EQ(0, ASM_Hin(0x8300));  // reads are not golden steps
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(),
        {Step::Out(0xC700, 5), Step::SleepMs(10), Step::Out(0xCB00, 4), Step::DelayUs(10)}));
    EXPECT_EQ(10'000'000u + 10'000u + 3 * 1000u, sim.Clock().Elapsed());

    const auto mismatch = testing_support::MatchesGolden(sim.WritesAndSleeps(), {Step::Out(0xC700, 5)});
    EXPECT_FALSE(mismatch);
    EXPECT_NE(std::string(mismatch.message()).find("first difference at step 1"), std::string::npos);
}

TEST(PortSimulator, UninstallsItselfAndItsClock)
{
    {
        PortSimulator sim;
        EXPECT_NE(&win32::CurrentClock(), &win32::RealClock());
    }
    EXPECT_EQ(&win32::CurrentClock(), &win32::RealClock());
    ASM_SetEmulation(1);
    EXPECT_EQ(0, ASM_Hin(0x5300));
    ASM_SetEmulation(0);
}

}  // namespace
