// CHwKo8000 on the controller model: the status table, the moves it lets through, suction
// pressure, repeat height and the repeat-position wait.
#include "Station/trvdriver_pc/HwKo8000.h"

#include <cstring>

#include "Station/trvdriver_pc/tests/Machine8000Test.h"

namespace trvdriver_test {
namespace {

// Bit 13 of the input word. With it set, IsMovePossible asks for the status and decides by the
// error found there.
constexpr WORD kNotReadyInput = 1u << 13;
// Bit 12 of the input word. As long as it stays set, SetRapportPos goes on waiting.
constexpr WORD kHeadMovingInput = 1u << 12;

using Ko8000Test = Machine8000Test<CHwKo8000>;

// Builds a word from bit numbers: Bits({2, 6}) is 0x44. An empty list gives 0, a repeated number
// changes nothing, and numbers must be below 32.
unsigned Bits(std::initializer_list<int> bits)
{
    unsigned word = 0;
    for (int bit : bits)
        word |= 1u << bit;
    return word;
}

TEST_F(Ko8000Test, StatusTable)
{
    struct Case {
        const char* name;
        unsigned word;
        DWORD error;  // 0: nothing recorded
    };
    // Bits 11, 13 and 15 must be set on a good machine, so most rows carry them. Order matters
    // where several faults meet: bit 2 wins over bit 6 (2122, not 2124), and with all bits clear
    // 2131 wins over the 2127 that a clear bit 13 gives alone.
    const Case cases[] = {
        {"bits 2 and 6", Bits({2, 6, 11, 13, 15}), 2122},
        {"all clear", 0, 2131},
        {"only the good states", Bits({11, 13, 15}), 0},
        {"counter bearing", Bits({12, 11, 13, 15}), 2127},
        {"claws open", Bits({14, 11, 13, 15}), 2132},
        {"fan", Bits({1, 7, 11, 13, 15}), 2128},
        {"head at the sensor", Bits({10, 11, 13, 15}), 2131},
        {"counter bearing clear", Bits({11, 15}), 2127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVERROR_ClearError();
        // DecodDevReady takes one DWORD per bit, so the word is spread over the first 16 entries.
        // The last four stay 0.
        DWORD status[20] = {};
        for (int bit = 0; bit < 16; ++bit)
            status[bit] = (c.word >> bit) & 1u;
        machine->DecodDevReady(status);
        EXPECT_EQ(c.error, TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u);
    }
    TRVERROR_ClearError();
    machine->DecodDevReady(nullptr);
    EXPECT_EQ(0, TRVERROR_IsError());
}

// Bit 6 blocks the move and its error stays pending. Bit 2 also records an error, but
// IsMovePossible clears it again, writes one line and lets the move through.
TEST_F(Ko8000Test, OnlyLowAirPressureBlocksAMove)
{
    controller.SetInputs(kNotReadyInput);
    controller.SetAnswer("St", StatusAnswer(Bits({6, 11, 13, 15})));
    EXPECT_EQ(0, machine->IsMovePossible());
    EXPECT_EQ(2124u, TRVERROR_GetLastError());
    EXPECT_EQ(1, TRVERROR_IsError());

    TRVERROR_ClearError();
    controller.SetAnswer("St", StatusAnswer(Bits({2, 11, 13, 15})));
    EXPECT_EQ(1, machine->IsMovePossible());
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_EQ(1u, CountLines("ClearError() in CStepperMotor7000::IsMovePossible() "));

    // With the input clear the move is allowed although the "St" answer still reports bit 2.
    controller.SetInputs(0);
    EXPECT_EQ(1, machine->IsMovePossible());
}

TEST_F(Ko8000Test, SuctionPressure)
{
    struct Case {
        const char* answer;
        WORD value, level;
        BOOL result;
    };
    // The pressure is six times the two-digit answer: 7 gives 42, 11 gives 66, 5 gives 30, with
    // levels 1, 2 and 0. A letter or a single digit fails and sets both outputs to 0, which the
    // starting 99 makes visible.
    for (const Case& c : {Case{"07", 42, 1, 1}, Case{"11", 66, 2, 1}, Case{"05", 30, 0, 1}, Case{"x1", 0, 0, 0},
                          Case{"1", 0, 0, 0}}) {
        SCOPED_TRACE(c.answer);
        controller.SetAnswer("Ps", c.answer);
        WORD value = 99;
        WORD level = 99;
        EXPECT_EQ(c.result, machine->GetAbsaugValue(&value, &level));
        EXPECT_EQ(c.value, value);
        EXPECT_EQ(c.level, level);
    }
    TRVERROR_SetLastDebugError(2108, nullptr, __FILE__, __LINE__);
    WORD value = 99;
    WORD level = 0;
    // With an error pending the good answer is of no use: the call fails and the value is still
    // set to 0.
    EXPECT_EQ(0, machine->GetAbsaugValue(&value, &level));
    EXPECT_EQ(0, value);
}

TEST_F(Ko8000Test, RepeatHeight)
{
    controller.SetAnswer("Rp", "640000");
    char text[8] = {};
    EXPECT_EQ(1, machine->GetRappHeight(text, sizeof text));
    EXPECT_STREQ("640000", text);
    // Six digits and the terminator need seven bytes. At size 6 the call fails and empties the
    // text left by the good reading.
    EXPECT_EQ(0, machine->GetRappHeight(text, 6));
    EXPECT_STREQ("", text);
    machine->SetEmulation(1);
    EXPECT_EQ(1, machine->GetRappHeight(text, sizeof text));
    EXPECT_STREQ("1234", text);
}

TEST_F(Ko8000Test, RepeatPosition)
{
    machine->SetEmulation(1);
    EXPECT_EQ(1, machine->SetRapportPos(1));
    EXPECT_EQ(1u, CountLines("Emulation: Head stand "));
    EXPECT_EQ(3017u, Shown().at(0).first);

    machine->SetEmulation(0);
    // The input stays set, so the wait runs to its end: 1000 ms and 600 polls of 150 ms, 91
    // seconds on the simulated clock. "Ro" is sent once, not with each poll.
    controller.SetInputs(kHeadMovingInput);
    const uint64_t start = sim.Clock().Elapsed();
    EXPECT_EQ(0, machine->SetRapportPos(1));
    EXPECT_EQ(2114u, TRVERROR_GetLastError());
    EXPECT_GE(sim.Clock().Elapsed() - start, uint64_t{1000 + 600 * 150} * 1'000'000);
    EXPECT_EQ((std::vector<std::string>{"Ro"}), Commands());

    controller.SetInputs(0);
    // The 2114 from the failed wait is still recorded here and does not stop this call.
    EXPECT_EQ(1, machine->SetRapportPos(0));
    EXPECT_EQ((std::vector<std::string>{"Ep"}), Commands());
}

TEST_F(Ko8000Test, AirPressureAndClamps)
{
    // Bit 5 set means air pressure is on, and bit 14 set means the clamps are open. The second
    // answer turns both round.
    controller.SetAnswer("St", StatusAnswer(Bits({5, 15})));
    EXPECT_EQ(1, machine->IsAirPressureOn());
    EXPECT_EQ(1, machine->IsFixingClampClosed());
    controller.SetAnswer("St", StatusAnswer(Bits({14, 15})));
    EXPECT_EQ(0, machine->IsAirPressureOn());
    EXPECT_EQ(0, machine->IsFixingClampClosed());
    EXPECT_EQ(2132u, TRVERROR_GetLastError());
    EXPECT_EQ(1, machine->SetFixrolScreenPressureOn(1));
    // The four status questions above have not been read out yet, so exactly four commands means
    // that this last call added none.
    EXPECT_TRUE(Commands().size() == 4) << "the pressure's command form sends nothing";
}

}  // namespace
}  // namespace trvdriver_test
