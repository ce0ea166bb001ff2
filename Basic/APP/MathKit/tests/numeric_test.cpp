// The overlay factor, linear lookup, nice values and plane geometry, with the coordinate pair
// form of GetPosition on a pair of the failing pool (over the real coordinate module).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Includes/OmbraException.h"
#include "testing/fwhost/FailingCoordPool.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"

namespace {

TEST(OverlayFactor, InterpolatesBetweenEntriesAndHoldsTheEnds)
{
    // Entries are percentages spaced 100 apart in value: 150 lies midway between 80 and 50, giving
    // 65 and so 0.65.
    const double table[] = {100, 80, 50};
    struct Case {
        int value;
        float expected;
    };
    // Values below 0 hold the first entry and values past the last entry, at 200 here, hold the
    // last one.
    const Case cases[] = {{150, 0.65f}, {0, 1.0f}, {-5, 1.0f}, {100, 0.8f}, {200, 0.5f}, {1000, 0.5f}, {50, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(GetInterpolatedOverlayFactor(c.value, table, 3), c.expected);
    }
    // A count of zero or less, or a null table, gives exactly 0 instead of a table read.
    EXPECT_EQ(GetInterpolatedOverlayFactor(150, table, 0), 0.0f);
    EXPECT_EQ(GetInterpolatedOverlayFactor(150, table, -3), 0.0f);
    EXPECT_EQ(GetInterpolatedOverlayFactor(150, nullptr, 3), 0.0f);
    // With a single entry there is no neighbour to interpolate with, so that entry holds for 150
    // as well.
    EXPECT_FLOAT_EQ(GetInterpolatedOverlayFactor(150, table, 1), 1.0f);
}

TEST(OverlayFactor, LargeTablesEndAndMatchTheirEntries)
{
    // More entries than a 16-bit counter reaches.
    std::vector<double> table(70000);
    // Entry k holds k % 100, so the expected factor can be worked out for an index of any size.
    for (size_t k = 0; k < table.size(); ++k)
        table[k] = static_cast<double>(k % 100);
    // Position 65.99 lies between entries 65 and 66, giving 65.99 percent.
    EXPECT_FLOAT_EQ(GetInterpolatedOverlayFactor(6599, table.data(), 100), 0.6599f);
    EXPECT_FLOAT_EQ(GetInterpolatedOverlayFactor(6800000, table.data(), 70000), 0.0f);  // entry 68000
    // Position 68100.5, beyond a 16-bit index, is halfway between entries holding 0 and 1: 0.5
    // percent.
    EXPECT_FLOAT_EQ(GetInterpolatedOverlayFactor(6810050, table.data(), 70000), 0.005f);
}

TEST(LinearLookup, RisingFallingFlatAndOutside)
{
    const double rx[] = {0, 10, 20}, ry[] = {0, 100, 400};
    // The same curve with its points reversed. Lookups outside the range must therefore hold the
    // end nearer in x, whichever end of the array that is.
    const double fx[] = {20, 10, 0}, fy[] = {400, 100, 0};
    for (const double* xs : {rx, fx}) {
        const double* ys = xs == rx ? ry : fy;
        EXPECT_DOUBLE_EQ(GetLinearInterpoliertenWert(xs, ys, 3, 15), 250);
        EXPECT_DOUBLE_EQ(GetLinearInterpoliertenWert(xs, ys, 3, 25), 400);
        EXPECT_DOUBLE_EQ(GetLinearInterpoliertenWert(xs, ys, 3, -7), 0);
        EXPECT_DOUBLE_EQ(GetLinearInterpoliertenWert(xs, ys, 3, 10), 100);
    }
    // Passing ex + 1 with count 2 leaves only the two points at x = 5, an interval of zero width.
    const double ex[] = {0, 5, 5, 9}, ey[] = {0, 30, 70, 90};
    EXPECT_DOUBLE_EQ(GetLinearInterpoliertenWert(ex + 1, ey + 1, 2, 5), 30);  // equal x: the first y
    const double one = 3, oneY = 42;
    EXPECT_DOUBLE_EQ(GetLinearInterpoliertenWert(&one, &oneY, 1, 100), 42);
    EXPECT_DOUBLE_EQ(GetLinearInterpoliertenWert(rx, ry, 0, 15), 0.0);
}

TEST(NiceValues, StepsAboveAndBelow)
{
    struct Case {
        double v, greater, smaller;
    };
    // In these cases the greater value raises the leading digit by one and the smaller lowers it
    // by one, with zeros after: 250 gives 300 and 100.
    const Case cases[] = {
        {250, 300, 100},
        {5.5, 6, 4},
        {410000, 499999.99999999994, 299999.99999999994},
        {0.0234, 0.03, 0.01},
        {2500000, 3000000, 1000000},
        {45, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_DOUBLE_EQ(GetNiceGreaterValue(c.v), c.greater);
        EXPECT_DOUBLE_EQ(GetNiceSmallerValue(c.v), c.smaller);
    }
    // EXPECT_DOUBLE_EQ accepts a few units in the last place, so it would also pass 500000. This
    // exact comparison pins the result built from a power of ten just under 100000.
    EXPECT_EQ(GetNiceGreaterValue(410000), 5 * 99999.99999999999);
    // Only finiteness is required for NaN and for huge input, not a particular value.
    EXPECT_TRUE(std::isfinite(GetNiceGreaterValue(std::nan(""))));
    EXPECT_TRUE(std::isfinite(GetNiceSmallerValue(1e300)));
}

TEST(PlaneGeometry, AnglesLengthsAndPositions)
{
    struct Case {
        double x2, y2, degrees;
    };
    // Angles run from 0 up to below 360, counter-clockwise with y upwards, so (1, -1) is 315 and
    // not -45. The cases with x2 = 0 cover a zero x difference.
    const Case cases[] = {{1, -1, 315}, {-1, -1, 225}, {-1, 0, 180}, {0, -5, 270}, {0, 0, 90}, {1, 1, 45}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x2 << ", " << c.y2);
        EXPECT_DOUBLE_EQ(GetAngle(0, 0, c.x2, c.y2), c.degrees);
        EXPECT_NEAR(GetAngleRad(0, 0, c.x2, c.y2), c.degrees * std::numbers::pi / 180, 1e-12);
    }
    EXPECT_DOUBLE_EQ(GetAngleRad(0, 0, -1, 0), std::numbers::pi);
    EXPECT_DOUBLE_EQ(GetAngleRad(0, 0, 1, 0), 0);
    EXPECT_DOUBLE_EQ(GetLength(1, 2, 4, 6), 5);
    double x = 0, y = 0;
    GetPosition(2, 90, &x, &y);
    // The cosine of 90 degrees in doubles is a tiny non-zero number, so x is checked with a
    // tolerance.
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_DOUBLE_EQ(y, 2);
    GetPosition(10, 30, &x, &y);
    EXPECT_DOUBLE_EQ(x, std::cos(30 * 0.017453292519943295) * 10);
    EXPECT_DOUBLE_EQ(y, std::sin(30 * 0.017453292519943295) * 10);
}

// Returns the error code of the COmbraException that the call throws, or 0 if it returns normally.
// Other exception types pass through.
int ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (COmbraException* e) {
        // The code is read before Delete, since the exception object must not be used afterwards.
        const int error = e->GetError();
        e->Delete();
        return error;
    }
    return 0;
}

TEST(PlaneGeometry, PairFormSetsThePairOnceAndThrowsItsFailure)
{
    // The pool's pairs forward to real pairs of the coordinate module.
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_EQ(com::RegisterServerModule(TARVO_COORDUNIT_SERVER), S_OK) << com::ModuleLoadErrorText();
    CComPtr<FailingCoordPool> pool = FailingCoordPool::Make();
    ASSERT_EQ(pool->Size(), 10u);
    CComPtr<ICoordPair> pair;
    ASSERT_EQ(pool->GetCoordPair(nullptr, &pair), S_OK);
    EXPECT_EQ(ErrorOf([&] { GetPosition(10, 30, pair); }), 0);
    // One call carries both coordinates, so the pair is not set in two steps.
    EXPECT_EQ(pool->Switch().setMMCalls, 1);
    EXPECT_DOUBLE_EQ(pool->Switch().lastSetMMX, std::cos(30 * 0.017453292519943295) * 10);
    EXPECT_DOUBLE_EQ(pool->Switch().lastSetMMY, std::sin(30 * 0.017453292519943295) * 10);

    pool->FailSetMM(4100);
    // The pair's failure code arrives unchanged as the exception's error.
    EXPECT_EQ(ErrorOf([&] { GetPosition(1, 0, pair); }), 4100);
    // The failing call is counted too. A total of 2 shows that it was made once and not retried.
    EXPECT_EQ(pool->Switch().setMMCalls, 2);
    pool->FailSetMM(0);
    EXPECT_EQ(ErrorOf([] { GetPosition(1, 0, static_cast<ICoordPair*>(nullptr)); }), 7);
    // The forwarded SetMM reached the real pair.
    EXPECT_EQ(ErrorOf([&] { GetPosition(2, 90, pair); }), 0);
    // Starting at -1 makes a getter that writes nothing fail the checks below.
    double x = -1, y = -1;
    EXPECT_EQ(pair->GetXMM(&x), S_OK);
    EXPECT_EQ(pair->GetYMM(&y), S_OK);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_DOUBLE_EQ(y, 2);
    // Both pointers are released by hand because their destructors would run only after
    // CoUninitialize.
    pair.Release();
    pool.Release();
    // Only a successful CoInitializeEx, S_FALSE included, has to be balanced.
    if (SUCCEEDED(entered))
        CoUninitialize();
}

}  // namespace
