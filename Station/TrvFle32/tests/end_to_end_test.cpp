// The first steps of the main road: the shared 16 x 32 pattern written as a run-length .SEP,
// read back through a read cache and handed row by row to the device facade's RXA_DoOneRow on an
// emulated KO7000 engraver prepared for run-length rows, as the engraving job engine drives it.
// The emulation TIFF must hold exactly the pattern.
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <filesystem>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "testing/ports/PortSimulator.h"
#include "testing/ports/TiffReader.h"

namespace {

using namespace trvfle_test;
using namespace testing_support;

class EndToEndTest : public FileTest {
protected:
    void TearDown() override
    {
        TRVDEVIC_ClearMaschinenType();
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

    ASSERT_EQ(2, TRVDEVIC_GetMaschinenType());
    ASSERT_EQ(1, TRVDEVIC_InitEngraver(1));
    ASSERT_EQ(1, TRVDEVIC_InitHardware());
    ASSERT_EQ(1, TRVDEVIC_RXA_OpenTIFFFiles(kPatternRows, kPatternPixels, 1, 10.0, 10.0));
    ASSERT_EQ(1, TRVDEVIC_StartingUp(2.0, 0.0, 640.0));
    // Run-length rows (row coding 1) of the pattern's width.
    ASSERT_EQ(1, TRVDEVIC_GravurVorbereiten(0, 1, 0, 0, kPatternPixels, kPatternPixels, 100e-6, 2.0, kPatternPixels,
                                            0, 0));
    TRVDEVIC_RXA_SetFirstRow();
    const double ascent = TRVDEVIC_GetSpindleAscent();
    ASSERT_GT(ascent, 0.0);
    // The board's steps per TIFF line at 10 pixels per millimetre.
    const int steps = static_cast<int>(std::trunc(0.1 / ascent + 0.5));

    CBuffer row(32000);
    for (DWORD r = 0; r < rows; ++r) {
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRow(h, r, row, length), 1) << r;
        // The word count covers an odd last byte; the byte behind the row is 0.
        row.SetByte(length, 0);
        const int mode = length == 0 ? 3 : 0;
        ASSERT_EQ(1, TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(row.GetData()), static_cast<int>((length + 1) / 2),
                                           mode, steps, 0))
            << "row " << r;
    }
    TRVDEVIC_RXA_CloseTIFFFiles(1);
    EXPECT_EQ(1, TRVDEVIC_MotorOff());

    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.linesReadWhole);
    ASSERT_EQ(static_cast<size_t>(kPatternRows), image.lines.size());
    for (int r = 0; r < kPatternRows; ++r)
        EXPECT_EQ(PatternTiffLine(r), image.lines[static_cast<size_t>(r)]) << "line " << r;
}

}  // namespace

namespace {

// The same road for a foreign design: the pattern as a 1-bit min-is-white TIFF (set = black),
// opened and loaded through the imaging kit, each design row expanded to pixels, run-length
// coded and engraved.
TEST_F(EndToEndTest, AForeignTiffDrivesTheEmulatedEngraverIntoTheTiff)
{
    const std::string path = win32::ToHostPath("C:\\PATT\\P.TIF").path.string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kPatternPixels);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kPatternRows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    const auto packed = PatternPackedRows();
    for (int r = 0; r < kPatternRows; ++r) {
        std::vector<uint8_t> row = packed[static_cast<size_t>(r)];
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0), 1);
    }
    TIFFClose(tif);
    HDWSETUP_SetSetupValue(28, -90);

    HTRV h = TRVFILE_GetHandle("C:\\PATT\\P.TIF");
    ASSERT_EQ(TRVFILE_OpenTRV(h, 1), 1);
    ASSERT_EQ(TRVFILE_ReadHeader(h, 0), 1);
    ASSERT_EQ(TRVFILE_HeaderToKGV(h, 0), 1);
    EXPECT_EQ(Kgv(h, 2), kPatternRows);
    EXPECT_EQ(Kgv(h, 3), kPatternPixels);
    ASSERT_EQ(TRVFILE_LoadImage(h, 0, false, false), 1);

    ASSERT_EQ(2, TRVDEVIC_GetMaschinenType());
    ASSERT_EQ(1, TRVDEVIC_InitEngraver(1));
    ASSERT_EQ(1, TRVDEVIC_InitHardware());
    ASSERT_EQ(1, TRVDEVIC_RXA_OpenTIFFFiles(kPatternRows, kPatternPixels, 1, 10.0, 10.0));
    ASSERT_EQ(1, TRVDEVIC_StartingUp(2.0, 0.0, 640.0));
    ASSERT_EQ(1, TRVDEVIC_GravurVorbereiten(0, 1, 0, 0, kPatternPixels, kPatternPixels, 100e-6, 2.0, kPatternPixels,
                                            0, 0));
    TRVDEVIC_RXA_SetFirstRow();
    const int steps = static_cast<int>(std::trunc(0.1 / TRVDEVIC_GetSpindleAscent() + 0.5));
    CBuffer row(32000);
    for (DWORD r = 0; r < static_cast<DWORD>(kPatternRows); ++r) {
        DWORD length = 0;
        ASSERT_EQ(TRVFILE_ReadRowEx(h, r, row, length, 1), 1) << r;
        ASSERT_EQ(length, static_cast<DWORD>(kPatternPixels / 8));
        BYTE pixels[kPatternPixels] = {};
        ASSERT_EQ(ASM_BitByteCodierungPX(row.GetData(), pixels, static_cast<int>(length), 1), kPatternPixels);
        bool any = false;
        for (BYTE p : pixels)
            any = any || p != 0;
        BYTE coded[2 * kPatternPixels + 2] = {};
        const int codedLength = any ? ASM_ByteBitCodierungLL(pixels, coded, kPatternPixels) : 0;
        ASSERT_EQ(1, TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(coded), (codedLength + 1) / 2,
                                           codedLength == 0 ? 3 : 0, steps, 0))
            << "row " << r;
    }
    TRVDEVIC_RXA_CloseTIFFFiles(1);
    EXPECT_EQ(1, TRVDEVIC_MotorOff());
    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.linesReadWhole);
    ASSERT_EQ(static_cast<size_t>(kPatternRows), image.lines.size());
    for (int r = 0; r < kPatternRows; ++r)
        EXPECT_EQ(PatternTiffLine(r), image.lines[static_cast<size_t>(r)]) << "line " << r;
}

}  // namespace
