// The main road on a 300-row sample: engraved through the job engine, the emulation TIFF equals
// the screened design; one pixel changed in it is found at its row and column.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

#include "platform/win32/Path.h"
#include "tools/main/MainJob.h"

namespace {

// Rewrites the TIFF with the pixel at (row, column) flipped between set (0) and unset (255).
void FlipPixel(const std::string& path, uint32_t row, uint32_t column)
{
    TIFF* in = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    uint32_t width = 0, height = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    std::vector<std::vector<uint8_t>> lines(height, std::vector<uint8_t>(static_cast<size_t>(TIFFScanlineSize(in))));
    for (uint32_t r = 0; r < height; ++r)
        ASSERT_GE(TIFFReadScanline(in, lines[r].data(), r, 0), 0);
    TIFFClose(in);
    lines[row][column] = lines[row][column] == 0 ? 255 : 0;
    TIFF* out = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
    for (uint32_t r = 0; r < height; ++r)
        ASSERT_EQ(TIFFWriteScanline(out, lines[r].data(), r, 0), 1);
    TIFFClose(out);
}

TEST(TarvoMainJob, CheckFindsTheScreenedDesignAndOneChangedPixel)
{
    std::vector<double> shares;
    const mainjob::Result run = mainjob::RunMainJob(300, [&shares](double share) { shares.push_back(share); });
    ASSERT_EQ(run.status, mainjob::kEqual) << run.failedStep << " " << run.lastError << " " << run.errorText << " "
                                           << run.difference;
    EXPECT_EQ(run.lines, 600u);  // 30 mm at 20 p/mm
    EXPECT_EQ(run.linePixels, 12753u);
    EXPECT_GT(run.coverage, 0.0);
    EXPECT_LT(run.coverage, 100.0);
    ASSERT_FALSE(shares.empty());
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);

    FlipPixel(win32::ToHostPath(mainjob::kEmulationTiff).path.string(), 123, 4567);
    const mainjob::Result check = mainjob::CheckOutput(3);
    EXPECT_EQ(check.status, mainjob::kDiffers);
    EXPECT_EQ(check.differentRow, 123);
    EXPECT_EQ(check.differentColumn, 4567);
}

}  // namespace
