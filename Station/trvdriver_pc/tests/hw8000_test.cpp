// CHw8000 on the controller model: the answers it parses, its emulated texts, the xenon lamp,
// the wait for the measured drum speed and the plot check.
#include "Station/trvdriver_pc/Hw8000.h"

#include <cstring>

#include "Station/trvdriver_pc/HwKo8000.h"
#include "Station/trvdriver_pc/HwWRP7000.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "platform/win32/crt.h"

namespace trvdriver_test {
namespace {

// Bit 11 of the word given to SetInputs, 0x0800. The Xenon test sets it for the switch-off in
// emulation and clears it for the switch-on that has to fail.
constexpr WORD kXenonInput = 1u << 11;
// Bit 13 of the same word, 0x2000. While it is set, GetDeviceReady goes on to ask "St" to find the
// reason.
constexpr WORD kNotReadyInput = 1u << 13;

using Hw8000Test = Machine8000Test<CHwKo8000>;

TEST_F(Hw8000Test, TextAnswers)
{
    // The size field is the buffer size told to the getter. The buffer itself is larger, so an
    // overrun can be seen.
    struct Case {
        const char* name;
        const char* word;
        const char* answer;
        WORD size;
        const char* text;
        BOOL result;
    };
    // The terminator counts towards the size: "1234" needs five bytes, so size 4 fails and leaves
    // an empty text. The cut speed gets a point before its last digit, so "123" becomes "12.3" and
    // needs five bytes too, although the raw answer would fit in four. A single digit is refused,
    // because nothing would stand before the point.
    const Case cases[] = {
        {"drum speed", "Gs", "1234", 8, "1234", 1},
        {"drum speed not fitting", "Gs", "1234", 4, "", 0},
        {"cut speed", "Gc", "123", 8, "12.3", 1},
        {"cut speed too long", "Gc", "12345678", 8, "", 0},
        {"cut speed small buffer", "Gc", "123", 4, "", 0},
        {"cut speed short answer", "Gc", "1", 8, "", 0},
        {"hours", "Gh", "654321", 8, "654321", 1},
    };
    CHw8000& hw = *machine->GetCHw8000Ptr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.SetAnswer(c.word, c.answer);
        // Sixteen bytes filled with 'x' leave a marker just behind the largest size in the table,
        // which is 8.
        char text[16];
        std::memset(text, 'x', sizeof text);
        BOOL result = 0;
        if (std::strcmp(c.word, "Gs") == 0)
            result = hw.GetDrumSpeedString(text, c.size);
        else if (std::strcmp(c.word, "Gc") == 0)
            result = hw.GetCutSpeed(text, c.size);
        else
            result = hw.GetHour(text, c.size);
        EXPECT_EQ(c.result, result);
        EXPECT_STREQ(c.text, text);
        EXPECT_EQ('x', text[c.size]) << "written past the buffer";
    }
    controller.SetAnswer("Gs", "1234");
    WORD rpm = 0;
    EXPECT_EQ(1, hw.GetDrumSpeed(&rpm));
    EXPECT_EQ(1234, rpm);
    // An answer that is no number still returns 1 and gives 0, so the return value alone does not
    // tell a bad answer from a standing drum.
    controller.SetAnswer("Gs", "fast");
    EXPECT_EQ(1, hw.GetDrumSpeed(&rpm));
    EXPECT_EQ(0, rpm);
    // With size 0 there is no room even for a terminator, so the text must stay as it was. The
    // failures in the table above empty it instead.
    char text[8] = "keep";
    EXPECT_EQ(0, hw.GetHour(text, 0));
    EXPECT_STREQ("keep", text);
    EXPECT_EQ(0, hw.GetCutSpeed(nullptr, 8));
}

// A pending error stops GetHour before anything is sent. The buffer is emptied, so a caller cannot
// show an old value.
TEST_F(Hw8000Test, HoursAreNotAskedWhileAnErrorIsRecorded)
{
    controller.SetAnswer("Gh", "654321");
    TRVERROR_SetLastDebugError(2108, nullptr, __FILE__, __LINE__);
    char text[8] = "keep";
    EXPECT_EQ(0, machine->GetCHw8000Ptr()->GetHour(text, sizeof text));
    EXPECT_STREQ("", text);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(Hw8000Test, StatusBits)
{
    CHw8000& hw = *machine->GetCHw8000Ptr();
    // 0x8044 is 0x8000 + 0x40 + 0x04, which sets bits 15, 6 and 2. The word has 16 bits, so
    // entries 16 to 19 must come back as 0.
    controller.SetAnswer("St", StatusAnswer(0x8044));
    DWORD bits[20];
    // The 7 is neither 0 nor 1, so an entry that was not written stands out.
    std::fill(std::begin(bits), std::end(bits), 7u);
    EXPECT_EQ(1, hw.GetButtonLED(bits, 20));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(i == 2 || i == 6 || i == 15 ? 1u : 0u, bits[i]) << i;
    // A zero low byte is a status too.
    controller.SetAnswer("St", StatusAnswer(0x0100));
    // 0x0100 sets bit 8 alone. Entry 2, which was 1 after the first reading, must fall back to 0.
    EXPECT_EQ(1, hw.GetButtonLED(bits, 20));
    EXPECT_EQ(1u, bits[8]);
    EXPECT_EQ(0u, bits[2]);

    std::fill(std::begin(bits), std::end(bits), 7u);
    controller.SetAnswer("St", StatusAnswer(0x8044));
    // An array of 10 is too short for the status word. It is zeroed, not partly decoded: entries 2
    // and 6 stay 0 although their bits are set. Entry 10 keeps its 7, so nothing is written past
    // the given count.
    hw.GetButtonLED(bits, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(0u, bits[i]) << i;
    EXPECT_EQ(7u, bits[10]);
    EXPECT_EQ(0, hw.GetButtonLED(nullptr, 20));
}

TEST_F(Hw8000Test, DisplayFocusIsSharedByAllObjects)
{
    // The second argument chooses the direction: 1 stores the value, 0 reads it back. The value is
    // stored through one machine and read through another, so it also outlives a change of the
    // object.
    WORD value = 85;
    EXPECT_EQ(1, machine->GetCHw8000Ptr()->DisplayFokus(&value, 1));
    CHwKo8000 other;
    WORD read = 0;
    EXPECT_EQ(1, other.GetCHw8000Ptr()->DisplayFokus(&read, 0));
    EXPECT_EQ(85, read);
}

TEST_F(Hw8000Test, EmulatedTexts)
{
    machine->SetEmulation(1);
    // A fixed seed makes the emulated readings repeatable. The three texts depend on the order of
    // the calls, so another draw from the generator in between would change them.
    crt::srand(1);
    CHw8000& hw = *machine->GetCHw8000Ptr();
    for (const char* expected : {"4321", "4321", "1234"}) {
        char text[8] = {};
        EXPECT_EQ(1, hw.GetDrumSpeedString(text, sizeof text));
        EXPECT_STREQ(expected, text);
    }
    // Seeding again makes the suction reading independent of how many numbers the loop above has
    // drawn.
    crt::srand(1);
    WORD value = 0;
    WORD level = 9;
    EXPECT_EQ(1, machine->GetAbsaugValue(&value, &level));
    EXPECT_EQ(46, value);
    EXPECT_EQ(1, level);
}

// In emulation the call succeeds whatever the input says. On the real path the lamp input is
// checked: it stays 0, so switching on fails with 2112 after three "OFF" lines. The number after
// "with" in the log equals the returned result in both halves.
TEST_F(Hw8000Test, Xenon)
{
    machine->SetEmulation(1);
    controller.SetInputs(kXenonInput);
    EXPECT_EQ(1, machine->GetCHw8000Ptr()->SetXenon(0));
    EXPECT_EQ(1u, CountLines("CHw8000::SetXenon(0) with 1 finished"));

    machine->SetEmulation(0);
    controller.SetInputs(0);
    sim.ClearEvents();
    EXPECT_EQ(0, machine->GetCHw8000Ptr()->SetXenon(1));
    EXPECT_EQ(2112u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("CHw8000::SetXenon(1) with 0 finished"));
    EXPECT_EQ(3u, CountLines("GVL-Xenon is OFF "));
}

// The accepted window depends on the speed: 10 either side at 40, 50 either side at 600. For 2 the
// window is 3 to 5, so it does not enclose the speed asked for.
TEST_F(Hw8000Test, DrumSpeedRanges)
{
    struct Case {
        WORD rpm;
        const char* line;
    };
    machine->SetEmulation(1);
    for (const Case& c : {Case{40, "CHw8000::WaitForDrumSpeed 40  range:30 - 50 "},
                          Case{2, "CHw8000::WaitForDrumSpeed 2  range:3 - 5 "},
                          Case{600, "CHw8000::WaitForDrumSpeed 600  range:550 - 650 "}}) {
        SCOPED_TRACE(c.rpm);
        EXPECT_EQ(1, machine->WaitForDrumSpeed(c.rpm, 0));
        EXPECT_EQ(1u, CountLines(c.line));
    }
}

// The window for 600 is 550 to 650, so 700 is a miss. The first, third and fourth answers are
// hits, which shows that a miss does not reset the count. The last answer, 100, must not be asked
// for any more.
TEST_F(Hw8000Test, DrumSpeedNeedsThreeHits)
{
    Answers("Gs", {"600", "700", "600", "600", "100"});
    EXPECT_EQ(1, machine->WaitForDrumSpeed(600, 0));
    int polls = 0;
    for (const std::string& command : Commands())
        polls += command == "Gs" ? 1 : 0;
    EXPECT_EQ(4, polls);
}

TEST_F(Hw8000Test, DrumSpeedMissed)
{
    controller.SetAnswer("Gs", "0");
    // The time is taken from the simulated clock in nanoseconds. The wait must last at least 310
    // seconds before it gives up with 2105.
    const uint64_t start = sim.Clock().Elapsed();
    EXPECT_EQ(0, machine->WaitForDrumSpeed(600, 0));
    EXPECT_EQ(2105u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("Speed not reached "));
    EXPECT_GE(sim.Clock().Elapsed() - start, uint64_t{310} * 1'000'000'000);
}

TEST_F(Hw8000Test, PlotCheck)
{
    struct Case {
        const char* revision;
        BOOL result;
    };
    // The revision is compared by its beginning: "WDSI40xyz" is refused like "WDSI40". An answer
    // as short as "WD" does not match and passes.
    for (const Case& c : {Case{"WDSI40", 0}, Case{"WDSI41", 1}, Case{"WDSI40xyz", 0}, Case{"WD", 1}}) {
        SCOPED_TRACE(c.revision);
        // An error from the round before would otherwise still be pending and spoil the check for
        // 0.
        TRVERROR_ClearError();
        controller.SetAnswer("Rn", c.revision);
        EXPECT_EQ(c.result, machine->GetCHw8000Ptr()->IsPlotPossible());
        EXPECT_EQ(c.result == 0 ? 2008u : 0u, TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u);
    }
    EXPECT_EQ(2u, CountLines("FALSE "));
}

TEST_F(Hw8000Test, Switches)
{
    CHw8000& hw = *machine->GetCHw8000Ptr();
    EXPECT_EQ(1, hw.SetQuit());
    EXPECT_EQ(1, hw.SetAbsaugOn(1));
    EXPECT_EQ(1, hw.SetAbsaugOn(0));
    EXPECT_EQ(1, hw.SetGegenlagerOben(1));
    EXPECT_EQ(1, hw.SetSpannklammernAuf(0));
    EXPECT_EQ(1, hw.SetFixrolPressure(1));
    EXPECT_EQ(1, hw.SetScreenPressureOn(1));  // the command form sends nothing here
    // Seven calls give six commands. The list is compared as a whole, so an extra command or
    // another order fails too.
    EXPECT_EQ((std::vector<std::string>{"Qu", "Wn", "Wo", "Cu", "Fc", "Bf"}), Commands());
}

TEST_F(Hw8000Test, NotReadyMachineDecodesItsStatus)
{
    controller.SetInputs(kNotReadyInput);
    // Bits 11, 13 and 15 are clear as well, yet bit 6 decides the error, which is 2124.
    controller.SetAnswer("St", StatusAnswer(1u << 6));
    EXPECT_EQ(0, machine->GetDeviceReady());
    EXPECT_EQ(2124u, TRVERROR_GetLastError());
    EXPECT_EQ((std::vector<std::string>{"St"}), Commands());
}

TEST_F(Hw8000Test, QuitGoesToTheControllerObject)
{
    EXPECT_EQ(1, TRVDRIVER_SetQuit());
    EXPECT_EQ((std::vector<std::string>{"Qu"}), Commands());
    // This destroys the machine the driver holds. The call must then still return 1 and send
    // nothing.
    trvdriver::State().device.reset();
    EXPECT_EQ(1, TRVDRIVER_SetQuit()) << "nothing to quit without a machine";
    EXPECT_TRUE(Commands().empty());
}

// A plotter of the 7000 base with an 8000-series controller object, as the 8000 plotters have.
class Plotter8000 : public CHwWRP7000 {
public:
    // The controller object gets a pointer back to its plotter. It is a member, so both end
    // together and the pointer does not outlive its target.
    Plotter8000() { hw.SetDevice(this); }
    CHw8000* GetCHw8000Ptr() override { return &hw; }
    // Both send methods pass the command on to the controller object, so what the base class sends
    // through these virtual methods takes that way as well.
    BOOL SendKommando(const char* command) override { return hw.SendKommando(command); }
    BOOL SendKommandoWithAnswer(const char* command, char* answer) override
    {
        return hw.SendKommandoWithAnswer(command, answer);
    }

    CHw8000 hw;
};

TEST_F(Hw8000Test, PlotterInitChecksTheControllerProgram)
{
    struct Case {
        const char* revision;
        BOOL result;
    };
    for (const Case& c : {Case{"WDSI40", 0}, Case{"WDSI41", 1}}) {
        SCOPED_TRACE(c.revision);
        TRVERROR_ClearError();
        auto owned = std::make_unique<Plotter8000>();
        // The reference is taken before the move, because owned is null afterwards. The plotter
        // itself stays at its address.
        Plotter8000& plotter = *owned;
        // The driver state takes ownership, and the device it held until now is destroyed here.
        trvdriver::State().device = std::move(owned);
        plotter.SetMaschinenType({8, 1, 5});
        plotter.SetEmulation(0);
        controller.SetAnswer("Rn", c.revision);
        // Reading the commands also empties the record, so the list below holds just what
        // OtherCardsInit sends.
        Commands();
        EXPECT_EQ(c.result, plotter.OtherCardsInit());
        // Both revisions lead to the same three commands. The refusal can only come after the
        // answer to "Rn".
        EXPECT_EQ((std::vector<std::string>{"Qu", "Pl", "Rn"}), Commands());
    }
}

}  // namespace
}  // namespace trvdriver_test
