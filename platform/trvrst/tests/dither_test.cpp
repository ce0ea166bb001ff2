// Dithering: bounded whole-number noise that repeats after a new Open.
#include <cstdlib>

#include "platform/trvrst/tests/EngineFixture.h"

namespace trvrst_test {
namespace {

// A ramp from 0 to 255, repeated, so that a row of 256 pixels or more holds every grey value.
std::vector<BYTE> Row(size_t n)
{
    std::vector<BYTE> row(n);
    for (size_t i = 0; i < n; ++i)
        row[i] = static_cast<BYTE>(i % 256);
    return row;
}

TEST_F(TrvRstEngine, DitherLevelZeroCopies)
{
    const auto src = Row(1000);
    // The filler 7 makes the comparison fail if the call leaves the output untouched.
    std::vector<BYTE> dst(1000, 7);
    TRVRST_DitherRowRandom(src.data(), dst.data(), 1000, 0);
    EXPECT_EQ(dst, src);
}

TEST_F(TrvRstEngine, DitherStaysWithinItsLevelAndTheByte)
{
    const auto src = Row(4096);
    for (DWORD level : {1u, 10u, 255u, 70000u}) {
        SCOPED_TRACE(level);
        // Levels above 255 are held to 255, the largest difference two bytes can have.
        const int bound = static_cast<int>(std::min<DWORD>(level, 255));
        std::vector<BYTE> dst(src.size());
        int low = 0, high = 0;
        for (int call = 0; call < 8; ++call) {
            TRVRST_DitherRowRandom(src.data(), dst.data(), static_cast<DWORD>(src.size()), level);
            for (size_t i = 0; i < src.size(); ++i) {
                const int noise = dst[i] - src[i];
                ASSERT_LE(std::abs(noise), bound);
                // Only pixels with room for the full noise on both sides count towards the
                // extremes. At level 10 these are greys 10 to 245; from bound 128 up there are
                // none, and low and high stay 0.
                if (src[i] >= bound && src[i] + bound <= 255) {
                    low = std::min(low, noise);
                    high = std::max(high, noise);
                }
            }
        }
        // Both ends of the range come up where the clamp leaves them.
        if (bound < 128) {
            EXPECT_EQ(low, -bound);
            EXPECT_EQ(high, bound);
        }
    }
}

TEST_F(TrvRstEngine, DitherInPlaceAndRepeatedAfterOpen)
{
    tagSONFLYDATA block = CircleBlock();
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    const auto src = Row(2000);
    std::vector<std::vector<BYTE>> first;
    for (int call = 0; call < 3; ++call) {
        std::vector<BYTE> dst(src.size());
        TRVRST_DitherRowRandom(src.data(), dst.data(), 2000, 10);
        first.push_back(dst);
    }
    EXPECT_NE(first[0], first[1]);  // each call its own noise
    // Open writes its adjusted output length and resolution into the block, so the second Open
    // needs a fresh one to get the same request.
    block = CircleBlock();
    ASSERT_EQ(TRVRST_OpenRasterEngine(&block), 1);
    for (int call = 0; call < 3; ++call) {
        // Source and destination are the same buffer here, and the result must still equal that of
        // separate buffers.
        std::vector<BYTE> row = src;
        TRVRST_DitherRowRandom(row.data(), row.data(), 2000, 10);
        EXPECT_EQ(row, first[static_cast<size_t>(call)]) << "call " << call;
    }
    // The core gives the same noise for the same row index.
    std::vector<BYTE> core(src.size());
    // Row index 1 matches the second call, since the calls after an Open count from 0.
    trvrst::DitherRow(src.data(), core.data(), src.size(), 10, 1);
    EXPECT_EQ(core, first[1]);
}

}  // namespace
}  // namespace trvrst_test
