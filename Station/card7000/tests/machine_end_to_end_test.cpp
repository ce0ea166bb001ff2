// End to end through the shared library: an emulated machine switches every board on, talks to
// its controller, plays two multi-beam blocks, sets its optics and pulses and scans a row, as
// the machine classes drive the families. Emulation answers with the fixed values and touches
// no port but the writes the port routines drop.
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
#include "Station/trverr32/Trverr32.h"
#include "testing/ports/PortSimulator.h"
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
    EXPECT_EQ(0x11111111u, row[0]);
    EXPECT_EQ(1, PZE7000_StopScanSequence());

    EXPECT_FALSE(TRVERROR_IsError());
    // Emulated, the library read no port.
    for (const testing_support::PortEvent& event : sim.Events())
        EXPECT_NE(testing_support::PortEvent::Kind::kIn, event.kind);
    CARD7000_DeleteCardObjects();
    ASM_SetEmulation(0);
}

}  // namespace
