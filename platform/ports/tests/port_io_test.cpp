// The port routines of trvasm32 over the backends: the default one with the emulation switch,
// the simulator, and the guard that keeps tests off real ports.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "testing/ports/PortSimulator.h"
#include "platform/ports/PortBackend.h"
#include "platform/ports/Trvasm32.h"

namespace {

using testing_support::PortEvent;
using testing_support::PortSimulator;
using testing_support::Step;

// The emulation switch is process-wide, so the destructor turns it off after each test; otherwise
// one test's setting would reach the next.
class PortIO : public testing::Test {
protected:
    ~PortIO() override { ASM_SetEmulation(0); }
};

TEST_F(PortIO, EmulationDropsWritesAndReadsZeroWithoutASimulator)
{
    ASM_SetEmulation(1);
    ASM_Hout(0x8700, 0x1234);
    const WORD block[] = {1, 2, 3};
    ASM_WriteBlock(0xA300, block, 3);
    EXPECT_EQ(0, ASM_Hin(0x5300));
    EXPECT_TRUE(ports::IsEmulation());
}

TEST_F(PortIO, GuardFailsATestThatReachesRealPorts)
{
    ASM_SetEmulation(0);
    // EXPECT_NONFATAL_FAILURE passes when its statement raises exactly one non-fatal failure with
    // this text, so the guard's report is the expected result here.
    EXPECT_NONFATAL_FAILURE(ASM_Hout(0x8700, 1), "a test wrote a real port");
    // The inner comparison must hold: a read other than 0 would add a second failure and break the
    // outer check.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(0, ASM_Hin(0x5300)), "a test read a real port");
}

TEST_F(PortIO, SimulatorSeesEveryCallWithTheSwitch)
{
    PortSimulator sim;
    // Queued words are given first, one per read; the third read of the port finds the queue empty
    // and gets the default 0x00FF.
    sim.QueueReads(0x5300, {0x1234, 0x0001});
    sim.SetDefaultRead(0x5300, 0x00FF);
    ASM_SetEmulation(1);
    ASM_Hout(0x8700, 0x0005);
    EXPECT_EQ(0x1234, ASM_Hin(0x5300));
    ASM_SetEmulation(0);
    EXPECT_EQ(0x0001, ASM_Hin(0x5300));
    EXPECT_EQ(0x00FF, ASM_Hin(0x5300));
    const WORD block[] = {7, 8};
    ASM_WriteBlock(0xA300, block, 2);

    const std::vector<PortEvent> events = sim.Events();
    // One write, three reads and two block words, recorded in call order.
    ASSERT_EQ(6u, events.size());
    EXPECT_EQ(PortEvent::Kind::kOut, events[0].kind);
    // Events 0 and 1 were made with the switch on and event 2 after it went off; the simulator
    // answered in both states.
    EXPECT_TRUE(events[0].emulation);
    EXPECT_TRUE(events[1].emulation);
    EXPECT_FALSE(events[2].emulation);
    EXPECT_EQ(PortEvent::Kind::kBlockWord, events[4].kind);
    EXPECT_EQ(8, events[5].value);
    // Each access costs 1 us of virtual time.
    EXPECT_EQ(1000u, events[1].time - events[0].time);
    EXPECT_EQ(3u, sim.ReadCount(0x5300));
    EXPECT_EQ((std::vector<WORD>{7, 8}), sim.WritesTo(0xA300));
}

TEST_F(PortIO, BitHelpersChangeOnlyTheValueInMemory)
{
    PortSimulator sim;
    WORD value = 0x0010;
    ASM_SetBit(&value, 0);
    ASM_SetBit(&value, 15);
    ASM_ResetBit(&value, 4);
    // 0x0010 with bits 0 and 15 added is 0x8011; clearing bit 4 leaves 0x8001.
    EXPECT_EQ(0x8001, value);
    for (int n : {-1, 16, 100}) {
        ASM_SetBit(&value, n);
        ASM_ResetBit(&value, n);
        EXPECT_EQ(0, ASM_Bit(0xFFFF, n));
    }
    EXPECT_EQ(0x8001, value);
    EXPECT_NE(0, ASM_Bit(value, 15));
    EXPECT_EQ(0, ASM_Bit(value, 14));
    EXPECT_TRUE(sim.Events().empty());
}

TEST_F(PortIO, PulsesWriteThePulsedValueThenTheValue)
{
    PortSimulator sim;
    WORD value = 0x02BB;
    ASM_LowPuls(0x8700, &value, 4);
    ASM_HighPuls(0x8700, &value, 2);
    ASM_LowPuls(0x8700, &value, 2);  // bit already clear: the value twice
    WORD zero = 0;
    ASM_LowPuls(0x8700, &zero, 0);
    EXPECT_EQ(0x02BB, value);
    // In 0x02BB bit 4 is set, so the low pulse writes 0x02AB; bit 2 is clear, so the high pulse
    // writes 0x02BF. Each pulse is followed by the unchanged value.
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(), {Step::Out(0x8700, 0x02AB), Step::Out(0x8700, 0x02BB), Step::Out(0x8700, 0x02BF),
                                Step::Out(0x8700, 0x02BB), Step::Out(0x8700, 0x02BB), Step::Out(0x8700, 0x02BB),
                                Step::Out(0x8700, 0), Step::Out(0x8700, 0)}));
}

TEST_F(PortIO, ReadFunctionsSeeTheReadCountAndTheTime)
{
    PortSimulator sim(250);
    // The expected values follow from 250 ns per access: the second read sees count 1 and time
    // 250, giving 101; after the advance the third sees count 2 and time 3000, giving 200 + 12.
    sim.SetReadFunction(0x8300, [](uint64_t count, uint64_t time) { return static_cast<WORD>(count * 100 + time / 250); });
    EXPECT_EQ(0, ASM_Hin(0x8300));
    EXPECT_EQ(101, ASM_Hin(0x8300));
    sim.Clock().Advance(2500);
    EXPECT_EQ(212, ASM_Hin(0x8300));
}

}  // namespace
