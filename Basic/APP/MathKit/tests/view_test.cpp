// Conversions between view, file and screen positions, and the aspect fitting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Basic/APP/MathKit/MathKitRepeat.h"

namespace {

// The members start at -1 so that an output a conversion leaves alone can be told from one set to
// 0.
struct Point {
    int x = -1, y = -1;
    bool operator==(const Point&) const = default;
};

// Lets the test macros print coordinates when two points differ.
std::ostream& operator<<(std::ostream& out, const Point& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

// Converts view to file positions, dividing by the zoom. With in set the result is also folded
// into the one repeat of W by H; without it the drop has no effect.
Point ToFile(int vx, int vy, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zx, double zy, bool in)
{
    Point p;
    VPToFP(vx, vy, &p.x, &p.y, W, H, drop, kind, zx, zy, in);
    return p;
}

// The opposite direction of ToFile, multiplying by the zoom, with the same meaning of in.
Point ToView(int fx, int fy, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zx, double zy, bool in)
{
    Point p;
    FPToVP(fx, fy, &p.x, &p.y, W, H, drop, kind, zx, zy, in);
    return p;
}

// Fixes the repeat at 100 by 50 with drop 10 and uses one zoom for both axes, so the tests vary
// only origin, centring, flip and kind.
Point ToScreen(int fx, int fy, int ox, int oy, unsigned height, double zoom, unsigned char centre, bool flip,
               _EDropKind kind = DropKind_Side)
{
    Point p;
    FPToSnappedSP(fx, fy, &p.x, &p.y, ox, oy, height, 100, 50, 10, kind, zoom, zoom, centre, flip);
    return p;
}

TEST(ViewCoords, TheDocumentedConversions)
{
    // x 150 lies in column 1, so y becomes 5 - 10 = -5 and folds to 45.
    EXPECT_EQ(ToFile(150, 5, 100, 50, 10, DropKind_Side, 1, 1, true), (Point{50, 45}));
    EXPECT_EQ(ToFile(150, 5, 100, 50, 10, DropKind_Side, 1, 1, false), (Point{150, 5}));
    // 399 / 2 is cut to 199 before folding, which leaves 99; the next line shows the unfolded 199.
    EXPECT_EQ(ToFile(399, 0, 100, 50, 0, DropKind_Side, 2, 2, true).x, 99);
    EXPECT_EQ(ToFile(399, 0, 100, 50, 0, DropKind_Side, 2, 2, false).x, 199);
    // 302 is two repeats of 151 whole view pixels each (101 * 1.5 = 151.5), not 202 * 1.5 = 303.
    EXPECT_EQ(ToView(202, 0, 101, 50, 0, DropKind_Side, 1.5, 1.5, false).x, 302);
    // Head drop folds along x: one repeat down shifts x by the drop.
    EXPECT_EQ(ToFile(5, 60, 100, 50, 10, DropKind_Head, 1, 1, true), (Point{95, 10}));
    EXPECT_EQ(ToView(5, 60, 100, 50, 10, DropKind_Head, 1, 1, true), (Point{95, 10}));
    EXPECT_EQ(ToView(150, 5, 100, 50, 10, DropKind_Side, 1, 1, true), (Point{50, 45}));
}

TEST(ViewCoords, ScreenCentringAndFlip)
{
    EXPECT_EQ(ToScreen(3, 7, 0, 0, 480, 4, 1, false), (Point{14, 27}));  // 12 + 2, 28 - 1
    EXPECT_EQ(ToScreen(3, 7, 0, 0, 480, 4, 0, false), (Point{12, 28}));
    // At zoom 1 centring adds nothing, although it is requested.
    EXPECT_EQ(ToScreen(3, 7, 0, 0, 480, 1, 1, false), (Point{3, 7}));
    EXPECT_EQ(ToScreen(0, 0, 0, 0, 480, 1, 0, true), (Point{0, 479}));
    // The origin is subtracted first and the flip mirrors the result: 10 - 2 = 8, then 479 - 8 =
    // 471. x is not mirrored, only shifted to -5.
    EXPECT_EQ(ToScreen(0, 10, 5, 2, 480, 1, 0, true), (Point{-5, 471}));
    EXPECT_EQ(ToScreen(150, 60, 0, 0, 480, 2, 0, false), (Point{300, 120}));  // repeats side by side, no drop
    EXPECT_EQ(ToScreen(150, 60, 0, 0, 480, 2, 0, false, DropKind_None), (Point{300, 120}));
    EXPECT_EQ(ToScreen(3, 7, 0, 0, 480, 4, 1, false, static_cast<_EDropKind>(7)), (Point{-1, -1}));  // untouched

    const int fxs[] = {0, 150, -7, 99}, fys[] = {0, 60, -3, 49};
    int sx[4] = {}, sy[4] = {};
    int* psx = sx;
    int* psy = sy;
    // The array form must agree with the single form point by point. Different zooms for x and y,
    // a nonzero origin and the flip make swapped axes or a skipped step visible.
    FPToSnappedSP(fxs, fys, 4, &psx, &psy, 3, 4, 480, 100, 50, 10, DropKind_Side, 1.5, 2.5, 1, true);
    for (int k = 0; k < 4; ++k) {
        Point one;
        FPToSnappedSP(fxs[k], fys[k], &one.x, &one.y, 3, 4, 480, 100, 50, 10, DropKind_Side, 1.5, 2.5, 1, true);
        EXPECT_EQ((Point{sx[k], sy[k]}), one) << k;
    }
    int untouched = 42;
    int* pu = &untouched;
    // A count of 0 must not write through the output pointers at all.
    FPToSnappedSP(fxs, fys, 0, &pu, &pu, 0, 0, 480, 100, 50, 10, DropKind_Side, 1, 1, 0, false);
    EXPECT_EQ(untouched, 42);
}

// States the rule that folding is the last step: converting with in set equals converting without
// it and then calling SetInRapp. It is checked at fractional zooms too, and for negative
// positions.
TEST(ViewCoords, FoldingEqualsPlacingTheUnfoldedPosition)
{
    std::mt19937 rng(121);
    std::uniform_int_distribution<int> view(-100000, 100000);
    std::uniform_int_distribution<unsigned> size(1, 300);
    for (const double zoom : {0.5, 1.0, 1.5, 2.0, 4.0}) {
        for (const _EDropKind kind : {DropKind_Side, DropKind_Head}) {
            for (int n = 0; n < 3000; ++n) {
                const unsigned W = size(rng), H = size(rng);
                // The limit follows the axis the drop shifts: height for Side, width for Head.
                const unsigned drop = std::uniform_int_distribution<unsigned>(0, 2 * (kind == DropKind_Side ? H : W))(rng);
                const int vx = view(rng), vy = view(rng);
                const Point plain = ToFile(vx, vy, W, H, drop, kind, zoom, zoom, false);
                Point placed;
                SetInRapp(plain.x, plain.y, W, H, drop, kind, &placed.x, &placed.y);
                ASSERT_EQ(ToFile(vx, vy, W, H, drop, kind, zoom, zoom, true), placed)
                    << "zoom " << zoom << " kind " << kind << " W " << W << " H " << H << " drop " << drop << " view "
                    << vx << ", " << vy;
            }
        }
    }
}

// At whole zooms the product is exact, so dividing gives back the same file position. At 0.5 two
// file positions would share one view position, which is why such zooms are left out.
TEST(ViewCoords, FileToViewAndBackAtIntegerZooms)
{
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> file(-50000, 50000);
    for (const double zoom : {1.0, 2.0, 4.0}) {
        for (int n = 0; n < 5000; ++n) {
            const int fx = file(rng), fy = file(rng);
            const Point v = ToView(fx, fy, 101, 57, 13, DropKind_Side, zoom, zoom, false);
            ASSERT_EQ(ToFile(v.x, v.y, 101, 57, 13, DropKind_Side, zoom, zoom, false), (Point{fx, fy})) << zoom;
        }
    }
}

TEST(ViewCoords, NoDropUnknownKindsAndUnusableZooms)
{
    // A repeat without drop folds like drop 0.
    EXPECT_EQ(ToFile(150, 5, 100, 50, 10, DropKind_None, 1, 1, true), (Point{50, 5}));
    EXPECT_EQ(ToView(150, 5, 100, 50, 10, DropKind_None, 1, 1, true), (Point{50, 5}));
    // An unknown kind yields 0, 0 here, unlike the screen conversion, which leaves its outputs
    // alone.
    EXPECT_EQ(ToFile(150, 5, 100, 50, 10, static_cast<_EDropKind>(7), 1, 1, true), (Point{0, 0}));
    EXPECT_EQ(ToView(150, 5, 100, 50, 10, static_cast<_EDropKind>(7), 1, 1, true), (Point{0, 0}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double zx, zy;
        bool xZero, yZero;
    };
    // Each axis is judged by itself. A zoom of 0.001 makes the repeat less than one pixel wide
    // (100 * 0.001 = 0.1), and that axis gives 0 just like zero, negative, NaN or infinite zooms.
    const Case cases[] = {{0.001, 0.001, true, true}, {0.001, 1, true, false}, {1, 0.001, false, true}, {0, 0, true, true},
                          {-2, 1, true, false},    {nan, 1, true, false},   {1, inf, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zx << " " << c.zy);
        for (const bool in : {true, false}) {
            const Point f = ToFile(150, 70, 100, 50, 10, DropKind_Side, c.zx, c.zy, in);
            // This also demands a nonzero result on the usable axis. The start (150, 70) allows
            // that: x gives 150 or 50, y gives 70, or 20 when folded in column 0.
            EXPECT_EQ(f.x == 0, c.xZero);
            EXPECT_EQ(f.y == 0, c.yZero);
        }
        const Point v = ToView(150, 70, 100, 50, 10, DropKind_Side, c.zx, c.zy, false);
        if (c.xZero) {
            EXPECT_EQ(v.x, 0);
        }
        if (c.yZero) {
            EXPECT_EQ(v.y, 0);
        }
    }
    // Huge values saturate instead of wrapping.
    const Point big = ToView(INT32_MAX, 0, 1, 1, 0, DropKind_Side, 1e6, 1, false);
    EXPECT_EQ(big.x, INT32_MAX);
}

TEST(ViewCoords, FractionalDropRoundsPerRepeat)
{
    Point p;
    // 2.5 * 4 = 10 is a whole drop, so the result must equal the integer version.
    VPToFPDb(150, 20, &p.x, &p.y, 100, 50, 2.5, 4, 4, DropKind_Side, 1, 1, true);
    EXPECT_EQ(p, ToFile(150, 20, 100, 50, 10, DropKind_Side, 1, 1, true));
    VPToFPDb(150, 20, &p.x, &p.y, 100, 50, 2.5, 1, 1, DropKind_Side, 1, 1, true);
    EXPECT_EQ(p, (Point{50, 17}));  // nearest(2.5) = 3
    // Column -1 moves y the other way, 20 + 3 = 23. Halves are rounded away from zero; rounding
    // them upwards would give -2 and 22.
    VPToFPDb(-50, 20, &p.x, &p.y, 100, 50, 2.5, 1, 1, DropKind_Side, 1, 1, true);
    EXPECT_EQ(p, (Point{50, 23}));  // nearest(-2.5) = -3
    VPToFPDb(5, 60, &p.x, &p.y, 100, 50, 2.5, 4, 4, DropKind_Head, 1, 1, true);
    EXPECT_EQ(p, (Point{95, 10}));
}

// The first function gives the largest size with the file's proportions that fits the view, the
// second the file area that fills the view at that scale. 200x100 in 400x400 scales by min(2, 4) =
// 2, giving 400x200 in the view and 400 / 2 = 200 each way in the file.
TEST(ViewCoords, AspectFitting)
{
    struct Case {
        unsigned fileW, fileH, viewW, viewH;
        double fx, fy;
        unsigned toViewW, toViewH, toFileW, toFileH;
    };
    // In the third row the factor 2 makes the 200 wide file count as square, so it fills 400x400.
    // A factor or file size of 0 gives 0 for both sides.
    const Case cases[] = {
        {200, 100, 400, 400, 1, 1, 400, 200, 200, 200},
        {100, 200, 400, 100, 1, 1, 50, 100, 800, 200},
        {200, 100, 400, 400, 2, 1, 400, 400, 200, 100},
        {200, 100, 400, 400, 0, 1, 0, 0, 0, 0},
        {0, 100, 400, 400, 1, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileW << "x" << c.fileH << " in " << c.viewW << "x" << c.viewH);
        unsigned w = 7, h = 7;
        AdaptFileSizeToViewSizeForViewSize(c.fileW, c.fileH, c.viewW, c.viewH, c.fx, c.fy, &w, &h);
        EXPECT_EQ(w, c.toViewW);
        EXPECT_EQ(h, c.toViewH);
        AdaptFileSizeToFileSizeForViewSize(c.fileW, c.fileH, c.viewW, c.viewH, c.fx, c.fy, &w, &h);
        EXPECT_EQ(w, c.toFileW);
        EXPECT_EQ(h, c.toFileH);
    }
}

}  // namespace
