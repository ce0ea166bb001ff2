// The port simulator's record and golden comparison, and the virtual clock under it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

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

TEST(PortSimulator, WriteObserversSeeEveryWordAfterItIsRecorded)
{
    PortSimulator sim;
    std::vector<std::pair<WORD, size_t>> seen;  // (value, writes recorded when it was seen)
    sim.SetWriteObserver(0xA300, [&](WORD value, uint64_t time) {
        seen.emplace_back(value, sim.WritesTo(0xA300).size());
        EXPECT_EQ(sim.Clock().Elapsed(), time);
        // The observer may script the next read, and reading does not deadlock.
        sim.QueueReads(0xA700, {value});
        EXPECT_EQ(value, ASM_Hin(0xA700));
    });
    ASM_Hout(0xA300, 7);
    const WORD block[3] = {1, 2, 3};
    ASM_WriteBlock(0xA300, block, 3);
    ASM_Hout(0xAB00, 9);  // another address: not seen
    EXPECT_EQ((std::vector<std::pair<WORD, size_t>>{{7, 1}, {1, 2}, {2, 3}, {3, 4}}), seen);

    // Removed, it is called no more; emulated writes reach it like any other.
    ASM_SetEmulation(1);
    ASM_Hout(0xA300, 8);
    ASM_SetEmulation(0);
    EXPECT_EQ(5u, seen.size());
    sim.SetWriteObserver(0xA300, nullptr);
    ASM_Hout(0xA300, 9);
    EXPECT_EQ(5u, seen.size());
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
