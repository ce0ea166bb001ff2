// End to end through the shared library, as the machine classes drive the families. An emulated
// machine switches every board on, talks to its controller, plays two multi-beam blocks, sets its
// optics and pulses and scans a row; emulation answers with the fixed values and touches no port
// but the writes the port routines drop. A multi-beam machine on the hardware path, every board
// model behind the ports, switches its memory board on, asks its controller for the status,
// sends a command, programs the pulse generator and plays three blocks into alternating banks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Station/card7000/BLQ7000.h"
#include "Station/card7000/Card7000.h"
#include "Station/card7000/GVL7000.h"
#include "Station/card7000/IPG7000.h"
#include "Station/card7000/NRV7000.h"
#include "Station/card7000/PZE7000.h"
#include "Station/card7000/PZJ7000.h"
#include "Station/card7000/QDX7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/card7000/TQD7000.h"
#include "Station/card7000/tests/CardTest.h"
#include "Station/trverr32/Trverr32.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/MemoryBoardModel.h"
#include "testing/ports/OpticsModel.h"
#include "testing/ports/PortSimulator.h"
#include "testing/ports/ScanElectronicsModel.h"
#include "platform/ports/Trvasm32.h"

namespace {

TEST(Card7032MachineEndToEnd, AnEmulatedMachineRunsEveryFamily)
{
    testing_support::PortSimulator sim;
    TRVERROR_ClearError();
    ASSERT_EQ(1, CARD7000_CreateCardObjects());
    CARD7000_SetEmulation(1);

    EXPECT_EQ(1, RXA7000_InitPowerOn(0));
    EXPECT_EQ(1, QDX7000_InitPowerOn());
    EXPECT_EQ(1, GVL7000_InitPowerOn());
    EXPECT_EQ(1, TQD7000_InitPowerOn());
    EXPECT_EQ(1, PZJ7000_InitPowerOn());
    EXPECT_EQ(1, PZE7000_InitPowerOn());
    EXPECT_EQ(1, NRV7000_InitPowerOn());
    EXPECT_EQ(1, BLQ7000_InitPowerOn());
    EXPECT_EQ(1, IPG7000_InitPowerOn());

    char answer[249];
    EXPECT_EQ(1, GVL8000_RepSendTxt("ST"));
    EXPECT_EQ(1, GVL8000_RepReceiveTxt("ZS?", answer));
    EXPECT_STREQ("Emulation", answer);
    EXPECT_EQ(1, GVL7000_TestDeviceReady());

    const TQDCardInfo info = TQD7000_GetCardInfo();
    EXPECT_EQ(2, info.advanceType);
    EXPECT_EQ(1, TQD7000_GravurVorbereiten());
    EXPECT_EQ(1, TQD7000_SetPlotHeightPI(16000));
    std::vector<WORD> block(64, 0xA5A5);
    for (int b = 0; b < 2; ++b) {
        TQDBlockParams params{};
        params.data = block.data();
        params.pixelsX = 32;
        params.lines = 32;
        params.steps = 7;
        params.zeroShift = 512;
        params.plotHeight = 16000;
        params.advanceMode = static_cast<DWORD>(info.advanceType);
        ASSERT_EQ(1, TQD7000_WriteBlock(params)) << b;
        ASSERT_EQ(1, TQD7000_TriggerBlock(params)) << b;
    }
    EXPECT_EQ(1, TQD7000_IsTurnOffPossible());

    EXPECT_EQ(1, IPG7000_SetIPGPulses(1500));
    EXPECT_EQ(7777, BLQ7000_GotoRepeatPosition());
    EXPECT_EQ(1, BLQ7000_SetCalibParam(300.0, 300.0, 1234));
    EXPECT_EQ(1, BLQ7000_SetDefokusPosition(734));

    double y[2] = {500, 500}, x[2] = {0, 100};
    NRV7000_SetXenonScanfokusTable(y, x, 2);
    EXPECT_EQ(1, NRV7000_SetXenonScanfokus(50, 2));
    EXPECT_EQ(1, PZE7000_SetScanmode(3, 1, 1));
    EXPECT_EQ(1, PZE7000_StartScanSequence());
    DWORD row[8];
    std::memset(row, 0x11, sizeof row);
    EXPECT_EQ(1, PZE7000_ScanOneRow(row, 8, 2, 0, 0xA700));
    // Emulated, the row is the first of the test chart: a black grid line.
    for (DWORD pixel : row)
        EXPECT_EQ(0u, pixel);
    EXPECT_EQ(1, PZE7000_StopScanSequence());

    EXPECT_FALSE(TRVERROR_IsError());
    // Emulated, the library read no port.
    for (const testing_support::PortEvent& event : sim.Events())
        EXPECT_NE(testing_support::PortEvent::Kind::kIn, event.kind);
    CARD7000_DeleteCardObjects();
    ASM_SetEmulation(0);
}

TEST(Card7032MachineEndToEnd, AMultiBeamMachineOnTheBoardModelsPlaysThreeBlocks)
{
    card7000_test::SendLogToFile();
    testing_support::PortSimulator sim;
    testing_support::ControllerModel controller(sim, testing_support::ControllerModel::Frames::k8000);
    testing_support::MemoryBoardModel memory(sim);
    testing_support::ScanElectronicsModel scanner(sim);
    testing_support::OpticsModel optics(sim);
    memory.SetJumperId(2);
    const std::string status = "St 1 0 085 3F";
    controller.SetAnswer("St", status);
    TRVERROR_ClearError();
    ASM_SetEmulation(0);
    ASSERT_EQ(1, CARD7000_CreateCardObjects());

    ASSERT_EQ(1, TQD7000_InitPowerOn());
    const TQDCardInfo info = TQD7000_GetCardInfo();
    EXPECT_EQ(2, info.jumperId);
    EXPECT_EQ(2, info.advanceType);
    EXPECT_EQ(8388608, info.possiblePixels);

    char answer[249];
    std::memset(answer, 'x', sizeof answer);
    ASSERT_EQ(1, GVL8000_RepReceiveTxt("St", answer));
    EXPECT_EQ(status, std::string(answer));
    ASSERT_EQ(1, GVL8000_RepSendTxt("Fo085"));
    EXPECT_EQ((std::vector<std::string>{"St", "Fo085"}), controller.Received());

    sim.ClearEvents();
    ASSERT_EQ(1, IPG7000_SetIPGPulses(20000));
    const std::vector<WORD> indices = sim.WritesTo(0x0300);
    const std::vector<WORD> data = sim.WritesTo(0x0700);
    EXPECT_EQ((std::vector<WORD>{0, 1, 3, 4}), indices);
    EXPECT_EQ((std::vector<WORD>{0, 0, 0, 0xE0F0}), data);

    ASSERT_EQ(1, TQD7000_GravurVorbereiten());
    ASSERT_EQ(1, TQD7000_SetPlotHeightPI(16000));

    // Three blocks of distinct words; each trigger hands the written bank to the board, which
    // switches to the other one.
    constexpr DWORD kPixelsX = 32;
    constexpr DWORD kLines = 16;
    constexpr size_t kWords = kPixelsX * kLines / 16;
    std::vector<std::vector<WORD>> blocks(3, std::vector<WORD>(kWords));
    std::vector<WORD> expectedWords;
    for (size_t b = 0; b < blocks.size(); ++b)
        for (size_t i = 0; i < kWords; ++i) {
            blocks[b][i] = static_cast<WORD>(0x1000 * (b + 1) + i);
            expectedWords.push_back(blocks[b][i]);
        }
    std::vector<WORD> banks;
    for (size_t b = 0; b < blocks.size(); ++b) {
        SCOPED_TRACE(b);
        TQDBlockParams params{};
        params.data = blocks[b].data();
        params.pixelsX = kPixelsX;
        params.lines = kLines;
        params.steps = 7;
        params.plotHeight = 16000;
        params.advanceMode = static_cast<DWORD>(info.advanceType);
        ASSERT_EQ(1, TQD7000_WriteBlock(params));
        ASSERT_EQ(1, TQD7000_TriggerBlock(params));
        banks.push_back(TQD7000_GetAccessibleBank());
    }
    EXPECT_EQ((std::vector<WORD>{1, 0, 1}), banks);
    EXPECT_EQ(expectedWords, memory.BlockWords());
    // The preparation's soft reset, then a TRIM trigger for each block.
    EXPECT_EQ((std::vector<WORD>{3, 13, 13, 13}), memory.Commands());
    EXPECT_FALSE(TRVERROR_IsError());

    // Power-on set the direction once, each trigger once more.
    CARD7000_DeleteCardObjects();
    EXPECT_EQ("CARD7032 TQD SetSMDirectionCnt 4 ", card7000_test::LogLines().back());
}

}  // namespace
