// The CIE colour spaces: Lab, LCh and Yxy against lcms2's own conversions under the same white,
// Luv round trips, the fixed vectors, and black, where the plain formulas divide by zero.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>

#include "Basic/APP/CcmCore/CIEFactory.h"

namespace {

struct Pair {
    CIEIlluminant illuminant;
    CIEObserver observer;
};

// Combines the 9 illuminants with the 2 observers into 18 pairs, by casting the plain numbers to
// the enums.
std::vector<Pair> AllPairs()
{
    std::vector<Pair> pairs;
    for (int i = 0; i < 9; ++i)
        for (int o = 0; o < 2; ++o)
            pairs.push_back({static_cast<CIEIlluminant>(i), static_cast<CIEObserver>(o)});
    return pairs;
}

// The shorter way round the hue circle, for angles in 0 to 360. For 359.9995 and 0.0002 the plain
// difference is 359.9993, and the result is 0.0007, so two hues on either side of 0 still count as
// close.
double HueDifference(double a, double b)
{
    double d = std::fabs(a - b);
    return d > 180 ? 360 - d : d;
}

// 1,000 random colours inside [0.0001, white] for each of the 18 whites.
TEST(CIESpaces, LabLChAndYxyAgreeWithLcms2BothWays)
{
    // The fixed seed gives the same colours on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(12);
    for (const Pair& pair : AllPairs()) {
        CIEFactory& factory = CIEFactory::getInstance(pair.illuminant, pair.observer);
        const double* w = factory.getWhitePoint()->getXYZ();
        // lcms2 is given the module's own white, so that a difference in the results comes from
        // the formulas and not from the reference white.
        cmsCIEXYZ white = {w[0], w[1], w[2]};
        IColorSpace* lab = factory.getColorSpace(CIEFactory::CS_Lab);
        IColorSpace* lch = factory.getColorSpace(CIEFactory::CS_LCh);
        IColorSpace* yxy = factory.getColorSpace(CIEFactory::CS_Yxy);
        for (int n = 0; n < 1000; ++n) {
            double xyz[3];
            for (int k = 0; k < 3; ++k)
                xyz[k] = std::uniform_real_distribution<double>(0.0001, w[k])(random);
            cmsCIEXYZ c = {xyz[0], xyz[1], xyz[2]};

            cmsCIELab expectedLab;
            cmsXYZ2Lab(&white, &expectedLab, &c);
            double ours[3];
            lab->fromXYZ(xyz, ours);
            EXPECT_NEAR(ours[0], expectedLab.L, 1e-3);
            EXPECT_NEAR(ours[1], expectedLab.a, 1e-3);
            EXPECT_NEAR(ours[2], expectedLab.b, 1e-3);

            cmsCIELCh expectedLCh;
            // The expected LCh is derived from lcms2's Lab, not from ours, so an error in our Lab
            // cannot hide one in our LCh.
            cmsLab2LCh(&expectedLCh, &expectedLab);
            lch->fromXYZ(xyz, ours);
            EXPECT_NEAR(ours[0], expectedLCh.L, 1e-3);
            EXPECT_NEAR(ours[1], expectedLCh.C, 1e-3);
            if (expectedLCh.C > 0.1) {  // the hue of a near-grey is noise
                EXPECT_LT(HueDifference(ours[2], expectedLCh.h), 1e-3) << ours[2] << " " << expectedLCh.h;
            }
            EXPECT_GE(ours[2], 0);
            EXPECT_LE(ours[2], 360);

            // Back from the same Lab and LCh values: lcms2's XYZ, clipped to the white.
            double in[3] = {expectedLab.L, expectedLab.a, expectedLab.b};
            cmsCIEXYZ back;
            cmsLab2XYZ(&white, &back, &expectedLab);
            double clipped[3] = {back.X, back.Y, back.Z};
            // lcms2 does not clip to the white but toXYZ does, so the expected value has to go
            // through the same clip before the comparison.
            factory.getWhitePoint()->clip(clipped);
            lab->toXYZ(in, ours);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(ours[k], clipped[k], 1e-5);
            // The expected value goes from LCh through Lab to XYZ, each step done by lcms2.
            cmsCIELab fromLCh;
            cmsLCh2Lab(&fromLCh, &expectedLCh);
            cmsLab2XYZ(&white, &back, &fromLCh);
            double clippedLCh[3] = {back.X, back.Y, back.Z};
            factory.getWhitePoint()->clip(clippedLCh);
            double inLCh[3] = {expectedLCh.L, expectedLCh.C, expectedLCh.h};
            lch->toXYZ(inLCh, ours);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(ours[k], clippedLCh[k], 1e-5);

            cmsCIExyY expectedYxy;
            cmsXYZ2xyY(&expectedYxy, &c);
            yxy->fromXYZ(xyz, ours);
            // The two sides differ in scale and order: lcms2 keeps x, y, Y with Y up to about 1,
            // while the space returns Y first, as a percentage. A Y of 0.5 is expected as 50.
            EXPECT_NEAR(ours[0], 100 * expectedYxy.Y, 1e-9);
            EXPECT_NEAR(ours[1], expectedYxy.x, 1e-9);
            EXPECT_NEAR(ours[2], expectedYxy.y, 1e-9);
            cmsxyY2XYZ(&back, &expectedYxy);
            double clippedYxy[3] = {back.X, back.Y, back.Z};
            factory.getWhitePoint()->clip(clippedYxy);
            double inYxy[3] = {100 * expectedYxy.Y, expectedYxy.x, expectedYxy.y};
            yxy->toXYZ(inYxy, ours);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(ours[k], clippedYxy[k], 1e-9);
        }
    }
}

// Each colour is drawn between the minimum and the white, where the clip in toXYZ changes nothing.
// That is why the way back must return the starting value, up to rounding.
TEST(CIESpaces, LuvAndXYZRoundTrip)
{
    std::mt19937 random(7);
    for (const Pair& pair : AllPairs()) {
        CIEFactory& factory = CIEFactory::getInstance(pair.illuminant, pair.observer);
        const double* w = factory.getWhitePoint()->getXYZ();
        IColorSpace* luv = factory.getColorSpace(CIEFactory::CS_Luv);
        IColorSpace* xyzSpace = factory.getColorSpace(CIEFactory::CS_XYZ);
        for (int n = 0; n < 1000; ++n) {
            double xyz[3];
            for (int k = 0; k < 3; ++k)
                xyz[k] = std::uniform_real_distribution<double>(0.0001, w[k])(random);
            double out[3], back[3];
            luv->fromXYZ(xyz, out);
            luv->toXYZ(out, back);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(back[k], xyz[k], 1e-9);
            xyzSpace->fromXYZ(xyz, out);
            // The XYZ space is XYZ times 100; checking one component directly fixes the scale,
            // which a round trip alone would not show.
            EXPECT_NEAR(out[1], 100 * xyz[1], 1e-12);
            xyzSpace->toXYZ(out, back);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(back[k], xyz[k], 1e-12);
        }
    }
}

TEST(CIESpaces, FixedVectors)
{
    CIEFactory& factory = CIEFactory::getInstance(CIE_D65, CIE_10Degree);
    const double* white = factory.getWhitePoint()->getXYZ();
    IColorSpace* lab = factory.getColorSpace(CIEFactory::CS_Lab);
    double out[3];

    lab->toXYZ({0, 0, 0}, out);
    for (double v : out)
        EXPECT_EQ(v, 0.0001);  // clipped up from 0
    lab->fromXYZ({0, 0, 0}, out);
    for (double v : out)
        EXPECT_EQ(v, 0.0);  // no clipping on the way in
    // L = 100 with a = b = 0 is the white: (100 + 16) / 116 = 1, and the cube of 1 leaves the
    // white's components unscaled.
    lab->toXYZ({100, 0, 0}, out);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(out[k], white[k], 1e-12);
    // Beyond the white in all three components: (130 + 16) / 116 is about 1.259, whose cube is
    // about 1.99, and a = 20 and b = -20 push X and Z higher still. The clip assigns the white's
    // own numbers, so the comparison can be exact.
    lab->toXYZ({130, 20, -20}, out);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(out[k], white[k]);
    double bright[3] = {2 * white[0], 2 * white[1], 2 * white[2]};
    lab->fromXYZ(bright, out);
    EXPECT_GT(out[0], 100);  // Lab from XYZ does not clip

    IColorSpace* lch = factory.getColorSpace(CIEFactory::CS_LCh);
    double blueish[3] = {0.3, 0.3, 0.9};  // a = 0 needs X/Xn = Y/Yn
    // Makes X/Xn equal to Y/Yn, so a is 0 up to rounding. Z/Zn is larger than Y/Yn, so b is
    // negative, and the hue points straight down at 270 degrees.
    blueish[0] = 0.3 * white[0] / white[1];
    lch->fromXYZ(blueish, out);
    EXPECT_NEAR(out[2], 270, 1e-5);

    IColorSpace* xyz = factory.getColorSpace(CIEFactory::CS_XYZ);
    // Percentages on the way in: 300 is 3.0 and is cut to the white, -5 is -0.05 and is raised to
    // the minimum, and 50 passes as 0.5.
    xyz->toXYZ({300, -5, 50}, out);
    EXPECT_EQ(out[0], white[0]);
    EXPECT_EQ(out[1], 0.0001);
    EXPECT_DOUBLE_EQ(out[2], 0.5);
}

// Lab and LCh share type 1, so the type alone does not tell them apart; the channel names do.
TEST(CIESpaces, TypesAndChannelNames)
{
    struct Case {
        CIEFactory::CSInstance instance;
        int type;
        const char16_t* names[3];
    } cases[] = {
        {CIEFactory::CS_XYZ, 0, {u"X", u"Y", u"Z"}},
        {CIEFactory::CS_Yxy, 4, {u"Y", u"x", u"y"}},
        {CIEFactory::CS_Lab, 1, {u"L", u"a", u"b"}},
        {CIEFactory::CS_LCh, 1, {u"L", u"C", u"h"}},
        {CIEFactory::CS_Luv, 2, {u"L", u"u", u"v"}},
    };
    CIEFactory& factory = CIEFactory::getInstance(CIE_C, CIE_2Degree);
    for (const Case& c : cases) {
        IColorSpace* space = factory.getColorSpace(c.instance);
        // Asking again must return the same object: the factory keeps its spaces.
        EXPECT_EQ(space, factory.getColorSpace(c.instance));
        EXPECT_EQ(space->getType(), c.type);
        EXPECT_EQ(space->getNumChannels(), 3);
        EXPECT_EQ(space->getWhitePoint(), factory.getWhitePoint());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::u16string(space->getChannelName(i)), c.names[i]);
        // An index below the range gives the first name, and one past the last channel gives "?";
        // neither throws.
        EXPECT_EQ(std::u16string(space->getChannelName(-4)), c.names[0]);
        EXPECT_EQ(std::u16string(space->getChannelName(3)), u"?");
    }
}

// Black has no chromaticity: Yxy gives the white's, Luv gives u = v = 0; and the way back from
// y = 0 or v' <= 0 gives X = Z = 0, clipped.
TEST(CIESpaces, BlackAndDegenerateChromaticities)
{
    CIEFactory& factory = CIEFactory::getInstance(CIE_F11, CIE_10Degree);
    const double* w = factory.getWhitePoint()->getXYZ();
    double out[3];

    IColorSpace* yxy = factory.getColorSpace(CIEFactory::CS_Yxy);
    yxy->fromXYZ({0, 0, 0}, out);
    EXPECT_EQ(out[0], 0);
    // With X + Y + Z = 0 the quotient X / (X + Y + Z) is undefined, so the white's chromaticity is
    // expected in its place.
    EXPECT_DOUBLE_EQ(out[1], w[0] / (w[0] + w[1] + w[2]));
    EXPECT_DOUBLE_EQ(out[2], w[1] / (w[0] + w[1] + w[2]));
    // y is the divisor on the way back. With y = 0, X and Z come out at the minimum, while Y does
    // not depend on the chromaticity and stays 50 / 100 = 0.5.
    yxy->toXYZ({50, 0.3, 0}, out);
    EXPECT_EQ(out[0], 0.0001);
    EXPECT_EQ(out[1], 0.5);
    EXPECT_EQ(out[2], 0.0001);

    IColorSpace* luv = factory.getColorSpace(CIEFactory::CS_Luv);
    luv->fromXYZ({0, 0, 0}, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0);
    // By the CIE formula v' is v / (13 L) plus the white's v', here about -1e6 / 650 = -1538 plus
    // a small number. X and Z must then end at the minimum, and Y must stay finite.
    luv->toXYZ({50, 0, -1e6}, out);  // v' far below 0
    EXPECT_EQ(out[0], 0.0001);
    EXPECT_EQ(out[2], 0.0001);
    EXPECT_TRUE(std::isfinite(out[1]));
    // L is a divisor too, in u / (13 L). At L = 0 the colour is black whatever u and v say.
    luv->toXYZ({0, 10, 10}, out);  // L = 0
    for (double v : out)
        EXPECT_EQ(v, 0.0001);
}

}  // namespace
