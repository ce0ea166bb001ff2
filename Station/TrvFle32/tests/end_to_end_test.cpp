// The first steps of the main road: the shared 16 x 32 pattern written as a run-length .SEP,
// read back through a read cache and handed row by row to an emulated KO7000 engraver prepared
// for run-length rows, whose emulation TIFF must hold exactly the pattern. The rows reach the
// machine class directly, as the device facade's RXA_DoOneRow will hand them on.
#include <gtest/gtest.h>

#include "Station/TrvFle32/tests/FileTest.h"
#include "Station/card7000/Card7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "testing/ports/PortSimulator.h"
#include "testing/ports/TiffReader.h"

namespace {

using namespace trvfle_test;
using namespace testing_support;

class EndToEndTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        ASM_SetEmulation(0);
        ASSERT_EQ(1, CARD7000_CreateCardObjects());
    }
    void TearDown() override
    {
        trvdriver::State().Clear();
        CARD7000_DeleteCardObjects();
        ASM_SetEmulation(0);
        FileTest::TearDown();
    }
    PortSimulator sim;
};

TEST_F(EndToEndTest, ASeparationDrivesTheEmulatedEngraverIntoTheTiff)
{
    ASSERT_TRUE(WriteSeparation("C:\\ROAD.SEP", PatternRunLengthRows(), kPatternPixels, 1));
    HTRV h = TRVFILE_GetHandle("C:\\ROAD.SEP");
    ASSERT_EQ(TRVFILE_OpenTRVEx(h, 1, 0), 1);
    ASSERT_NE(TRVFILE_EnableReadCache(h, 1u << 20, 0), 0u);
    DWORD rows = 0, pixels = 0;
    double resolution = 0;
    WORD runLength = 0;
    TRVFILE_GetParameter(h, 2, rows);
    TRVFILE_GetParameter(h, 3, pixels);
    TRVFILE_GetParameter(h, 5, resolution);
    TRVFILE_GetParameter(h, 10, runLength);
    EXPECT_EQ(rows, 16u);
    EXPECT_EQ(pixels, 32u);
    EXPECT_EQ(resolution, 10.0);
    EXPECT_EQ(runLength, 1);

    HDWSETUP_SetSetupValue(47, 0.0);
    trvdriver::DriverState& state = trvdriver::State();
    state.device = std::make_unique<CHwKo7000>();
    CDevice& machine = *state.device;
    state.stepper = std::make_unique<CStepperMotor7000>(&machine);
    ASSERT_EQ(1, machine.CreateCards());
    machine.SetEmulation(1);
    state.stepper->SetEmulation(1);
    machine.SetMaschinenType({1, 2, 2});
    ASSERT_EQ(1, machine.MaschineEin());
    machine.SyncSpindleAscentWithSetup();  // 8 steps a line at 10 pixels per millimetre
    ASSERT_EQ(1, state.stepper->CalibrateSmRampe());
    ASSERT_EQ(1, machine.StartingUp(2.0, 0.0, 640.0));
    ASSERT_EQ(1, machine.RXA_OpenTIFFFiles(kPatternRows, kPatternPixels, 1, 10.0, 10.0));
    RXAEngraveParams params{};
    params.rowCoding = 1;
    params.outputRowLength = kPatternPixels;
    params.repeatRowLength = kPatternPixels;
    params.pulseParameter = 100e-6;
    params.speed = 2.0;
    params.rowParameter = kPatternPixels;
    ASSERT_EQ(1, machine.GravurVorbereiten(params));
    machine.RXA_SetFirstRow();

    CBuffer row(32000);
    for (DWORD r = 0; r < rows; ++r) {
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRow(h, r, row, length), 1) << r;
        // The word count covers an odd last byte; the byte behind the row is 0.
        row.SetByte(length, 0);
        const int mode = length == 0 ? 3 : 0;
        ASSERT_EQ(1, machine.RXA_DoOneRow(reinterpret_cast<WORD*>(row.GetData()), static_cast<int>((length + 1) / 2),
                                          mode, 8, 0))
            << "row " << r;
    }
    EXPECT_EQ(0, machine.RXA_CloseTIFFFiles(1));
    EXPECT_EQ(1, machine.MotorOff());

    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.linesReadWhole);
    ASSERT_EQ(static_cast<size_t>(kPatternRows), image.lines.size());
    for (int r = 0; r < kPatternRows; ++r)
        EXPECT_EQ(PatternTiffLine(r), image.lines[static_cast<size_t>(r)]) << "line " << r;
}

}  // namespace
