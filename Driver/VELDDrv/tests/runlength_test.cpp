// The fast write's run-length code: the bytes of known rows, the cut at 127 bits, the pad byte,
// the bus words with their zero bytes replaced, and a round trip of rows of random bits.
#include <gtest/gtest.h>

#include <random>

#include "Driver/VELDDrv/detail/RunLengthCoder.h"

namespace {

using velddrv::CodedBusWord;
using velddrv::CodeRow;

// Bits back from coded bytes (the pad byte, a clear run of 0, adds nothing).
std::vector<bool> Decode(const std::vector<uint8_t>& bytes)
{
    std::vector<bool> bits;
    for (uint8_t b : bytes)
        bits.insert(bits.end(), b & 0x7F, (b & 0x80) != 0);
    return bits;
}

std::vector<bool> Bits(const std::vector<uint16_t>& words)
{
    std::vector<bool> bits;
    for (uint16_t w : words)
        for (int k = 15; k >= 0; --k)
            bits.push_back(((w >> k) & 1) != 0);
    return bits;
}

TEST(RunLength, KnownRowsCodeToTheirBytes)
{
    std::vector<uint16_t> run200(13, 0xFFFF);
    run200[12] = 0xFF00;  // 200 set bits, then 8 clear
    const struct {
        const char* name;
        std::vector<uint16_t> row;
        std::vector<uint8_t> bytes;
        bool shorter;
    } cases[] = {
        {"four set words", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0xC0, 0x00}, true},
        {"one set word", {0xFFFF}, {0x90, 0x00}, false},
        {"200 set bits", run200, {0xFF, 0xC9, 0x08, 0x00}, true},
        {"exactly 127 clear then set", std::vector<uint16_t>{0, 0, 0, 0, 0, 0, 0, 0x0001}, {0x7F, 0x81}, true},
        {"alternating", {0xAAAA}, std::vector<uint8_t>{0x81, 0x01, 0x81, 0x01, 0x81, 0x01, 0x81, 0x01, 0x81, 0x01,
                                                       0x81, 0x01, 0x81, 0x01, 0x81, 0x01}, false},
        {"runs across words", {0x00FF, 0xFF00}, {0x08, 0x90, 0x08, 0x00}, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out{0x55};  // replaced, not appended to
        EXPECT_EQ(CodeRow(c.row.data(), c.row.size(), out), c.shorter) << c.name;
        EXPECT_EQ(out, c.bytes) << c.name;
    }
}

TEST(RunLength, BusWordsReplaceZeroBytes)
{
    EXPECT_EQ(CodedBusWord(0xC0, 0x00), 0x02C0);
    EXPECT_EQ(CodedBusWord(0x00, 0x00), velddrv::kCodedRowEnd);
    EXPECT_EQ(CodedBusWord(0xFF, 0xC9), 0xC9FF);
    EXPECT_EQ(CodedBusWord(0x00, 0x81), 0x8102);
}

TEST(RunLength, RandomRowsRoundTripAndRunsStayWithinTheirBounds)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        const size_t count = 1 + rng() % 64;
        std::vector<uint16_t> row(count);
        // Rows of long runs and rows of random bits.
        for (auto& w : row)
            w = (round % 2 == 0) ? static_cast<uint16_t>(rng()) : ((rng() % 4 == 0) ? 0xFFFF : 0x0000);
        std::vector<uint8_t> out;
        CodeRow(row.data(), row.size(), out);
        ASSERT_EQ(out.size() % 2, 0u);
        EXPECT_EQ(Decode(out), Bits(row)) << round;
        for (size_t k = 0; k + 1 < out.size(); ++k)
            EXPECT_NE(out[k] & 0x7F, 0) << round << " byte " << k;  // no empty run but the pad
    }
}

}  // namespace
