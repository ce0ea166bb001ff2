// The raster dot file layout: what the reader takes and what it refuses.
#include "platform/trvrst/tests/EngineFixture.h"

namespace trvrst_test {
namespace {

TEST(TrvRstDotFile, WritesAndReadsTheLayout)
{
    trvrst::CRasterDot dot;
    dot.width = 2;
    dot.height = 3;
    dot.ruling = 27.5;
    dot.cells = {1, 2, 3, 4, 5, 6};
    const auto bytes = trvrst::WriteRasterDot(dot);
    // The header takes 98 bytes and the 2 x 3 cells take 6.
    ASSERT_EQ(bytes.size(), 104u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    // Width is at offset 4 and height at 6, low byte first; the cells start at 98.
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[6], 3);
    EXPECT_EQ(bytes[98], 1);
    EXPECT_EQ(bytes[103], 6);
    // The ruling ends at byte 23, and the rest of the header is written as zeros.
    for (size_t i = 24; i < 98; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // The ruling as a little-endian double at 16.
    const BYTE ruling[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3B, 0x40};
    // 27.5 is 1.71875 x 2^4, so the exponent field is 1027 (0x403) and the fraction starts with
    // 0xB8, which gives 0x403B800000000000.
    EXPECT_TRUE(std::equal(ruling, ruling + 8, bytes.begin() + 16));

    // The same layout goes through a file on disk, to check the path mapping together with the
    // reader.
    WriteDotFile("C:\\PATT\\RW.RDF", 2, 3, dot.cells);
    trvrst::CRasterDot read;
    ASSERT_EQ(trvrst::ReadRasterDot("C:\\PATT\\RW.RDF", read).status, trvrst::RasterDotStatus::Ok);
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 3);
    EXPECT_EQ(read.cells, dot.cells);

    // Bytes past the cells are not read.
    auto longer = bytes;
    longer.push_back(99);
    ASSERT_EQ(trvrst::ParseRasterDot(longer.data(), longer.size(), read).status, trvrst::RasterDotStatus::Ok);
    EXPECT_EQ(read.cells, dot.cells);
}

TEST(TrvRstDotFile, RefusesWhatItCannotTake)
{
    trvrst::CRasterDot read;
    EXPECT_EQ(trvrst::ReadRasterDot("C:\\PATT\\NONE.RDF", read).status, trvrst::RasterDotStatus::Missing);
    // A null path counts as a missing file, whereas an empty buffer counts as malformed content.
    EXPECT_EQ(trvrst::ReadRasterDot(nullptr, read).status, trvrst::RasterDotStatus::Missing);
    EXPECT_EQ(trvrst::ParseRasterDot(nullptr, 0, read).status, trvrst::RasterDotStatus::Malformed);
    // The largest side is taken.
    trvrst::CRasterDot big;
    // A side of 4096 pixels must pass; the geometry tests refuse 4097 for both width and height.
    big.width = 4096;
    big.height = 1;
    big.cells.assign(4096, 3);
    const auto bytes = trvrst::WriteRasterDot(big);
    EXPECT_EQ(trvrst::ParseRasterDot(bytes.data(), bytes.size(), read).status, trvrst::RasterDotStatus::Ok);
    EXPECT_EQ(read.cells.size(), 4096u);
}

}  // namespace
}  // namespace trvrst_test
