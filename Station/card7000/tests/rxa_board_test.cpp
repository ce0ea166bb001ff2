// The engraving board: power-on, preparation, rows in both banks, stepper divider, waits with
// their time-out, pulse counters and the outputs.
#include "Station/card7000/tests/CardTest.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>

#include "Station/card7000/RXA7000.h"
#include "Station/card7000/RXACard.h"
#include "Station/card7000/detail/Library.h"

namespace card7000_test {
namespace {

using Move = std::tuple<int, int, int>;
// The board takes the move as a plain function pointer, which can carry no state, so the recorded
// calls live in globals.
std::vector<Move> g_moves;
// What RecordMove() answers to the board; 0 plays a stepper move that fails.
int g_moveResult = 1;

int RecordMove(int steps, int direction, int flag)
{
    g_moves.emplace_back(steps, direction, flag);
    return g_moveResult;
}

Step Index(WORD index) { return Step::Out(0xC700, index); }
Step Data(WORD data) { return Step::Out(0xCB00, data); }
Step Control(WORD value) { return Step::Out(0x8700, value); }

// The preparation of the tests: bit rows, F 10000, R 5000, pulse 100e-6 at 2 m/s.
RXAEngraveParams Params()
{
    // The braces zero the fields that are not set below. The repeat length of 5000 and the start
    // offset of 3 return in the register values that the tests expect.
    RXAEngraveParams params{};
    params.outputKind = 0;
    params.rowCoding = 0;
    params.spiral = 0;
    params.negative = 1;
    params.outputRowLength = 10000;
    params.repeatRowLength = 5000;
    params.pulseParameter = 100e-6;
    params.speed = 2.0;
    params.rowParameter = 7;
    params.StartposY = 3;
    params.lastValue = 0;
    return params;
}

// The steps that follow the first write of `first` in the record, `first` included.
std::vector<Step> From(const std::vector<Step>& steps, Step first, size_t count)
{
    auto at = std::find(steps.begin(), steps.end(), first);
    if (at == steps.end())
        return {};
    // The count is cut at the end of the record, so a record that is too short fails the
    // comparison instead of being read past its end.
    return std::vector<Step>(at, at + std::min<ptrdiff_t>(static_cast<ptrdiff_t>(count), steps.end() - at));
}

class EngravingBoard : public CardTest {
protected:
    // The globals outlive a test, so each test starts with no recorded moves and a move that
    // succeeds.
    EngravingBoard()
    {
        g_moves.clear();
        g_moveResult = 1;
    }

    // The preparation in emulation and a first row at position 0, then the simulator's record
    // cleared: the board stands where the tests of rows start.
    void PrepareAndRunFirstRow(bool hardwareAfter)
    {
        // Emulation lets the preparation pass without a board that answers. Afterwards bank 1 is
        // next and the next row moves the head. A failed ASSERT leaves only this helper, not the
        // calling test.
        Emulate();
        ASSERT_EQ(1, RXA7000_GravurVorbereiten(Params()));
        ASSERT_EQ(1, RXA7000_DoOneRow(row_, 4, 0, 8, 0, RecordMove));
        if (hardwareAfter)
            CARD7000_SetEmulation(0);
        sim.ClearEvents();
        g_moves.clear();
    }

    // 313 words hold 5008 bits, enough for the 5000 dots of one repeat.
    WORD row_[313] = {};
};

TEST_F(EngravingBoard, PowerOnSequence)
{
    EXPECT_EQ(1, RXA7000_InitPowerOn(0));
    // The sequence opens with nine zero writes to the control port, before the loop adds the steps
    // that differ.
    std::vector<Step> golden(9, Control(0));
    for (Step s : {Control(0x0004), Control(0), Step::Out(0xBB00, 0), Step::Out(0x8300, 0x0202), Control(0),
                   Index(13), Data(16), Index(9), Data(0), Step::DelayUs(10), Index(13), Data(16), Index(9), Data(0),
                   Step::SleepMs(10), Index(5), Data(1), Index(1), Data(0x4A9E), Step::SleepMs(10)})
        golden.push_back(s);
    EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(), golden));
}

TEST_F(EngravingBoard, PowerOnWithEcoWritesTheSimmerRegistersFromTheSetupDefaults)
{
    EXPECT_EQ(1, RXA7000_InitPowerOn(1));
    const std::vector<Step> steps = sim.WritesAndSleeps();
    // Six register words to 0xBF00 come first, then the timing unit writes and a 10 ms sleep. The
    // log numbers the words 0 to 5 and prints them in hex without a prefix.
    const std::vector<Step> simmer = From(steps, Step::Out(0xBF00, 0x012B), 11);
    EXPECT_TRUE(testing_support::MatchesGolden(
        simmer, {Step::Out(0xBF00, 0x012B), Step::Out(0xBF00, 0x0077), Step::Out(0xBF00, 0x0437),
                 Step::Out(0xBF00, 0x0208), Step::Out(0xBF00, 0x01F8), Step::Out(0xBF00, 0xA000), Index(13),
                 Data(16), Index(9), Data(0), Step::SleepMs(10)}));
    EXPECT_EQ(1u, CountLines("Register0: 12b"));
    EXPECT_EQ(1u, CountLines("Register5: a000"));
}

TEST_F(EngravingBoard, PreparationWritesPulseRowRegistersAndControlWord)
{
    Emulate();
    EXPECT_EQ(1, RXA7000_GravurVorbereiten(Params()));
    // 0x804B is the pulse count 75 with bit 15 set, and 0xA300 gets the start offset plus 2, so 3
    // gives 5. The control word drops bit 4 and raises it again. The divider 0xFFDC is 65500.
    EXPECT_TRUE(testing_support::MatchesGolden(
        From(sim.WritesAndSleeps(), Step::Out(0xBB00, 0x804B), 11),
        {Step::Out(0xBB00, 0x804B), Step::Out(0x8300, 0x0202), Step::Out(0x9300, 5), Step::Out(0x9700, 5000),
         Step::Out(0xA300, 5), Step::Out(0x9B00, 7), Step::Out(0xB700, 1), Control(0x02BB), Control(0x02AB),
         Control(0x02BB), Step::Out(0x9F00, 0xFFDC)}));
    // Emulated: five attempts, no delay.
    EXPECT_EQ(5u, sim.ReadCount(0x8300));
    EXPECT_EQ(0u, sim.Clock().DelayCount());
    EXPECT_EQ(1u, CountLines("machine must running with correct DrumSpeed "));
    EXPECT_EQ(1u, CountLines("IPG must be programmed correct "));
}

TEST_F(EngravingBoard, PreparationOnHardwareFailsWhenTheBoardNeverGetsReady)
{
    EXPECT_EQ(0, RXA7000_GravurVorbereiten(Params()));
    const std::vector<Step> steps = sim.WritesAndSleeps();
    // One attempt pulses bit 2 of the control word, waits ten seconds, then drops bit 3 and raises
    // it again.
    std::vector<Step> attempt = {Control(0x02BF), Control(0x02BB), Step::SleepMs(10000), Control(0x02B3),
                                 Control(0x02BB)};
    std::vector<Step> golden;
    for (int i = 0; i < 5; ++i)
        golden.insert(golden.end(), attempt.begin(), attempt.end());
    // The second wait polls 2000 times with a 1 ms sleep between polls, hence 1999 sleeps.
    // Together with one read for each of the five attempts this makes 2005 reads.
    for (int i = 0; i < 1999; ++i)
        golden.push_back(Step::SleepMs(1));
    // One step more than the golden list is requested, so a surplus step after the last sleep
    // would be noticed.
    EXPECT_TRUE(testing_support::MatchesGolden(From(steps, Control(0x02BF), golden.size() + 1), golden));
    EXPECT_EQ(5u + 2000u, sim.ReadCount(0x8300));
    EXPECT_EQ(1u, CountLines("WRPL1_BIT wurde als 0 erkannt"));
    // 40 lines for 2000 polls: the retry message appears once in 50 polls.
    EXPECT_EQ(40u, CountLines("WRALLO_BIT wurde als 0 erkannt -> retrying"));
    EXPECT_EQ(1u, CountLines("2000 Retries -> immer noch nicht ok"));
    EXPECT_EQ(1u, CountLines("Error in RXA7000_GravurVorbereiten : SetBits"));
    EXPECT_EQ(2006u, TRVERROR_GetLastError());
}

TEST_F(EngravingBoard, PreparationOnHardwareSucceedsWhenTheBoardAnswers)
{
    sim.QueueReads(0x8300, {0, 0x0004});          // WRPL1 at the second attempt
    sim.SetDefaultRead(0x8300, 1u << 1 | 1u << 3);  // advance running ...
    // count is the number of reads so far. Read 0 fails the first attempt and read 1 sets bit 2
    // for the second. Reads 2 to 9 keep bit 3 set, and from read 10 on it is clear, which lets the
    // preparation finish.
    sim.SetReadFunction(0x8300, [](uint64_t count, uint64_t) -> WORD {
        if (count == 0)
            return 0;
        if (count == 1)
            return 0x0004;
        return count < 10 ? 0x000A : 0x0002;  // ... until the eighth poll
    });
    EXPECT_EQ(1, RXA7000_GravurVorbereiten(Params()));
    EXPECT_EQ(1u, CountLines("WRPL1_BIT wurde als 1 erkannt"));
    EXPECT_EQ(1u, CountLines("ENVORSCH_BIT wurde als 1 erkannt -> retrying"));
    EXPECT_EQ(0, TRVERROR_IsError());
}

TEST_F(EngravingBoard, LaserPulseValue)
{
    struct Case {
        double pulse, speed;
        WORD written;
    };
    // The pulse length divided by the speed gives the time: 100e-6 / 2 = 50 us is count 75, or
    // 0x4B. 1e-3 / 1 would be 1500 and is limited to 0xFF. A zero or negative pulse or a speed
    // that is zero, negative or NaN writes 0, without bit 15.
    for (const Case& c : {Case{0.0, 2.0, 0x0000}, Case{1e-3, 1.0, 0x80FF}, Case{100e-6, 2.0, 0x804B},
                          Case{100e-6, 0.0, 0x0000}, Case{100e-6, -1.0, 0x0000}, Case{100e-6, std::nan(""), 0x0000},
                          Case{-1e-3, 1.0, 0x0000}}) {
        SCOPED_TRACE(c.speed);
        RXAEngraveParams params = Params();
        params.pulseParameter = c.pulse;
        params.speed = c.speed;
        // Emulate() also clears the simulator's record. The check below relies on this, since it
        // expects exactly one write in each pass.
        Emulate();
        RXA7000_GravurVorbereiten(params);
        EXPECT_EQ((std::vector<WORD>{c.written}), sim.WritesTo(0xBB00));
    }
}

TEST_F(EngravingBoard, OutputKindOneForcesTheStartOffsetToZero)
{
    Emulate();
    RXAEngraveParams params = Params();
    params.outputKind = 1;
    params.StartposY = 5;
    EXPECT_EQ(1, RXA7000_GravurVorbereiten(params));
    // The log still shows the offset as given, but the register gets 0 + 2 = 2 instead of 5 + 2 =
    // 7.
    EXPECT_EQ(1u, CountLines("m_wStartposY = 5"));
    EXPECT_EQ((std::vector<WORD>{2}), sim.WritesTo(0xA300));
    EXPECT_EQ((std::vector<WORD>{0}), sim.WritesTo(0xB700));
}

TEST_F(EngravingBoard, RowsAlternateBanksAndMoveTheHeadAfterTheFirst)
{
    Emulate();
    ASSERT_EQ(1, RXA7000_GravurVorbereiten(Params()));
    sim.ClearEvents();
    // Position 0 counts as the end of the repeat, so 0x9300 gets 5000 - 2 = 4998. The bank
    // register gets the distance to the end of the repeat plus 2, with a full repeat counting as
    // 0, hence 2. Bank 0 is selected by clearing bit 0 of 0x02BB.
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 313, 0, 8, 0, RecordMove));
    EXPECT_EQ((std::vector<WORD>{4998}), sim.WritesTo(0x9300));
    EXPECT_EQ((std::vector<WORD>{5}), sim.WritesTo(0xA300));
    EXPECT_EQ((std::vector<WORD>{1181}), sim.WritesTo(0x9F00));
    EXPECT_EQ((std::vector<WORD>{2}), sim.WritesTo(0x8B00));
    EXPECT_TRUE(sim.WritesTo(0x8F00).empty());
    const std::vector<WORD> control = sim.WritesTo(0x8700);
    EXPECT_NE(control.end(), std::find(control.begin(), control.end(), 0x02BA));  // bank 0 selected
    EXPECT_TRUE(g_moves.empty());

    sim.ClearEvents();
    // The second row goes to bank 1, which clears bit 1 of the control word and uses 0x8F00 in
    // place of 0x8B00. It is also the first row that moves the head: 8 steps in direction 1.
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 313, 0, 8, 0, RecordMove));
    EXPECT_TRUE(sim.WritesTo(0x9300).empty());  // same position: no row registers
    EXPECT_EQ((std::vector<WORD>{2}), sim.WritesTo(0x8F00));
    const std::vector<WORD> second = sim.WritesTo(0x8700);
    EXPECT_NE(second.end(), std::find(second.begin(), second.end(), 0x02B9));  // bank 1 selected
    EXPECT_EQ((std::vector<Move>{{8, 1, 0}}), g_moves);

    sim.ClearEvents();
    // Back in bank 0 with a new position: 0x9300 gets 3000 - 2 = 2998 and the bank register 5000 -
    // 3000 + 2 = 2002.
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 313, 0, 8, 3000, RecordMove));
    EXPECT_EQ((std::vector<WORD>{2998}), sim.WritesTo(0x9300));
    EXPECT_EQ((std::vector<WORD>{2002}), sim.WritesTo(0x8B00));
}

TEST_F(EngravingBoard, FirstRowAgainMakesNoMove)
{
    PrepareAndRunFirstRow(false);
    // The next row counts as a first one again, so the head stays although a row has already run.
    // The row after it moves, and the failing move makes that call return 0.
    RXA7000_SetFirstRow();
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 4, 0, 8, 0, RecordMove));
    EXPECT_TRUE(g_moves.empty());
    g_moveResult = 0;
    EXPECT_EQ(0, RXA7000_DoOneRow(row_, 4, 0, 8, 0, RecordMove));
    EXPECT_EQ(1u, CountLines("SM Error in LaserOneRow()"));
}

TEST_F(EngravingBoard, AdvanceOnlyAndIllegalModes)
{
    PrepareAndRunFirstRow(false);
    // Mode 3 sends no row data and loads no divider, which is why a null row is accepted below.
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 1, 3, 24, 0, RecordMove));
    EXPECT_EQ((std::vector<Move>{{24, 1, 0}}), g_moves);
    EXPECT_TRUE(sim.WritesTo(0x8300).empty());
    EXPECT_TRUE(sim.WritesTo(0x9F00).empty());
    EXPECT_EQ(1, RXA7000_DoOneRow(nullptr, 1, 3, 8, 0, RecordMove));  // no data: only the move

    g_moveResult = 0;
    EXPECT_EQ(0, RXA7000_DoOneRow(row_, 1, 3, 8, 0, RecordMove));
    EXPECT_EQ(1u, CountLines("Fail in SmMove"));

    sim.ClearEvents();
    // Illegal arguments have to be refused before anything else happens. Position 1234 is new, so
    // a late check would show up as writes to the row registers.
    for (int mode : {4, -1}) {
        // A recorded error stays in place when another follows, so it is cleared to prove that
        // this call set 2001.
        TRVERROR_ClearError();
        EXPECT_EQ(0, RXA7000_DoOneRow(row_, 4, mode, 8, 1234, RecordMove));
        EXPECT_EQ(2001u, TRVERROR_GetLastError());
    }
    EXPECT_EQ(1u, CountLines("Illegal Rowmode 4"));
    for (auto [data, count] : {std::pair<WORD*, int>{nullptr, 4}, {row_, -1}}) {
        TRVERROR_ClearError();
        EXPECT_EQ(0, RXA7000_DoOneRow(data, count, 0, 8, 1234, RecordMove));
        EXPECT_EQ(2001u, TRVERROR_GetLastError());
    }
    EXPECT_TRUE(sim.Events().empty());
}

TEST_F(EngravingBoard, SpiralAdvanceHandsTheStepperToTheHostForTheMove)
{
    Emulate();
    RXAEngraveParams params = Params();
    params.spiral = 1;
    ASSERT_EQ(1, RXA7000_GravurVorbereiten(params));
    sim.ClearEvents();
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 1, 3, 16, 0xFFFF, RecordMove));
    // With spiral on, bit 8 of the control word is normally set. It is dropped for the move and
    // set again afterwards.
    EXPECT_EQ((std::vector<WORD>{0x02BB, 0x03BB}), sim.WritesTo(0x8700));
    EXPECT_EQ((std::vector<Move>{{16, 1, 0}}), g_moves);
}

TEST_F(EngravingBoard, CylindricalAndSpiralParts)
{
    Emulate();
    ASSERT_EQ(1, RXA7000_GravurVorbereiten(Params()));
    sim.ClearEvents();
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 4, 2, 8, 0, RecordMove));
    // Two loads: the cylindrical part at the divider 65500, the spiral part at the row's.
    EXPECT_EQ((std::vector<WORD>{0xFFDC, 1181}), sim.WritesTo(0x9F00));
    // Spiral rate: the new position's, the cylindrical part's, 65500 for the spiral part, back.
    EXPECT_EQ((std::vector<WORD>{1, 1, 65500, 1}), sim.WritesTo(0xB700));
    EXPECT_EQ(1u, g_moves.size());
}

TEST_F(EngravingBoard, StepperDivider)
{
    struct Case {
        DWORD f;
        int steps;
        WORD divider;
    };
    // Zero and negative step counts give the largest divider, 0xFFFE. So does a quotient too large
    // for 16 bits: F 10000 with one step gives 7500, and at twenty times that length the same
    // ratio would give 150000.
    for (const Case& c : {Case{10000, 0, 0xFFFE}, Case{10000, 1, 7500}, Case{10000, 7, 1339}, Case{10000, 8, 1181},
                          Case{200000, 1, 0xFFFE}, Case{10000, -3, 0xFFFE}}) {
        SCOPED_TRACE(c.steps);
        Emulate();
        RXAEngraveParams params = Params();
        params.outputRowLength = c.f;
        ASSERT_EQ(1, RXA7000_GravurVorbereiten(params));
        sim.ClearEvents();
        RXA7000_DoOneRow(row_, 4, 0, c.steps, 0, RecordMove);
        EXPECT_EQ((std::vector<WORD>{c.divider}), sim.WritesTo(0x9F00));
    }
}

TEST_F(EngravingBoard, PllCheckAfterAMissReadsThreeMoreTimes)
{
    struct Case {
        std::vector<WORD> reads;
        int result;
    };
    constexpr WORD kGood = 1u << 6 | 1u << 1;  // PLL in range, writing allowed
    // A good first read is enough. After a miss, two of the next three reads have to be good, in
    // any order: {0, good, 0, good} passes and {0, 0, 0, good} fails.
    for (const Case& c : {Case{{0, 0, 0, 0}, 0}, Case{{0, 0, 0, kGood}, 0}, Case{{0, 0, kGood, kGood}, 1},
                          Case{{kGood}, 1}, Case{{0, kGood, 0, kGood}, 1}}) {
        SCOPED_TRACE(c.reads.size());
        PrepareAndRunFirstRow(true);
        TRVERROR_ClearError();
        sim.QueueReads(0x8300, c.reads);
        // The later status polls of a row need answers too once the queued reads are used up.
        sim.SetDefaultRead(0x8300, kGood);
        EXPECT_EQ(c.result, RXA7000_DoOneRow(row_, 4, 0, 8, 0, RecordMove));
        if (c.result == 0) {
            EXPECT_EQ(2101u, TRVERROR_GetLastError());
            // A failed check stops after the first read and the three repeats, before any row data
            // goes out.
            EXPECT_EQ(4u, sim.ReadCount(0x8300));
            EXPECT_TRUE(sim.WritesTo(0x8300).empty());
        }
    }
    EXPECT_EQ(2u, CountLines("in LaserOneRow PLL not in range "));
    EXPECT_EQ(2u, CountLines("Error in LaserOneRow(),  Rowmode=0 "));
}

TEST_F(EngravingBoard, HardwareTransferSwapsBitWordsAndSendsZeroRunsAsTwo)
{
    constexpr WORD kGood = 1u << 6 | 1u << 1;
    PrepareAndRunFirstRow(true);
    sim.SetDefaultRead(0x8300, kGood);
    WORD bits[2] = {0x1234, 0x00FF};
    EXPECT_EQ(1, RXA7000_DoOneRow(bits, 2, 0, 8, 0, RecordMove));
    // The word 0x0202 goes to the data port ahead of the row. The bytes of each bit word are then
    // swapped: 0x1234 goes out as 0x3412.
    EXPECT_EQ((std::vector<WORD>{0x0202, 0x3412, 0xFF00}), sim.WritesTo(0x8300));

    Emulate();
    RXAEngraveParams params = Params();
    params.rowCoding = 1;
    ASSERT_EQ(1, RXA7000_GravurVorbereiten(params));
    ASSERT_EQ(1, RXA7000_DoOneRow(row_, 1, 0, 8, 0, RecordMove));
    CARD7000_SetEmulation(0);
    sim.ClearEvents();
    sim.SetDefaultRead(0x8300, kGood);
    // In run coding a zero byte is sent as 2. The change is made in the caller's own buffer, so
    // copying words back shows it, and these words go out without a byte swap.
    BYTE runs[4] = {0x85, 0x00, 0x00, 0x82};
    WORD words[2];
    std::memcpy(words, runs, 4);
    EXPECT_EQ(1, RXA7000_DoOneRow(words, 2, 0, 8, 0, RecordMove));
    std::memcpy(runs, words, 4);
    EXPECT_EQ((std::vector<BYTE>{0x85, 0x02, 0x02, 0x82}), std::vector<BYTE>(runs, runs + 4));
    EXPECT_EQ((std::vector<WORD>{0x0202, words[0], words[1]}), sim.WritesTo(0x8300));
}

TEST_F(EngravingBoard, AWrongBankIsLoggedAndLitButTheRowGoesOut)
{
    constexpr WORD kGood = 1u << 6 | 1u << 1;
    PrepareAndRunFirstRow(true);  // bank 1 is next
    // Bit 2 reports the bank. It is set here although bank 1 is due, which the board treats as a
    // mismatch; the three logged values are 0x42 | 0x04 = 0x46.
    sim.SetDefaultRead(0x8300, kGood | 1u << 2);
    EXPECT_EQ(1, RXA7000_DoOneRow(row_, 2, 0, 8, 0, RecordMove));
    EXPECT_EQ(1u, CountLines("Switched to wrong memory bank 0x46 0x46 0x46 "));
    const std::vector<WORD> control = sim.WritesTo(0x8700);
    // Bit 11 of the control word is the error light. The row still goes out: 0x0202 and its two
    // words.
    EXPECT_NE(0, control.front() & 0x0800);
    EXPECT_EQ(3u, sim.WritesTo(0x8300).size());
}

TEST_F(EngravingBoard, AFifoThatNeverClearsEndsTheRowAfterTenSeconds)
{
    constexpr WORD kGood = 1u << 6 | 1u << 1;
    PrepareAndRunFirstRow(true);
    // PLL check, five status reads, the data-path wait: then the FIFO stays busy.
    sim.SetReadFunction(0x8300, [](uint64_t count, uint64_t) -> WORD { return count < 7 ? kGood : kGood | 0x1000; });
    const uint64_t start = sim.Clock().Elapsed();
    EXPECT_EQ(0, RXA7000_DoOneRow(row_, 4, 0, 8, 0, RecordMove));
    const uint64_t waited = sim.Clock().Elapsed() - start;
    EXPECT_GE(waited, 10'000'000'000u);
    EXPECT_LT(waited, 10'100'000'000u);
    EXPECT_EQ(4868u, TRVERROR_GetLastError());
    // The time-out leaves the row right after the opening word: no divider, no bank register and
    // no head move follow.
    EXPECT_EQ((std::vector<WORD>{0x0202}), sim.WritesTo(0x8300));
    EXPECT_TRUE(sim.WritesTo(0x9F00).empty());
    EXPECT_TRUE(sim.WritesTo(0x8F00).empty());
    EXPECT_TRUE(g_moves.empty());

    // A recorded error stays the first cause.
    TRVERROR_SetLastDebugError(2140, nullptr, "test", 1);
    EXPECT_EQ(0, RXA7000_DoOneRow(row_, 4, 0, 8, 0, RecordMove));
    EXPECT_EQ(2140u, TRVERROR_GetLastError());
}

TEST_F(EngravingBoard, WaitsOnANewPositionTimeOutToo)
{
    PrepareAndRunFirstRow(true);
    // The answer 0 would also fail the PLL check with 2101. Error 4868 shows that a new position
    // waits for the zero pulse before that check.
    sim.SetDefaultRead(0x8300, 0);  // the zero pulse never comes
    sim.SetAccessCost(1'000'000);   // a pulse wait polls without rest: keep the polls few
    EXPECT_EQ(0, RXA7000_DoOneRow(row_, 4, 0, 8, 77, RecordMove));
    EXPECT_EQ(4868u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, sim.WritesTo(0x9300).size());  // the row registers, then the wait
}

TEST_F(EngravingBoard, PulseCounters)
{
    // Zero pulse, its end, 5000 encoder pulses, the next zero pulse.
    sim.SetReadFunction(0x8300, [](uint64_t count, uint64_t) -> WORD {
        if (count == 0)
            return 0x0010;
        if (count == 1)
            return 0x0000;
        if (count < 2 + 2 * 5000)
            return (count - 2) % 2 == 0 ? 0x0080 : 0x0000;
        return 0x0010;
    });
    EXPECT_EQ(5000, RXA7000_GetEncoderPulses());

    // The laser count starts while the zero pulse is still high.
    sim.SetReadFunction(0x8300, [](uint64_t count, uint64_t) -> WORD {
        const WORD zero = count < 20 ? 0x0010 : 0;
        if (count < 2 + 2 * 300)
            return static_cast<WORD>(zero | (count % 2 == 0 ? 0x0020 : 0));
        return 0x0010;
    });
    EXPECT_EQ(300, RXA7000_GetIPGPulses());

    sim.SetReadFunction(0x8300, nullptr);
    sim.SetDefaultRead(0x8300, 0);
    sim.SetAccessCost(1'000'000);  // a pulse wait polls without rest: keep the polls few
    const uint64_t start = sim.Clock().Elapsed();
    // A count that times out returns 0 and writes a log line but records no error, so the caller
    // has to check for 0.
    EXPECT_EQ(0, RXA7000_GetEncoderPulses());  // no zero pulse: the time-out
    EXPECT_GE(sim.Clock().Elapsed() - start, 10'000'000'000u);
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_EQ(1u, CountLines("CRXACard::GetEncoderPulses: no answer of the board for 10000 ms"));
    sim.SetAccessCost(1000);

    Emulate();
    EXPECT_EQ(5555, RXA7000_GetEncoderPulses());
    EXPECT_EQ(7777, RXA7000_GetIPGPulses());
    EXPECT_EQ(0u, sim.ReadCount(0x8300));
}

TEST_F(EngravingBoard, OutputsAndInputs)
{
    RXA7000_SetSWShutterOpen(1);
    RXA7000_SetSMSpeed(0);
    // The two calls share the timing unit word, and the second keeps the bit of the first: 0x0002,
    // then 0x000A.
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(), {Control(0x0040), Index(13), Data(16), Index(9), Data(0x0002), Step::DelayUs(10),
                                Step::Out(0xAB00, 0x0008), Index(13), Data(16), Index(9), Data(0x000A),
                                Step::DelayUs(10)}));
    sim.ClearEvents();
    RXA7000_SetLaserpulsExplizit(1);
    RXA7000_TurnLaserdiodeOn(1);
    RXA7000_SetSMAutoMan(1);
    RXA7000_OneSMStep();
    RXA7000_SetOKOutput(0x1230);
    // Single outputs on 0xAB00 add their bit, so 0x0008 becomes 0x000A, while SetOKOutput()
    // replaces the whole word with 0x1230. The control word 0x0140 still holds the shutter bit
    // 0x0040.
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(), {Step::Out(0xBB00, 0x4000), Step::Out(0xAB00, 0x000A), Step::Out(0xBB00, 0x4000),
                                Control(0x0140), Step::Out(0xA700, 0), Step::Out(0xAB00, 0x1230)}));
    EXPECT_EQ(0x1230, RXA7000_GetOKOutput());
    EXPECT_EQ(0xA700, RXA7000_GetSMStepAdresse());

    sim.SetDefaultRead(0x8300, 0x00C0);
    EXPECT_EQ(1, RXA7000_IsPLLInRange());
    EXPECT_EQ(1, RXA7000_TestEncoder());
    // Reading 0x8700 returns the inputs, not the control word last written to the same address.
    // The outputs on 0xAB00 are answered from the stored value, without a port read.
    sim.SetDefaultRead(0x8700, 0x5A5A);
    EXPECT_EQ(0x5A5A, RXA7000_GetFINP());
    EXPECT_EQ(0, sim.ReadCount(0xAB00));

    sim.ClearEvents();
    RXA7000_SetErrorLED(1);
    RXA7000_SetErrorLED(2);  // only 1 switches it on
    EXPECT_EQ((std::vector<WORD>{0x0940, 0x0140}), sim.WritesTo(0x8700));
}

TEST_F(EngravingBoard, AnalogOutputsStayWithinTheirRange)
{
    struct Case {
        double volts;
        WORD count;
        const char* line;
    };
    // Ten volts are 4095 counts and fractions are cut off: 5 V is 2047.5 and gives 2047. Values
    // outside 0 to 10 V are limited and NaN counts as 0 V. The log shows the limited voltage.
    for (const Case& c : {Case{5.0, 2047, "CRXACard::SetDAC0 5.00 V "}, Case{12.0, 4095, "CRXACard::SetDAC0 10.00 V "},
                          Case{-2.0, 0, "CRXACard::SetDAC0 0.00 V "}, Case{std::nan(""), 0, "CRXACard::SetDAC0 0.00 V "},
                          Case{INFINITY, 4095, "CRXACard::SetDAC0 10.00 V "}}) {
        SCOPED_TRACE(c.volts);
        EXPECT_EQ(1, RXA7000_SetDAC0(c.volts));
        EXPECT_EQ(c.count, sim.WritesTo(0xAF00).back());
        EXPECT_GE(CountLines(c.line), 1u);
    }
    EXPECT_EQ(1, RXA7000_SetDAC1(1.0));
    EXPECT_EQ((std::vector<WORD>{409}), sim.WritesTo(0xB300));
    EXPECT_EQ(1u, CountLines("CRXACard::SetDAC1 1.00 V "));
}

TEST_F(EngravingBoard, DirectionChangesAreCountedAndLoggedAtDestruction)
{
    RXA7000_SetSMDirection(1);
    RXA7000_SetSMDirection(0);
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(), {Step::SleepMs(1), Control(0x0200), Step::SleepMs(1), Step::SleepMs(1), Control(0),
                                Step::SleepMs(1)}));
    Emulate();
    // In emulation the direction change touches no port, yet it is counted, so the total at
    // destruction is 3.
    RXA7000_SetSMDirection(1);
    EXPECT_TRUE(sim.Events().empty());
    CARD7000_DeleteCardObjects();
    EXPECT_EQ(1u, CountLines("CARD7032 RXA SetSMDirectionCnt 3 "));
}

// A clock that holds the first sleep until it is opened, so that a waiting thread provably
// waits while the row runs.
class GateClock : public testing_support::VirtualClock {
public:
    void Delay(uint64_t nanoseconds) override
    {
        VirtualClock::Delay(nanoseconds);
        // The flag is raised before the spin, so the other thread can see that the waiter has
        // arrived. Once open is set, later delays pass straight through.
        sleeping = true;
        while (!open.load()) {
        }
    }
    std::atomic<bool> sleeping{false};
    std::atomic<bool> open{false};
};

GateClock* g_gate = nullptr;
// -1 differs from both results the wait could give, so a callback that never ran would be noticed.
std::atomic<int> g_insideResult{-1};
std::atomic<bool> g_rowDone{false};

int MoveWhileTheOtherThreadWaits(int, int, int)
{
    // This runs on the row's own thread, so waiting here for the row to end would never finish.
    g_insideResult = RXA7000_WaitForTurnOffPossible();  // from inside the row: at once
    while (!g_gate->sleeping.load()) {
    }
    // Set before the gate opens, so the released waiter is certain to find it true.
    g_rowDone = true;
    g_gate->open = true;
    return 1;
}

TEST_F(EngravingBoard, TurnOffWaitReturnsInsideTheRowAndWaitsOutsideIt)
{
    // A first row makes no move, so the callback would not run and nothing would open the gate.
    // The helper therefore runs that row beforehand.
    PrepareAndRunFirstRow(false);
    GateClock gate;
    win32::ScopedClock install(gate);
    g_gate = &gate;
    std::thread row([this] { RXA7000_DoOneRow(row_, 4, 0, 8, 0, MoveWhileTheOtherThreadWaits); });
    // Waiting before the row is busy would return at once and prove nothing.
    while (!card7000::g_pRXACard->m_bBusy.load()) {
    }
    EXPECT_EQ(1, RXA7000_WaitForTurnOffPossible());
    EXPECT_TRUE(g_rowDone.load());
    // The row thread uses the gate and the fixture's row, so it has to end before they go out of
    // scope.
    row.join();
    EXPECT_EQ(1, g_insideResult.load());
}

}  // namespace
}  // namespace card7000_test
