// The laser pulse: the driver fires only when asked on, for the duration on the one clock; the
// facade first sets the KOR91xx engravers' pulse voltage from the power percentages.
#include "Station/TrvDevice/tests/FacadeTest.h"

#include <string>
#include <utility>
#include <vector>

#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/HwKor91xx.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "testing/ScriptedMessageBoxes.h"

namespace trvdev32_test {
namespace {

// Watches simulated ports to check what a laser pulse request does at two levels. The driver tests
// put a machine straight into the driver's state and keep every write to the pulse port with its
// time, so both the pulse bit and its length can be read back. The facade tests call the layer
// above and compare the voltage port, the log and the message boxes. Requests run synchronously:
// by the time a call returns, its writes and log lines are there to be compared.
constexpr WORD kLaserPulsePort = 0xBB00;
constexpr WORD kDac0Port = 0xAF00;
constexpr WORD kPulseBit = 1u << 14;

class DriverPulseTest : public FacadeTest {
protected:
    DriverPulseTest()
    {
        // The device must be in the driver's state before its cards are created, and emulation is
        // switched off so that the writes reach the simulated port.
        trvdriver::State().device = std::make_unique<CHwKo7000>();
        trvdriver::State().device->CreateCards();
        trvdriver::State().device->SetEmulation(0);
        sim.SetWriteObserver(kLaserPulsePort, [this](WORD value, uint64_t time) { pulses.emplace_back(value, time); });
    }
    std::vector<std::pair<WORD, uint64_t>> pulses;
};

TEST_F(DriverPulseTest, AnOffRequestNeverFires)
{
    TRVDRIVER_SetLaserpulsExplizit(0, 500);
    EXPECT_EQ(1u, CountLines("SetLaserpulsExplizit off "));
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(pulses.empty());
    for (const auto& write : pulses)
        EXPECT_EQ(0, write.first & kPulseBit);
}

TEST_F(DriverPulseTest, AnOnRequestFiresForItsDuration)
{
    TRVDRIVER_SetLaserpulsExplizit(1, 500);
    EXPECT_EQ(1u, CountLines("SetLaserpulsExplizit on "));
    // Exactly two writes are allowed, one that sets the bit and one that clears it; the indexing
    // below relies on that count.
    ASSERT_EQ(2u, pulses.size());
    EXPECT_NE(0, pulses[0].first & kPulseBit);
    EXPECT_EQ(0, pulses[1].first & kPulseBit);
    // The clock counts 1,000,000 per unit of duration, so 500 must give at least 500,000,000 and
    // less than 501,000,000.
    const uint64_t lit = pulses[1].second - pulses[0].second;
    EXPECT_GE(lit, uint64_t{500} * 1'000'000);
    EXPECT_LT(lit, uint64_t{501} * 1'000'000);
}

class FacadePulseTest : public trvdriver_test::Machine8000Test<CHwKor91xx> {
protected:
    FacadePulseTest()
    {
        // Type 38 is a KOR91xx record. Entry 111 is the maximal and entry 113 the rated power
        // percentage; both are in range here, so a test spoils just the one it is about.
        machine->SetMaschinenType({2, 2, 38});
        HDWSETUP_SetSetupValue(111, 100);
        HDWSETUP_SetSetupValue(113, 50);
    }
    ~FacadePulseTest() override { trvdev32::CloseHardwareInfo(); }
};

TEST_F(FacadePulseTest, TheVoltageComesFromThePercentagesFirst)
{
    TRVDEVIC_SetLaserpulsExplizit(1, 100);
    // Comparing the whole list also proves that the voltage is written once only.
    EXPECT_EQ((std::vector<WORD>{2047}), sim.WritesTo(kDac0Port));
    EXPECT_TRUE(trvdriver_test::LogHoldsInOrder({"SetPlotPower fuer Test 5.00 V ", "SetLaserpulsExplizit on "}));
}

TEST_F(FacadePulseTest, AnOffRequestForwardsAtOnce)
{
    // A maximum of 0 would stop an on request with a message, so this passes only if the off path
    // skips the percentage check.
    HDWSETUP_SetSetupValue(111, 0);
    TRVDEVIC_SetLaserpulsExplizit(0, 0);
    EXPECT_TRUE(sim.WritesTo(kDac0Port).empty());
    EXPECT_EQ(1u, CountLines("SetLaserpulsExplizit off "));
}

TEST_F(FacadePulseTest, AMaximumOutOfRangeIsShownAndNothingSwitches)
{
    for (double maximum : {0.0, 100.5}) {
        SCOPED_TRACE(maximum);
        // The recorder lives for one pass, so each bad value must raise exactly one box of its
        // own.
        testing_support::ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        HDWSETUP_SetSetupValue(111, maximum);
        TRVDEVIC_SetLaserpulsExplizit(1, 100);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_NE(std::string::npos,
                  boxes.Boxes()[0].text.find("F4870: Registry key \"PowerMaximalPercent\" not defined or not set. "
                                             "Please set the correct entry."))
            << boxes.Boxes()[0].text;
    }
    // Checked after the loop, this covers both bad values together.
    EXPECT_TRUE(sim.WritesTo(kDac0Port).empty());
    EXPECT_EQ(0u, CountLines("SetLaserpulsExplizit on "));
}

TEST_F(FacadePulseTest, ARatedPowerOutOfRangeNamesItsOwnEntry)
{
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    // The maximum stays at the fixture's valid 100, so the message can only come from the rated
    // entry.
    HDWSETUP_SetSetupValue(113, -1);
    TRVDEVIC_SetLaserpulsExplizit(1, 100);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("\"PowerRatedPercent\"")) << boxes.Boxes()[0].text;
    EXPECT_TRUE(sim.WritesTo(kDac0Port).empty());
}

}  // namespace
}  // namespace trvdev32_test
