// CHw7000 (through the 7000 engraver CHwKo7000) on the controller and head models in hardware
// mode: the controller commands, machine-on, drum speed and ramp times, and the drum start-up.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include <cmath>

#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/HwWRP7000.h"
#include "platform/mfc/Afx.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/HeadModel.h"

namespace trvdriver_test {
namespace {

using testing_support::ControllerModel;
using testing_support::HeadModel;
using testing_support::HwViewCall;
using testing_support::PortEvent;
using testing_support::Step;

constexpr WORD kDac0 = 0xAF00;
constexpr WORD kOkOutputs = 0xAB00;

// Connects a controller speaking the 7000 frames and a head to the simulated ports. The tests
// build their machine themselves and mostly call SwitchToHardware before the first command, so
// that what is sent can be read back from the models.
class Hw7000Test : public DriverTest {
protected:
    // Emulation has to be off before commands reach the models. The events are cleared afterwards,
    // so port writes and delays from construction do not enter the counts of a test.
    void SwitchToHardware(CDevice& device)
    {
        device.SetEmulation(0);
        sim.ClearEvents();
    }
    // The number of delays of this length in the record.
    size_t Delays(uint64_t ms) const
    {
        // Matches the exact length, which keeps the 10 ms polls apart from the 250 ms ones. The
        // record starts at the last ClearEvents, so tests with several waits clear it in between.
        const auto steps = sim.WritesAndSleeps();
        return static_cast<size_t>(std::count(steps.begin(), steps.end(), Step::SleepMs(ms)));
    }
    // The message ids in the order they were shown, with hide and close calls left out; the
    // start-up tests read the phases reached from it.
    std::vector<DWORD> Shown() const
    {
        std::vector<DWORD> ids;
        for (const HwViewCall& call : window.Calls())
            if (call.kind == HwViewCall::Kind::kShow)
                ids.push_back(call.messageId);
        return ids;
    }

    ControllerModel controller{sim, ControllerModel::Frames::k7000};
    HeadModel head{sim};
};

TEST_F(Hw7000Test, FocusAndCounterCommands)
{
    CHwKo7000 machine;
    SwitchToHardware(machine);
    EXPECT_EQ(1, machine.ShowFokusOnDisplay(85));
    // A straight line from 0 um at 0 V to 1000 um at 10 V, so the expected voltage is the focus
    // divided by 100.
    const double focusTable[] = {0.0, 1000.0};
    const double voltageTable[] = {0.0, 10.0};
    // Values outside the three digits of the command are limited, not refused: -5 goes out as 000
    // and 1500 as 999, which the table turns into 9.99 V.
    EXPECT_EQ(1, machine.SetEngrFokus7000(-5, focusTable, voltageTable, 2));
    EXPECT_EQ(1, machine.SetEngrFokus7000(1500, focusTable, voltageTable, 2));
    // The counter is sent in tenths with six digits: 1234.5 becomes 012345.
    EXPECT_EQ(1, machine.SetBsZaehler(1234.5f));
    EXPECT_EQ((std::vector<std::string>{"Fo085", "Fo000", "Fo999", "Cs012345"}), controller.Received());
    EXPECT_EQ(1u, CountLines("7000er-Focus: 0.00 V    0 um"));
    EXPECT_EQ(1u, CountLines("7000er-Focus: 9.99 V   999 um"));

    // Not a number cannot be limited like the values above, so it is refused with 2109, as is a
    // negative counter.
    const double nan = std::nan("");
    EXPECT_EQ(0, machine.SetEngrFokus7000(nan, focusTable, voltageTable, 2));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_EQ(0, machine.SetBsZaehler(-1.0f));
    EXPECT_EQ(4u, controller.Received().size());  // nothing sent for the bad values
}

TEST_F(Hw7000Test, ScanFocusRangeOfTheLightSource)
{
    CHwKo7000 machine;
    SwitchToHardware(machine);
    struct Case {
        double focus;
        DWORD lightSource;
        const char* sent;
        const char* voltsLine;
    } cases[] = {
        {2400, 1, "Fo240", "CHwKo7000 SetFokusSpannung 0.00 "},
        {75, 1, "Fo075", "CHwKo7000 SetFokusSpannung 10.00 "},
        {9000, 1, "Fo240", "CHwKo7000 SetFokusSpannung 0.00 "},
        {10, 0, "Fo030", "CHwKo7000 SetFokusSpannung 10.00 "},
        {290, 0, "Fo290", "CHwKo7000 SetFokusSpannung 5.00 "},
    };
    // The voltage falls as the focus rises. With light source 1, 75 goes out unchanged at 10 V,
    // while 2400 and 9000 both end at 240 and 0 V. With light source 0, 10 is raised to 30 at 10
    // V, and 290 gives 5 V.
    for (const Case& c : cases) {
        // The 0.00 and 10.00 lines occur twice in the table, so each case is checked by the
        // increase and not by the total.
        const size_t before = CountLines(c.voltsLine);
        EXPECT_EQ(1, machine.SetScanFokus7000(c.focus, c.lightSource, 0)) << c.focus;
        EXPECT_EQ(c.sent, controller.Received().back()) << c.focus;
        EXPECT_EQ(before + 1, CountLines(c.voltsLine)) << c.focus;
    }
    EXPECT_EQ(5u, CountLines("SetScanFokus fertig "));
}

TEST_F(Hw7000Test, PlotPowerFormula)
{
    // The application object supplies the registry key under which the setting is stored, so it
    // has to exist before the profile value is written.
    CWinApp app("TRVDRIVER.DLL");
    app.SetRegistryKey("TarvoTrv");
    CHwKo7000 machine;
    SwitchToHardware(machine);
    struct Case {
        int increase;
        double power, focus;
        WORD rpm;
        const char* sent;
        WORD dac;
    } cases[] = {
        {0, 100, 40, 500, "Pp036", 592},
        {0, 0, 0, 0, "Pp010", 163},
        {0, 1000, 0, 0, "Pp250", 4095},
        {10, 150, 40, 500, "Pp087", 1434},
    };
    // The command and the converter carry the same power on two scales, 250 against 4095. With
    // everything at 0 the power is still 10, and 10 x 4095 / 250 = 163.8 is cut to 163. A power of
    // 1000 stops at 250 and 4095.
    for (const Case& c : cases) {
        app.WriteProfileInt("Settings", "IncreasePlotPower", c.increase);
        sim.ClearEvents();
        EXPECT_EQ(1, machine.SetPlotPower(c.power, c.focus, c.rpm));
        EXPECT_EQ(c.sent, controller.Received().back());
        // Comparing the whole vector also demands that the converter is written just once per
        // call; the events are cleared before each case for that reason.
        EXPECT_EQ(std::vector<WORD>{c.dac}, sim.WritesTo(kDac0)) << c.sent;
    }
    // Removes the write of the last case, so that the empty list below proves the refused value
    // did not reach the converter.
    sim.ClearEvents();
    EXPECT_EQ(0, machine.SetPlotPower(std::nan(""), 0, 0));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_TRUE(sim.WritesTo(kDac0).empty());
}

TEST_F(Hw7000Test, MachineOnCallsTheBoardsInOrder)
{
    CHwKo7000 machine;
    SwitchToHardware(machine);
    // Machine-on asks the controller with Dk, so the answer has to be in place before the call.
    controller.SetAnswer("Dk", "KO7000");
    EXPECT_EQ(1, machine.MaschineEin());
    EXPECT_TRUE(LogHoldsInOrder({"CHw7000 InitElectronik ", "CHw7000 PZJ_Init ", "CHw7000 GVL_Init ",
                                 "CHw7000::SendKommandoWithAnswer 'Dk' ", "CHw7000 QDX_Init ", "CHw7000 RXA_Init ",
                                 "CHw7000 IPG_Init ", "CHw7000 PZE_Init ", "CHw7000 NRV_Init ",
                                 "CHw7000::SendKommando 'So' "}));
    EXPECT_EQ((std::vector<std::string>{"Dk", "So"}), controller.Received());
    // PZJ before the controller, PZE after it; the engraving board without the simmer.
    const std::vector<PortEvent> events = sim.Events();
    // Returns the position of the first matching write, or events.size() if there is none. A
    // missing write therefore sorts behind every real event and makes a comparison below fail.
    auto firstWrite = [&](WORD address, WORD value) {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == PortEvent::Kind::kOut && events[i].address == address && events[i].value == value)
                return i;
        return events.size();
    };
    const size_t pzj = firstWrite(0x0302, 0);
    const size_t pzeControl = firstWrite(0x2F00, 0);
    const size_t pzeSequence = firstWrite(0x3F00, 0x1000);
    // The first access to 0xC300 of any kind, read or write, marks the start of the controller
    // link. The second loop condition ends the search at the first hit.
    size_t firstLink = events.size();
    for (size_t i = 0; i < events.size() && firstLink == events.size(); ++i)
        if (events[i].address == 0xC300)
            firstLink = i;
    EXPECT_LT(pzj, firstLink);
    EXPECT_LT(firstLink, pzeControl);
    EXPECT_LT(pzeControl, pzeSequence);
    // The chain of strict comparisons leaves the last position as the largest; being below
    // events.size(), it shows that the four events were all found.
    EXPECT_LT(pzeSequence, events.size());
    EXPECT_TRUE(sim.WritesTo(0xBF00).empty());
    // The shutters closed at the end: output bit 4 clear.
    ASSERT_FALSE(sim.WritesTo(kOkOutputs).empty());
    EXPECT_EQ(0, sim.WritesTo(kOkOutputs).back() & 0x10);
}

TEST_F(Hw7000Test, TheEcoDevicesStartTheEngravingBoardWithSimmer)
{
    // The name is set before the machine is built. The same register 0xBF00 that stays unwritten
    // for the default device in the machine-on test must be written here.
    SetDeviceName("KOR9312_EL8000");
    CHwKo7000 machine;
    SwitchToHardware(machine);
    EXPECT_EQ(1, machine.RXA_Init());
    EXPECT_FALSE(sim.WritesTo(0xBF00).empty());
}

TEST_F(Hw7000Test, ASilentControllerStopsMachineOnAtTheLink)
{
    CHwKo7000 machine;
    SwitchToHardware(machine);
    // The answer to Dk is prepared as in the successful test, so the failure is due to the timeout
    // alone. Machine-on ends in InitElectronik, and QDX_Init, which would follow the link, is not
    // reached.
    controller.SetFault(ControllerModel::Fault::kByteTimeout);
    controller.SetAnswer("Dk", "KO7000");
    EXPECT_EQ(0, machine.MaschineEin());
    EXPECT_EQ(1u, CountLines("Error in CHw7000 InitElectronik "));
    EXPECT_EQ(0u, CountLines("CHw7000 QDX_Init "));
    EXPECT_EQ(2143u, TRVERROR_GetLastError());
    EXPECT_EQ(0u, CountLines("Error in CDevice MaschineEin "));
}

TEST_F(Hw7000Test, SpeedToVoltageStoresTheClassMaximumOnce)
{
    HDWSETUP_SetSetupValue(0, 10);
    HDWSETUP_SetSetupValue(22, 1500);
    HDWSETUP_SetSetupValue(46, 0);
    HDWSETUP_SetSetupValue(21, 5000);  // the emulated engraver has its fixing roller
    {
        CHwKo7000 machine;
        // Speed 0 gives 0 V and leaves setup value 46 untouched; the first real speed is what
        // stores the maximum there.
        EXPECT_EQ(0.0, machine.SpeedToVoltage(0));
        EXPECT_EQ(0.0, HDWSETUP_GetSetupValue(46));
        // The engraver's maximum is 1200 although setup value 22 allows 1500: 600 / 1200 x 10 V =
        // 5 V. A speed of 1400 lies above it and stops at 10 V.
        EXPECT_NEAR(5.0, machine.SpeedToVoltage(600), 0.01);
        EXPECT_EQ(1200.0, HDWSETUP_GetSetupValue(46));
        EXPECT_NEAR(10.0, machine.SpeedToVoltage(1400), 1e-9);
    }
    // Back to 0, because a maximum already stored would be kept. The plotter then stores its own
    // 1000, so 500 gives 5 V.
    HDWSETUP_SetSetupValue(46, 0);
    CHwWRP7001 plotter;
    EXPECT_NEAR(5.0, plotter.SpeedToVoltage(500), 0.01);
    EXPECT_EQ(1000.0, HDWSETUP_GetSetupValue(46));
}

TEST_F(Hw7000Test, FixingRollerLimitsTheSpeed)
{
    HDWSETUP_SetSetupValue(21, 500);
    CHwKo7000 machine;
    SwitchToHardware(machine);
    struct Case {
        const char* inputStatus;
        WORD expected;
        BOOL mounted;
    } cases[] = {{"4", 500, 1}, {"1", 700, 0}};
    // With answer 4 the roller is mounted and 700 rpm is cut to the 500 of setup value 21; with
    // answer 1 the speed stays. The controller is asked again on each call, hence the two Ip
    // commands below.
    for (const Case& c : cases) {
        controller.SetAnswer("Ip", c.inputStatus);
        WORD rpm = 700;
        EXPECT_EQ(c.mounted, machine.IsFixrolChangeSpeed(&rpm));
        EXPECT_EQ(c.expected, rpm);
    }
    EXPECT_EQ((std::vector<std::string>{"Ip", "Ip"}), controller.Received());
}

TEST_F(Hw7000Test, RampTimeFromTheWaitTable)
{
    CHwKo7000 machine;
    struct Case {
        const char* stored;
        bool tooShort;
        const char* after;
    } cases[] = {
        {"5,5", true, "8,8,8,8,9,9,10,10,11,11,12,12,12"},
        {"0", false, "8,8,8,8,9,9,10,10,11,11,12,12,12"},
        {"", true, "8,8,8,8,9,9,10,10,11,11,12,12,12"},
        {"1,2,3,x,5,6,7,8,9,10,11,12,13", true, "8,8,8,8,9,9,10,10,11,11,12,12,12"},
        {"1 2;3,4,5,6,7,8,9,10,11,12,99999", true, "8,8,8,8,9,9,10,10,11,11,12,12,12"},
        {"1 2;3,4,5,6,7,8,9,10,11,12,13", false, "1 2;3,4,5,6,7,8,9,10,11,12,13"},
    };
    // The table needs 13 usable numbers, separated by comma, blank or semicolon. Too few entries,
    // a letter or 99999 bring the default table and a log line; a plain "0" brings the default
    // without one. A usable string stays as it was written.
    for (const Case& c : cases) {
        HDWSETUP_SetSetupValueEx(72, c.stored);
        const size_t before = CountLines("String zu kurz");
        machine.RampTime(100);
        EXPECT_EQ(before + (c.tooShort ? 1 : 0), CountLines("String zu kurz")) << c.stored;
        char text[256] = {};
        HDWSETUP_GetSetupValueEx(72, text, 255);
        EXPECT_STREQ(c.after, text) << c.stored;
    }
    // The short string makes the next call restore the default table, which the following speeds
    // are read from. Speed 0 needs no ramp, and 1299, 1300 and 65535 all get the last entry, 12.
    HDWSETUP_SetSetupValueEx(72, "5,5");
    EXPECT_EQ(0, machine.RampTime(0));
    EXPECT_EQ(8, machine.RampTime(250));
    EXPECT_EQ(12, machine.RampTime(1299));
    EXPECT_EQ(12, machine.RampTime(1300));
    EXPECT_EQ(12, machine.RampTime(65535));
    HDWSETUP_SetSetupValueEx(72, "1,2,3,4,5,6,7,8,9,10,11,12,13");
    EXPECT_EQ(13, machine.RampTime(5000));
}

TEST_F(Hw7000Test, WaitForDrumSpeedIsAComputedDelay)
{
    HDWSETUP_SetSetupValue(22, 1200);
    CHwKo7000 machine;
    SwitchToHardware(machine);
    // With no change of speed there is nothing to wait for, not even one poll.
    EXPECT_EQ(1, machine.WaitForDrumSpeed(400, 400));
    EXPECT_EQ(0u, sim.Clock().DelayCount());
    EXPECT_EQ(1, machine.WaitForDrumSpeed(400, 0));
    EXPECT_EQ(36u, Delays(250));
    // 36 waits of 250 ms are the 9 s of the ramp for 400 rpm. The clock's total confirms that no
    // delay of another length was added.
    EXPECT_EQ(36ull * 250'000'000ull, sim.Clock().DelayedNanoseconds());
    sim.ClearEvents();
    // 200 rpm more from 400: 2 x 200 x 12 / 1200 = 4 s, below the 9 s of the ramp.
    EXPECT_EQ(1, machine.WaitForDrumSpeed(600, 400));
    EXPECT_EQ(16u, Delays(250));
    HDWSETUP_SetSetupValue(22, 0);
    sim.ClearEvents();
    EXPECT_EQ(1, machine.WaitForDrumSpeed(400, 300));  // no maximum: the ramp time
    EXPECT_EQ(36u, Delays(250));
}

TEST_F(Hw7000Test, StartingUpShowsEachPhaseAndPasses)
{
    HDWSETUP_SetSetupValue(22, 1200);
    CHwKo7000 machine;
    SwitchToHardware(machine);
    int encoderReads = 0;
    // The level changes at every read, so each poll sees a transition; the PLL below behaves the
    // same way. The counters are captured by reference and have to outlive the last read.
    head.SetEncoder([&encoderReads](uint64_t, uint64_t) { return (encoderReads++ % 2) == 1; });
    int pllReads = 0;
    head.SetPll([&pllReads](uint64_t, uint64_t) { return (pllReads++ % 2) == 1; });
    controller.SetAnswer("Ip", "1");  // no fixing roller
    EXPECT_EQ(1, machine.StartingUp(300, 300));
    EXPECT_EQ((std::vector<DWORD>{3004, 3005, 3006}), Shown());
    ASSERT_FALSE(window.Calls().empty());
    EXPECT_EQ(HwViewCall::Kind::kHide, window.Calls().back().kind);
    // The drive's speed voltage settles 10 ms; the 11th transition passes before its wait.
    EXPECT_EQ(1u + 10u, Delays(10));
    // Five failed polls make 1.25 s and the settling another 2 s. The count is exact, so any
    // further wait in 250 ms steps would fail here.
    EXPECT_EQ(5u + 8u, Delays(250)); // in range at the 6th poll, then the settling
    EXPECT_EQ(1u, CountLines("CHw7000 StartingUp() correct finished "));
    EXPECT_EQ((std::vector<std::string>{"Ip", "Sa"}), controller.Received());
}

TEST_F(Hw7000Test, NoEncoderPulsesEndTheStartUp)
{
    CHwKo7000 machine;
    SwitchToHardware(machine);
    // Only the roller answer is prepared. The head model gets no encoder function, so its signal
    // does not change and the first phase cannot finish.
    controller.SetAnswer("Ip", "1");
    const uint64_t before = sim.Clock().Elapsed();
    EXPECT_EQ(0, machine.StartingUp(300, 300));
    EXPECT_EQ(1u, CountLines("CHw7000 EncoderUebergaenge  no pulses "));
    EXPECT_EQ(2102u, TRVERROR_GetLastError());
    EXPECT_EQ(1u + 2000u, Delays(10));  // the speed voltage, then one wait a poll
    // 2000 polls of 10 ms make the 20 s after which the missing pulses are reported as 2102. The
    // later phases are not shown.
    EXPECT_LE(20'000'000'000u, sim.Clock().Elapsed() - before);
    EXPECT_EQ(1u, CountLines("Error in StartingUp "));
    EXPECT_EQ((std::vector<DWORD>{3004}), Shown());
}

TEST_F(Hw7000Test, AnAbortDuringTheDrumWaitEndsItWithoutItsOwnError)
{
    HDWSETUP_SetSetupValue(22, 1200);
    CHwKo7000 machine;
    SwitchToHardware(machine);
    int pumps = 0;
    // The hook runs whenever the wait pumps messages and stands in for an abort from outside. At
    // the third pump it records 2002; the wait then ends after 3 of its 36 steps, returns 0 and
    // leaves 2002 as the last error.
    helpkit::SetCheckForMessageHookForTests([&] {
        if (++pumps == 3)
            TRVERROR_SetLastDebugError(2002, nullptr, "test", 1);
    });
    EXPECT_EQ(0, machine.WaitForDrumSpeed(400, 0));
    EXPECT_EQ(3u, Delays(250));
    EXPECT_EQ(2002u, TRVERROR_GetLastError());
}

}  // namespace
}  // namespace trvdriver_test
