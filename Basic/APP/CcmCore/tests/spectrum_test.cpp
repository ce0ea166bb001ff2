// Spectra: the exception, the sample grid, clamping of reflections and the one-way walk over an
// outside point list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Basic/APP/CcmCore/CCMSpectrum.h"
#include "Basic/APP/CcmCore/ZOCException.h"

namespace {

// Runs f and returns a copy of the ZOCException it throws, so a test can check the fields
// afterwards. If nothing is thrown, the failure is recorded without stopping the test, and the
// exception with code 0 only gives the caller something to compare. Other exception types pass
// through.
template <typename F>
ZOCException Caught(F&& f)
{
    try {
        f();
    } catch (const ZOCException& e) {
        return e;
    }
    ADD_FAILURE() << "no ZOCException";
    return ZOCException(0, "");
}

// Sample i holds 10 + i, so the values run from 10 to 25. They are all different and inside the
// clamping range, so a sample that was changed, shifted or skipped shows up by its value.
CCMReflection Numbered()
{
    CCMReflection r;
    for (int i = 0; i < 16; ++i)
        r.setEnergy(i, 10.0 + i);
    return r;
}

// The constructor is given no level, yet code 516 has to report level 3. The checks run on a copy
// because Caught also hands its exception back by value.
TEST(ZOCException, CarriesCodeLevelMessageAndContextThroughCopies)
{
    ZOCException e(516, "signal error", "error 1 = x");
    ZOCException copy = e;
    EXPECT_EQ(copy.getCode(), 516);
    EXPECT_EQ(copy.getLevel(), 3);
    EXPECT_EQ(copy.getMessage(), "signal error");
    EXPECT_EQ(copy.getContext(), "error 1 = x");
}

TEST(CCMSpectrum, IndexOutOfRangeThrows22AndChangesNothing)
{
    CCMReflection r = Numbered();
    // -1 and 16 are the nearest indexes outside 0 to 15.
    for (int i : {-1, 16, 1000}) {
        ZOCException get = Caught([&] { (void)r.getEnergy(i); });
        EXPECT_EQ(get.getCode(), 22);
        EXPECT_EQ(get.getMessage(), "out of range");
        EXPECT_EQ(get.getContext(), "");
        ZOCException set = Caught([&] { r.setEnergy(i, 1.0); });
        EXPECT_EQ(set.getCode(), 22);
        EXPECT_EQ(set.getMessage(), "out of range");
    }
    // The rejected writes of 1.0 must not have landed in any sample.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.getEnergy(i), 10.0 + i);
}

TEST(CCMSpectrum, GridHas16SamplesFrom400To700)
{
    CCMReflection r;
    // Sample i lies at 400 + 20 * i nm, so index 15 gives 700.
    EXPECT_EQ(r.getNumSamples(), 16);
    EXPECT_EQ(r.getWaveLength(0), 400);
    EXPECT_EQ(r.getWaveLength(15), 700);
    EXPECT_EQ(r.getWaveLength(16), 720);  // no range check
    EXPECT_EQ(CCMConstants::cMinWaveLength, 400);
    EXPECT_EQ(CCMConstants::cMaxWaveLength, 700);
}

TEST(CCMReflection, StartsAtTheMinimumAndClampsEveryValue)
{
    CCMReflection r;
    for (double v : r.getEnergy())
        EXPECT_EQ(v, 0.005);
    // NaN compares false with everything, so a clamp made of plain comparisons could let it
    // through; here it must end at the minimum like the negative values.
    struct {
        double in, stored;
    } cases[] = {
        {0.0, 0.005},
        {-3.0, 0.005},
        {std::numeric_limits<double>::quiet_NaN(), 0.005},
        {-std::numeric_limits<double>::infinity(), 0.005},
        {250.0, 100.0},
        {std::numeric_limits<double>::infinity(), 100.0},
        {42.5, 42.5},
    };
    for (const auto& c : cases) {
        r.setEnergy(3, c.in);
        EXPECT_EQ(r.getEnergy(3), c.stored) << c.in;
    }
    // Even samples get -1 and odd ones 300, so the array overload has to clamp at both ends.
    double all[16];
    for (int i = 0; i < 16; ++i)
        all[i] = i % 2 ? 300.0 : -1.0;
    r.setEnergy(all);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.getEnergy(i), i % 2 ? 100.0 : 0.005);
}

TEST(CCMReflection, CopiesKeepTheValues)
{
    CCMReflection a = Numbered();
    CCMReflection b;
    b = a;
    CCMReflection c(a);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(b.getEnergy(i), a.getEnergy(i));
        EXPECT_EQ(c.getEnergy(i), a.getEnergy(i));
    }
}

// The sign of step sets the direction and the end is included. With value 1, the point at 500 nm
// carries 1 + 5 = 6.
std::vector<TVD_Point> Points(int from, int to, int step, float value)
{
    std::vector<TVD_Point> points;
    for (int nm = from; step > 0 ? nm <= to : nm >= to; nm += step)
        points.push_back({nm, value + float(nm) / 100.0f});
    return points;
}

TEST(CCMReflection, PointListsFillTheSamplesTheyReachInOrder)
{
    // A spectrum is passed as a bare pointer and a count, so the distance between points depends
    // on this size.
    static_assert(sizeof(TVD_Point) == 8);
    struct Case {
        const char* name;
        std::vector<TVD_Point> points;
        int filledUpTo;  // samples 0 .. filledUpTo - 1 take the list's values
    };
    // With 500 nm missing, samples 0 to 4 (400 to 480 nm) are filled and the walk never gets past
    // sample 5, although later points would match. The falling list meets 400 nm only at its last
    // point, so just sample 0 is filled.
    std::vector<TVD_Point> without500 = Points(380, 730, 10, 1.0f);
    std::erase_if(without500, [](const TVD_Point& p) { return p.nm == 500; });
    Case cases[] = {
        {"380 to 730 nm at 10 nm", Points(380, 730, 10, 1.0f), 16},
        {"without 500 nm", without500, 5},
        {"falling", Points(700, 400, -20, 1.0f), 1},
        {"ends at 600 nm", Points(400, 600, 20, 1.0f), 11},
    };
    for (const Case& c : cases) {
        CCMReflection r = Numbered();
        r.setEnergy(TVD_Spectrum{static_cast<std::int32_t>(c.points.size()), c.points.data()});
        for (int j = 0; j < 16; ++j) {
            // Repeats the float arithmetic of Points before widening to double, so that exact
            // comparison holds.
            double expected = j < c.filledUpTo ? double(1.0f + float(400 + 20 * j) / 100.0f) : 10.0 + j;
            EXPECT_EQ(r.getEnergy(j), expected) << c.name << " sample " << j;
        }
    }
}

TEST(CCMReflection, PointListValuesAreClampedAndEmptyListsChangeNothing)
{
    // Three points reach samples 0 to 2 only, so sample 3 must keep its 13.
    TVD_Point points[] = {{400, 0.0f}, {420, std::numeric_limits<float>::quiet_NaN()}, {440, 500.0f}};
    CCMReflection r = Numbered();
    r.setEnergy(TVD_Spectrum{3, points});
    EXPECT_EQ(r.getEnergy(0), 0.005);
    EXPECT_EQ(r.getEnergy(1), 0.005);
    EXPECT_EQ(r.getEnergy(2), 100.0);
    EXPECT_EQ(r.getEnergy(3), 13.0);

    // A zero count, a negative count and a null pointer with a positive count all count as empty.
    for (TVD_Spectrum empty : {TVD_Spectrum{0, points}, TVD_Spectrum{-5, points}, TVD_Spectrum{3, nullptr}}) {
        CCMReflection untouched = Numbered();
        untouched.setEnergy(empty);
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(untouched.getEnergy(j), 10.0 + j);
    }
}

}  // namespace
