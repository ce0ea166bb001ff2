// The drive-control board: power-on sequence, voltages, stepper, light barrier, sensors.
#include "Station/card7000/tests/CardTest.h"

#include <cmath>
#include <limits>

#include "Station/card7000/QDX7000.h"

namespace card7000_test {
namespace {

using DriveControlBoard = CardTest;

// The timing unit is reached through two ports: the index written to 0xC700 selects where the next
// data written to 0xCB00 goes, so the order of the two matters.
Step Index(WORD index) { return Step::Out(0xC700, index); }
Step Data(WORD data) { return Step::Out(0xCB00, data); }

TEST_F(DriveControlBoard, PowerOnProgramsTheTimingUnit)
{
    EXPECT_EQ(1, QDX7000_InitPowerOn());
    std::vector<Step> golden = {Index(5), Data(4), Index(1), Data(0xA000), Step::SleepMs(10),
                                Index(5), Data(1), Index(1), Data(0x0401), Step::SleepMs(10)};
    // These eight words go out without a new index, so index 1 from the step before stays
    // selected. Each one is followed by its own 10 ms sleep.
    for (WORD data : {0x09AA, 0x0A6A, 0x0B55, 0x0CA5, 0x0DAA, 0x0EAA, 0x0FAA, 0x4A1E}) {
        golden.push_back(Data(data));
        golden.push_back(Step::SleepMs(10));
    }
    EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(), golden));
}

TEST_F(DriveControlBoard, PowerOnInEmulationMakesNoDelay)
{
    Emulate();
    EXPECT_EQ(1, QDX7000_InitPowerOn());
    EXPECT_EQ(0u, sim.Clock().DelayCount());
    // Emulation drops the delays but not the writes: four index and four data writes in the two
    // opening groups, then eight data words, make 16.
    EXPECT_EQ(16u, sim.WritesTo(0xCB00).size() + sim.WritesTo(0xC700).size());
}

TEST_F(DriveControlBoard, VoltagesFillTheirHalfAndKeepTheOther)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*set)(double);
        double volts;
        WORD address;
        WORD before;  // shadow of the other half, set through the other function first
        WORD written;
    };
    // Ten volts fill the byte, so 4 V gives 4 / 10 * 255 = 102 = 0x66 and 2 V gives 51 = 0x33.
    // Values outside 0 to 10 V are limited, and NaN gives 0xFF for KO. The LDK voltage sits in the
    // high byte of 0x4B00 and the LENZE speed in the low byte, so 0xFF66 holds both.
    const Case cases[] = {
        {"KO 12 V", QDX7000_SetKOFokusspannung, 12.0, 0x4300, 0, 0x00FF},
        {"KO 4 V", QDX7000_SetKOFokusspannung, 4.0, 0x4300, 0, 0x0066},
        {"KO NaN", QDX7000_SetKOFokusspannung, nan, 0x4300, 0, 0x00FF},
        {"KO -3 V", QDX7000_SetKOFokusspannung, -3.0, 0x4300, 0, 0x0000},
        {"LDK -1 V keeps LENZE", QDX7000_SetLDKFokusspannung, -1.0, 0x4B00, 0x0066, 0x0066},
        {"LDK 10 V keeps LENZE", QDX7000_SetLDKFokusspannung, 10.0, 0x4B00, 0x0066, 0xFF66},
        {"FET 2 V", QDX7000_SetFETSpeedVoltage, 2.0, 0x4F00, 0, 0x3300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shadows remember the other half of a register, so a value left by an earlier case
        // would show up in this one.
        card7000::ResetPortShadows();
        // A nonzero before always means 4 V, which gives 0x66. A case with another value would
        // need a change here.
        if (c.before != 0)
            QDX7000_SetLENZESpeedVoltage(4.0);
        sim.ClearEvents();
        c.set(c.volts);
        ASSERT_FALSE(sim.WritesTo(c.address).empty());
        EXPECT_EQ(c.written, sim.WritesTo(c.address).back());
    }
    EXPECT_GE(CountLines("CQDXCard::SetLDKFokusspannung 0.00 V "), 1u);
    EXPECT_GE(CountLines("CQDXCard::SetLDKFokusspannung 10.00 V "), 1u);
}

TEST_F(DriveControlBoard, LenzeSpeedWritesTheByteAndTheTimingUnit)
{
    // The high byte is filled first so that the LENZE write has something to keep: 0xFF66. The
    // same 0x66 also goes to the timing unit, as 0x0666.
    QDX7000_SetLDKFokusspannung(10.0);
    sim.ClearEvents();
    QDX7000_SetLENZESpeedVoltage(4.0);
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(),
        {Step::Out(0x4B00, 0xFF66), Index(5), Data(4), Index(1), Data(0x0666), Step::SleepMs(10)}));
}

TEST_F(DriveControlBoard, SensitivityAndStepperRegisters)
{
    struct Case {
        double percent;
        int highByte;
        WORD written;
    };
    // Full scale is 255 and fractions are cut off: 50 % is 127.5 and gives 0x7F, 1 % is 2.55 and
    // gives 2. Unlike the voltages, the other byte is not kept: after 0xFF00 the next write is
    // 0x007F.
    for (const Case& c : {Case{100.0, 1, 0xFF00}, Case{50.0, 0, 0x007F}, Case{1.0, 0, 0x0002}, Case{150.0, 0, 0x00FF},
                          Case{-5.0, 1, 0x0000}, Case{std::nan(""), 0, 0x0000}}) {
        SCOPED_TRACE(c.percent);
        QDX7000_Set2LevelSensitivity(c.percent, c.highByte);
        EXPECT_EQ(c.written, sim.WritesTo(0x4700).back());
    }

    QDX7000_OneSMStep();
    QDX7000_LichtschrankeReset();
    // The motor step pulses bit 0 once and the light barrier reset pulses bit 4 twice, both on the
    // same port. The reset ends with a 200 ms sleep.
    EXPECT_EQ((std::vector<WORD>{0x0001, 0x0000, 0x0010, 0x0000, 0x0010, 0x0000}), sim.WritesTo(0x5700));
    EXPECT_EQ(Step::SleepMs(200), sim.WritesAndSleeps().back());
    EXPECT_EQ(0x5700, QDX7000_GetSMStepAdresse());

    // Speed and the light barrier share bit 4 of 0x5F00; the direction is bit 0.
    sim.ClearEvents();
    QDX7000_SetSMSpeed(0);
    QDX7000_LichtschrankeEin();
    QDX7000_SetSMDirection(1);
    QDX7000_LichtschrankeAus();
    QDX7000_SetSMSpeed(1);
    // Speed 0 sets bit 4 and switching the barrier on clears it, followed by 3 ms. The direction
    // change sets bit 0 between two 1 ms sleeps. Switching the barrier off sets bit 4 again and
    // keeps the direction, hence 0x0011, and speed 1 clears it.
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(), {Step::Out(0x5F00, 0x0010), Step::Out(0x5F00, 0x0000), Step::SleepMs(3),
                                Step::SleepMs(1), Step::Out(0x5F00, 0x0001), Step::SleepMs(1),
                                Step::Out(0x5F00, 0x0011), Step::Out(0x5F00, 0x0001)}));
}

TEST_F(DriveControlBoard, SensorsReadTheirBits)
{
    struct Case {
        const char* name;
        int (*test)();
        WORD status;
        int result;
    };
    // The polarity differs between inputs. A set bit gives 0 for the left and right sensors but 1
    // for the focus status and head ready. Bit 1 serves both switches with opposite sense, and bit
    // 13 means move possible to one function and light barrier interrupted to another.
    const Case cases[] = {
        {"left sensor free", QDX7000_TestLeftSensor, 0x0000, 1},
        {"left sensor", QDX7000_TestLeftSensor, 1u << 11, 0},
        {"right sensor", QDX7000_TestRightSensor, 1u << 12, 0},
        {"left switch", QDX7000_TestLeftSchalter, 1u << 1, 0},
        {"right switch free", QDX7000_TestRightSchalter, 1u << 1, 1},
        {"focus status", QDX7000_TestKOFokstat, 1u << 9, 1},
        {"head ready", QDX7000_HeadReady, 1u << 3, 1},
        {"head not ready", QDX7000_HeadReady, 0, 0},
        {"move possible", QDX7000_MoveToEngPosPossible, 1u << 13, 1},
        {"light barrier free", QDX7000_LichtschrankeAbfragen, 0, 1},
        {"light barrier interrupted", QDX7000_LichtschrankeAbfragen, 1u << 13, 0},
        {"ink", QDX7000_EnoughInk, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.SetDefaultRead(0x5300, c.status);
        EXPECT_EQ(c.result, c.test());
    }
    EXPECT_EQ(1u, CountLines("CQDXCard::LichtschrankeAbfragen() Light barrier interrupted "));
    // A blocked sensor or barrier is a plain result and must not record an error.
    EXPECT_EQ(0, TRVERROR_IsError());
}

TEST_F(DriveControlBoard, LowInkIsAnErrorAlsoInEmulation)
{
    Emulate();
    // Bit 4 reports low ink. The port is read once even in emulation, so this answer comes from
    // the hardware input.
    sim.SetDefaultRead(0x5300, 1u << 4);
    EXPECT_EQ(0, QDX7000_EnoughInk());
    EXPECT_EQ(1, TRVERROR_IsError());
    EXPECT_EQ(4503u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, sim.ReadCount(0x5300));
}

TEST_F(DriveControlBoard, EmulationReportsReadinessAndLeavesTheDrives)
{
    Emulate();
    // With all bits set the light barrier would count as interrupted on hardware. The answer 1 and
    // the empty record show that emulation does not read the port.
    sim.SetDefaultRead(0x5300, 0xFFFF);
    EXPECT_EQ(1, QDX7000_HeadReady());
    EXPECT_EQ(1, QDX7000_MoveToEngPosPossible());
    EXPECT_EQ(1, QDX7000_LichtschrankeAbfragen());
    QDX7000_SetLENZESpeedVoltage(5.0);
    QDX7000_SetFETSpeedVoltage(5.0);
    QDX7000_SetSMDirection(1);
    EXPECT_TRUE(sim.Events().empty());
}

}  // namespace
}  // namespace card7000_test
