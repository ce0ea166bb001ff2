// Number helpers, repeat index, drop closing, span cutting and placing positions into the
// repeat. The placing property is checked against the floored-modulo formula, written apart
// from the library's own steps.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "Basic/APP/MathKit/MathKitRepeat.h"

namespace {

TEST(RepeatNumbers, GcdLcmFactorialBinomial)
{
    // The expected sign is the one Euclid's steps give with C++'s truncating %: 4 % -6 = 4, -6 % 4
    // = -2, 4 % -2 = 0 leaves -2, while the swapped signs end on 2. Taking the absolute value
    // inside ggT would fail these two lines.
    EXPECT_EQ(ggT(4, -6), -2);
    EXPECT_EQ(ggT(-4, 6), 2);
    EXPECT_EQ(ggT(12, 0), 12);
    EXPECT_EQ(ggT(0, 0), 0);
    EXPECT_EQ(ggT(48, 18), 6);
    EXPECT_EQ(ggT(INT_MIN, -1), -1);  // no trap on INT_MIN % -1

    EXPECT_EQ(kgV(4, 6), 12);
    EXPECT_EQ(kgV(65536, 65537), 0);  // does not fit in int32
    EXPECT_EQ(kgV(0, 0), 0);
    // Neighbouring integers share no factor, so the result is the full product 2147441940, just
    // under INT_MAX. It guards against an overflow check that gives up too early.
    EXPECT_EQ(kgV(46340, 46341), 46340 * 46341);

    EXPECT_EQ(Fakultaet(0), 1u);
    EXPECT_EQ(Fakultaet(1), 1u);
    EXPECT_EQ(Fakultaet(12), 479001600u);
    // 13! is 6227020800, above the unsigned range, so the result saturates at the largest value
    // instead of wrapping.
    EXPECT_EQ(Fakultaet(13), 0xFFFFFFFFu);
    EXPECT_EQ(Fakultaet(100000), 0xFFFFFFFFu);

    // A k above n gives 1 here, not the 0 of the usual definition.
    EXPECT_EQ(NUeberK(5, 7), 1u);
    EXPECT_EQ(NUeberK(5, 5), 1u);
    EXPECT_EQ(NUeberK(5, 2), 10u);
    EXPECT_EQ(NUeberK(20, 10), 184756u);
    EXPECT_EQ(NUeberK(34, 17), 2333606220u);
    // C(35, 17) is 4537567650 and saturates; C(34, 17) on the line before still fits.
    EXPECT_EQ(NUeberK(35, 17), 0xFFFFFFFFu);
    EXPECT_EQ(NUeberK(100000, 1), 100000u);
    // Here 4294967295 is the true value, since C(n, n - 1) = n. It equals the saturation value, so
    // a caller cannot tell the two apart from the result alone.
    EXPECT_EQ(NUeberK(4294967295u, 4294967294u), 4294967295u);
}

TEST(RepeatIndex, IndexAndInnerPositionOfOneCoordinate)
{
    // Expected values obey floor(pos) = index * rep + inner with inner in 0..rep-1. For -101 and
    // rep 100 that is -2 * 100 + 99; for -0.5 the position floors to -1 first, which gives index
    // -1 and inner 99.
    struct Case {
        double pos, rep, unit;
        int index, inner;
    };
    const Case cases[] = {
        {-0.5, 100, 1, -1, 99},  {-100, 100, 1, -1, 0}, {-101, 100, 1, -2, 99}, {250, 100, 1, 2, 50},
        {-1, 100, 1, -1, 99},    {0, 100, 1, 0, 0},     {99.9, 100, 1, 0, 99},  {100, 100, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(GetRapport(c.pos, c.rep, c.unit), c.index);
        // No row expects 99, so a call that fails to write the index is noticed.
        int index = 99;
        EXPECT_EQ(SetInRappAndCalcRapp(c.pos, c.rep, c.unit, &index), c.inner);
        EXPECT_EQ(index, c.index);
    }
    // A repeat that truncates to 0 has nothing to divide by.
    int index = 5;
    EXPECT_EQ(GetRapport(10, 0.5, 1), 0);
    // With a repeat of 0 the position comes back unchanged and the index is still written,
    // replacing the 5.
    EXPECT_EQ(SetInRappAndCalcRapp(10, 0.5, 1, &index), 10);
    EXPECT_EQ(index, 0);
    // NaN and huge positions are defined.
    EXPECT_EQ(GetRapport(std::nan(""), 100, 1), 0);
    // The expected value is that of a position clamped to INT_MAX before the division, 21474836.
    EXPECT_EQ(GetRapport(1e300, 100, 1), INT_MAX / 100);
}

// The result is the number of repeats after which the drops add up to the height again, or -1 if
// there is no usable count. 333 closes after 3 although 3 * 333 = 999, so a small rounding rest is
// accepted.
TEST(RepeatIndex, DropClosing)
{
    EXPECT_EQ(CalcNrOfHDropRepeats(1000, 0), 1);
    EXPECT_EQ(CalcNrOfHDropRepeats(1000, 333), 3);
    EXPECT_EQ(CalcNrOfHDropRepeats(1000, 500), 2);
    EXPECT_EQ(CalcNrOfHDropRepeats(1000, 667), 3);  // 1000 - 667 = 333 from the other side
    EXPECT_EQ(CalcNrOfHDropRepeats(1000, 1200), -1);
    EXPECT_EQ(CalcNrOfHDropRepeats(1000, 7), -1);  // would need 143 repeats
    EXPECT_EQ(CalcNrOfHDropRepeats(1000, 50), 20);
}

// A span of len starts at pos1 in tiles of rep1 and at pos2 in tiles of rep2, and is cut where
// either tile ends. In the first row the ends lie 64 - 60 = 4 and 100 - 90 = 10 into the span, so
// 20 splits into 4, 6 and 10. Each len is shorter than both repeats, so three parts are enough.
TEST(RepeatSpans, CutAtTwoRepeats)
{
    struct Case {
        int rep1, pos1, rep2, pos2, len;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {100, 90, 64, 60, 20, {4, 6, 10}},   // tile boundary first
        {100, 90, 64, 0, 20, {10, 10}},      // only the first boundary
        {100, 10, 64, 60, 20, {4, 16}},      // only the second
        {100, 10, 64, 10, 20, {20}},         // none
        {100, 80, 64, 40, 30, {20, 4, 6}},   // first boundary, then the second
        {100, 90, 64, 54, 20, {10, 0, 10}},  // both at once
        {100, -10, 64, -4, 20, {4, 6, 10}},  // positions are reduced first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rep1 << " " << c.pos1 << " " << c.rep2 << " " << c.pos2);
        int count = -1, parts[3] = {-1, -1, -1};
        CalcParts(c.rep1, c.pos1, c.rep2, c.pos2, c.len, &count, parts);
        // The count is asserted before it is used as an end pointer; a wrong one would read
        // outside parts.
        ASSERT_EQ(count, static_cast<int>(c.parts.size()));
        EXPECT_EQ(std::vector<int>(parts, parts + count), c.parts);
    }
}

// The first part runs to the next tile end, then whole repeats follow, then the rest. With rep
// 100, pos 30 and len 270 that is 70, 100, 100 and a closing 0.
TEST(RepeatSpans, CutAtEveryBoundaryOfOneRepeat)
{
    struct Case {
        int rep, pos, len;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {100, 30, 250, {70, 100, 80}},
        {100, 30, 270, {70, 100, 100, 0}},
        {100, 30, 70, {70}},
        {100, 30, 71, {70, 1}},
        {100, -70, 100, {70, 30}},
        {7, 0, 14, {7, 7}},         // a rest of exactly rep is not cut again
        {7, 0, 21, {7, 7, 7, 0}},   // a rest that is a multiple above rep ends in 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rep << " " << c.pos << " " << c.len);
        // The buffer rule for CalcParts2 is len / rep + 2 slots. The row with len 270 needs them
        // all: 270 / 100 + 2 = 4.
        std::vector<int> parts(static_cast<size_t>(c.len / c.rep + 2), -1);
        int count = -1;
        CalcParts2(c.rep, c.pos, c.len, &count, parts.data());
        ASSERT_EQ(count, static_cast<int>(c.parts.size()));
        EXPECT_EQ(std::vector<int>(parts.begin(), parts.begin() + count), c.parts);
    }
    int count = -1, part = -1;
    // A repeat of 0 reports no parts but still writes the whole length to the first slot, so the
    // caller must provide that slot even then.
    CalcParts2(0, 30, 250, &count, &part);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(part, 250);
}

struct PlaceCase {
    int x, y;
    unsigned W, H, drop;
    _EDropKind kind;
    int outX, outY;
};

TEST(RepeatPlacing, TableOfPositions)
{
    // Side subtracts the drop from y once per column, Head from x once per row. For (250, 5) the
    // column is 2, so y = 5 - 20 = -15 folds to 35. In the last row column * drop is about
    // -4.29e9, which needs more than 32 bits.
    const PlaceCase cases[] = {
        {-1, 0, 100, 50, 10, DropKind_Side, 99, 10},
        {250, 5, 100, 50, 10, DropKind_Side, 50, 35},
        {5, 120, 100, 50, 10, DropKind_Head, 85, 20},
        {250, -5, 100, 50, 10, DropKind_None, 50, 45},  // no drop: a plain repeat
        {250, -5, 100, 50, 10, static_cast<_EDropKind>(7), 250, -5},
        {-100, 0, 100, 50, 10, DropKind_Side, 0, 10},
        {50, 60, 0, 50, 10, DropKind_Side, 50, 10},  // W 0: x as given, y still folded
        {250, 60, 100, 0, 10, DropKind_Side, 50, 60},  // H 0: y as given
        {INT_MIN, INT_MIN, 1000, 999, 1998, DropKind_Side, 352, 718},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " kind " << c.kind);
        int x = 0, y = 0;
        SetInRapp(c.x, c.y, c.W, c.H, c.drop, c.kind, &x, &y);
        EXPECT_EQ(x, c.outX);
        EXPECT_EQ(y, c.outY);
    }
}

// The floored remainder, with the quotient taken by the definition, not by a shortcut.
int64_t Mod(int64_t a, int64_t m)
{
    const int64_t r = a - (a >= 0 ? a / m : -((-a + m - 1) / m)) * m;
    return r;
}

// Subtracting the remainder first makes the division exact, so its truncation cannot matter:
// Floor(-7, 3) = (-7 - 2) / 3 = -3.
int64_t Floor(int64_t a, int64_t m)
{
    return (a - Mod(a, m)) / m;
}

TEST(RepeatPlacing, RandomPositionsFollowTheFlooredModuloFormula)
{
    std::mt19937_64 rng(20);
    std::uniform_int_distribution<int64_t> pos(INT_MIN, INT_MAX);
    std::uniform_int_distribution<unsigned> size(1, 1000);
    for (int n = 0; n < 100000; ++n) {
        int x = static_cast<int>(pos(rng)), y = static_cast<int>(pos(rng));
        // Uniform draws would hardly ever hit the ends of the int range, so every tenth x is
        // forced there, and below every fifteenth y. When n is a multiple of 30 both are extreme
        // at once.
        if (n % 10 == 0)
            x = n % 20 == 0 ? INT_MAX : INT_MIN + 1;
        if (n % 15 == 0)
            y = n % 30 == 0 ? INT_MIN + 1 : INT_MAX;
        const unsigned W = size(rng), H = size(rng);
        // Drops up to twice the height are drawn, so a drop larger than the tile is covered too.
        const unsigned D = std::uniform_int_distribution<unsigned>(0, 2 * H)(rng);
        int sx = 0, sy = 0, hx = 0, hy = 0;
        SetInRapp(x, y, W, H, D, DropKind_Side, &sx, &sy);
        ASSERT_EQ(sx, Mod(x, W));
        // The formula runs in int64_t: a column near 2^31 times a drop of up to 2000 stays far
        // inside that range.
        ASSERT_EQ(sy, Mod(y - Floor(x, W) * D, H)) << x << " " << y << " " << W << " " << H << " " << D;
        const unsigned DH = std::uniform_int_distribution<unsigned>(0, 2 * W)(rng);
        SetInRapp(x, y, W, H, DH, DropKind_Head, &hx, &hy);
        ASSERT_EQ(hy, Mod(y, H));
        ASSERT_EQ(hx, Mod(x - Floor(y, H) * DH, W)) << x << " " << y << " " << W << " " << H << " " << DH;
    }
}

TEST(RepeatPlacing, FractionalDropEqualsTheIntegerDropItGives)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-5000, 5000);
    for (int n = 0; n < 2000; ++n) {
        const int x = pos(rng), y = pos(rng);
        int ax = 0, ay = 0, bx = 0, by = 0;
        // The drop per repeat is 2.5 times one of the two factors: Side uses the second, Head the
        // first. Both give 2.5 * 4 = 10; mixing them up would give 7.5 and break the match.
        SetInRappDb(x, y, 100, 57, 2.5, 3.0, 4.0, DropKind_Side, &ax, &ay);
        SetInRapp(x, y, 100, 57, 10, DropKind_Side, &bx, &by);
        ASSERT_EQ(ax, bx);
        ASSERT_EQ(ay, by);
        SetInRappDb(x, y, 100, 57, 2.5, 4.0, 3.0, DropKind_Head, &ax, &ay);
        SetInRapp(x, y, 100, 57, 10, DropKind_Head, &bx, &by);
        ASSERT_EQ(ax, bx);
        ASSERT_EQ(ay, by);
    }
    // No drop, unknown kinds, NaN and huge drops are defined.
    int x = 0, y = 0;
    SetInRappDb(250, -5, 100, 50, 2.5, 4, 4, DropKind_None, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 45);
    SetInRappDb(250, -5, 100, 50, 2.5, 4, 4, static_cast<_EDropKind>(3), &x, &y);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, -5);
    // A NaN drop acts as no drop, so y stays 5 even in column 2.
    SetInRappDb(250, 5, 100, 50, std::nan(""), 4, 4, DropKind_Side, &x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 5);
    // For a drop this large only the range of y is fixed, not its value; x does not depend on the
    // drop.
    SetInRappDb(INT_MAX, INT_MAX, 100, 50, 1e300, 4, 4, DropKind_Side, &x, &y);
    EXPECT_EQ(x, INT_MAX % 100);
    EXPECT_GE(y, 0);
    EXPECT_LT(y, 50);
}

}  // namespace
