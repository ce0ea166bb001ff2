// CHwKor91xx and CHwKor93xx on the controller model: the status reading, cooling water
// temperature and flow with their limits and hysteresis, the pause decision, the shutter and
// the supplies, and the machine switched on as the driver does it.
#include "Station/trvdriver_pc/HwKor91xx.h"

#include "Station/hwconf32/Hwconf32.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/ports/HeadModel.h"

namespace trvdriver_test {
namespace {

// Bit 13 of the input word, which makes IsMovePossible look at the status.
constexpr WORD kNotReadyInput = 1u << 13;

// Sets one bit per number, so Bits({12}) is 0x1000 and an empty list is 0.
unsigned Bits(std::initializer_list<int> bits)
{
    unsigned word = 0;
    for (int bit : bits)
        word |= 1u << bit;
    return word;
}

// The water readings are answered as one raw byte, not as digits. Values above 127 may become
// negative as char but keep their bits, so 156 is still sent as 0x9C.
std::string Raw(int value) { return std::string(1, static_cast<char>(value)); }

class Kor91xxTest : public Machine8000Test<CHwKor91xx> {
protected:
    // Each test starts with limits of 15 and 25 °C, no offset and a minimum flow of 1.0 l/min in
    // setup value 91. Tests that need others overwrite them before the check.
    Kor91xxTest()
    {
        SetDeviceName("KOR9112_EL8000");
        Limits(15, 25, 0);
        HDWSETUP_SetSetupValue(91, 1.0);
    }
    // Setup values 92 and 93 hold the temperature limits, and 94 an offset that is added to each
    // reading.
    static void Limits(double min, double max, double offset)
    {
        HDWSETUP_SetSetupValue(92, min);
        HDWSETUP_SetSetupValue(93, max);
        HDWSETUP_SetSetupValue(94, offset);
    }
    // Sets the raw answer first and then reads it through the machine, so the result already
    // includes the table and the offset.
    double Temperature(int raw)
    {
        controller.SetAnswer("Gt", Raw(raw));
        double value = 0;
        EXPECT_EQ(1, machine->GetCoolingWaterTemperature(&value));
        return value;
    }
};

TEST_F(Kor91xxTest, StatusTable)
{
    struct Case {
        std::initializer_list<int> elements;
        DWORD error;
    };
    // Here a set bit means a fault and no bit has to be set, so the empty list is good. Bits 12
    // and 13 alone are no fault for this decoder. With bits 2 and 6 together, bit 2 wins.
    const Case cases[] = {{{1}, 2128},  {{2}, 2122},  {{3}, 4865},  {{4}, 4864},   {{5}, 2126},     {{6}, 2124},
                          {{7}, 2125},  {{10}, 2150}, {{11}, 2131}, {{}, 0},       {{2, 6}, 2122},  {{12, 13}, 0}};
    for (const Case& c : cases) {
        TRVERROR_ClearError();
        DWORD status[20] = {};
        for (int element : c.elements)
            status[element] = 1;
        machine->DecodDevReady(status);
        EXPECT_EQ(c.error, TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u) << c.error;
    }
    TRVERROR_ClearError();
    controller.SetInputs(kNotReadyInput);
    controller.SetAnswer("St", StatusAnswer(Bits({3})));
    // Unlike a lesser status fault that is cleared again, bit 3 blocks the move and leaves 4865
    // pending.
    EXPECT_EQ(0, machine->IsMovePossible());
    EXPECT_EQ(4865u, TRVERROR_GetLastError());
    EXPECT_EQ(1, TRVERROR_IsError());
}

TEST_F(Kor91xxTest, TemperatureReading)
{
    machine->SetEmulation(1);
    double value = 0;
    EXPECT_EQ(1, machine->GetCoolingWaterTemperature(&value));
    EXPECT_DOUBLE_EQ(19.0, value);
    // The offset is added to the emulated 19.0 °C too, which gives 20.0.
    HDWSETUP_SetSetupValue(94, 1.0);
    EXPECT_EQ(1, machine->GetCoolingWaterTemperature(&value));
    EXPECT_DOUBLE_EQ(20.0, value);
    machine->SetEmulation(0);
    HDWSETUP_SetSetupValue(94, 0.0);
    EXPECT_DOUBLE_EQ(23.5, Temperature(146));
}

TEST_F(Kor91xxTest, TemperatureLimitsAndHysteresis)
{
    // Raw values of the table: 156 is 25.0 °C; between 149 (24) and 156 (25), 154 is 24.71 and
    // 152.5 is 24.5.
    controller.SetAnswer("Gt", Raw(156));
    double value = 0;
    EXPECT_EQ(0, machine->CheckCoolingWaterTemperature(&value, 1));
    // The limits go out before the first reading, as raw table values with three digits: 25 °C is
    // 156 and 15 °C is 094. Reaching the maximum is already too warm.
    EXPECT_EQ((std::vector<std::string>{"Tm156", "Tn094", "Gt"}), Commands());
    EXPECT_DOUBLE_EQ(25.0, value);
    EXPECT_EQ(4887u, TRVERROR_GetLastError());
    TRVERROR_ClearError();
    controller.SetAnswer("Gt", Raw(154));
    // 154 lies five sevenths of the way from 24 to 25. That is below the maximum but above 24.5,
    // so the alarm raised before still holds.
    EXPECT_EQ(0, machine->CheckCoolingWaterTemperature(&value, 0)) << "24.7 °C with the alarm set";
    EXPECT_EQ(0, TRVERROR_IsError()) << "no report asked";
    EXPECT_EQ((std::vector<std::string>{"Gt"}), Commands()) << "limits are sent once";
    // 24.5 °C: half a degree below the maximum clears the alarm.
    HDWSETUP_SetSetupValue(94, 24.5 - 24.0);
    // No whole raw value gives 24.5, so the byte for 24.0 is read with an offset of 0.5.
    controller.SetAnswer("Gt", Raw(149));
    EXPECT_EQ(1, machine->CheckCoolingWaterTemperature(&value, 1));
    EXPECT_DOUBLE_EQ(24.5, value);
    HDWSETUP_SetSetupValue(94, 0.0);
    controller.SetAnswer("Gt", Raw(94));
    EXPECT_EQ(1, machine->CheckCoolingWaterTemperature(&value, 1)) << "15.0 °C is not too low";
    // 88 lies below the minimum's 94. Unlike too warm water, this does not make the check fail.
    controller.SetAnswer("Gt", Raw(88));
    EXPECT_EQ(1, machine->CheckCoolingWaterTemperature(&value, 1)) << "too low only logs";
    EXPECT_EQ(4887u, TRVERROR_GetLastError());
}

TEST_F(Kor91xxTest, TemperatureCeilingIsStored)
{
    // A maximum of 30 is above the ceiling of 25. The limit sent is 156, the raw value for 25, and
    // the setup value itself is overwritten, so later readers see 25 too.
    Limits(15, 30, 0);
    controller.SetAnswer("Gt", Raw(117));
    double value = 0;
    EXPECT_EQ(1, machine->CheckCoolingWaterTemperature(&value, 1));
    EXPECT_EQ((std::vector<std::string>{"Tm156", "Tn094", "Gt"}), Commands());
    char text[32] = {};
    HDWSETUP_GetSetupValueEx(93, text, sizeof text);
    EXPECT_STREQ("25.00000", text);
}

TEST_F(Kor91xxTest, UnsetLimitsAreShown)
{
    struct Case {
        double min, max, offset;
        const char* entry;
        int boxes;
    };
    // A minimum of 0 counts as not set. A minimum above the maximum is reported under the same
    // entry, so the box names the minimum in both rows.
    for (const Case& c : {Case{0, 25, 0, "CoolingWaterTemperatureLimitMin", 1},
                          Case{26, 25, 0, "CoolingWaterTemperatureLimitMin", 1}}) {
        SCOPED_TRACE(c.min);
        // A new script for each round keeps the count of one box per case. The answer is set
        // before the check, because the check shows the box.
        testing_support::ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        Limits(c.min, c.max, c.offset);
        double value = 0;
        EXPECT_EQ(0, machine->CheckCoolingWaterTemperature(&value, 1));
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(std::string("F4870: Registry key \"") + c.entry +
                      "\" not defined or not set. Please set the correct entry.",
                  boxes.Boxes()[0].text);
        const auto sent = Commands();
        // At most "Lf" may go out. Neither the limits nor the question for the temperature is sent
        // with unusable setup values.
        EXPECT_TRUE(sent.empty() || sent == std::vector<std::string>{"Lf"});
    }
}

TEST_F(Kor91xxTest, RefusedLimitsGoAgain)
{
    controller.SetAnswer("Gt", Raw(117));
    // The fault is on while the limits are sent for the first time. The result of that call does
    // not matter here.
    controller.SetFault(testing_support::ControllerModel::Fault::kFrameNotOk);
    double value = 0;
    machine->CheckCoolingWaterTemperature(&value, 0);
    controller.SetFault(testing_support::ControllerModel::Fault::kNone);
    TRVERROR_ClearError();
    Commands();
    // Limits count as sent only after the controller has accepted them, so this check must send
    // both again before it reads.
    EXPECT_EQ(1, machine->CheckCoolingWaterTemperature(&value, 0));
    EXPECT_EQ((std::vector<std::string>{"Tm156", "Tn094", "Gt"}), Commands());
}

TEST_F(Kor91xxTest, Flow)
{
    machine->SetEmulation(1);
    double value = 0;
    EXPECT_EQ(1, machine->GetCoolingWaterFlow(&value));
    EXPECT_DOUBLE_EQ(1.0, value);
    machine->SetEmulation(0);

    // 0.5 is below the lowest allowed minimum. The check raises it to 0.85, stores that and sends
    // it as raw 203, after the flow has been read.
    HDWSETUP_SetSetupValue(91, 0.5);
    controller.SetAnswer("Gf", Raw(215));
    EXPECT_EQ(1, machine->CheckCoolingWaterFlow(&value, 1));
    EXPECT_EQ((std::vector<std::string>{"Gf", "Dm203"}), Commands());
    EXPECT_DOUBLE_EQ(0.85, HDWSETUP_GetSetupValue(91));

    // 1.0 l/min is raw 209.
    HDWSETUP_SetSetupValue(91, 1.0);
    controller.SetAnswer("Gf", Raw(209));
    EXPECT_EQ(1, machine->CheckCoolingWaterFlow(&value, 1)) << "the minimum passes";
    // 144 is far below the 209 of the minimum, so this reading sets the alarm for the steps that
    // follow.
    controller.SetAnswer("Gf", Raw(144));
    EXPECT_EQ(0, machine->CheckCoolingWaterFlow(&value, 1));
    EXPECT_EQ(4888u, TRVERROR_GetLastError());
    controller.SetAnswer("Gf", Raw(209));
    // The same 1.0 l/min passed before the alarm. Now 1.5 is needed, the minimum and 0.5 more, so
    // the flow cannot switch the alarm on and off around the limit.
    EXPECT_EQ(0, machine->CheckCoolingWaterFlow(&value, 0)) << "the minimum fails with the alarm set";
    controller.SetAnswer("Gf", Raw(225));  // 77 units: 1.54 l/min, above the minimum + 0.5
    EXPECT_EQ(1, machine->CheckCoolingWaterFlow(&value, 0)) << "the minimum + 0.5 passes";
}

TEST_F(Kor91xxTest, PauseDecision)
{
    // The pause has limits of its own: setup value 108 for the temperature and 109 for the flow. A
    // result of 1 means go on and 0 means pause.
    HDWSETUP_SetSetupValue(108, 24.0);
    HDWSETUP_SetSetupValue(109, 1.0);
    // Raw 117 is 19.0 °C and raw 215 about 1.1 l/min, both on the good side of their limits.
    controller.SetAnswer("Gt", Raw(117));
    controller.SetAnswer("Gf", Raw(215));
    EXPECT_EQ(1, machine->CheckForPauseBecauseOfWaterORTemperature());
    controller.SetAnswer("Gt", Raw(149));
    EXPECT_EQ(0, machine->CheckForPauseBecauseOfWaterORTemperature()) << "at the pause temperature";
    controller.SetAnswer("Gt", Raw(117));
    // Raw 200 is below 209, the value for 1.0 l/min, while the temperature is good again, so the
    // flow alone causes the pause.
    controller.SetAnswer("Gf", Raw(200));
    EXPECT_EQ(0, machine->CheckForPauseBecauseOfWaterORTemperature()) << "below the pause flow";
    Commands();
    machine->SetEmulation(1);
    // The last flow answer would still demand a pause, but emulation decides for going on without
    // asking the controller.
    EXPECT_EQ(1, machine->CheckForPauseBecauseOfWaterORTemperature());
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Kor91xxTest, PauseWhenTheFlowIsNotRead)
{
    controller.SetAnswer("Gt", Raw(117));
    // No answer for "Gf" is set up here. A flow that cannot be read leads to a pause, as a low one
    // does, and is logged once.
    EXPECT_EQ(0, machine->CheckForPauseBecauseOfWaterORTemperature());
    EXPECT_EQ(1u, CountLines("CHwKor91xx::CheckForPauseBecauseOfWaterORTemperature() cooling water not read "));
}

TEST_F(Kor91xxTest, ShutterStuckOpen)
{
    // Bit 13 reports the shutter as open and stays set, so the wait for closing runs to its limit.
    controller.SetAnswer("St", StatusAnswer(Bits({13})));
    const uint64_t start = sim.Clock().Elapsed();
    // The window calls are stamped in monotonic nanoseconds, so their times need a start value
    // from that clock and not from Elapsed.
    const uint64_t startNs = sim.Clock().MonotonicNanoseconds();
    EXPECT_EQ(0, machine->SetShutterOpen(0));
    EXPECT_EQ(4846u, TRVERROR_GetLastError());
    int polls = 0;
    for (const std::string& command : Commands())
        polls += command == "St" ? 1 : 0;
    // 240 polls of 250 ms make the whole wait 60 seconds.
    EXPECT_EQ(240, polls);
    EXPECT_GE(sim.Clock().Elapsed() - start, uint64_t{240} * 250'000'000);
    const auto shown = Shown();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(3019u, shown[0].first);
    EXPECT_EQ("wait until shutter is closed \n", shown[0].second);
    // The message appears between 5.5 and 5.75 seconds, so a shutter that closes in normal time
    // does not make it flash up. The last window call hides it, also after a failure.
    for (const testing_support::HwViewCall& call : window.Calls())
        if (call.kind == testing_support::HwViewCall::Kind::kShow) {
            // After the 22nd poll's wait, before the 23rd.
            EXPECT_GE(call.time - startNs, uint64_t{22} * 250'000'000);
            EXPECT_LT(call.time - startNs, uint64_t{23} * 250'000'000);
        }
    EXPECT_EQ(testing_support::HwViewCall::Kind::kHide, window.Calls().back().kind);

    // The 4846 is still pending. The call then returns 1 without moving or asking anything, so its
    // result does not prove a closed shutter.
    EXPECT_EQ(1, machine->SetShutterOpen(0)) << "an error is pending";
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Kor91xxTest, SuppliesAndLaserPower)
{
    // Bit 12 marks the supply voltage as not valid. The check asks the status first and sends "Lf"
    // once the fault is found.
    controller.SetAnswer("St", StatusAnswer(Bits({12})));
    EXPECT_EQ(0, machine->IsAOMVoltageValid());
    EXPECT_EQ(4889u, TRVERROR_GetLastError());
    EXPECT_EQ((std::vector<std::string>{"St", "Lf"}), Commands());
    EXPECT_EQ(1, machine->HandleCoolingFault());
    EXPECT_EQ(1, machine->SetLaserPowerOn(1));
    // The two calls together send these three commands, and "Ln" has to come last.
    EXPECT_EQ((std::vector<std::string>{"Lf", "Lr", "Ln"}), Commands());
}

using Kor93xxTest = Machine8000Test<CHwKor93xx>;

TEST_F(Kor93xxTest, FlowSwitchAndNoAomCheck)
{
    SetDeviceName("KOR9312_EL8000");
    HDWSETUP_SetSetupValue(91, 1.0);
    // This type has no flow value to read and takes bit 12 of the status as a switch: clear gives
    // 11.0 l/min, set gives 0.0.
    controller.SetAnswer("St", StatusAnswer(0));
    double value = 0;
    EXPECT_EQ(1, machine->GetCoolingWaterFlow(&value));
    EXPECT_DOUBLE_EQ(11.0, value);
    controller.SetAnswer("St", StatusAnswer(Bits({12})));
    EXPECT_EQ(0, machine->CheckCoolingWaterFlow(&value, 1));
    EXPECT_DOUBLE_EQ(0.0, value);
    EXPECT_EQ(4888u, TRVERROR_GetLastError());
    // Bit 12 is still set. CHwKor91xx would report 4889 for it, but here it belongs to the flow,
    // so the voltage check passes.
    EXPECT_EQ(1, machine->IsAOMVoltageValid());
}

TEST_F(Kor91xxTest, SwitchedOnAsTheDriverDoes)
{
    testing_support::HeadModel head(sim);
    int encoderReads = 0;
    // Each read flips the signal, starting with false, so code that waits for a change sees one at
    // the second read. The counter is captured by reference and must live as long as the model is
    // polled.
    head.SetEncoder([&encoderReads](uint64_t, uint64_t) { return (encoderReads++ % 2) == 1; });
    int pllReads = 0;
    // The PLL signal alternates in the same way with its own counter, so encoder reads do not
    // disturb it.
    head.SetPll([&pllReads](uint64_t, uint64_t) { return (pllReads++ % 2) == 1; });
    controller.SetAnswer("Gt", Raw(117));
    controller.SetAnswer("Gf", Raw(215));
    controller.SetAnswer("Gs", "500");
    // A status of 0 means no fault and a closed shutter, which both the start and the later
    // closing rely on.
    controller.SetAnswer("St", StatusAnswer(0));
    controller.SetAnswer("Dk", "KOR");
    EXPECT_EQ(1, machine->MaschineEin());
    double t = 0;
    double f = 0;
    EXPECT_EQ(1, machine->CheckCoolingWaterTemperature(&t, 1));
    EXPECT_EQ(1, machine->CheckCoolingWaterFlow(&f, 1));
    EXPECT_EQ(1, machine->SetLaserPowerOn(1));
    // The answer "500" is a hit at once, so the three hits needed show up as three "Gs" in the
    // list.
    EXPECT_EQ(1, machine->StartingUp(500, 0));
    EXPECT_EQ(1, machine->SetShutterOpen(1));
    EXPECT_EQ(1, machine->SetShutterOpen(0));
    EXPECT_EQ(1, machine->MotorOff());
    EXPECT_DOUBLE_EQ(19.0, t);
    // The flow is computed from raw 215 in floating point, so it is compared with a small
    // tolerance.
    EXPECT_NEAR(1.1, f, 1e-12);
    EXPECT_EQ(0, TRVERROR_IsError());
    // The order is the point of this test: the temperature limits go before "Gt", the minimum flow
    // follows "Gf", and "Ln" comes after both water checks. 209 is the raw value for 1.0 l/min.
    EXPECT_EQ((std::vector<std::string>{"Dk", "Qu", "So", "St", "Tm156", "Tn094", "Gt", "Gf", "Dm209", "Ln", "Sa",
                                        "Gs", "Gs", "Gs", "St", "So"}),
              Commands());
}

}  // namespace
}  // namespace trvdriver_test
