// The row zoom: destination pixel j is source pixel trunc(j x factor), bounded by the source.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/ports/Trvasm32.h"
#include "platform/ports/Zoom.h"

namespace {

TEST(Zoom, PicksSourcePixelsByTheFactor)
{
    const std::vector<BYTE> src = {10, 11, 12, 13, 14, 15, 16, 17};
    struct Case {
        double factor;
        std::vector<BYTE> expected;
    };
    // With factor 1.5 the positions 0, 1.5, 3 and 4.5 truncate to 0, 1, 3 and 4, hence 10, 11, 13,
    // 14; rounding would give 12 second.
    const Case cases[] = {
        {1.0, {10, 11, 12, 13}},
        {2.0, {10, 12, 14, 16}},
        {0.5, {10, 10, 11, 11}},
        {1.5, {10, 11, 13, 14}},
        {0.0, {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> dst(4, 0xEE);
        ASM_Zoom(src.data(), dst.data(), 4, c.factor, 1);
        EXPECT_EQ(dst, c.expected) << "factor " << c.factor;
    }
}

TEST(Zoom, WidePixelsMoveWhole)
{
    const std::vector<BYTE> src = {1, 2, 3, 4, 5, 6};
    std::vector<BYTE> dst(6, 0);
    // The last argument is the pixel width in bytes, so 3 pixels fill all 6 bytes: positions 0,
    // 0.5 and 1 truncate to pixels 0, 0 and 1.
    ASM_Zoom(src.data(), dst.data(), 3, 0.5, 2);
    EXPECT_EQ(dst, (std::vector<BYTE>{1, 2, 1, 2, 3, 4}));
}

TEST(Zoom, BoundedCoreNeverReadsPastTheSource)
{
    const std::vector<BYTE> src = {7, 8, 9};
    std::vector<BYTE> dst(5, 0xEE);
    // Only three of the five pixels have a source: the result counts those, and the rest become 0
    // instead of keeping 0xEE.
    EXPECT_EQ(ports::ZoomRow(src.data(), src.size(), dst.data(), dst.size(), 1.0, 1), 3u);
    EXPECT_EQ(dst, (std::vector<BYTE>{7, 8, 9, 0, 0}));
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        std::vector<BYTE> untouched(5, 0xEE);
        // A negative or non-finite factor writes nothing, not even the zero fill.
        EXPECT_EQ(ports::ZoomRow(src.data(), src.size(), untouched.data(), untouched.size(), bad, 1), 0u);
        EXPECT_EQ(untouched, std::vector<BYTE>(5, 0xEE));
    }
    ASM_ClearReferenzZoomBuffer();
}

}  // namespace
