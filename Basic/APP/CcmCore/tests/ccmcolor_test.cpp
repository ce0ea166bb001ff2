// Colours: start at the minimum, from reflections through the spectral space, copies that keep
// the reflection, and the missing white point.
#include <gtest/gtest.h>

#include "Basic/APP/CcmCore/CCMColor.h"

namespace {

// A reflection of 100 in each of the 16 samples; its XYZ must come out as the white itself.
CCMReflection Perfect()
{
    CCMReflection r;
    for (int j = 0; j < 16; ++j)
        r.setEnergy(j, 100);
    return r;
}

TEST(CCMColor, StartsAtTheMinimumWithoutReflection)
{
    CCMColor color(CIE_D65, CIE_2Degree);
    for (double v : color.getXYZ())
        EXPECT_EQ(v, 0.0001);
    EXPECT_FALSE(color.hasReflection());
    EXPECT_EQ(color.getReflection(), nullptr);
    EXPECT_EQ(color.getWhitePoint(), CIEFactory::getInstance(CIE_D65, CIE_2Degree).getWhitePoint());
}

// The two sources of a colour exclude each other: a reflection determines XYZ, while setting XYZ
// directly discards the reflection, which would no longer describe the colour.
TEST(CCMColor, ReflectionSetsXYZAndSetXYZDropsIt)
{
    CCMColor color(CIE_D65, CIE_2Degree);
    const double* white = color.getWhitePoint()->getXYZ();
    color.setReflection(Perfect());
    ASSERT_TRUE(color.hasReflection());
    EXPECT_EQ(color.getReflection()->getEnergy(7), 100);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(color.getXYZ()[k], white[k], 1e-4);

    // One component for each outcome of the clip: 0.5 is kept, 2.0 comes down to the white's Y,
    // and -1.0 goes up to the minimum.
    color.setXYZ({0.5, 2.0, -1.0});
    EXPECT_FALSE(color.hasReflection());
    EXPECT_EQ(color.getReflection(), nullptr);
    EXPECT_EQ(color.getXYZ()[0], 0.5);
    EXPECT_EQ(color.getXYZ()[1], white[1]);
    EXPECT_EQ(color.getXYZ()[2], 0.0001);
}

TEST(CCMColor, CopiesAndSelfAssignmentKeepTheReflection)
{
    CCMColor original(CIE_A, CIE_10Degree);
    CCMReflection grey;
    // Each sample gets its own value, so that a copy with mixed-up samples would show: sample 3
    // holds 43 and sample 15 holds 55.
    for (int j = 0; j < 16; ++j)
        grey.setEnergy(j, 40 + j);
    original.setReflection(grey);

    CCMColor copy(original);
    ASSERT_TRUE(copy.hasReflection());
    EXPECT_NE(copy.getReflection(), original.getReflection());  // its own copy
    EXPECT_EQ(copy.getReflection()->getEnergy(3), 43);

    CCMColor assigned(CIE_D50, CIE_2Degree);
    assigned = original;
    EXPECT_EQ(assigned.getWhitePoint(), original.getWhitePoint());
    ASSERT_TRUE(assigned.hasReflection());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(assigned.getXYZ()[k], original.getXYZ()[k]);

    // Self-assignment through a reference. An operator that dropped its own reflection before
    // copying would lose it here.
    CCMColor& self = assigned;
    assigned = self;
    ASSERT_TRUE(assigned.hasReflection());
    EXPECT_EQ(assigned.getReflection()->getEnergy(15), 55);

    // Without a reflection, the copy must take over XYZ itself, since there is nothing to compute
    // it from.
    CCMColor plain(CIE_A, CIE_10Degree);
    plain.setXYZ({0.3, 0.4, 0.2});
    CCMColor plainCopy(plain);
    EXPECT_FALSE(plainCopy.hasReflection());
    EXPECT_EQ(plainCopy.getXYZ()[1], 0.4);
}

// The constructor must refuse a null white point at once; ADD_FAILURE is reached only if it does
// not throw.
TEST(CCMColor, NullWhitePointThrows512)
{
    try {
        CCMColor color(nullptr);
        ADD_FAILURE();
    } catch (const ZOCException& e) {
        EXPECT_EQ(e.getCode(), 512);
        EXPECT_EQ(e.getLevel(), 3);
        EXPECT_EQ(e.getMessage(), "white point error");
        EXPECT_EQ(e.getContext(), "");
    }
}

}  // namespace
