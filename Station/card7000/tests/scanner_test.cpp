// The scanner boards: scan mode and targets, the sequence handshake, colour values, balances,
// rows through ASM_PollVorschub, the xenon lamp, and the scan drive unit's optic and focus.
#include "Station/card7000/tests/CardTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "Station/card7000/NRV7000.h"
#include "Station/card7000/NRVCard.h"
#include "Station/card7000/PZE7000.h"
#include "Station/card7000/PZECard.h"
#include "Station/card7000/PZJ7000.h"
#include "Station/card7000/detail/Library.h"
#include "testing/ports/OpticsModel.h"
#include "testing/ports/ScanElectronicsModel.h"
#include "platform/win32/DataRoot.h"

namespace card7000_test {
namespace {

using testing_support::OpticsModel;
using testing_support::ScanElectronicsModel;

using ScannerBoards = CardTest;

size_t Count(const std::vector<Step>& steps, const Step& step)
{
    return static_cast<size_t>(std::count(steps.begin(), steps.end(), step));
}

// Reads the log afresh at each call, so it shows what has been written up to then. A log that
// cannot be opened gives an empty string.
std::string DebugLog()
{
    std::ifstream in(win32::DataRoot() / "logs" / "debug.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The whole order of writes is compared, not just the last values: both boards' registers are
// cleared first, then the stop request follows as five equal writes with 0x0100 added to the
// 0x1000 already on the port.
TEST_F(ScannerBoards, PowerOnClearsTheRegistersAndStops)
{
    ScanElectronicsModel model(sim);
    EXPECT_EQ(1, PZJ7000_InitPowerOn());
    EXPECT_EQ(1, PZE7000_InitPowerOn());
    std::vector<Step> golden = {Step::Out(0x0302, 0), Step::Out(0x2F00, 0), Step::Out(0x3F00, 0x1000)};
    for (int i = 0; i < 5; ++i)
        golden.push_back(Step::Out(0x3F00, 0x1100));
    EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(), golden));
}

TEST_F(ScannerBoards, ScanModeSetsControlBitsAndTargets)
{
    struct Case {
        WORD mode, light, separator;
        WORD control;
        WORD black;
        WORD white[3];
        const char* line;
    };
    // The control word is a sum of bits: 0x8000 for mode 0, 0x0010 for mode 2 and 0x0002 for light
    // 1, so mode 2 with light gives 0x0012. The lower white targets and black 5 need both light 1
    // and separator 1. An illegal value is logged and adds no bit of its own, but the call still
    // returns 1 and the other arguments take effect.
    const Case cases[] = {
        {0, 1, 1, 0x8002, 5, {218, 231, 242}, nullptr},
        {0, 0, 1, 0x8000, 2, {251, 251, 251}, nullptr},
        {2, 1, 0, 0x0012, 2, {251, 251, 251}, nullptr},
        {1, 0, 0, 0x0000, 2, {251, 251, 251}, nullptr},
        {3, 1, 1, 0x0002, 5, {218, 231, 242}, nullptr},
        {4, 1, 1, 0x0002, 5, {218, 231, 242}, "Illegal Scanmode 4 in CPZECard::SetScanmode()"},
        {0, 2, 0, 0x8000, 2, {251, 251, 251}, "Illegal Lightsource 2 in CPZECard::SetScanmode()"},
        {0, 1, 2, 0x8002, 2, {251, 251, 251}, "Illegal Seperatortype 2 in CPZECard::SetScanmode()"},
    };
    ScanElectronicsModel model(sim);
    CPZECard& board = *card7000::g_pPZECard;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.light << " " << c.separator);
        // The expected words name every bit of the register, so nothing written for the case
        // before may carry over.
        card7000::ResetPortShadows();
        sim.ClearEvents();
        EXPECT_EQ(1, PZE7000_SetScanmode(c.mode, c.light, c.separator));
        ASSERT_FALSE(sim.WritesTo(0x2F00).empty());
        EXPECT_EQ(c.control, sim.WritesTo(0x2F00).back());
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(c.black, board.BlackTarget(channel));
            EXPECT_EQ(c.white[channel], board.WhiteTarget(channel));
        }
        if (c.line != nullptr) {
            EXPECT_EQ(1u, CountLines(c.line));
        }
    }
}

// A request is written in rounds of five equal writes, and an acknowledge ends it after the round.
// Starting without a scan mode is logged but does not stop the request.
TEST_F(ScannerBoards, SequenceRequestsWaitForTheAcknowledge)
{
    ScanElectronicsModel model(sim);
    EXPECT_EQ(1, PZE7000_StartScanSequence());
    EXPECT_EQ(std::vector<WORD>(5, 0x0000), sim.WritesTo(0x3F00));
    EXPECT_EQ(1u, CountLines("SetScanmode must be already done "));

    // A board that never acknowledges: ten rounds, one log line, and the call goes on.
    model.SetDeaf(true);
    // Drops the writes of the start request, so that the count below is that of the stop alone:
    // ten rounds of five are 50.
    sim.ClearEvents();
    EXPECT_EQ(1, PZE7000_StopScanSequence());
    EXPECT_EQ(50u, sim.WritesTo(0x3F00).size());
    EXPECT_EQ(1u, CountLines("PZE sequence request 1 not acknowledged "));
}

TEST_F(ScannerBoards, SoftwareStatusAndLineWorkRunBothRequests)
{
    struct Case {
        const char* name;
        void (*call)();
        WORD middle;  // the value written between the requests, or 0xFFFF for none
    };
    // Each call starts a request with 0x0100 clear, writes its own value, then requests again with
    // 0x0100 set. Status 3 therefore writes 0x0000 five times, 0x0600 once and 0x0700 five times.
    const Case cases[] = {
        {"status 3", [] { PZE7000_SetSWStatus(3); }, 0x0600},
        {"status 2", [] { PZE7000_SetSWStatus(2); }, 0x0400},
        {"status 4 changes nothing", [] { PZE7000_SetSWStatus(4); }, 0xFFFF},
        {"line work off", [] { PZE7000_SetLinework(0); }, 0x0800},
        {"line work on", [] { PZE7000_SetLinework(1); }, 0x0000},
    };
    ScanElectronicsModel model(sim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value written between the requests stays on the port for the second one, so without
        // this reset the next case would not begin at 0x0000.
        card7000::ResetPortShadows();
        sim.ClearEvents();
        c.call();
        std::vector<WORD> golden(5, 0x0000);
        if (c.middle != 0xFFFF)
            golden.push_back(c.middle);
        for (int i = 0; i < 5; ++i)
            golden.push_back(static_cast<WORD>((c.middle == 0xFFFF ? 0 : c.middle) | 0x0100));
        EXPECT_EQ(golden, sim.WritesTo(0x3F00));
    }
}

TEST_F(ScannerBoards, ColourValuesArePackedRedGreenBlue)
{
    ScanElectronicsModel model(sim);
    // The first word carries red in its low byte and green in its high byte, the second carries
    // blue: 0x12, 0x34 and 0x56 become 0x00563412.
    model.QueueSamples({{0x3412, 0x0056}});
    DWORD rgb = 0;
    PZE7000_GetRGBValue(&rgb);
    EXPECT_EQ(0x00563412u, rgb);
    PZE7000_GetRGBValue(nullptr);
    EXPECT_EQ(1u, CountLines("PZE7000_GetRGBValue: null value pointer"));
}

// The black balance must run first, since the white search raises the gains on top of the offsets
// it found. With black target 2, red ends at offset 200 - 198 = 2. For white target 251, red gives
// 2 * 224 - 198 = 250 at gain 224, which is too low, and 252 at gain 225, where the search stops.
TEST_F(ScannerBoards, BalancesSearchEachChannelForItsTarget)
{
    ScanElectronicsModel model(sim);
    // The preset puts the gains to 100 (offset select is clear while it writes), so the black
    // search sees 200 - offset on red, 150 - offset on green and 100 - offset on blue.
    model.SetColour(ScanElectronicsModel::kRed, [](int offset, int gain) { return 2 * gain - offset; });
    model.SetColour(ScanElectronicsModel::kGreen, [](int offset, int gain) { return gain * 3 / 2 - offset; });
    model.SetColour(ScanElectronicsModel::kBlue, [](int offset, int gain) { return 2 * gain - offset - 100; });
    // Sets the targets both searches aim at: light 1 without a separator gives black 2 and white
    // 251.
    PZE7000_SetScanmode(1, 1, 0);
    EXPECT_EQ(1, PZE7000_DoSchwarzAbgleich(1));
    EXPECT_EQ(1u, CountLines("Rotoffset  : 198  Rotwert  : 2 "));
    EXPECT_EQ(1u, CountLines("Gruenoffset: 148  Gruenwert: 2 "));
    EXPECT_EQ(1u, CountLines("Blauoffset : 98  Blauwert : 2 "));
    EXPECT_EQ(198, model.Offset(ScanElectronicsModel::kRed));

    EXPECT_EQ(1, PZE7000_DoWeissAbgleich());
    EXPECT_EQ(1u, CountLines("Rotgain  : 225   Rotwert  : 252 "));
    // Green never reaches its target: it ends at 255 without a line.
    EXPECT_EQ(255, model.Gain(ScanElectronicsModel::kGreen));
    // Green at full gain reaches only 382 - 148 = 234. rfind from position 0 returns 0 just when
    // the line begins with the text, so this rejects any result line for green.
    for (const std::string& line : LogLines())
        EXPECT_NE(0u, line.rfind("Gruengain", 0)) << line;
    EXPECT_EQ(1u, CountLines("Blaugain : 225   Blauwert : 252 "));
}

TEST_F(ScannerBoards, XenonLampStartsAndStopsWithPulses)
{
    ScanElectronicsModel model(sim);
    EXPECT_EQ(1, PZE7000_TurnXenonOn(1));
    // The lamp bit is a pulse, not a level: it is held for 200 ms and then cleared, and the lamp
    // still reports on afterwards.
    EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(),
                                               {Step::Out(0x2F00, 0x0008), Step::SleepMs(200), Step::Out(0x2F00, 0x0000)}));
    EXPECT_EQ(1, PZE7000_IsXenonOn());
    EXPECT_EQ(1, PZE7000_TurnXenonOn(0));
    EXPECT_EQ(0, PZE7000_IsXenonOn());
    EXPECT_EQ(1u, CountLines("Xenon started"));
    EXPECT_EQ(1u, CountLines("Xenon stopped"));

    model.SetReady(false);
    EXPECT_EQ(0, PZE7000_GetDeviceReady());
    // These two status bits are inverted: set, both calls answer 0; cleared, both answer 1.
    model.SetStatusBits(0x0A);
    EXPECT_EQ(0, PZE7000_GetColorselect());
    EXPECT_EQ(0, PZE7000_GetBWAlignementValid());
    model.SetStatusBits(0);
    EXPECT_EQ(1, PZE7000_GetColorselect());
    EXPECT_EQ(1, PZE7000_GetBWAlignementValid());

    // The model is still not ready and its status bits are clear, so the answers below differ from
    // what the board would give: emulation returns its own values. Starting the lamp then costs no
    // delay either.
    Emulate();
    const uint64_t delaysBefore = sim.Clock().DelayCount();
    EXPECT_EQ(1, PZE7000_IsXenonOn());
    EXPECT_EQ(1, PZE7000_GetDeviceReady());
    EXPECT_EQ(0, PZE7000_GetColorselect());
    EXPECT_EQ(1, PZE7000_GetBWAlignementValid());
    EXPECT_EQ(1, PZE7000_TurnXenonOn(1));
    EXPECT_EQ(delaysBefore, sim.Clock().DelayCount());
}

TEST_F(ScannerBoards, RowsAreStoredInTheLayoutOfTheScanMode)
{
    ScanElectronicsModel model(sim);
    model.SetBusy(2);
    struct Case {
        const char* name;
        WORD scanMode;
        DWORD samples;
        DWORD spiralSteps;
        std::vector<std::pair<WORD, WORD>> values;
        std::vector<BYTE> stored;
    };
    // Two-level rows take one word per 16 samples, so 32 samples are two words. Grey rows take one
    // word per sample, low byte first. Colour takes two words per pixel and keeps only the low
    // byte of the second, so 0xFF33 stores 0x33, and the fourth byte is 0.
    const Case cases[] = {
        {"two-level words", 0, 32, 0, {{0x1234, 0}, {0x5678, 0}}, {0x34, 0x12, 0x78, 0x56}},
        {"grey samples", 1, 2, 0, {{0xA1B2, 0}, {0xC3D4, 0}}, {0xB2, 0xA1, 0xD4, 0xC3}},
        {"colour pixels", 3, 2, 2, {{0x3412, 0x0056}, {0x2211, 0xFF33}}, {0x12, 0x34, 0x56, 0, 0x11, 0x22, 0x33, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PZE7000_SetScanmode(c.scanMode, 1, 0);
        model.QueueSamples(c.values);
        // Clears the writes of the mode change, so only those of the row are counted.
        sim.ClearEvents();
        BYTE buffer[16];
        // The fill shows a byte written too many: the longest row here has 8 bytes, so the byte
        // behind it is still inside the buffer.
        std::memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(1, PZE7000_ScanOneRow(buffer, c.samples, c.spiralSteps, 0, 0xA700));
        EXPECT_EQ(c.stored, std::vector<BYTE>(buffer, buffer + c.stored.size()));
        EXPECT_EQ(0xEE, buffer[c.stored.size()]);
        EXPECT_EQ(std::vector<WORD>(c.spiralSteps, 0), sim.WritesTo(0xA700));
        // The pause of 1 ms comes once per row, however many steps there are, and is left out when
        // the row has none.
        EXPECT_EQ(c.spiralSteps != 0 ? 1u : 0u, Count(sim.WritesAndSleeps(), Step::SleepMs(1)));
    }
}

TEST_F(ScannerBoards, PollVorschubFeedsTheStepperEvenlyAndGivesUpOnABusyBoard)
{
    ScanElectronicsModel model(sim);
    WORD words[6] = {};
    std::vector<size_t> stepAfter;
    // Notes at each stepper write how many data reads came before it. Six words and two steps must
    // put the writes after reads 3 and 6, not both at one end of the row.
    sim.SetWriteObserver(0x5700, [&](WORD, uint64_t) { stepAfter.push_back(static_cast<size_t>(sim.ReadCount(0x3B00))); });
    EXPECT_EQ(1, ASM_PollVorschub(words, 6, 2, 0, 0x5700, 0, 0));
    EXPECT_EQ((std::vector<size_t>{3, 6}), stepAfter);
    // The observer refers to local variables, so it must not outlive this part of the test.
    sim.SetWriteObserver(0x5700, nullptr);

    // A board that stays busy must end the call with 0 and a line in the debug log instead of
    // polling on for good.
    model.SetBusy(0, true);
    EXPECT_EQ(0, ASM_PollVorschub(words, 6, 0, 0, 0, 0, 1));
    EXPECT_NE(std::string::npos, DebugLog().find("ASM_PollVorschub scan electronics busy"));

    // Emulated: no port and no byte of the buffer.
    ASM_SetEmulation(1);
    sim.ClearEvents();
    std::memset(words, 0x5A, sizeof words);
    EXPECT_EQ(1, ASM_PollVorschub(words, 6, 2, 0, 0x5700, 1, 0));
    EXPECT_TRUE(sim.Events().empty());
    for (WORD w : words)
        EXPECT_EQ(0x5A5A, w);
}

TEST_F(ScannerBoards, TheOpticRunsToItsEndSensorThenForward)
{
    OpticsModel optics(sim);
    struct Case {
        const char* name;
        long start;          // half-steps from the end sensor
        size_t backHalfSteps;
    };
    // The travel is 1924 steps of two half-steps, so the run back gives up after 3848 if the
    // sensor is never met. Position 100 then takes 200 half-steps forward in both cases.
    const Case cases[] = {
        {"sensor never met", 100000, 3848},
        {"sensor after 50 half-steps", 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        optics.SetOptic(c.start);
        optics.ClearSteps();
        sim.ClearEvents();
        EXPECT_EQ(1, NRV7000_SetOpticPosition(100));
        const auto halfSteps = optics.OpticHalfSteps();
        ASSERT_EQ(c.backHalfSteps + 200, halfSteps.size());
        for (size_t i = 0; i < halfSteps.size(); ++i)
            EXPECT_EQ(i < c.backHalfSteps ? -1 : 1, halfSteps[i].first) << i;
        // Starts at the second forward half-step, because the gap at the change of direction is
        // not part of the even pace. The times are in nanoseconds: the delay of 1666 us and 1 us
        // more.
        for (size_t i = c.backHalfSteps + 1; i < halfSteps.size(); ++i)
            EXPECT_EQ(1666'000u + 1'000u, halfSteps[i].second - halfSteps[i - 1].second);
        EXPECT_EQ(c.backHalfSteps + 200, Count(sim.WritesAndSleeps(), Step::DelayUs(1666)));
        EXPECT_EQ(100u, card7000::g_pNRVCard->OpticPosition());
    }
    // The log counts full steps, so 50 half-steps read as 25. The run that never met the sensor
    // must not add this line.
    EXPECT_EQ(1u, CountLines("in MoveOptiv() at 25 steps endsensor contacted "));

    // Emulated, the end sensor counts as met at once.
    Emulate();
    optics.ClearSteps();
    const uint64_t delaysBefore = sim.Clock().DelayCount();
    EXPECT_EQ(1, NRV7000_SetOpticPosition(10));
    // There is no run back here, only the 10 steps forward at two half-steps each.
    EXPECT_EQ(20u, optics.OpticHalfSteps().size());
    EXPECT_EQ(delaysBefore, sim.Clock().DelayCount());
}

TEST_F(ScannerBoards, XenonFocusPositionsTheOpticWithinItsTravel)
{
    OpticsModel optics(sim);
    struct Case {
        double tableValue;
        DWORD position;
    };
    // Both points of a table have the same value, so the lookup at 50 returns it unchanged. Below
    // zero it is held at 0, above the travel at 1924, and a fraction is cut off, not rounded.
    const Case cases[] = {{-3, 0}, {2500, 1924}, {700.7, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tableValue);
        double y[2] = {c.tableValue, c.tableValue};
        double x[2] = {0, 100};
        NRV7000_SetXenonScanfokusTable(y, x, 2);
        optics.SetOptic(0);
        EXPECT_EQ(1, NRV7000_SetXenonScanfokus(50, 3));
        EXPECT_EQ(c.position, card7000::g_pNRVCard->OpticPosition());
    }
    // The voltage follows the second argument alone: 3 gives 7.00 V for all three tables, whatever
    // position they lead to.
    EXPECT_EQ(3u, CountLines("CQDXCard::SetLDKFokusspannung 7.00 V "));

    // A focus that is not a number moves nothing.
    sim.ClearEvents();
    // Every comparison with NaN is false, so limits alone would not stop it; the call has to
    // refuse it before any port is written.
    EXPECT_EQ(0, NRV7000_SetXenonScanfokus(std::numeric_limits<double>::quiet_NaN(), 3));
    EXPECT_TRUE(sim.Events().empty());
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
}

TEST_F(ScannerBoards, FocusTablesHoldEveryPointGiven)
{
    double y[40], x[40];
    for (int i = 0; i < 40; ++i) {
        x[i] = i;
        // Only points from 35 on hold 9.0, so a table cut short would show up in the lookup at 37.
        // The voltage is the table value less the offset: 9.0 - 2.0 = 7.00 V.
        y[i] = i < 35 ? 1.0 : 9.0;
    }
    NRV7000_SetLDScanfokusTable(y, x, 40);
    NRV7000_SetLDScanfokus(37.0, 2.0);
    EXPECT_EQ(1u, CountLines("CQDXCard::SetLDKFokusspannung 7.00 V "));
    NRV7000_SetLDPlotfokusTable(y, x, 40);
    NRV7000_SetLDPlotfokus(10.0, 20.0);  // the offset is limited to 10 V
    EXPECT_EQ(1u, CountLines("CQDXCard::SetLDKFokusspannung 0.00 V "));

    // Refused tables leave the last one.
    TRVERROR_ClearError();
    // A null table is logged but leaves the error state clear, whereas an infinite value in a
    // table sets error 2109.
    NRV7000_SetLDScanfokusTable(nullptr, x, 5);
    EXPECT_FALSE(TRVERROR_IsError());
    EXPECT_EQ(1u, CountLines("CNRVCard::SetLDScanfokusTable 5 points refused (null or not a number) "));
    double bad[2] = {1.0, std::numeric_limits<double>::infinity()};
    NRV7000_SetLDScanfokusTable(bad, x, 2);
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    // The same lookup as before gives 7.00 V a second time, which shows that neither refused table
    // replaced the points.
    NRV7000_SetLDScanfokus(37.0, 2.0);
    EXPECT_EQ(2u, CountLines("CQDXCard::SetLDKFokusspannung 7.00 V "));
}

// The chopper bit works inverted: 0x0020 is written to switch the current off and 0 to switch it
// on. With the current off, the position does not count as valid.
TEST_F(ScannerBoards, ChopperCurrentAndLinearVoltage)
{
    EXPECT_EQ(1, NRV7000_SwitchChopperCurrent(1));
    EXPECT_EQ(0x0000, sim.WritesTo(0xAB00).back());
    EXPECT_EQ(1, NRV7000_SwitchChopperCurrent(0));
    EXPECT_EQ(0x0020, sim.WritesTo(0xAB00).back());
    EXPECT_EQ(0, card7000::g_pNRVCard->IsPositionValid());
    // A voltage that is not a number still leads to a defined port value, 0xFF00, as the last
    // write.
    NRV7000_SetLinearspannung(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(0xFF00, sim.WritesTo(0x4B00).back());
    EXPECT_EQ(1, NRV7000_InitPowerOn());
}

}  // namespace
}  // namespace card7000_test
