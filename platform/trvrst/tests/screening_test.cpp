// The screening rules: how many pixels each grey value sets, where, and in which output form.
#include <numeric>

#include "platform/ports/Trvasm32.h"
#include "platform/trvrst/tests/EngineFixture.h"

namespace trvrst_test {
namespace {

// Undoes the packed bit order: pixel 9 is read from byte 1, bit 6. packed must hold at least
// (pixels + 7) / 8 bytes; padding bits after the last pixel are not looked at.
std::vector<BYTE> Unpack(const std::vector<BYTE>& packed, size_t pixels)
{
    std::vector<BYTE> out(pixels);
    for (size_t i = 0; i < pixels; ++i)
        out[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
    return out;
}

// Output row k of a flat grey row, one byte a pixel (1 set).
std::vector<BYTE> FlatRow(const trvrst::CRasterScreen& screen, BYTE grey, DWORD k)
{
    // With all input pixels equal, resampling cannot change the result, so the row shows the
    // thresholds alone. The screen must be in packed form, since its output goes through Unpack.
    const std::vector<BYTE> row(screen.InputLength(), grey);
    std::vector<BYTE> packed(screen.MaxOutputBytes());
    screen.ScreenRow(row.data(), k, packed.data(), nullptr);
    return Unpack(packed, screen.OutputLength());
}

struct LatticeCase {
    // Used as the suffix of the test name, so it must be unique in the list and a valid gtest
    // name.
    const char* name;
    WORD kind;
    double angle;
};

class FlatRows : public TrvRstEngine, public ::testing::WithParamInterface<LatticeCase> {};

// In every P x Q block a flat grey g sets (P Q / D) min(D, ceil(g D / 255)) pixels.
TEST_P(FlatRows, SetTheRankedShareOfEveryCell)
{
    tagSONFLYDATA block = CircleBlock();
    block.wRasterKind = GetParam().kind;
    block.dbAngle = GetParam().angle;
    // The tile size follows from kind, angle, ruling and resolution, not from the row lengths. A
    // first screen is therefore made just to read Q, from which the lengths of the second are set.
    const auto probe = ScreenOf(block);
    ASSERT_NE(probe, nullptr);
    const DWORD P = probe->TileRows(), Q = probe->TileColumns(), D = probe->CellArea();
    // Three tile columns, resampled from a shorter row.
    block.dwOutputLength = 3 * Q;
    block.dwInputLength = Q;
    const auto screen = ScreenOf(block);
    ASSERT_EQ(screen->OutputLength(), 3 * Q);
    for (int g : {0, 1, 128, 254, 255}) {
        SCOPED_TRACE(g);
        std::vector<size_t> perBlock(3, 0);
        // The share holds for a whole block, not for a single row, so all P rows are added up
        // before comparing. j / Q picks the tile column, 0 to 2.
        for (DWORD k = 0; k < P; ++k) {
            const auto row = FlatRow(*screen, static_cast<BYTE>(g), k);
            for (DWORD j = 0; j < row.size(); ++j)
                perBlock[j / Q] += row[j];
        }
        // Adding 254 before dividing by 255 rounds up: g = 128 and D = 109 give 14206 / 255 = 55.
        // In the reference model, rank r has threshold floor(255 r / D) and is set when r < g D /
        // 255, which is this count.
        const size_t positions = std::min<size_t>(D, (size_t{static_cast<unsigned>(g)} * D + 254) / 255);
        // P Q / D is a whole number, the times each position occurs in a block, so dividing first
        // loses nothing: 14 * 14 / 98 = 2.
        const size_t want = size_t{P} * Q / D * positions;
        for (size_t count : perBlock)
            EXPECT_EQ(count, want);
        if (g == 0) {
            EXPECT_EQ(want, 0u);
        }
        if (g == 255) {
            EXPECT_EQ(want, size_t{P} * Q);
        }
    }
}

// A pixel set at g stays set at every higher g; rows k and k + P agree; pixels j and j + Q (mod
// L', across the row's end) share their threshold.
TEST_P(FlatRows, AreMonotoneAndPeriodic)
{
    tagSONFLYDATA block = CircleBlock();
    block.wRasterKind = GetParam().kind;
    block.dbAngle = GetParam().angle;
    block.dwOutputLength = 700;
    block.dwInputLength = 333;
    const auto screen = ScreenOf(block);
    const DWORD P = screen->TileRows(), Q = screen->TileColumns(), L = screen->OutputLength();
    // The wrapped comparison below needs whole tiles in a row; otherwise pixel j + Q past the end
    // would meet another threshold.
    ASSERT_EQ(L % Q, 0u);
    // Each row tried is screened at all 256 greys, so a step of 7 samples the tile rows to limit
    // the work.
    for (DWORD k = 0; k < P; k += 7) {
        std::vector<BYTE> previous = FlatRow(*screen, 0, k);
        for (int g = 1; g < 256; ++g) {
            const auto row = FlatRow(*screen, static_cast<BYTE>(g), k);
            for (DWORD j = 0; j < L; ++j) {
                ASSERT_GE(row[j], previous[j]) << "g " << g << " row " << k << " pixel " << j;
                // For the last tile column the partner lies at the start of the row: with Q = 109
                // and L = 654, pixel 600 is compared with pixel 55.
                ASSERT_EQ(row[j], row[(j + Q) % L]) << "g " << g << " pixel " << j;
            }
            previous = row;
        }
    }
    // A ramp row (the row's pixels differ) repeats after P rows.
    std::vector<BYTE> ramp(screen->InputLength());
    // The cast wraps the ramp at 256, so i = 37 gives 259 - 256 = 3.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<BYTE>(i * 7);
    std::vector<BYTE> a(screen->MaxOutputBytes()), b(screen->MaxOutputBytes());
    for (DWORD k : {0u, 5u, 64u}) {
        screen->ScreenRow(ramp.data(), k, a.data(), nullptr);
        screen->ScreenRow(ramp.data(), k + P, b.data(), nullptr);
        EXPECT_EQ(a, b) << "row " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(TrvRst32, FlatRows,
                         ::testing::Values(LatticeCase{"circle15", trvrst::kCircle, 15.0},
                                           LatticeCase{"chessboard0", trvrst::kChessboard, 0.0},
                                           LatticeCase{"crossline45", trvrst::kCrossline, 45.0},
                                           LatticeCase{"crossSymmetrical75", trvrst::kCrossSymmetrical, 75.0}),
                         [](const ::testing::TestParamInfo<LatticeCase>& info) { return std::string(info.param.name); });

// A cell of 109 positions repeats in a tile of 109 by 109 pixels, which holds 109 cells. Grey 128
// sets ceil(128 * 109 / 255) = ceil(54.7) = 55 in each, so the first tile of the row is summed
// over 109 rows.
TEST_F(TrvRstEngine, CircleAt15DegreesSets55OfACellAt128)
{
    const auto screen = ScreenOf(CircleBlock());
    size_t set = 0;
    for (DWORD k = 0; k < 109; ++k) {
        const auto row = FlatRow(*screen, 128, k);
        set += std::accumulate(row.begin(), row.begin() + 109, size_t{0});
    }
    EXPECT_EQ(set, 109u * 55u);
}

TEST_F(TrvRstEngine, TwoLevelSetsAboveTheLevel)
{
    tagSONFLYDATA block = CircleBlock();
    block.wRasterKind = trvrst::kTwoLevel;
    block.wLevel = 127;
    // Equal lengths map input pixel i to output pixel i, so the bits expected below can be read
    // straight from grey.
    block.dwInputLength = block.dwOutputLength = 16;
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    // The background equals the level and must stay unset: the comparison is strictly greater. 128
    // and 126 try the values on either side.
    std::vector<BYTE> grey(16, 127);
    grey[3] = 128;
    grey[9] = 255;
    grey[10] = 126;
    std::vector<BYTE> out(2);
    DWORD set = 0;
    ASSERT_EQ(TRVRST_RasterOneRow(grey.data(), out.data(), 12, 34, &set), 1);
    EXPECT_EQ(out[0], 0x10);  // pixel 3
    EXPECT_EQ(out[1], 0x40);  // pixel 9
    EXPECT_EQ(set, 2u);
}

TEST_F(TrvRstEngine, DotFileSetsWhereGreyExceedsTheCell)
{
    // Three columns by five rows, stored row after row. The values include 0 and 254, the lowest
    // and highest thresholds that the computed tiles can have.
    const std::vector<BYTE> cells = {0, 50, 100, 150, 200, 250, 10, 20, 30, 40, 60, 70, 80, 90, 254};
    WriteDotFile("C:\\PATT\\D.RDF", 3, 5, cells);
    tagSONFLYDATA block = CircleBlock();
    block.wRasterKind = trvrst::kDotFile;
    block.pszDotPath = "C:\\PATT\\D.RDF";
    // A multiple of the dot width, so rounding to whole tiles leaves the length at 30 and grey[j]
    // still belongs to pixel j.
    block.dwOutputLength = 30;  // ten dot columns
    block.dwInputLength = 30;
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    ASSERT_EQ(block.dwOutputLength, 30u);
    std::vector<BYTE> grey(30);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<BYTE>(i * 9);
    // Ten rows pass through the five dot rows twice, which also tries the wrap of k.
    for (DWORD k = 0; k < 10; ++k) {
        std::vector<BYTE> out(30);
        DWORD set = 0;
        ASSERT_EQ(TRVRST_RasterOneRow(grey.data(), out.data(), 0, k, &set), 1);
        DWORD want = 0;
        for (size_t j = 0; j < 30; ++j) {
            // For k = 6 and j = 4 the cell is 1 * 3 + 1 = 4 with value 200; grey is 36, so the
            // pixel stays unset.
            const bool on = grey[j] > cells[(k % 5) * 3 + j % 3];
            want += on;
            EXPECT_EQ((out[j / 8] >> (7 - j % 8)) & 1, on ? 1 : 0) << "row " << k << " pixel " << j;
        }
        EXPECT_EQ(set, want);
    }
}

TEST_F(TrvRstEngine, PackedRowsKeepBitOrderAndZeroPadding)
{
    tagSONFLYDATA block = CircleBlock();
    block.wRasterKind = trvrst::kTwoLevel;
    // With level 0 any grey above 0 sets its pixel, so grey 1 is enough in the second call.
    block.wLevel = 0;
    block.dwInputLength = block.dwOutputLength = 13;
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    std::vector<BYTE> grey(13, 255);
    // Filled beforehand so that padding bits left unwritten would show. Thirteen pixels fill byte
    // 0 and the top five bits of byte 1, which is 0xF8.
    std::vector<BYTE> out(2, 0xAA);
    DWORD set = 0, bytes = 0;
    ASSERT_EQ(TRVRST_RasterOneRowEx(grey.data(), out.data(), 0, 0, &set, &bytes), 1);
    EXPECT_EQ(out, (std::vector<BYTE>{0xFF, 0xF8}));
    EXPECT_EQ(set, 13u);
    EXPECT_EQ(bytes, 2u);
    grey.assign(13, 0);
    grey[0] = grey[12] = 1;
    // out still holds the set bits of the first call, so this also checks that a row replaces old
    // bits instead of adding to them. Pixel 12 is 0x80 >> 4 = 0x08 in byte 1.
    ASSERT_EQ(TRVRST_RasterOneRowEx(grey.data(), out.data(), 0, 0, &set, &bytes), 1);
    EXPECT_EQ(out, (std::vector<BYTE>{0x80, 0x08}));
    EXPECT_EQ(set, 2u);
}

// The three output forms of one screened row: the same pixels, each with its count.
TEST_F(TrvRstEngine, OutputFormsAgree)
{
    std::vector<BYTE> grey(6400);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = static_cast<BYTE>((i * i / 97 + i / 3) % 256);
    grey[100] = 0;
    std::fill(grey.begin() + 1000, grey.begin() + 1600, BYTE{0});    // runs above 127 pixels
    std::fill(grey.begin() + 2000, grey.begin() + 2600, BYTE{255});
    tagSONFLYDATA block = CircleBlock();
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    const DWORD L = block.dwOutputLength;
    for (DWORD k : {0u, 1u, 108u, 5000u}) {
        SCOPED_TRACE(k);
        // The block starts afresh before each opening, so that the output flag of the previous
        // form is not carried over.
        block = CircleBlock();
        ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
        std::vector<BYTE> packed(128000);
        DWORD packedSet = 0, packedBytes = 0;
        ASSERT_EQ(TRVRST_RasterOneRowEx(grey.data(), packed.data(), 0, k, &packedSet, &packedBytes), 1);
        EXPECT_EQ(packedBytes, (L + 7) / 8);
        const auto pixels = Unpack(packed, L);
        EXPECT_EQ(packedSet, std::accumulate(pixels.begin(), pixels.end(), DWORD{0}));

        block = CircleBlock();
        block.dwByteOutput = 1;
        ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
        std::vector<BYTE> bytes(128000);
        DWORD byteSet = 0, byteCount = 0;
        ASSERT_EQ(TRVRST_RasterOneRowEx(grey.data(), bytes.data(), 0, k, &byteSet, &byteCount), 1);
        EXPECT_EQ(byteCount, L);
        for (DWORD j = 0; j < L; ++j)
            ASSERT_EQ(bytes[j], pixels[j] ? 255 : 0) << j;
        EXPECT_EQ(byteSet, packedSet);

        block = CircleBlock();
        block.dwRunLength = 1;
        ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
        std::vector<BYTE> runs(128000);
        DWORD runSet = 0, runBytes = 0;
        ASSERT_EQ(TRVRST_RasterOneRowEx(grey.data(), runs.data(), 0, k, &runSet, &runBytes), 1);
        // The buffer has 128 spare bytes; it is cut back to L after decoding so that the
        // comparison covers the pixels alone.
        std::vector<BYTE> decoded(L + 128);
        EXPECT_EQ(ASM_BitByteCodierungLL(runs.data(), decoded.data(), static_cast<int>(runBytes), 1),
                  static_cast<int>(L));
        decoded.resize(L);
        EXPECT_EQ(decoded, pixels);
        EXPECT_EQ(runSet, packedSet);
        // The platform's own coder writes the same code.
        std::vector<BYTE> coded(128000);
        // The coder is fed the byte form, which ties all three forms together: its code must match
        // the engine's in length and content.
        EXPECT_EQ(ASM_ByteBitCodierungLL(bytes.data(), coded.data(), static_cast<int>(L)), static_cast<int>(runBytes));
        EXPECT_TRUE(std::equal(coded.begin(), coded.begin() + runBytes, runs.begin()));
        // The file row number does not change the screen.
        std::vector<BYTE> again(128000);
        DWORD againSet = 0;
        // The run-length engine is still the open one here, so the row is compared with runs.
        // Opening another form before this call would break the comparison.
        ASSERT_EQ(TRVRST_RasterOneRow(grey.data(), again.data(), 4711, k, &againSet), 1);
        EXPECT_EQ(againSet, runSet);
        EXPECT_TRUE(std::equal(again.begin(), again.begin() + runBytes, runs.begin()));
    }
}

}  // namespace
}  // namespace trvrst_test
