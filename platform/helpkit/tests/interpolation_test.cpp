// HELPER_LinearInterpolation: resampling a curve up and down, the end points, the rounding, the
// clamp and the degenerate counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/helpkit/HelpKit32.h"

namespace {

// Runs the resampling on curves whose results are known: a percent curve stretched to 256 entries
// and rebuilt from the identity, a short curve worked out by hand, and the smallest or refused
// inputs. The helper here builds the percent curve, 0 to 255 in 101 points, with the same
// add-a-half-and-truncate rounding as the routine; point 1 is 2.55 + 0.5 cut to 3.
std::vector<WORD> Percent101()
{
    std::vector<WORD> points(101);
    for (int j = 0; j <= 100; ++j)
        points[j] = static_cast<WORD>(std::trunc(2.55 * j + 0.5));
    return points;
}

TEST(LinearInterpolationTest, PercentCurveTo256KeepsEndsAndStaysNearTheIdentity)
{
    const std::vector<WORD> points = Percent101();
    // Filled with a value above the maximum of 255, so an entry left unwritten fails the checks.
    std::vector<WORD> table(256, 9999);
    HELPER_LinearInterpolation(points.data(), 101, table.data(), 256, 0, 255);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    for (int i = 0; i < 256; ++i) {
        // The percent points are already rounded, and each entry is rounded again, so a difference
        // of one is accepted.
        EXPECT_LE(std::abs(table[i] - i), 1) << i;
        if (i > 0) {
            EXPECT_GE(table[i], table[i - 1]) << i;
        }
    }
    // And back down: the 256 entries of the identity give the percent points again.
    std::vector<WORD> identity(256);
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<WORD>(i);
    std::vector<WORD> back(101);
    // Here x is 2.55 * j and the identity's value at x is x itself, so the points must match
    // exactly.
    HELPER_LinearInterpolation(identity.data(), 256, back.data(), 101, 0, 255);
    for (int j = 0; j <= 100; ++j)
        EXPECT_EQ(back[j], points[j]) << j;
}

TEST(LinearInterpolationTest, ValuesBetweenNeighboursRoundHalfUpAndClamp)
{
    const WORD source[3] = {0, 3, 1000};
    WORD target[5] = {};
    // x = 0, 0.5, 1, 1.5, 2: 0, 1.5 -> 2, 3, 501.5 -> clamped 300, 1000 -> 300.
    HELPER_LinearInterpolation(source, 3, target, 5, 1, 300);
    EXPECT_EQ(target[0], 1);  // 0 raised to the minimum
    EXPECT_EQ(target[1], 2);
    EXPECT_EQ(target[2], 3);
    EXPECT_EQ(target[3], 300);
    EXPECT_EQ(target[4], 300);
}

TEST(LinearInterpolationTest, DegenerateCountsAndPointers)
{
    const WORD source[4] = {7, 8, 9, 10};
    WORD one = 0;
    HELPER_LinearInterpolation(source, 4, &one, 1, 0, 255);
    // A single target point takes the first source value, not the last or a mean.
    EXPECT_EQ(one, 7);
    WORD filled[3] = {};
    HELPER_LinearInterpolation(source, 1, filled, 3, 0, 255);
    EXPECT_EQ(filled[0], 7);
    EXPECT_EQ(filled[2], 7);
    // Each of the four calls trips a different guard, and 42 appears in no source, so a stray
    // write would show.
    WORD untouched[2] = {42, 42};
    HELPER_LinearInterpolation(source, 0, untouched, 2, 0, 255);
    HELPER_LinearInterpolation(source, 4, untouched, 0, 0, 255);
    HELPER_LinearInterpolation(nullptr, 4, untouched, 2, 0, 255);
    HELPER_LinearInterpolation(source, 4, nullptr, 2, 0, 255);
    EXPECT_EQ(untouched[0], 42);
    EXPECT_EQ(untouched[1], 42);
}

}  // namespace
