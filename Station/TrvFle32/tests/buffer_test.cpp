// CBuffer (memory, bounded access, zoom ratio, expansion) and the run-length row decoders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/buffer/RowDecoders.h"
#include "platform/ports/Trvasm32.h"

namespace {

// Checks the memory block behind CBuffer first and the row decoders after it, with small inputs
// whose results can be worked out by hand. The tests share no state: each makes its own buffers or
// vectors, so their order does not matter. The expansion test makes its input with the ASM coders
// and turns it back into bytes, while the decoder tests spell out the coded rows.
TEST(Buffer, ZeroedGlobalMemoryWithSpareBytes)
{
    CBuffer buffer(100);
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.GetSize(), 100u);
    for (DWORD i = 0; i < 100 + CBuffer::kSpareBytes; ++i)
        ASSERT_EQ(buffer.GetData()[i], 0) << i;
    EXPECT_EQ(buffer.GetPixelBytes(), 1);
}

TEST(Buffer, ElementAccessIsLittleEndianAndBounded)
{
    CBuffer buffer(8);
    // Indexes count elements, not bytes: word 2 covers bytes 4 and 5, so byte 4 reads 0xAA and
    // double word 1 (bytes 4 to 7) reads 0x0000BBAA.
    buffer.SetDWord(0, 0x04030201u);
    buffer.SetWord(2, 0xBBAA);
    EXPECT_EQ(buffer.GetByte(0), 0x01);
    EXPECT_EQ(buffer.GetWord(0), 0x0201);
    EXPECT_EQ(buffer.GetByte(4), 0xAA);
    EXPECT_EQ(buffer.GetDWord(1), 0x0000BBAAu);
    // Past the block (size plus its spare bytes) nothing is read or written.
    const DWORD end = 8 + CBuffer::kSpareBytes;
    buffer.SetByte(end, 7);
    buffer.SetWord(end / 2, 7);
    buffer.SetDWord(end / 4, 7);
    EXPECT_EQ(buffer.GetByte(end), 0);
    EXPECT_EQ(buffer.GetWord(end / 2), 0);
    // In 32 bits this index scales to byte offset 0xFFFFFFFC, and adding the element size 4 gives
    // 0, so a bound check that wraps would let it through.
    EXPECT_EQ(buffer.GetDWord(0xFFFFFFFFu), 0u);
    buffer.Fill(0xFFFFFFFFu, 5);
    EXPECT_EQ(buffer.GetByte(end - 1), 5);
}

TEST(Buffer, ZoomRatio)
{
    struct Case {
        double factor;
        int enlarging;
        WORD numerator;
        WORD denominator;
    };
    // The ratio is 1 or more and the enlarging flag gives its direction: 0.5 becomes about 2 with
    // the flag set, 2.0 about 2 with it clear. The numerator is one above 16384 when enlarging and
    // one below when reducing; 1.0 stays exact.
    const Case cases[] = {{0.5, 1, 16385, 8192}, {2.0, 0, 16383, 8192}, {1.0, 1, 16384, 16384}};
    for (const Case& c : cases) {
        CBuffer buffer(10);
        buffer.SetZoomFactor(c.factor);
        EXPECT_EQ(buffer.IsEnlarging(), c.enlarging) << c.factor;
        EXPECT_EQ(buffer.GetZoomNumerator(), c.numerator) << c.factor;
        EXPECT_EQ(buffer.GetZoomDenominator(), c.denominator) << c.factor;
    }
}

TEST(Buffer, ZoomFactorsWithoutARatioKeepTheOldOne)
{
    CBuffer buffer(10);
    buffer.SetZoomFactor(2.0);
    // NaN fails ordered comparisons, so a range check has to treat a false result as a refusal. A
    // refused factor leaves factor, flag and ratio as 2.0 set them.
    for (double bad : {0.0, -1.0, 65536.0, 1.0 / 65536.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        buffer.SetZoomFactor(bad);
        EXPECT_EQ(buffer.GetZoomFactor(), 2.0);
        EXPECT_EQ(buffer.IsEnlarging(), 0);
        EXPECT_EQ(buffer.GetZoomNumerator(), 16383);
        EXPECT_EQ(buffer.GetZoomDenominator(), 8192);
    }
}

TEST(Buffer, ExpandsCodedRowsWithinTheTarget)
{
    BYTE pixels[40];
    for (int i = 0; i < 40; ++i)
        pixels[i] = i % 3 == 0;
    CBuffer coded(100), expanded(40);
    const int length = ASM_ByteBitCodierungLL(pixels, coded.GetData(), 40);
    // The last argument is the byte written for a set pixel; clear pixels become 0. The result
    // counts pixels, not coded bytes.
    EXPECT_EQ(coded.BitByteCodierungLL(expanded, length, 239), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(expanded.GetByte(i), pixels[i] ? 239 : 0) << i;
    const int packed = ASM_ByteBitCodierungPX(pixels, coded.GetData(), 40);
    EXPECT_EQ(coded.BitByteCodierungPX(expanded, packed, 1), 40);
    EXPECT_EQ(expanded.GetByte(3), 1);
    // A run of 127 pixels a byte: a long code stops at the target's end.
    CBuffer runs(100), small(10);
    // The code asks for 100 x 127 = 12700 pixels. The limit is the target's size plus its spare
    // bytes, not the size alone.
    runs.Fill(100, 0xFF);
    EXPECT_EQ(runs.BitByteCodierungLL(small, 100, 1), static_cast<int>(10 + CBuffer::kSpareBytes));
}

TEST(RowDecoders, EightBitRows)
{
    struct Case {
        std::vector<BYTE> row;
        DWORD skip;
        DWORD count;
        std::vector<BYTE> expected;
        int result;
    };
    // A count below 128 repeats the next byte, 128 + n copies n bytes, 128 copies the rest of the
    // row and 0 repeats without end. So 3, 9, 130, 1, 2 means 9 9 9 1 2, and skipping two pixels
    // leaves 9 1 2.
    const Case cases[] = {
        {{0, 7}, 0, 5, {7, 7, 7, 7, 7}, 0},
        {{3, 9, 130, 1, 2}, 2, 3, {9, 1, 2}, 0},
        {{128, 1, 2, 3, 4}, 1, 3, {2, 3, 4}, 0},
        {{3, 9, 130, 1, 2}, 0, 5, {9, 9, 9, 1, 2}, 0},
        // The row ends before the pixels asked for.
        {{3, 9}, 0, 5, {9, 9, 9}, kRowDecodeError},
        {{130, 1}, 0, 2, {}, kRowDecodeError},
        {{128, 1, 2}, 1, 5, {2}, kRowDecodeError},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> out(8, 0xEE);
        EXPECT_EQ(DecodeRow8(c.row.data(), static_cast<DWORD>(c.row.size()), c.skip, out.data(), 8, 0, c.count),
                  c.result);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(out[i], c.expected[i]) << i;
        for (size_t i = c.expected.size(); i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << "written past the decoded pixels at " << i;
    }
}

TEST(RowDecoders, StopAtTheDestinationEnd)
{
    const std::vector<BYTE> row = {3, 9};
    std::vector<BYTE> out(4, 0xEE);
    // Two pixels fit behind offset 2; the rest is refused.
    EXPECT_EQ(DecodeRow8(row.data(), 2, 0, out.data(), 4, 2, 5), kRowDecodeError);
    EXPECT_EQ(out, (std::vector<BYTE>{0xEE, 0xEE, 9, 9}));
    EXPECT_EQ(DecodeRow8(nullptr, 2, 0, out.data(), 4, 0, 1), kRowDecodeError);
    EXPECT_EQ(DecodeRow8(row.data(), 2, 0, nullptr, 4, 0, 1), kRowDecodeError);
}

TEST(RowDecoders, SixteenBitRows)
{
    // The same packets in words, with 0x8000 as the flag: 0x8002 copies two words, 0 repeats one
    // value for as long as asked. Skip, size and count are in words too.
    const std::vector<WORD> raw = {0x8000, 10, 11, 12, 13};
    std::vector<WORD> out(3, 0);
    EXPECT_EQ(DecodeRow16(raw.data(), 5, 1, out.data(), 3, 0, 3), 0);
    EXPECT_EQ(out, (std::vector<WORD>{11, 12, 13}));
    const std::vector<WORD> packets = {2, 500, 0x8002, 7, 8};
    std::vector<WORD> all(4, 0);
    EXPECT_EQ(DecodeRow16(packets.data(), 5, 0, all.data(), 4, 0, 4), 0);
    EXPECT_EQ(all, (std::vector<WORD>{500, 500, 7, 8}));
    const std::vector<WORD> single = {0, 0x1234};
    std::vector<WORD> same(2, 0);
    EXPECT_EQ(DecodeRow16(single.data(), 2, 0, same.data(), 2, 0, 2), 0);
    EXPECT_EQ(same, (std::vector<WORD>{0x1234, 0x1234}));
}

}  // namespace
