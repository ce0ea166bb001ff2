// The gradation-curve interpolator and the 16-bit curve table.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Basic/APP/MathKit/MathKitRepeat.h"

namespace {

// The tests check MathKitInterpolate, which evaluates a smooth curve through given points, and
// CurveInterpolation, which writes such a curve as a table of 16-bit x, y pairs. The interpolator
// is compared with stored reference values, with hand-worked numbers and with the rule that
// monotone points give a monotone curve. The table tests mostly write into a GuardedTable, where
// an access past the last pair faults at once.
struct Golden {
    const char* name;
    std::vector<double> xs, ys;
    // Pairs of x and the expected curve value at that x, all between the given points.
    std::vector<std::pair<double, double>> values;
};

// Made once with Debian's python3-scipy 1.10.1 (/usr/bin/python3):
//   from scipy.interpolate import PchipInterpolator
//   xs = [3.5, 31, 63.9, 77, 101.25, 140, 163, 199, 205, 215.5, 230, 250]
//   p = PchipInterpolator(X, Y); print([(v, "%.17g" % float(p(v))) for v in xs])
// for each (X, Y) below.
const Golden kGolden[] = {
    {"S-curve",
     {0, 64, 128, 192, 255},
     {0, 20, 128, 236, 255},
     {{3.5, 0.077484250068664551}, {31, 5.4484796524047852}, {63.9, 19.947283959388731}, {77, 32.360262870788574},
      {101.25, 75.309662982821465}, {140, 150.40117920002905}, {163, 197.26824800761639}, {199, 239.47666877458767},
      {205, 242.27573434581288}, {215.5, 246.67744084407519}, {230, 251.45522416760755}, {250, 254.84657026530127}}},
    {"flat stretch",
     {0, 50, 100, 150, 200, 255},
     {0, 100, 100, 100, 180, 255},
     {{3.5, 10.482849999999999}, {31, 81.083600000000004}, {63.9, 100}, {77, 100}, {101.25, 100}, {140, 100},
      {163, 109.72442346333854}, {199, 178.4894016848674}, {205, 187.32646098803059}, {215.5, 202.40916370178903},
      {230, 222.51566550801991}, {250, 248.73913960529654}}},
    {"steep knee",
     {0, 200, 220, 255},
     {0, 10, 240, 255},
     {{3.5, 0.00086830299352750814}, {31, 0.092207276159654794}, {63.9, 0.5142355912135923},
      {77, 0.81749205501618127}, {101.25, 1.6400979406856795}, {140, 3.8280258899676376}, {163, 5.7461553020496225},
      {199, 9.8641520010787485}, {205, 45.475207580550197}, {215.5, 207.97623704695926}, {230, 247.57833760308947},
      {250, 254.72164541032993}}},
};

TEST(Interpolator, MatchesTheReferenceAndPassesThroughEveryPoint)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.name);
        const int n = static_cast<int>(g.xs.size());
        for (const auto& [x, y] : g.values)
            EXPECT_NEAR(MathKitInterpolate(g.xs.data(), g.ys.data(), n, x), y, 1e-9) << x;
        // At the given points the comparison is exact, without the tolerance used between them.
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(MathKitInterpolate(g.xs.data(), g.ys.data(), n, g.xs[k]), g.ys[k]);
    }
}

TEST(Interpolator, TheDocumentedWorkedExample)
{
    // The interval slopes are 5 and 3. The middle point gets their harmonic mean, 2 * 5 * 3 / 8 =
    // 3.75, and the ends get 6 and 2. At x = 5 that makes 25 + 10 / 8 * (6 - 3.75) = 27.8125, and
    // at x = 15 it makes 65 + 10 / 8 * (3.75 - 2) = 67.1875.
    const double xs[] = {0, 10, 20}, ys[] = {0, 50, 80};
    EXPECT_DOUBLE_EQ(MathKitInterpolate(xs, ys, 3, 5), 27.8125);
    EXPECT_DOUBLE_EQ(MathKitInterpolate(xs, ys, 3, 15), 67.1875);
}

TEST(Interpolator, FewSkippedAndOutsidePoints)
{
    const double xs[] = {0, 10, 10, 5, 20}, ys[] = {0, 50, 99, 99, 100};
    // The repeated 10 and the falling 5 are skipped: the curve is (0, 0), (10, 50), (20, 100).
    const double kept[] = {0, 10, 20}, keptY[] = {0, 50, 100};
    // Equality is exact: a skipped point must not influence the slopes of its neighbours either.
    for (double x : {2.5, 10.0, 13.0, 19.5})
        EXPECT_EQ(MathKitInterpolate(xs, ys, 5, x), MathKitInterpolate(kept, keptY, 3, x)) << x;
    const double nanY[] = {0, std::numeric_limits<double>::quiet_NaN(), 100};
    // Without the middle point, the line from (0, 0) to (20, 100) passes through 50 at x = 10.
    EXPECT_DOUBLE_EQ(MathKitInterpolate(kept, nanY, 3, 10), 50);  // the NaN point is left out
    EXPECT_DOUBLE_EQ(MathKitInterpolate(kept, keptY, 2, 4), 20);  // two points: a line
    EXPECT_DOUBLE_EQ(MathKitInterpolate(kept, keptY, 1, 4), 0);   // one point: a constant
    // A count of 0 gives 0 even though the arrays hold points.
    EXPECT_DOUBLE_EQ(MathKitInterpolate(kept, keptY, 0, 4), 0);
    EXPECT_DOUBLE_EQ(MathKitInterpolate(kept, keptY, 3, -5), 0);   // the ends hold outside
    EXPECT_DOUBLE_EQ(MathKitInterpolate(kept, keptY, 3, 500), 100);
}

TEST(Interpolator, MonotonePointsGiveAMonotoneCurveInsideEachInterval)
{
    std::mt19937 rng(122);
    for (int set = 0; set < 200; ++set) {
        std::vector<double> xs{0}, ys{0};
        // Even sets fall and odd sets rise.
        const double sign = set % 2 ? 1 : -1;
        for (int k = 1; k < 8; ++k) {
            // The gap of at least 0.5 keeps x strictly increasing, so no point is skipped and the
            // intervals tested below are those of the curve.
            xs.push_back(xs.back() + std::uniform_real_distribution<double>(0.5, 40)(rng));
            // Some flat steps, some steep ones.
            ys.push_back(ys.back() + sign * (k % 3 == 0 ? 0 : std::uniform_real_distribution<double>(0, 500)(rng)));
        }
        // Carried over from one interval to the next, so a step back at a joint would be noticed
        // too.
        double last = ys[0];
        for (size_t k = 0; k + 1 < xs.size(); ++k) {
            const double lo = std::min(ys[k], ys[k + 1]), hi = std::max(ys[k], ys[k + 1]);
            for (int s = 0; s <= 50; ++s) {
                const double x = xs[k] + (xs[k + 1] - xs[k]) * s / 50;
                const double v = MathKitInterpolate(xs.data(), ys.data(), 8, x);
                ASSERT_GE(v, lo - 1e-9);
                ASSERT_LE(v, hi + 1e-9);
                // Multiplying by sign lets one check serve both directions: in a falling set a
                // drop of 2 counts as +2. The small tolerance allows for rounding.
                ASSERT_GE(sign * (v - last), -1e-9);
                last = v;
            }
        }
    }
}

// A table of pairs whose end touches an inaccessible page.
class GuardedTable {
public:
    explicit GuardedTable(int pairs)
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t bytes = static_cast<size_t>(pairs) * 2 * sizeof(uint16_t);
        // Rounded up to whole pages, because access rights can only be changed by the page.
        body_ = (bytes + page_ - 1) / page_ * page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, body_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + body_, page_, PROT_NONE);
        // The table is pushed to the end of the body. With 4096-byte pages, 30 pairs take 120
        // bytes and start at offset 3976.
        data_ = reinterpret_cast<uint16_t*>(base_ + body_ - bytes);
    }
    ~GuardedTable() { munmap(base_, body_ + page_); }
    // The object owns the mapping. A copy would unmap the same pages a second time.
    GuardedTable(const GuardedTable&) = delete;
    GuardedTable& operator=(const GuardedTable&) = delete;
    uint16_t* data() { return data_; }

private:
    size_t page_ = 0, body_ = 0;
    uint8_t* base_ = nullptr;
    uint16_t* data_ = nullptr;
};

TEST(CurveTable, TwoPointsGiveEndsAndALine)
{
    const uint16_t points[] = {10, 50, 20, 80};
    GuardedTable table(30);
    // The first argument counts single values, not points: two points are 4. Between them y rises
    // by 30 / 10 = 3 per step, so x = 15 gives 65, and outside them the nearest end's y is held.
    CurveInterpolation(4, points, 30, 100, table.data());
    for (int x = 0; x < 30; ++x) {
        const int expected = x < 10 ? 50 : (x < 20 ? 50 + 3 * (x - 10) : 80);
        EXPECT_EQ(table.data()[2 * x], x);
        EXPECT_EQ(table.data()[2 * x + 1], expected) << x;
    }
}

TEST(CurveTable, WritesOnlyCountPairsWhateverThePoints)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> points;
        int count;
        int maxValue;
    };
    // Each case must fill the x column completely and stay in front of the guard page. The y
    // values are left open here, and those for one point and for a single value are checked below.
    const Case cases[] = {
        {"first point beyond count", {40, 7, 50, 9}, 30, 100},
        {"unsorted", {20, 80, 5, 10, 30, 90}, 30, 100},
        {"duplicate x", {5, 10, 5, 60, 25, 70}, 30, 100},
        {"no points", {}, 30, 100},
        {"one value only", {12}, 30, 100},
        {"one point", {12, 77}, 30, 100},
        {"maxValue above 16 bits", {0, 0, 20, 65535}, 30, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedTable table(c.count);
        CurveInterpolation(static_cast<int>(c.points.size()), c.points.data(), c.count, c.maxValue, table.data());
        for (int x = 0; x < c.count; ++x)
            EXPECT_EQ(table.data()[2 * x], x);
    }
    GuardedTable table(30);
    const uint16_t one[] = {12, 77};
    CurveInterpolation(2, one, 30, 100, table.data());
    EXPECT_EQ(table.data()[2 * 0 + 1], 77);
    EXPECT_EQ(table.data()[2 * 29 + 1], 77);
    // A single value does not make up a pair, so there is no point and y is 0 everywhere it is
    // checked.
    const uint16_t none[] = {12};
    CurveInterpolation(1, none, 30, 100, table.data());
    EXPECT_EQ(table.data()[2 * 5 + 1], 0);
}

TEST(CurveTable, OddCountIgnoresItsLastValueAndValuesAreLimited)
{
    // Seven values make three points, and the trailing 30 has no y. The points lie on y = 10x, so
    // from x = 16 to 19 the curve would exceed the limit of 150 used below.
    const uint16_t points[] = {0, 0, 10, 100, 20, 200, 30};
    std::vector<uint16_t> odd(60), even(60);
    CurveInterpolation(7, points, 30, 150, odd.data());
    CurveInterpolation(6, points, 30, 150, even.data());
    EXPECT_EQ(odd, even);
    for (int x = 0; x < 20; ++x)
        EXPECT_LE(even[2 * x + 1], 150);
    // The limit applies to the values between the points, so x = 25 shows 200 although the maximum
    // passed is 150.
    EXPECT_EQ(even[2 * 25 + 1], 200);  // the last point's y stands as given after it
}

}  // namespace
