// CHwWRP8001 and CHwWRP8011 on the controller model: the status evaluation, the operations
// that go through the embedded controller object, plot and scan focus through the scanner
// drive unit's procedures, the stop after the initialisation and the xenon lamp.
#include "Station/trvdriver_pc/HwWRP8000.h"

#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"

namespace trvdriver_test {
namespace {

// Runs the same checks on CHwWRP8001 and CHwWRP8011 and then adds a few for single machines. A
// call on the plotter passes to its embedded controller object, which sends a command to the
// controller model; inputs and prepared answers come back the same way. Results are judged by
// return values, the last error and log lines. The log lines name the class that did the work,
// which shows the path a call took.
constexpr WORD kXenonInput = 1u << 11;
constexpr WORD kNotReadyInput = 1u << 13;

// The base class depends on the template parameter, so the typed tests must reach inherited
// members through this->.
template <class Plotter>
class Wrp8000Test : public Machine8000Test<Plotter> {};

using Plotters = testing::Types<CHwWRP8001, CHwWRP8011>;

// The class name of the log lines.
template <class Plotter>
const char* Name();
// The general template is declared without a body, so a plotter added to the list needs its own
// specialisation or the focus test will not link.
template <>
const char* Name<CHwWRP8001>() { return "CHwWRP8001"; }
template <>
const char* Name<CHwWRP8011>() { return "CHwWRP8011"; }

TYPED_TEST_SUITE(Wrp8000Test, Plotters);

TYPED_TEST(Wrp8000Test, StatusEvaluationOfTheCovers)
{
    // The elements are the indexes of the status entries set to 1; all the others stay 0.
    struct Case {
        const char* name;
        std::initializer_list<int> elements;
        DWORD error;  // 0: nothing recorded
    };
    // When several entries are set, one error wins: the service cover (2) before the cover (1),
    // and the cover before the lock (3). So {1, 2} gives 2134 and {1, 3} gives 2122.
    const Case cases[] = {
        {"service cover", {2}, 2134},
        {"cover", {1}, 2122},
        {"cover not locked", {3}, 2133},
        {"service cover and cover", {1, 2}, 2134},
        {"cover and lock", {1, 3}, 2122},
        {"the other bits", {0, 4, 5, 6, 7, 9, 12, 14, 15}, 0},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVERROR_ClearError();
        DWORD status[CHw8000::kStatusEntries] = {};
        for (int element : c.elements)
            status[element] = 1;
        this->machine->DecodDevReady(status);
        // TRVERROR_IsError() has to be asked first, because TRVERROR_GetLastError() still returns
        // the old number after a clear. Without it the cases expecting 0 would see the error of an
        // earlier case.
        EXPECT_EQ(c.error, TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u);
    }
    TRVERROR_ClearError();
    this->machine->DecodDevReady(nullptr);
    EXPECT_EQ(0, TRVERROR_IsError());

    // Not ready: the controller object reads the status word and the plotter evaluates it.
    this->controller.SetInputs(kNotReadyInput);
    // Bit 3 of the status word becomes entry 3 of the decoded array, hence the same 2133 as for
    // the cover that is not locked.
    this->controller.SetAnswer("St", StatusAnswer(1u << 3));
    EXPECT_EQ(0, this->machine->GetDeviceReady());
    EXPECT_EQ(2133u, TRVERROR_GetLastError());
}

TYPED_TEST(Wrp8000Test, CommandsGoThroughTheControllerObject)
{
    TypeParam* machine = this->machine;
    ASSERT_NE(nullptr, machine->GetCHw8000Ptr());
    // The embedded object points back to the plotter that holds it, which is how it can hand the
    // status over for evaluation.
    EXPECT_EQ(machine, machine->GetCHw8000Ptr()->GetDevice());

    this->controller.SetAnswer("Gs", "600");
    WORD rpm = 0;
    EXPECT_EQ(1, machine->GetDrumSpeed(&rpm));
    EXPECT_EQ(600, rpm);
    EXPECT_EQ(0, machine->GetDrumSpeed(nullptr));
    // The accepted band is 50 to either side of the requested speed, so the prepared answer of 600
    // lies within 550 to 650 and the wait succeeds.
    EXPECT_EQ(1, machine->WaitForDrumSpeed(600, 0));
    EXPECT_EQ(1u, CountLines("CHw8000::WaitForDrumSpeed 600  range:550 - 650 "));

    EXPECT_EQ(1, machine->SendKommando("Sa"));
    this->controller.SetAnswer("Rn", "8.11");
    char answer[256] = {};
    EXPECT_EQ(1, machine->SendKommandoWithAnswer("Rn", answer));
    EXPECT_STREQ("8.11", answer);
    const auto sent = this->Commands();
    // The speed is asked twice, once by GetDrumSpeed() and once by the wait.
    EXPECT_TRUE(HoldsInOrder(sent, {"Gs", "Gs", "Sa", "Rn"}));
    // The 8000 frames: the length byte carries bit 7.
    const auto bytes = this->controller.BytesTaken();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(0x80, bytes.front() & 0x80);
}

TYPED_TEST(Wrp8000Test, PlotAndScanFocusThroughTheDriveUnit)
{
    const std::string name = Name<TypeParam>();
    const double values[3] = {0, 5, 10};
    const double points[3] = {0, 100, 200};
    EXPECT_EQ(1, this->machine->SetPlotFokus(80.0, values, points, 3, 0.0));
    EXPECT_TRUE(LogHoldsInOrder({name + "::SetPlotFokus ", "CDevice::SetPlotFokusNRV 80 ", "NRV-Focus: 80 um"}));
    // The last argument but one selects the light source named in the log: 1 for xenon, 0 for the
    // laser diode.
    EXPECT_EQ(1, this->machine->SetScanFokus(120.0, values, points, 3, 2.0, 1, 0));
    EXPECT_TRUE(LogHoldsInOrder({name + "::SetScanFokus ", "CDevice::SetScanFokusNRV Xenon 120 "}));
    EXPECT_EQ(1, this->machine->SetScanFokus(120.0, values, points, 3, 2.0, 0, 0));
    EXPECT_EQ(1u, CountLines("CDevice::SetScanFokusNRV Laserdiode 120 "));

    TRVERROR_ClearError();
    // NaN makes every ordered comparison false, so a limit check that only asks whether a value is
    // too small or too large would not catch it. The call must fail with 2109.
    EXPECT_EQ(0, this->machine->SetPlotFokus(std::numeric_limits<double>::quiet_NaN(), values, points, 3, 0.0));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
}

TYPED_TEST(Wrp8000Test, XenonThroughTheControllerObject)
{
    // The lamp state is read from this input and not remembered from SetXenon(), so the input is
    // set to the wanted state before each switch.
    this->controller.SetInputs(kXenonInput);
    EXPECT_EQ(1, this->machine->IsXenonOn());
    EXPECT_EQ(1, this->machine->SetXenon(1));
    EXPECT_EQ(1u, CountLines("CHw8000::SetXenon(1) with 1 finished"));
    this->controller.SetInputs(0);
    EXPECT_EQ(0, this->machine->IsXenonOn());
    EXPECT_EQ(1, this->machine->SetXenon(0));
    EXPECT_EQ(1u, CountLines("CHw8000::SetXenon(0) with 1 finished"));
}

TYPED_TEST(Wrp8000Test, AscentsOfThePlotter)
{
    EXPECT_DOUBLE_EQ(0.005, this->machine->GetSpindleAscent());
    this->machine->SetSMSpeedHigh(1);
    EXPECT_DOUBLE_EQ(1.0, this->machine->GetSMSpeedFaktor());
}

using Wrp8001Test = Machine8000Test<CHwWRP8001>;
using Wrp8011Test = Machine8000Test<CHwWRP8011>;

TEST_F(Wrp8001Test, StopsTheMotorAfterTheInitialisation)
{
    EXPECT_EQ(1, machine->StopAfterInit());
    EXPECT_EQ((std::vector<std::string>{"So"}), Commands());
}

// The 8011 keeps the stop of its 7001 base, the motor off as on every machine; only the
// 8001 has to bring it back over the 7002's "no stop".
TEST_F(Wrp8011Test, StopsTheMotorAsItsBaseDoes)
{
    EXPECT_EQ(1, machine->StopAfterInit());
    EXPECT_EQ((std::vector<std::string>{"So"}), Commands());
}

TEST(Wrp7002, SendsNoStopAfterTheInitialisation)
{
    // The simulator is declared first and so destroyed last; the controller model and the machine
    // may use it until they are gone.
    testing_support::PortSimulator sim;
    testing_support::ControllerModel controller{sim, testing_support::ControllerModel::Frames::k7000};
    CHwWRP7002 machine;
    machine.SetEmulation(0);
    EXPECT_EQ(1, machine.StopAfterInit());
    // The call reports success although no command went out.
    EXPECT_TRUE(controller.Received().empty());
}

// This test uses the plain driver fixture, so it brings its own controller model and lets the
// driver choose the device class from the machine type.
TEST_F(DriverTest, ADrumScannerOfType9SwitchesItsXenonThroughTheController)
{
    testing_support::ControllerModel controller{sim, testing_support::ControllerModel::Frames::k8000};
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(0x80000 | 1u, 0, 9, 0));
    CDevice* device = trvdriver::State().device.get();
    // The cast also accepts classes derived from CHwWRP8001. The pointer is borrowed from the
    // global state and ends with TRVDRIVER_ClearMaschinenType().
    ASSERT_NE(nullptr, dynamic_cast<CHwWRP8001*>(device));
    controller.SetInputs(kXenonInput);
    EXPECT_EQ(1, TRVDRIVER_TurnXenonOn(1));
    EXPECT_EQ(1, TRVDRIVER_IsXenonOn());
    EXPECT_EQ(1u, CountLines("CHw8000::SetXenon(1) with 1 finished"));
    EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
}

}  // namespace
}  // namespace trvdriver_test
