// The board layer: board objects, emulation, raw port access, port objects and the
// hardware-information window.
#include "Station/card7000/tests/CardTest.h"

#include "Station/card7000/HardwareInfo.h"
#include "testing/ports/HwViewRecorder.h"
#include "Station/card7000/IOPort.h"
#include "Station/card7000/GVL7000.h"
#include "Station/card7000/NRVCard.h"
#include "Station/card7000/RXACard.h"
#include "Station/card7000/TQDCard.h"
#include "Station/card7000/QDX7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/card7000/detail/Library.h"

namespace card7000_test {
namespace {

using BoardLayer = CardTest;

TEST_F(BoardLayer, CreateMakesNineObjectsAndDeletingTwiceIsHarmless)
{
    // The fixture's constructor has already sent the log to a file and created the objects, so the
    // one creation line is there before the test body starts.
    EXPECT_EQ(1u, CountLines("CARD7000_CreateCardObjects "));
    const void* boards[] = {card7000::g_pRXACard, card7000::g_pTQDCard, card7000::g_pQDXCard,
                            card7000::g_pGVLCard, card7000::g_pIPGCard, card7000::g_pPZJCard,
                            card7000::g_pPZECard, card7000::g_pBLQCard, card7000::g_pNRVCard};
    for (const void* board : boards)
        EXPECT_NE(nullptr, board);
    // The second call meets pointers that are already null, and the fixture's destructor makes a
    // third call after the test.
    CARD7000_DeleteCardObjects();
    CARD7000_DeleteCardObjects();
    EXPECT_EQ(nullptr, card7000::g_pRXACard);
    EXPECT_EQ(nullptr, card7000::g_pNRVCard);
    EXPECT_EQ(0, TRVERROR_IsError());
}

TEST_F(BoardLayer, EmulationSetsEveryBoardAndThePortRoutines)
{
    // Emulation is already off here; switching it off again must not write the TRUE line.
    CARD7000_SetEmulation(0);
    EXPECT_EQ(0u, CountLines("Card7000 SetEmulation TRUE "));
    CARD7000_SetEmulation(1);
    EXPECT_EQ(1u, CountLines("Card7000 SetEmulation TRUE "));
    EXPECT_TRUE(ports::IsEmulation());
    EXPECT_EQ(1, card7000::g_pRXACard->m_bEmulation);
    EXPECT_EQ(1, card7000::g_pNRVCard->m_bEmulation);
    // Every board reports its emulated results.
    EXPECT_EQ(5555, RXA7000_GetEncoderPulses());
    EXPECT_EQ(1, QDX7000_HeadReady());
    CARD7000_SetEmulation(0);
    EXPECT_FALSE(ports::IsEmulation());
    EXPECT_EQ(0, card7000::g_pTQDCard->m_bEmulation);
    // Still one line in the whole log: switching off adds none.
    EXPECT_EQ(1u, CountLines("Card7000 SetEmulation TRUE "));
}

TEST_F(BoardLayer, ResettingTheShadowsClearsTheRegistersOfEveryBoard)
{
    struct Case {
        const char* name;
        // A reference, so the loops below change and check the library's own port objects and not
        // copies with shadows of their own.
        CIOPort& port;
    };
    using namespace card7000;
    const Case cases[] = {
        {"I/O board output", g_gvlOutput},          {"I/O board input", g_gvlInput},
        {"memory data", g_tqdMemory},               {"memory status", g_tqdStatus},
        {"plot height high", g_tqdPlotHeightHigh},  {"zero shift", g_tqdZeroShift},
        {"memory command", g_tqdCommand},           {"zero pulses", g_tqdZeroPulses},
        {"memory divider", g_tqdStepperDivider},    {"channel index", g_tqdChannelIndex},
        {"plot height low", g_tqdPlotHeightLow},    {"channel value", g_tqdChannelValue},
        {"plot height mid", g_tqdPlotHeightMid},    {"divider high", g_tqdDividerHigh},
        {"scanner interface", g_pzjInterface},      {"blue register", g_pzeBlue},
        {"green register", g_pzeGreen},             {"red register", g_pzeRed},
        {"scan control", g_pzeControl},             {"scan ready", g_pzeReady},
        {"blue value", g_pzeBlueValue},             {"red and green values", g_pzeRedGreenValue},
        {"sequence control", g_pzeSequence},        {"sequence status", g_pzeSequenceStatus},
    };
    // Shadows left behind by a real exchange and by direct settings alike.
    sim.SetDefaultRead(0xC300, 0x3FFF);
    EXPECT_EQ(0, GVL7000_TestDeviceReady());  // bit 13 set: not ready
    // Setting bits in each shadow makes it non-zero before the reset, for otherwise a port that
    // was never touched would pass the zero check. A shadow of 0x3FFF becomes 0xBFFF.
    for (const Case& c : cases)
        c.port.SetValue(static_cast<WORD>(c.port.GetValue() | 0xA5A5));
    card7000::ResetPortShadows();
    for (const Case& c : cases)
        EXPECT_EQ(0, c.port.GetValue()) << c.name;
}

TEST_F(BoardLayer, RawPortAccessLeavesEveryShadow)
{
    RXA7000_SetOKOutput(0x0042);
    QDX7000_SetKOFokusspannung(2.0);
    // The control shadow is noted rather than assumed, since only its staying the same matters
    // here.
    const WORD control = card7000::g_rxaControl.GetValue();
    sim.SetDefaultRead(0x5300, 0x1234);
    EXPECT_EQ(0x1234, CARD7000_PortIn(0x5300));
    // Both raw writes send a word that differs from the shadow, so a raw write that reached the
    // shadows would show as 0xFFFF in the checks below.
    CARD7000_PortOut(0x8700, 0xFFFF);
    CARD7000_PortOut(0xAB00, 0xFFFF);
    EXPECT_EQ(0x0042, RXA7000_GetOKOutput());
    EXPECT_EQ(control, card7000::g_rxaControl.GetValue());
    // The raw read returned 0x1234, yet the sensor object at the same address still holds the zero
    // from the fixture's reset.
    EXPECT_EQ(0, card7000::g_qdxSensors.GetValue());
    EXPECT_EQ((std::vector<WORD>{0xFFFF}), sim.WritesTo(0x8700));
}

TEST_F(BoardLayer, AReadNeverShowsInTheOutputShadowOfItsAddress)
{
    QDX7000_SetKOFokusspannung(10.0);  // 0x4300 = 0x00FF
    // Bit 15 lies outside the low byte that carries the focus voltage. If the read got into the
    // output shadow, the next focus write could go out as 0x8000 instead of 0x0000.
    sim.SetDefaultRead(0x4300, 0x8000);
    EXPECT_EQ(0, QDX7000_TestFETTemperature());
    QDX7000_SetKOFokusspannung(0.0);
    EXPECT_EQ((std::vector<WORD>{0x00FF, 0x0000}), sim.WritesTo(0x4300));

    // All sixteen inputs read high, so a shadow shared with the control register would bring extra
    // bits into the LED write, which must be 0x0800 alone.
    sim.SetDefaultRead(0x8700, 0xFFFF);
    EXPECT_EQ(0xFFFF, RXA7000_GetFINP());
    RXA7000_SetErrorLED(1);
    EXPECT_EQ(0x0800, sim.WritesTo(0x8700).back());
}

TEST_F(BoardLayer, PortObjectsChangeTheShadowAndWriteOnlyWhenTold)
{
    CIOPort port;
    port.SetAddress(0x9B00);
    port.SetBit(3);
    // A bit number past 15 is ignored and not wrapped round: 20 modulo 16 is 4, which would have
    // given 0x0018.
    port.SetBit(20);
    EXPECT_EQ(0x0008, port.GetValue());
    EXPECT_EQ(1, port.TestBit(3));
    EXPECT_EQ(0, port.TestBit(2));
    EXPECT_TRUE(sim.Events().empty());
    port.Write();
    // A pulse writes the changed word and then the shadow again, leaving the shadow as it was.
    // After the plain write of 0x0008, the low pulse on bit 3 sends 0x0000 and 0x0008, and the
    // high pulse on bit 0 sends 0x0009 and 0x0008.
    port.LowPulse(3);
    port.HighPulse(0);
    EXPECT_EQ(0x0008, port.GetValue());
    EXPECT_EQ((std::vector<WORD>{0x0008, 0x0000, 0x0008, 0x0009, 0x0008}), sim.WritesTo(0x9B00));
    sim.QueueReads(0x9B00, {0x0404});
    // Read replaces the shadow with the value from the port, which is why a register both read and
    // written needs two objects.
    EXPECT_EQ(0x0404, port.Read());
    EXPECT_EQ(0x0404, port.GetValue());
}

TEST_F(BoardLayer, ExportsWithoutBoardObjectsReturnZeroAndLog)
{
    CARD7000_DeleteCardObjects();
    WORD row[4] = {};
    EXPECT_EQ(0, RXA7000_DoOneRow(row, 4, 0, 8, 0, nullptr));
    EXPECT_EQ(0, RXA7000_InitPowerOn(0));
    EXPECT_EQ(0, RXA7000_GetSMStepAdresse());
    EXPECT_EQ(0, QDX7000_InitPowerOn());
    EXPECT_EQ(0, QDX7000_EnoughInk());
    // These two exports return nothing, so the log line is the only sign that the call did no
    // work.
    QDX7000_SetSMSpeed(1);
    RXA7000_SetFirstRow();
    EXPECT_TRUE(sim.Events().empty());
    EXPECT_EQ(1u, CountLines("RXA7000_DoOneRow: no board object (CARD7000_CreateCardObjects not called)"));
    EXPECT_EQ(1u, CountLines("QDX7000_SetSMSpeed: no board object (CARD7000_CreateCardObjects not called)"));
}

TEST_F(BoardLayer, HardwareInformationIsShownForFourSecondsAndTheWindowClosed)
{
    testing_support::HwViewRecorder recorder;
    // Time is taken from the simulator's virtual clock in nanoseconds, so four seconds are
    // 4'000'000'000 and the test need not really wait.
    const uint64_t start = sim.Clock().Elapsed();
    card7000::ShowHardwareInfo("Check the head");
    EXPECT_EQ(4'000'000'000u, sim.Clock().Elapsed() - start);
    const auto calls = recorder.Calls();
    // An assertion that ends the test, because the lines below index the four calls directly.
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(testing_support::HwViewCall::Kind::kOpen, calls[0].kind);
    EXPECT_EQ(3016u, calls[1].messageId);
    EXPECT_EQ("Check the head", calls[1].text);
    // The text stays up for the full time: the hide comes exactly four seconds after the message
    // and not after the opening.
    EXPECT_EQ(calls[1].time + 4'000'000'000u, calls[2].time);
    EXPECT_EQ(testing_support::HwViewCall::Kind::kHide, calls[2].kind);
    EXPECT_EQ(testing_support::HwViewCall::Kind::kClose, calls[3].kind);
    // The next message opens the window again.
    card7000::ShowHardwareInfo("again");
    // The second message makes the same four calls again, 4 + 4 = 8, so no window was left open
    // for reuse.
    EXPECT_EQ(8u, recorder.Calls().size());
}

}  // namespace
}  // namespace card7000_test
