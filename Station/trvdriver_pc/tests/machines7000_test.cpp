// The 7000-series classes: constructor values and log lines, the engraver's shutters, the
// plotters' machine-on and sensors, the drum scanner without I/O and engraving board.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include <memory>

#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/HwWDS7000.h"
#include "Station/trvdriver_pc/HwWRP7000.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/HeadModel.h"

namespace trvdriver_test {
namespace {

using testing_support::ControllerModel;
using testing_support::HeadModel;

constexpr WORD kOkOutputs = 0xAB00;

// The two models are attached to the simulator of the base fixture, which exists before these
// members are constructed. Each test creates its own machine and takes it out of emulation when it
// needs port traffic.
class Machines7000Test : public DriverTest {
protected:
    ControllerModel controller{sim, ControllerModel::Frames::k7000};
    HeadModel head{sim};
};

TEST_F(Machines7000Test, ConstructorsSetTheirValuesAndLogInOrder)
{
    HDWSETUP_SetSetupValue(0, 0);
    HDWSETUP_SetSetupValue(22, 5000);
    HDWSETUP_SetSetupValue(21, 5000);  // the emulated engraver has its fixing roller
    // The two plotters share ascent and top speed, so the ramp time (23 against 37) tells them
    // apart. The drum scanner has the same three numbers as the first plotter and differs here by
    // its log lines alone.
    struct Case {
        std::function<CHw7000*()> make;
        std::vector<std::string> constructed;
        std::vector<std::string> destroyed;
        double ascent;
        double maxSpeed;
        WORD ramp1200;
    } cases[] = {
        {[] { return new CHwKo7000; },
         {"Konstruktor CDevice ", "Konstruktor CHw7000 ", "Konstruktor CHwKo7000 "},
         {"Destruktor CHwKo7000 ", "Destruktor CHw7000 ", "Destruktor CDevice "}, 0.0125, 1200, 12},
        {[] { return new CHwWRP7001; },
         {"Konstruktor CHw7000 ", "Konstruktor CHwWRP7000 ", "Konstruktor CHwWRP7001 "},
         {"Destruktor CHwWRP7001 ", "Destruktor CHwWRP7000 ", "Destruktor CHw7000 "}, 0.005, 1000, 23},
        {[] { return new CHwWRP7002; },
         {"Konstruktor CHwWRP7000 ", "Konstruktor CHwWRP7002 "},
         {"Destruktor CHwWRP7002 ", "Destruktor CHwWRP7000 "}, 0.005, 1000, 37},
        {[] { return new CHwWDS7000; },
         {"Konstruktor CHw7000 ", "Konstruktor CHwWDS7000 "},
         {"Destruktor CHwWDS7000 ", "Destruktor CHw7000 "}, 0.005, 1000, 23},
    };
    for (const Case& c : cases) {
        testing_support::SendLogToFile();
        // The log keeps growing over the cases, so the lines of this machine are cut out from this
        // index on.
        const size_t before = LogLines().size();
        std::unique_ptr<CHw7000> machine(c.make());
        EXPECT_EQ(c.ascent, machine->GetSpindleAscent());
        // Clearing value 46 first proves that SpeedToVoltage stores the top speed of this very
        // class there. Half the top speed must give about 5 V: for the first case 600 of 1200.
        HDWSETUP_SetSetupValue(46, 0);
        EXPECT_NEAR(5.0, machine->SpeedToVoltage(static_cast<WORD>(c.maxSpeed / 2)), 0.02);
        EXPECT_EQ(c.maxSpeed, HDWSETUP_GetSetupValue(46));
        HDWSETUP_SetSetupValueEx(72, "0");
        EXPECT_EQ(c.ramp1200, machine->RampTime(1200));
        // Destroying the machine before the log is read brings the destructor lines into the
        // slice. The delete goes through a CHw7000 pointer, so the derived destructor lines depend
        // on a virtual destructor.
        machine.reset();
        const std::vector<std::string> all = LogLines();
        const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_TRUE(HoldsInOrder(lines, c.constructed)) << c.constructed.back();
        EXPECT_TRUE(HoldsInOrder(lines, c.destroyed)) << c.destroyed.front();
    }
}

TEST_F(Machines7000Test, EngraverShutters)
{
    CHwKo7000 machine;
    EXPECT_EQ(1, machine.SetShutterOpen(1));  // emulated: no board touched
    EXPECT_TRUE(sim.Events().empty());
    machine.SetEmulation(0);
    // Whatever leaving emulation may have put on the ports is dropped, so the checks below see the
    // shutter calls alone.
    sim.ClearEvents();
    EXPECT_EQ(1, machine.SetModenblende(1));
    // Both bits of 0x21 must be set in the last write, and both clear after the call with 0. The
    // mask leaves the other outputs in the same word out of the judgement.
    EXPECT_EQ(0x21, sim.WritesTo(kOkOutputs).back() & 0x21);
    EXPECT_EQ(1, machine.SetModenblende(0));
    EXPECT_EQ(0, sim.WritesTo(kOkOutputs).back() & 0x21);
    // The list covers the whole test so far, so it also shows that the emulated SetShutterOpen
    // call sent no command.
    EXPECT_EQ((std::vector<std::string>{"Be", "Ba"}), controller.Received());
    sim.ClearEvents();
    EXPECT_EQ(1, machine.SetShutterOpen(1));
    EXPECT_EQ(0x10, sim.WritesTo(kOkOutputs).back() & 0x10);
    // The steps are copied before the shutter closes, so the single wait of 1000 ms belongs to the
    // opening.
    const auto steps = sim.WritesAndSleeps();
    EXPECT_EQ(1, std::count(steps.begin(), steps.end(), testing_support::Step::SleepMs(1000)));
    EXPECT_EQ(1, machine.SetShutterOpen(0));
    EXPECT_EQ(0, sim.WritesTo(kOkOutputs).back() & 0x10);
}

TEST_F(Machines7000Test, PlotterMachineOnByGroup)
{
    // The group decides both the command and the output bit: group 0 ends with Sc and bit 0 clear,
    // group 1 ends with Pl and bit 0 set.
    struct Case {
        LONG group;
        const char* sent;
        const char* notSent;
        WORD bit0;
    } cases[] = {{0, "Sc", "Pl", 0}, {1, "Pl", "Sc", 1}};
    for (const Case& c : cases) {
        CHwWRP7001 plotter;
        plotter.SetMaschinenType({1, c.group, 5});
        plotter.SetEmulation(0);
        sim.ClearEvents();
        // The controller model outlives each plotter and keeps earlier commands. Without this
        // offset the Sc of the first case would break the notSent check of the second.
        const size_t before = controller.Received().size();
        EXPECT_EQ(1, plotter.OtherCardsInit());
        const std::vector<std::string> all = controller.Received();
        const std::vector<std::string> received(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(c.sent, received.back());
        EXPECT_EQ(received.end(), std::find(received.begin(), received.end(), c.notSent));
        EXPECT_EQ(c.bit0, sim.WritesTo(kOkOutputs).back() & 1);
    }
}

TEST_F(Machines7000Test, TheSecondPlotterSendsNoStopAtMachineOn)
{
    CHwWRP7002 plotter;
    plotter.SetMaschinenType({1, 1, 6});
    plotter.SetEmulation(0);
    // The model is given its reply to Dk before the machine-on asks for it. The exact list
    // afterwards leaves no room for a further command before or after Pl.
    controller.SetAnswer("Dk", "WRP7002");
    EXPECT_EQ(1, plotter.MaschineEin());
    const std::vector<std::string> received = controller.Received();
    EXPECT_EQ((std::vector<std::string>{"Dk", "Pl"}), received);
}

TEST_F(Machines7000Test, PlotterSensorsAreInverted)
{
    CHwWRP7000 plotter;
    plotter.SetEmulation(0);
    // The head model's sensors read 1 while inactive: the plotter sees them as active.
    EXPECT_EQ(1, plotter.TestSensor(0));
    EXPECT_EQ(1, plotter.TestFront());
    head.SetInputAt(HeadModel::Input::kLeftSensor, 0);
    head.SetInputAt(HeadModel::Input::kRightSensor, 0);
    EXPECT_EQ(0, plotter.TestSensor(0));
    EXPECT_EQ(0, plotter.TestFront());
    // The right sensor still reads 0 here, which the plotter takes as inactive, so the result 1
    // comes from the switch. The switch is not inverted: its 0 counts as active.
    head.SetInputAt(HeadModel::Input::kRightSwitch, 0);
    EXPECT_EQ(1, plotter.TestFront());  // the switch counts as well
}

TEST_F(Machines7000Test, DrumScannerHasNoControllerAndNoEngravingBoard)
{
    CHwWDS7000 scanner;
    char answer[64] = {};
    // The call succeeds without a controller by filling the caller's buffer with a fixed text,
    // which the model never sees.
    EXPECT_EQ(1, scanner.SendKommandoWithAnswer("Gs", answer));
    EXPECT_STREQ("WDS7000 no GVL-Card", answer);
    EXPECT_EQ(1, scanner.SendKommando("So"));
    scanner.SetEmulation(0);
    sim.ClearEvents();
    scanner.InitElectronik();
    // Two board initialisations must be absent, while the remaining ones must appear in the order
    // listed below.
    EXPECT_EQ(0u, CountLines("CHw7000 GVL_Init "));
    EXPECT_EQ(0u, CountLines("CHw7000 RXA_Init "));
    EXPECT_TRUE(LogHoldsInOrder({"CHwWDS7000 InitElectronik ", "CHw7000 PZJ_Init ", "CHw7000 QDX_Init ",
                                 "CHw7000 IPG_Init ", "CHw7000 PZE_Init ", "CHw7000 NRV_Init ",
                                 "InitForScanner7000  "}));
    EXPECT_TRUE(controller.Received().empty());
    // The events were cleared just before InitElectronik, so this covers each port access of the
    // initialisation.
    for (const auto& event : sim.Events())
        EXPECT_NE(0xC300, event.address);
    EXPECT_EQ(1, scanner.EncoderUebergaenge());
}

TEST_F(Machines7000Test, BaseMachineSwitchesNoXenonOn)
{
    CHwWRP7001 plotter;
    plotter.SetEmulation(0);
    sim.ClearEvents();
    EXPECT_EQ(1, plotter.SetXenon(1));
    // Switching on reports success but leaves no write or wait behind, whereas switching off does
    // reach the ports.
    EXPECT_TRUE(sim.WritesAndSleeps().empty());
    EXPECT_EQ(1, plotter.SetXenon(0));
    EXPECT_FALSE(sim.WritesAndSleeps().empty());
}

TEST_F(Machines7000Test, FrontPositionCommandsAreNotLogged)
{
    CHwKo7000 machine;
    machine.SetEmulation(0);
    EXPECT_EQ(1, machine.SendKommando("Fp000100"));
    EXPECT_EQ(1, machine.SendKommando("Hp000100"));
    // Both commands return 1, so the missing line for Fp comes from the logging and not from a
    // failed send. Hp, of the same form, is logged exactly once.
    EXPECT_EQ(0u, CountLines("CHw7000::SendKommando 'Fp000100' "));
    EXPECT_EQ(1u, CountLines("CHw7000::SendKommando 'Hp000100' "));
    EXPECT_EQ(0, machine.SendKommando(nullptr));
}

}  // namespace
}  // namespace trvdriver_test
