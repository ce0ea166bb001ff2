// The two laser safety rules: the timed pulse on the engraving board's outputs, and the laser
// power over a table of inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/LaserPulse.h"
#include "Station/trvdriver_pc/include/KorLaserPower.h"
#include "Station/trvdriver_pc/tests/DriverTest.h"
#include "platform/ports/Rtime32.h"

namespace {

using kor_laser_power::KorLaserPower;
using kor_laser_power::KorPulseVoltage;
using kor_laser_power::Refusal;
using trvdriver_test::DriverTest;

constexpr WORD kOutputPort = 0xBB00;
// Bit 14 (0x4000) of the word written to kOutputPort. The pulse test masks with it, so the other
// bits of that word do not affect the result.
constexpr WORD kPulseBit = 1u << 14;

class LaserPulseTest : public DriverTest {};

// Each case replays the recorded port events in order: the pulse starts at the first write with
// kPulseBit set and ends at the next write with it clear. The on value 2 must not fire, so on
// counts only when it is exactly 1, not merely nonzero.
TEST_F(LaserPulseTest, PulseFiresOnlyWhenAskedOn)
{
    struct Case {
        BOOL on;
        DWORD ms;
        bool fires;
    };
    for (const Case& c : {Case{0, 500, false}, Case{2, 500, false}, Case{0, 0, false}, Case{1, 500, true}}) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " ms " << c.ms);
        CHwKo7000 machine;
        machine.SetEmulation(0);
        // Clears the record after construction and SetEmulation, so that port writes made by those
        // steps are not mistaken for the pulse.
        sim.ClearEvents();
        trvdriver::LaserPulseTimed(machine, c.on, c.ms);
        // Writes to the output port and the time between the pulse's start and end.
        bool set = false;
        bool clearedAfterSet = false;
        uint64_t pulseNs = 0;
        for (const testing_support::PortEvent& event : sim.Events()) {
            if (event.kind == testing_support::PortEvent::Kind::kOut && event.address == kOutputPort) {
                if ((event.value & kPulseBit) != 0)
                    set = true;
                else if (set)
                    clearedAfterSet = true;
            } else if (event.kind == testing_support::PortEvent::Kind::kDelay && set && !clearedAfterSet) {
                // Sums the delays inside the pulse only, so it may be waited out in several
                // pieces; waits before the start or after the end do not count.
                pulseNs += event.duration;
            }
        }
        EXPECT_EQ(c.fires, set);
        if (c.fires) {
            EXPECT_TRUE(clearedAfterSet) << "the pulse must end";
            // Widened to 64 bits before multiplying: 500 ms gives 500,000,000 ns, but in 32 bits
            // the product would wrap from 4295 ms on.
            EXPECT_EQ(uint64_t{c.ms} * 1'000'000, pulseNs);
        }
    }
}

TEST(KorLaserPowerTest, PowerTable)
{
    // The rows fill these fields by position, and swapping two neighbouring doubles still
    // compiles, so keep the order in step with the call below.
    struct Case {
        const char* name;
        double maximum, rated, days, fullPowerDays;
        bool button;
        double reduction, filePower;
        bool kor93xx;
        Refusal refusal;
        double output;
        bool writeBack;
    };
    // Every ordered comparison with NaN is false, so a check that only looks for values too low or
    // too high would let it through; these rows guard against that.
    const double nan = std::nan("");
    // The expected outputs fit this arithmetic: 80 + 20 * 150 / 300 = 90 percent, times file power
    // 50 percent, gives 4.5 where 10.0 is full. A reduction of 10 makes it 80 and 4.0, while 95 is
    // not below 90 and is ignored. 600 days would give 120, held at 100; -300 days with rated 50
    // gives 0 and is refused. File power 500 counts as 100. The kor93xx rows expect values on
    // another scale, 60 at full power.
    const Case cases[] = {
        {"maximum 0", 0, 80, 150, 300, false, 0, 50, false, Refusal::kMaximum, 0, false},
        {"maximum above 100", 100.5, 80, 150, 300, false, 0, 50, false, Refusal::kMaximum, 0, false},
        {"maximum not a number", nan, 80, 150, 300, false, 0, 50, false, Refusal::kMaximum, 0, false},
        {"rated 0", 100, 0, 150, 300, false, 0, 50, false, Refusal::kRated, 0, false},
        {"rated infinite", 100, INFINITY, 150, 300, false, 0, 50, false, Refusal::kRated, 0, false},
        {"half the ramp", 100, 80, 150, 300, false, 0, 50, false, Refusal::kNone, 4.5, false},
        {"reduction 10", 100, 80, 150, 300, true, 10, 50, false, Refusal::kNone, 4.0, false},
        {"reduction not below the ramp", 100, 80, 150, 300, true, 95, 50, false, Refusal::kNone, 4.5, false},
        {"reduction without the button", 100, 80, 150, 300, false, 10, 50, false, Refusal::kNone, 4.5, false},
        {"ramp past 100", 100, 80, 600, 300, false, 0, 100, false, Refusal::kNone, 10.0, false},
        {"full-power days unset", 100, 80, 150, 0, false, 0, 50, false, Refusal::kNone, 4.5, true},
        {"ramp at 0", 100, 50, -300, 300, false, 0, 50, false, Refusal::kDays, 0, false},
        {"file power 0", 100, 80, 150, 300, false, 0, 0, false, Refusal::kFilePower, 0, false},
        {"file power not a number", 100, 80, 150, 300, false, 0, nan, false, Refusal::kFilePower, 0, false},
        {"file power 500", 100, 80, 150, 300, false, 0, 500, false, Refusal::kNone, 9.0, false},
        {"maximum 80", 80, 80, 150, 300, false, 0, 50, false, Refusal::kNone, 3.6, false},
        {"duty at full power", 100, 100, 0, 300, false, 0, 100, true, Refusal::kNone, 60, false},
        {"duty at 11.4 %", 100, 100, 0, 300, false, 0, 11.4, true, Refusal::kNone, 10, false},
        {"duty between points", 100, 100, 0, 300, false, 0, 27, true, Refusal::kNone, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = KorLaserPower(c.maximum, c.rated, c.days, c.fullPowerDays, c.button, c.reduction,
                                          c.filePower, c.kor93xx);
        EXPECT_EQ(c.refusal, result.refusal);
        // Refused rows expect 0 here as well, so a refusal must not leave a computed power behind;
        // a NaN output fails the comparison too.
        EXPECT_NEAR(c.output, result.output, 1e-9);
        EXPECT_EQ(c.writeBack, result.writeBackFullPowerDays);
    }
    EXPECT_EQ(111, kor_laser_power::RefusalEntry(Refusal::kMaximum));
    EXPECT_EQ(113, kor_laser_power::RefusalEntry(Refusal::kRated));
    EXPECT_EQ(115, kor_laser_power::RefusalEntry(Refusal::kDays));
}

// The output is the product of both percentages on a scale of 10: 80 percent of 50 percent is 40
// percent, hence 4.0. Out-of-range or NaN inputs are refused with output 0.
TEST(KorLaserPowerTest, PulseVoltage)
{
    struct Case {
        double maximum, rated;
        Refusal refusal;
        double volts;
    };
    for (const Case& c : {Case{80, 50, Refusal::kNone, 4.0}, Case{100, 100, Refusal::kNone, 10.0},
                          Case{0, 50, Refusal::kMaximum, 0}, Case{150, 50, Refusal::kMaximum, 0},
                          Case{80, -1, Refusal::kRated, 0}, Case{80, std::nan(""), Refusal::kRated, 0}}) {
        SCOPED_TRACE(testing::Message() << c.maximum << " " << c.rated);
        const auto result = KorPulseVoltage(c.maximum, c.rated);
        EXPECT_EQ(c.refusal, result.refusal);
        EXPECT_NEAR(c.volts, result.output, 1e-9);
    }
}

}  // namespace
