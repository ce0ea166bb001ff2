/*
 * Checks the byte-order helpers against byte lists written out by hand and against a plain
 * element-by-element reversal. Single values go through ExpectBothOrders, which writes and reads
 * them in both orders; arrays go through the copy functions, both between buffers and in place.
 * Floating-point results are compared as raw bytes, because a NaN is not equal to itself and the
 * two zeros are equal to each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/win32/ByteOrder.h"

namespace {

std::vector<unsigned char> Bytes(std::initializer_list<int> values)
{
    std::vector<unsigned char> out;
    for (int v : values)
        out.push_back(static_cast<unsigned char>(v));
    return out;
}

// The caller lists the little-endian bytes and the big-endian ones are their reverse: 0x1234 gives
// 34 12 and 12 34. T must fit the buffer of eight bytes.
template <class T>
void ExpectBothOrders(T value, std::initializer_list<int> little)
{
    std::vector<unsigned char> expectedLittle = Bytes(little);
    std::vector<unsigned char> expectedBig(expectedLittle.rbegin(), expectedLittle.rend());
    unsigned char buffer[8] = {};
    win32::WriteLittleEndian(buffer, value);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + sizeof(T)), expectedLittle);
    T back = win32::ReadLittleEndian<T>(buffer);
    EXPECT_EQ(std::memcmp(&back, &value, sizeof(T)), 0);
    win32::WriteBigEndian(buffer, value);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + sizeof(T)), expectedBig);
    back = win32::ReadBigEndian<T>(buffer);
    EXPECT_EQ(std::memcmp(&back, &value, sizeof(T)), 0);
}

// The lists follow from the bit patterns: -2 is 0xFFFFFFFE, and 1.0 is 0x3FF0000000000000 as a
// double and 0x3F800000 as a float, each read from its last byte to its first.
TEST(ByteOrder, ValuesHaveTheirBytesInEitherOrder)
{
    ExpectBothOrders<int16_t>(0x1234, {0x34, 0x12});
    ExpectBothOrders<int32_t>(-2, {0xFE, 0xFF, 0xFF, 0xFF});
    ExpectBothOrders<uint64_t>(0x0102030405060708ull, {8, 7, 6, 5, 4, 3, 2, 1});
    ExpectBothOrders<double>(1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    ExpectBothOrders<float>(1.0f, {0, 0, 0x80, 0x3F});
    ExpectBothOrders<uint8_t>(0xAB, {0xAB});
}

TEST(ByteOrder, FloatingPointBitPatternsSurviveTheSwap)
{
    // A quiet NaN with a payload, a negative signalling NaN, negative zero, the smallest subnormal
    // and another signalling NaN: values that arithmetic or a conversion could change without
    // notice.
    const uint64_t patterns[] = {0x7FF8000000000001ull, 0xFFF0000000000001ull, 0x8000000000000000ull,
                                 0x0000000000000001ull, 0x7FF4000000000000ull};
    for (uint64_t bits : patterns) {
        double value;
        std::memcpy(&value, &bits, 8);
        // The value between the two swaps is a double as well, with an arbitrary pattern, and must
        // also keep all its bits.
        double twice = win32::ByteSwap(win32::ByteSwap(value));
        uint64_t back;
        std::memcpy(&back, &twice, 8);
        EXPECT_EQ(back, bits);
    }
    // A signalling NaN becomes quiet when some floating-point instructions handle it, which would
    // set a further bit here.
    uint32_t snan = 0x7F800001u;
    float f;
    std::memcpy(&f, &snan, 4);
    unsigned char buffer[4];
    win32::WriteBigEndian(buffer, f);
    float g = win32::ReadBigEndian<float>(buffer);
    uint32_t back;
    std::memcpy(&back, &g, 4);
    EXPECT_EQ(back, snan);
}

TEST(ByteOrder, CopyReversedWorksInPlaceAndBetweenBuffers)
{
    const uint32_t source[3] = {0x01020304u, 0xA0B0C0D0u, 0};
    uint32_t target[3] = {};
    // Width comes before count: three elements of four bytes, each reversed on its own while the
    // elements keep their places.
    win32::CopyReversed(target, source, 4, 3);
    EXPECT_EQ(target[0], 0x04030201u);
    EXPECT_EQ(target[1], 0xD0C0B0A0u);
    EXPECT_EQ(source[0], 0x01020304u);  // the source stays as it was
    // Source and target are the same buffer here, and reversing a second time must bring back the
    // original.
    win32::CopyReversed(target, target, 4, 3);
    EXPECT_EQ(std::memcmp(target, source, sizeof(source)), 0);

    unsigned char odd[6] = {1, 2, 3, 4, 5, 6};
    // A width of three is no machine word, so such elements have to be reversed byte by byte.
    win32::CopyReversed(odd, odd, 3, 2);
    EXPECT_EQ(std::vector<unsigned char>(odd, odd + 6), Bytes({3, 2, 1, 6, 5, 4}));
}

TEST(ByteOrder, CopyHostToOrderLeavesSingleBytesAlone)
{
    const unsigned char bytes[3] = {1, 2, 3};
    unsigned char out[3] = {};
    // The last argument picks the order, false being big-endian. With a width of one there is
    // nothing to swap.
    win32::CopyHostToOrder(out, bytes, 1, 3, false);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 3), Bytes({1, 2, 3}));
    const uint16_t words[2] = {0x0102, 0x0304};
    unsigned char big[4];
    // Each word comes out with its high byte first, so 0x0102 and 0x0304 become 1 2 3 4 on a host
    // of either order.
    win32::CopyHostToOrder(big, words, 2, 2, false);
    EXPECT_EQ(std::vector<unsigned char>(big, big + 4), Bytes({1, 2, 3, 4}));
}

TEST(ByteOrder, CopyReversedOfEveryLengthAndAlignment)
{
    // Lengths around the 16-byte vectors of the fast path and its four-vector steps, at every
    // alignment, in place and between buffers, against the element-by-element reversal.
    for (size_t width : {2u, 4u, 8u}) {
        // At width 2, 80 elements are 160 bytes: two steps of 64 bytes and two single vectors. The
        // counts in between leave every possible remainder.
        for (size_t count = 0; count <= 80; ++count) {
            for (size_t shift = 0; shift < 8; ++shift) {
                SCOPED_TRACE(testing::Message() << "width " << width << " count " << count << " shift " << shift);
                // The 16 spare bytes make room for a shift of up to 7 and leave at least 9 behind
                // the range. Whole buffers are compared, so a write before or after the range is
                // caught too.
                std::vector<unsigned char> source(width * count + 16);
                // 37 is odd, so the values repeat only after 256 bytes and a byte taken from a
                // wrong place nearby shows.
                for (size_t i = 0; i < source.size(); ++i)
                    source[i] = static_cast<unsigned char>(i * 37 + 11);
                std::vector<unsigned char> expected = source;
                for (size_t i = 0; i < count; ++i)
                    win32::ReverseBytes(expected.data() + shift + width * i, width);

                std::vector<unsigned char> copied = source;
                win32::CopyReversed(copied.data() + shift, source.data() + shift, width, count);
                EXPECT_EQ(copied, expected);
                std::vector<unsigned char> inPlace = source;
                win32::CopyReversed(inPlace.data() + shift, inPlace.data() + shift, width, count);
                EXPECT_EQ(inPlace, expected);
            }
        }
    }
}

}  // namespace
