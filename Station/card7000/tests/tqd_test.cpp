// The multi-beam memory board: dividers, block checks, triggers and their waits, card
// information, plot height, zero shift, channel values and the status reads.
#include "Station/card7000/tests/CardTest.h"

#include <string>

#include "Station/card7000/TQD7000.h"
#include "Station/card7000/TQDCard.h"
#include "Station/card7000/detail/Library.h"
#include "testing/ports/HwViewRecorder.h"
#include "testing/ports/MemoryBoardModel.h"

namespace card7000_test {
namespace {

using testing_support::HwViewCall;
using testing_support::MemoryBoardModel;

using MemoryBoard = CardTest;

// Shared by the blocks of all tests here and not reset between them. Some refused blocks claim far
// more than these 4096 words, so they must be turned down before the data are read.
WORD g_words[4096];

// Fields not named here stay 0, among them byteCount, countFromPixels and plotHeight; a test that
// needs one sets it afterwards. The block points to g_words and holds no copy.
TQDBlockParams Block(DWORD pixelsX, DWORD lines, DWORD steps, DWORD advanceMode, DWORD zeroShift = 0)
{
    TQDBlockParams params{};
    params.data = g_words;
    params.pixelsX = pixelsX;
    params.lines = lines;
    params.steps = steps;
    params.advanceMode = advanceMode;
    params.zeroShift = zeroShift;
    return params;
}

// Runs the divider calculation through sequences of steps, because in standard mode a result
// depends on the calls before it: steps done beyond those asked for are taken off the next
// request.
TEST_F(MemoryBoard, StepperDividersFollowTheAdvanceMode)
{
    struct Step {
        DWORD mode;
        DWORD steps;
        bool ok;
        // Left 0 in failing steps, where it is not compared.
        WORD divider;  // when ok
    };
    struct Sequence {
        const char* name;
        DWORD plotHeight;
        std::vector<Step> steps;
        const char* line;  // the log line of a failure, or null
    };
    // Standard mode gives 5000 / steps, rounded down: 7 gives 714. For 2600 the divider is 1,
    // which does 5000 steps, 2400 too many. The next 3000 then need 600, giving 8, which does 625,
    // 25 too many. The following 10 are fewer than those 25 and fail. If the carry uses up the
    // request exactly, as 2400 does, the result is that of 0 steps, 0x1FFF.
    const Sequence sequences[] = {
        {"standard 7", 0, {{0, 7, true, 714}, {0, 7, true, 714}}, nullptr},
        {"standard 3", 0, {{0, 3, true, 1666}}, nullptr},
        {"standard 0", 0, {{0, 0, true, 0x1FFF}}, nullptr},
        {"standard carry", 0, {{0, 2600, true, 1}, {0, 3000, true, 8}, {0, 10, false, 0}},
         "CTQDCard::CalcSMDividerStandard less steps to do (10) than overflow steps (25)"},
        {"standard carry used up", 0, {{0, 2600, true, 1}, {0, 2400, true, 0x1FFF}, {0, 7, true, 714}}, nullptr},
        {"standard beyond 5000", 0, {{0, 6000, false, 0}},
         "CTQDCard::CalcSMDividerStandard done steps (0) less than required steps (6000)"},
        {"fractional 5001", 0, {{1, 5001, true, 0x0100}}, nullptr},
        {"fractional 2000", 0, {{1, 2000, true, 0x0280}}, nullptr},
        {"fractional 20", 0, {{1, 20, true, 0xFA0C}}, nullptr},
        {"fractional 0", 0, {{1, 0, true, 0xFFFF}}, nullptr},
        {"fractional 19", 0, {{1, 19, false, 0}}, nullptr},
        {"TRIM 7", 16000, {{2, 7, true, 2285}}, nullptr},
        {"TRIM 9000", 16000, {{2, 9000, false, 0}},
         "CTQDCard::CalcSMDividerTRIM 9000 are more steps then possible with this EPLD "},
        {"TRIM above the plot height", 16000, {{2, 20000, false, 0}}, nullptr},
        {"TRIM 0", 16000, {{2, 0, true, 0xFFFF}}, nullptr},
        {"unknown mode", 0, {{3, 7, false, 0}}, "CTQDCard::CalcSMDivider wrong advance mode "},
    };
    // The card object is called directly, because the divider comes back through a reference here,
    // while a trigger shows it only as port writes.
    CTQDCard& board = *card7000::g_pTQDCard;
    for (const Sequence& s : sequences) {
        SCOPED_TRACE(s.name);
        TRVERROR_ClearError();
        // A sequence must start without carried steps. The 25 left by "standard carry" would make
        // the first overflow of the next sequence 2425, and its 2400 would then fail.
        board.InitAction();
        board.SetPlotHeightPI(s.plotHeight);
        for (const Step& step : s.steps) {
            // Fractional mode fits 5001 x 256 / steps, rounded down, with the low byte as the
            // fraction: 2000 gives 640 = 0x0280, or 2.5. 20 gives 64012 = 0xFA0C, the last to fit,
            // as 19 would need 67381, more than 16 bits hold. TRIM divides the plot height: 16000
            // / 7 gives 2285, while 9000 steps would leave a divider of 1 and are refused.
            WORD divider = 0;
            EXPECT_EQ(step.ok, board.CalcSMDivider(step.mode, step.steps, divider)) << step.steps;
            if (step.ok) {
                EXPECT_EQ(step.divider, divider) << step.steps;
                EXPECT_FALSE(TRVERROR_IsError());
            } else {
                // An unknown mode has its own error number; a step count that cannot be done gives
                // 4004 in the three known modes.
                EXPECT_EQ(step.mode == 3 ? 2001u : 4004u, TRVERROR_GetLastError());
            }
        }
        // A null line leaves the log unchecked for that sequence.
        if (s.line != nullptr) {
            EXPECT_EQ(1u, CountLines(s.line));
        }
    }
}

// Follows a divider from the trigger to the ports, where bit 15 carries the direction and the
// divider lies below it.
TEST_F(MemoryBoard, TheDividerGoesOutWithTheDirectionBit)
{
    MemoryBoardModel model(sim);
    TQD7000_InitAction(0, 0);
    // Drops the writes of InitAction, so that what is found afterwards comes from the trigger.
    sim.ClearEvents();
    EXPECT_EQ(1, TQD7000_TriggerBlock(Block(16, 1, 7, 0)));
    ASSERT_FALSE(sim.WritesTo(0xB300).empty());
    // 714 is 0x02CA; with bit 15 set it becomes 0x82CA. The second register stays untouched in
    // standard mode.
    EXPECT_EQ(0x82CA, sim.WritesTo(0xB300).back());
    EXPECT_TRUE(sim.WritesTo(0xBF00).empty());

    // TRIM splits the divider over two registers.
    TQDBlockParams trim = Block(16, 1, 7, 2);
    trim.plotHeight = 16000;
    TQD7000_SetPlotHeightPI(16000);
    sim.ClearEvents();
    EXPECT_EQ(1, TQD7000_TriggerBlock(trim));
    // The lower 13 bits go to 0xB300 with the direction bit, the upper three to 0xBF00. 2285 fits
    // into 13 bits and leaves 0 for the second register.
    EXPECT_EQ(0x8000 | 2285, sim.WritesTo(0xB300).back());
    EXPECT_EQ(std::vector<WORD>{0}, sim.WritesTo(0xBF00));
    TQD7000_SetPlotHeightPI(16000);
    sim.ClearEvents();
    EXPECT_EQ(1, TQD7000_TriggerBlock(Block(16, 1, 0, 2)));
    // Zero steps give 0xFFFF: its lower 13 bits are 0x1FFF, which with bit 15 make 0x9FFF, and the
    // upper three bits are 7.
    EXPECT_EQ(0x9FFF, sim.WritesTo(0xB300).back());
    EXPECT_EQ(std::vector<WORD>{7}, sim.WritesTo(0xBF00));

    // A failed divider writes none and fails the trigger.
    sim.ClearEvents();
    // The divider has to be worked out before anything is sent, or a failure would leave the
    // stepper register changed.
    EXPECT_EQ(0, TQD7000_TriggerBlock(Block(16, 1, 9000, 2)));
    EXPECT_TRUE(sim.WritesTo(0xB300).empty());
    EXPECT_EQ(4004u, TRVERROR_GetLastError());
    EXPECT_GE(CountLines("CTQDCard: Fehler in CalcSMTeilerwert"), 1u);
}

TEST_F(MemoryBoard, BadBlocksFailBeforeAnyPortAccess)
{
    struct Case {
        const char* name;
        TQDBlockParams params;
        const char* line;
    };
    TQDBlockParams noData = Block(16, 1, 0, 0);
    noData.data = nullptr;
    // With four pixels and countFromPixels 0 the byte count sets the size. 0xFFFFFFFF is a hard
    // case, because adding one to round up to words would wrap to 0 in 32 bits.
    TQDBlockParams hugeByteCount = Block(4, 1, 0, 0);
    hugeByteCount.byteCount = 0xFFFFFFFF;
    // 65536 x 257 pixels are 2105344 bytes at a bit each. 0x10000 x 0x10000 is 2^32, which would
    // wrap to 0 in 32 bits and look like an empty block. A zero shift counts in units of 512 with
    // TRIM and 256 in standard mode, 255 units at the most: 0x1FE01 and 0xFF01 lie one above that.
    // They also leave a remainder, yet the range is what gets reported.
    const Case cases[] = {
        {"no data", noData, "CTQDCard::WriteBlock no block data "},
        {"33 pixels", Block(33, 1, 0, 0), "CTQDCard: Pixelzahl X muss Modulo 16 sein "},
        {"too many pixels", Block(65536, 257, 0, 0), "CTQDCard: dwBildBytezahl > TQD_MEMORY"},
        {"product beyond 32 bits", Block(0x10000, 0x10000, 0, 0), "CTQDCard: dwBildBytezahl > TQD_MEMORY"},
        {"byte count beyond the memory", hugeByteCount, "CTQDCard: dwBildBytezahl > TQD_MEMORY"},
        {"TRIM zero shift too large", Block(16, 1, 0, 2, 0x1FE01), "CTQDCard: dwZeroVerschPixel = 130561 must be lower 256 !!"},
        {"TRIM zero shift rest", Block(16, 1, 0, 2, 0x200 + 1), "CTQDCard: dwZeroVerschPixel 513 has at modulo 512 rest"},
        {"standard zero shift too large", Block(16, 1, 0, 0, 0xFF01), "CTQDCard: dwZeroVerschPixel = 65281 must be lower 256 !!"},
        {"standard zero shift rest", Block(16, 1, 0, 0, 0x80), "CTQDCard: dwZeroVerschPixel 128 has at modulo 256 rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearEvents();
        // Three cases share one log text and the log keeps growing, so the check is for one more
        // line than before.
        const size_t before = CountLines(c.line);
        EXPECT_EQ(0, TQD7000_WriteBlock(c.params));
        EXPECT_TRUE(sim.Events().empty());
        EXPECT_EQ(before + 1, CountLines(c.line));
    }
}

TEST_F(MemoryBoard, GoodBlocksAreWrittenWordByWord)
{
    MemoryBoardModel model(sim);
    // Distinct values show a word that is lost, doubled or out of place.
    for (int i = 0; i < 64; ++i)
        g_words[i] = static_cast<WORD>(0x1000 + i);
    struct Case {
        const char* name;
        TQDBlockParams params;
        size_t words;
    };
    // For four pixels the count comes from one of two sources: 10 bytes give 5 words whatever the
    // 3 lines say, while countFromPixels makes 4 x 30 = 120 bits, or 15 bytes, rounded up to 8
    // words.
    TQDBlockParams fourByCount = Block(4, 3, 0, 0);
    fourByCount.byteCount = 10;
    TQDBlockParams fourByPixels = Block(4, 30, 0, 0);
    fourByPixels.countFromPixels = 1;
    const Case cases[] = {
        {"32 x 16", Block(32, 16, 0, 0), 32},
        {"TRIM zero shift 0x1FE00", Block(16, 2, 0, 2, 0x1FE00), 2},
        {"4 pixels by byte count", fourByCount, 5},
        {"4 pixels by pixels", fourByPixels, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model keeps the words of earlier cases, so each case looks only at those added
        // behind this mark.
        const size_t before = model.BlockWords().size();
        EXPECT_EQ(1, TQD7000_WriteBlock(c.params));
        const auto words = model.BlockWords();
        ASSERT_EQ(before + c.words, words.size());
        for (size_t i = 0; i < c.words; ++i)
            EXPECT_EQ(g_words[i], words[before + i]);
    }
}

TEST_F(MemoryBoard, TriggerCommandsFollowTheZeroShift)
{
    MemoryBoardModel model(sim);
    EXPECT_EQ(1, TQD7000_InitAction(7, 9));
    // 768 is three whole units of 256, a shift the standard mode accepts.
    const TQDBlockParams shifted = Block(16, 1, 7, 0, 768);
    EXPECT_EQ(1, TQD7000_TriggerBlock(shifted));
    EXPECT_EQ(1, TQD7000_TriggerBlock(shifted));
    EXPECT_EQ(1, TQD7000_TriggerBlock(Block(16, 1, 7, 0, 0)));
    EXPECT_EQ(1, TQD7000_TriggerBlock(shifted));
    EXPECT_EQ(1, TQD7000_GravurVorbereiten());
    EXPECT_EQ(1, TQD7000_TriggerBlock(shifted));
    // InitAction sends 3. The first shifted trigger sends 12, a repeat with the same shift 10, and
    // one without a shift 5. After that the shift counts as new and sends 12 again.
    // GravurVorbereiten sends 3 and also forgets the shift, so the last trigger is back at 12.
    EXPECT_EQ((std::vector<WORD>{3, 12, 10, 5, 12, 3, 12}), model.Commands());
    EXPECT_EQ(1u, CountLines("machine must running with correct DrumSpeed "));
    EXPECT_EQ(1u, CountLines("IPG must be programmed correct "));
}

TEST_F(MemoryBoard, ATRIMTriggerWritesPlotHeightAndZeroShift)
{
    MemoryBoardModel model(sim);
    // The jumper id must be set before power-on, which takes the card type from it; id 3 is a TRIM
    // card.
    model.SetJumperId(3);
    ASSERT_EQ(1, TQD7000_InitPowerOn());
    TQD7000_InitAction(0, 0);
    TQDBlockParams params = Block(16, 1, 7, 2, 0x1FE00);
    params.plotHeight = 16000;
    TQD7000_SetPlotHeightPI(16000);
    // SetPlotHeightPI writes to 0xB700 too. Clearing here makes the single write found below the
    // trigger's own.
    sim.ClearEvents();
    EXPECT_EQ(1, TQD7000_TriggerBlock(params));
    // 0x1FE00 / 512 = 255, the largest shift, goes out in units and not in pixels.
    EXPECT_EQ(std::vector<WORD>{255}, sim.WritesTo(0xAB00));
    EXPECT_EQ(std::vector<WORD>{16000 & 0xFF}, sim.WritesTo(0xB700));
    // A new shift is sent as 13 with TRIM, where standard mode sends 12.
    EXPECT_EQ(13, model.Commands().back());
}

TEST_F(MemoryBoard, ATriggerNeverTakenFailsAfterFiveSeconds)
{
    MemoryBoardModel model(sim);
    // With the bank switch held back and no accepted flag set, the trigger has no way to be
    // acknowledged.
    model.SetBankSwitch(false);
    TQD7000_InitAction(0, 0);
    // Time is that of the simulated clock, so the wait costs no real seconds. The upper bound of
    // 100 ms more catches a wait that overruns its limit.
    const uint64_t start = sim.Clock().Elapsed();
    EXPECT_EQ(0, TQD7000_TriggerBlock(Block(16, 1, 7, 0)));
    const uint64_t elapsed = sim.Clock().Elapsed() - start;
    EXPECT_GE(elapsed, 5'000'000'000u);
    EXPECT_LT(elapsed, 5'100'000'000u);
    EXPECT_EQ(4694u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines(
                      "CTQDCard::WaitForTrigAccepted()  trigger is not accepted on the TQD card and bank has not switched "));
}

TEST_F(MemoryBoard, AnAcceptedFlagTakesTheTriggerWithoutABankSwitch)
{
    MemoryBoardModel model(sim);
    model.SetBankSwitch(false);
    // Either sign is enough for a trigger: this flag stands in the status although the bank stays
    // where it is.
    model.SetAcceptedFlags(0x40);
    TQD7000_InitAction(0, 0);
    EXPECT_EQ(1, TQD7000_TriggerBlock(Block(16, 1, 7, 0)));
    EXPECT_FALSE(TRVERROR_IsError());

    // The board now expects bank 1, which never comes: the block write gives up after 10 s.
    const uint64_t start = sim.Clock().Elapsed();
    EXPECT_EQ(0, TQD7000_WriteBlock(Block(16, 1, 0, 0)));
    const uint64_t elapsed = sim.Clock().Elapsed() - start;
    EXPECT_GE(elapsed, 10'000'000'000u);
    EXPECT_LT(elapsed, 10'100'000'000u);
    EXPECT_EQ(4694u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("CTQDCard::WriteBlock bank not writable "));
    EXPECT_TRUE(model.BlockWords().empty());
}

TEST_F(MemoryBoard, CardInformationComesFromTheJumperId)
{
    struct Case {
        WORD id;
        int32_t pixels;
        int32_t type;
    };
    // 8388608 is 2^23 and 16777216 is 2^24 pixels, 1 and 2 MiB at a bit each. Type 2 is TRIM; ids
    // 2, 3, 5 and 6 have it, which makes the four log lines counted below. Id 7 is refused and
    // leaves 0 pixels and type -1.
    const Case cases[] = {
        {0, 8388608, 0}, {1, 16777216, 0}, {2, 8388608, 2}, {3, 16777216, 2},
        {4, 8388608, 0}, {5, 16777216, 2}, {6, 16777216, 2}, {7, 0, -1},
    };
    MemoryBoardModel model(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TRVERROR_ClearError();
        model.SetJumperId(c.id);
        EXPECT_EQ(c.id == 7 ? 0 : 1, TQD7000_InitPowerOn());
        const TQDCardInfo info = TQD7000_GetCardInfo();
        EXPECT_EQ(c.id, info.jumperId);
        EXPECT_EQ(c.pixels, info.possiblePixels);
        EXPECT_EQ(c.type, info.advanceType);
        // The last error is read only when one is set, so a good id compares 0 with 0.
        EXPECT_EQ(c.id == 7 ? 4830u : 0u, TRVERROR_IsError() ? TRVERROR_GetLastError() : 0u);
    }
    EXPECT_EQ(1u, CountLines("no valid card ID 7 "));
    EXPECT_EQ(4u, CountLines("CTQDCard::SetCardInfo  advance type:  'TRIM' advance  "));
    // Power-on clears the scanner interface.
    EXPECT_FALSE(sim.WritesTo(0x0302).empty());

    // The loop ended with id 7, so its error is still set. The model also still holds 7: the id 3
    // reported in emulation cannot come from the ports.
    TRVERROR_ClearError();
    Emulate();
    EXPECT_EQ(1, TQD7000_InitPowerOn());
    const TQDCardInfo info = TQD7000_GetCardInfo();
    EXPECT_EQ(3, info.jumperId);
    EXPECT_EQ(16777216, info.possiblePixels);
    EXPECT_EQ(2, info.advanceType);
}

TEST_F(MemoryBoard, PlotHeightOnATRIMCard)
{
    MemoryBoardModel model(sim);
    model.SetJumperId(3);
    ASSERT_EQ(1, TQD7000_InitPowerOn());
    sim.ClearEvents();
    EXPECT_EQ(1, TQD7000_SetPlotHeightPI(0x123456));
    // The height goes out in three bytes, lowest first: 0x56, 0x34, 0x12, followed by a wait of 10
    // ms.
    EXPECT_TRUE(testing_support::MatchesGolden(
        sim.WritesAndSleeps(),
        {Step::Out(0xB700, 0x56), Step::Out(0xBB00, 0x34), Step::Out(0xA700, 0x12), Step::SleepMs(10)}));

    // Must exist before the failing call, or the message window would go unrecorded.
    testing_support::HwViewRecorder recorder;
    sim.ClearEvents();
    // 2^24 is the first height that no longer fits into three bytes.
    EXPECT_EQ(0, TQD7000_SetPlotHeightPI(16777216));
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_TRUE(sim.WritesTo(0xB700).empty());
    const auto calls = recorder.Calls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(HwViewCall::Kind::kOpen, calls[0].kind);
    EXPECT_EQ(HwViewCall::Kind::kShow, calls[1].kind);
    EXPECT_EQ(3016u, calls[1].messageId);
    EXPECT_EQ("plot height 16777216 is greater than 16777215 pixel \n", calls[1].text);
    // Times are in nanoseconds: the message stays up for four seconds before it is hidden.
    EXPECT_EQ(calls[1].time + 4'000'000'000u, calls[2].time);
    EXPECT_EQ(HwViewCall::Kind::kHide, calls[2].kind);
    EXPECT_EQ(HwViewCall::Kind::kClose, calls[3].kind);
    EXPECT_EQ(1u, CountLines("CTQDCard::SetPlotHeightPI Pixelcounter 16777216 to great "));

    // A standard card only keeps the value.
    model.SetJumperId(1);
    // The comma clears the error of the refused height first and then powers on, which is when the
    // new jumper id takes effect.
    ASSERT_EQ(1, (TRVERROR_ClearError(), TQD7000_InitPowerOn()));
    sim.ClearEvents();
    // The same height passes here, since no register has to hold it.
    EXPECT_EQ(1, TQD7000_SetPlotHeightPI(16777216));
    EXPECT_TRUE(sim.WritesAndSleeps().empty());
}

TEST_F(MemoryBoard, ZeroShiftAbove255IsRefused)
{
    testing_support::HwViewRecorder recorder;
    // 256 is the first value above the limit and 255, tried below, the last one within it. A
    // refusal must leave the register unwritten.
    EXPECT_EQ(0, TQD7000_SetNullverschiebungsWert(256));
    EXPECT_TRUE(sim.WritesTo(0xAB00).empty());
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    ASSERT_EQ(4u, recorder.Calls().size());
    EXPECT_EQ("TQD Card: zero rotation 256 is greater than 255 segments \n", recorder.Calls()[1].text);
    EXPECT_EQ(1u, CountLines("CTQDCard::SetNullverschiebungsWert 256 greater then 255"));

    sim.ClearEvents();
    EXPECT_EQ(1, TQD7000_SetNullverschiebungsWert(255));
    EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(), {Step::Out(0xAB00, 255), Step::SleepMs(10)}));
}

TEST_F(MemoryBoard, ChannelValuesComeFromTheSetupStore)
{
    const char* const names[12] = {
        "OKS_Channel_Floor_FirstStep",    "OKS_Channel_Floor_PowerMin",     "OKS_Channel_Floor_PowerMax",
        "OKS_Channel_Floor_ClockDivider", "OKS_Channel_Middle_FirstStep",   "OKS_Channel_Middle_PowerMin",
        "OKS_Channel_Middle_PowerMax",    "OKS_Channel_Middle_ClockDivider", "OKS_Channel_Contour_FirstStep",
        "OKS_Channel_Contour_PowerMin",   "OKS_Channel_Contour_PowerMax",   "OKS_Channel_Contour_ClockDivider",
    };
    // The value sent is cut to a whole number and then to its low byte: for i = 11, 366.9 becomes
    // 366 and then 110, which is 10 x i. The order of the names is the channel index sent to the
    // board.
    for (int i = 0; i < 12; ++i)
        HDWSETUP_SetCustomValue(names[i], 256.0 + 10 * i + 0.9);
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        sim.ClearEvents();
        EXPECT_EQ(1, TQD7000_WriteOKSValues(mode));
        std::vector<Step> golden;
        for (WORD i = 0; i < 12; ++i) {
            // The index goes out before its value, with a pause after each. Mode 1 marks the index
            // with bit 7, so channel 3 is sent as 0x83.
            golden.push_back(Step::Out(0xB700, static_cast<WORD>(mode ? i | 0x80 : i)));
            golden.push_back(Step::DelayUs(10));
            golden.push_back(Step::Out(0xBB00, static_cast<WORD>(10 * i)));
            golden.push_back(Step::DelayUs(10));
        }
        EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(), golden));
    }
    EXPECT_EQ(1u, CountLines("CTQDCard::WriteOKSValues()  Mode 1 "));
}

TEST_F(MemoryBoard, StatusTestsWaitForFourEqualReads)
{
    MemoryBoardModel model(sim);
    model.SetActivity(0x10, 3);
    EXPECT_EQ(1, TQD7000_IsTurnOffPossible());
    // Three reads show activity and four equal ones without it follow, which makes seven. Three
    // equal reads are thus not enough to settle the status.
    EXPECT_EQ(7u, sim.ReadCount(0xA700));

    // Now the first four reads agree on activity, so the answer is 0 without waiting for it to
    // end.
    model.SetActivity(0x10, 100);
    EXPECT_EQ(0, TQD7000_IsTurnOffPossible());

    model.SetZeroPulses(5);
    EXPECT_EQ(5, TQD7000_GetNullimpulsZaehler());
    model.SetResetOccurred(true);
    EXPECT_EQ(1, TQD7000_IstResetAufgetreten());
    model.SetPllInRange(false);
    EXPECT_EQ(0, TQD7000_IsPLLInRange());
}

TEST_F(MemoryBoard, AStatusThatNeverSettlesGivesTheLastValueAfterTenSeconds)
{
    // The bank bit 0x2 changes with every read, so four equal reads never occur.
    sim.SetReadFunction(0xA700, [](uint64_t reads, uint64_t) { return static_cast<WORD>(reads % 2 != 0 ? 0x2 : 0); });
    const uint64_t start = sim.Clock().Elapsed();
    const WORD bank = TQD7000_GetAccessibleBank();
    // The number of reads is not fixed, but its parity gives the last value: after an even number
    // the last read had an odd index, returned 0x2 and means bank 1.
    EXPECT_EQ(sim.ReadCount(0xA700) % 2 == 0 ? 1 : 0, bank);
    EXPECT_GE(sim.Clock().Elapsed() - start, 10'000'000'000u);
    EXPECT_EQ(1u, CountLines("CTQDCard::GetAccessibleBank status not stable after 10000 ms "));
}

TEST_F(MemoryBoard, EmulationTakesEveryTriggerAndReadsNothing)
{
    // No board model is attached: a trigger or block write that asked the status port would show
    // up in the read count, and a wait in the delay count.
    Emulate();
    TQD7000_InitAction(0, 0);
    EXPECT_EQ(1, TQD7000_TriggerBlock(Block(16, 1, 7, 0)));
    EXPECT_EQ(1, TQD7000_WriteToBankPossible());
    EXPECT_EQ(1, TQD7000_WriteBlock(Block(16, 1, 0, 0)));
    WORD words[4] = {1, 2, 3, 4};
    EXPECT_EQ(1, TQD7000_ReadMemory(words, 4));
    // The read reports success but leaves the caller's buffer as it was.
    EXPECT_EQ(1, words[0]);
    EXPECT_EQ(0u, sim.ReadCount(0xA700));
    EXPECT_EQ(0u, sim.Clock().DelayCount());
}

TEST_F(MemoryBoard, MemoryPortsAndDirection)
{
    sim.QueueReads(0xA300, {7, 8, 9});
    WORD words[3] = {};
    EXPECT_EQ(1, TQD7000_ReadMemory(words, 3));
    EXPECT_EQ(9, words[2]);
    WORD out[2] = {0x1234, 0x5678};
    EXPECT_EQ(1, TQD7000_WriteMemory(out, 2));
    EXPECT_EQ((std::vector<WORD>{0x1234, 0x5678}), sim.WritesTo(0xA300));
    EXPECT_EQ(0, TQD7000_WriteMemory(nullptr, 2));
    EXPECT_EQ(0, TQD7000_ReadMemory(nullptr, 2));
    EXPECT_EQ(1u, CountLines("TQD7000_ReadMemory: null data pointer"));
    sim.ClearEvents();
    // 0x80000000 words are 2^32 bytes, which would wrap to 0 in 32 bits. 1048577 is one word more
    // than the 2 MiB of the larger card. Both calls must stop before the first port access, as the
    // buffers here hold only a few words.
    EXPECT_EQ(0, TQD7000_WriteMemory(out, 0x80000000u));
    EXPECT_EQ(0, TQD7000_ReadMemory(words, 1048577));
    EXPECT_TRUE(sim.Events().empty());
    EXPECT_EQ(1u, CountLines("CTQDCard::WriteMemory 2147483648 words exceed the board memory "));

    sim.ClearEvents();
    EXPECT_EQ(1, TQD7000_SetSMDirection(1));
    // The direction bit is written alone, with a pause of 1 ms on either side.
    EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(),
                                               {Step::SleepMs(1), Step::Out(0xB300, 0x8000), Step::SleepMs(1)}));
    EXPECT_EQ(1, TQD7000_SetSMDirection(0));
    // The call count is logged when the card objects are deleted, so this must come before the
    // check. The two direction calls give one line with the count 2.
    CARD7000_DeleteCardObjects();
    EXPECT_EQ(1u, CountLines("CARD7032 TQD SetSMDirectionCnt 2 "));
}

}  // namespace
}  // namespace card7000_test
