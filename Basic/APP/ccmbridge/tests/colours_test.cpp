// CcmBridge's single colours: the CIE spaces against lcms2's own formulas, the CMC branches,
// xyY and HSV, and the monitor RGB with its multiplied-XYZ factors and byte rules.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>
#include <limits>
#include <random>

#include "Basic/APP/ccmbridge/detail/Cmc.h"
#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"
#include "Basic/APP/ccmbridge/tests/SpyTransform.h"

namespace {

using bridgetest::BridgeScope;
using bridgetest::ErrorOf;

// NaN and infinity go in to pin down what the bridge makes of values that have no integer form and
// no place on the hue circle.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The three doubles pass to lcms2 unscaled, so both sides work from one white. The bridge's float
// arrays are on a scale 100 times larger, hence the factors of 100 in the test below.
cmsCIEXYZ White()
{
    const double* white = DllGetCIEFactory().getWhitePoint()->getXYZ();
    return {white[0], white[1], white[2]};
}

TEST(CcmBridgeColours, CieSpacesAndDifferencesAgreeWithLcms2)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    const cmsCIEXYZ white = White();
    std::mt19937 random(1151);
    // Each component lies between 2 % and 98 % of the white. That stays above the ratio of about
    // 0.0089 where the Lab formula turns from a cube root into a straight line, so these colours
    // exercise the cube-root part.
    std::uniform_real_distribution<double> unit(0.02, 0.98);
    for (int i = 0; i < 1000; ++i) {
        const cmsCIEXYZ xyz{white.X * unit(random), white.Y * unit(random), white.Z * unit(random)};
        const float in[3] = {float(xyz.X * 100), float(xyz.Y * 100), float(xyz.Z * 100)};
        // lcms2 gets the value after its rounding to float, not the original double, so that both
        // sides start from the same number and only the formulas are compared.
        const cmsCIEXYZ used{in[0] / 100.0, in[1] / 100.0, in[2] / 100.0};
        cmsCIELab lab;
        cmsXYZ2Lab(&white, &lab, &used);
        cmsCIELCh lch;
        cmsLab2LCh(&lch, &lab);

        float ours[3];
        XYZToLab(in, ours);
        EXPECT_NEAR(ours[0], lab.L, 1e-3);
        EXPECT_NEAR(ours[1], lab.a, 1e-3);
        EXPECT_NEAR(ours[2], lab.b, 1e-3);
        XYZToLch(in, ours);
        EXPECT_NEAR(ours[0], lch.L, 1e-3);
        EXPECT_NEAR(ours[1], lch.C, 1e-3);
        // Close to the grey axis the hue is the arctangent of two tiny numbers, and a rounding
        // error can turn it by many degrees. Below a chroma of 0.01 only L and C are compared.
        if (lch.C > 1e-2) {
            EXPECT_NEAR(ours[2], lch.h, 1e-3);
        }

        // The way back starts from lcms2's Lab, not from the bridge's, so an error in XYZToLab
        // can't cancel one in LabToXYZ.
        const float labIn[3] = {float(lab.L), float(lab.a), float(lab.b)};
        const cmsCIELab labUsed{labIn[0], labIn[1], labIn[2]};
        cmsCIEXYZ back;
        cmsLab2XYZ(&white, &back, &labUsed);
        LabToXYZ(labIn, ours);
        EXPECT_NEAR(ours[0], back.X * 100, 1e-3);
        EXPECT_NEAR(ours[1], back.Y * 100, 1e-3);
        EXPECT_NEAR(ours[2], back.Z * 100, 1e-3);

        const float lchIn[3] = {float(lch.L), float(lch.C), float(lch.h)};
        const cmsCIELCh lchUsed{lchIn[0], lchIn[1], lchIn[2]};
        cmsCIELab viaLch;
        cmsLCh2Lab(&viaLch, &lchUsed);
        cmsLab2XYZ(&white, &back, &viaLch);
        LchToXYZ(lchIn, ours);
        EXPECT_NEAR(ours[0], back.X * 100, 1e-3);
        EXPECT_NEAR(ours[1], back.Y * 100, 1e-3);
        EXPECT_NEAR(ours[2], back.Z * 100, 1e-3);

        // A second colour for the differences.
        const cmsCIEXYZ xyz2{white.X * unit(random), white.Y * unit(random), white.Z * unit(random)};
        cmsCIELab lab2;
        cmsXYZ2Lab(&white, &lab2, &xyz2);
        // The differences are taken between the rounded floats, which are widened again for lcms2
        // so that it sees the same two colours.
        const float lab1f[3] = {float(lab.L), float(lab.a), float(lab.b)};
        const float lab2f[3] = {float(lab2.L), float(lab2.a), float(lab2.b)};
        const cmsCIELab l1{lab1f[0], lab1f[1], lab1f[2]};
        const cmsCIELab l2{lab2f[0], lab2f[1], lab2f[2]};
        EXPECT_NEAR(DeltaE(lab1f, lab2f), cmsDeltaE(&l1, &l2), 1e-4);
        cmsCIELCh h1;
        cmsLab2LCh(&h1, &l1);
        // The CMC hue weight changes its formula at 164° and 345°. Right beside a bound, rounding
        // of the hue could send the bridge and lcms2 into different branches, so such colours are
        // left out here; the next test takes the bounds themselves.
        if (std::fabs(h1.h - 164) > 0.01 && std::fabs(h1.h - 345) > 0.01) {
            EXPECT_NEAR(DeltaCMC(lab1f, lab2f, 2, 1), cmsCMCdeltaE(&l1, &l2, 2, 1), 1e-3);
            EXPECT_NEAR(DeltaCMC(lab1f, lab2f, 1, 1), cmsCMCdeltaE(&l1, &l2, 1, 1), 1e-3);
        }
        // A colour against itself must give exactly 0 for DeltaE, while DeltaCMC may keep a
        // rounding residue up to 1e-9.
        EXPECT_EQ(DeltaE(lab1f, lab1f), 0.0);
        EXPECT_NEAR(DeltaCMC(lab1f, lab1f, 2, 1), 0.0, 1e-9);
    }
}

TEST(CcmBridgeColours, CmcHueWeightBranchesAtTheirBounds)
{
    // With L1 = L2, C1 = C2 and ΔE purely in hue, CMC = ΔH / sH, so the hue weight T shows.
    const double C = 30;
    const double sC = 0.0638 * C / (1 + 0.0131 * C) + 0.638;
    const double f = std::sqrt(std::pow(C, 4) / (std::pow(C, 4) + 1900));
    const double kDeg = 0.017453292519943295;
    // The bounds 164 and 345 belong to the inner branch. The two branches nearly meet there: at
    // 164° T is 0.7366 inside and 0.7382 outside, which moves the result from about 0.3532 to
    // 0.3524. The tolerance of 1e-9 tells them apart easily.
    const struct {
        double h1;
        bool inner;
    } cases[] = {{164.0, true}, {345.0, true}, {163.99, false}, {345.01, false}, {250.0, true}, {20.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h1);
        const double t = c.inner ? 0.56 + std::fabs(0.2 * std::cos((c.h1 + 168) * kDeg))
                                 : 0.36 + std::fabs(0.4 * std::cos((c.h1 + 35) * kDeg));
        const double sH = sC * (f * t + 1 - f);
        // The second hue can fall on the other side of a bound, as 164.99 does beside 163.99. The
        // expected T depends on the first colour's hue alone, so swapping the arguments can change
        // the result.
        const double h2 = c.h1 + 1.0;
        const double dH = 2 * C * std::sin(0.5 * kDeg);  // chord between the two hues
        EXPECT_NEAR(ccmbridge::detail::CmcFromLch({50, C, c.h1}, {50, C, h2}, 2, 1), dH / sH, 1e-9);
    }
}

TEST(CcmBridgeColours, CmcOfColoursOutsideTheWhiteIsADistance)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    // These pairs have no reference value; the result must only be a finite number that is not
    // negative, even with opposite hues at high chroma.
    const float pairs[][2][3] = {{{50, 120, -120}, {50, -120, 120}},
                                 {{100, 100, 100}, {0, -100, -100}},
                                 {{95, -90, 90}, {96, -90, 91}}};
    for (const auto& pair : pairs) {
        const double cmc = DeltaCMC(pair[0], pair[1], 2, 1);
        EXPECT_TRUE(std::isfinite(cmc));
        EXPECT_GE(cmc, 0.0);
    }
}

TEST(CcmBridgeColours, EdgeValuesOfTheSpacesXyYAndHsv)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    float out[3];
    // Lab black comes back as 0.01 in each component rather than 0, while XYZ 0 gives Lab 0. At
    // black the two directions are therefore not exact inverses.
    LabToXYZ({0, 0, 0}, out);
    for (float v : out)
        EXPECT_NEAR(v, 0.01, 1e-6);
    XYZToLab({0, 0, 0}, out);
    for (float v : out)
        EXPECT_NEAR(v, 0.0, 1e-6);

    // The order is x, y, Y. With y = 0 there is nothing to divide by, so X and Z become 0 and Y is
    // kept. Otherwise X = x · Y / y and Z = (1 − x − y) · Y / y: 0.3127 · 100 / 0.3290 = 95.0456
    // and 0.3583 · 100 / 0.3290 = 108.9058.
    const struct {
        float in[3];
        float out[3];
    } xyY[] = {{{0.3f, 0.0f, 40.f}, {0.f, 40.f, 0.f}}, {{0.3127f, 0.3290f, 100.f}, {95.0456f, 100.f, 108.9058f}}};
    for (const auto& c : xyY) {
        float separate[3];
        xyYToXYZ(c.in, separate);
        // Input and output may be the same array. The function has to read x and y before it
        // overwrites them, or the results would differ from the separate call.
        float same[3] = {c.in[0], c.in[1], c.in[2]};
        xyYToXYZ(same, same);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(separate[i], c.out[i], 2e-3);
            EXPECT_EQ(same[i], separate[i]);
        }
    }

    // Hue is in degrees, saturation and value run from 0 to 1. Greys have no hue and report 0, so
    // 128 gives only the value 128 / 255; NaN channels count as black.
    const struct {
        float rgb[3];
        float hsv[3];
    } toHsv[] = {{{0, 0, 0}, {0, 0, 0}},          {{255, 0, 0}, {0, 1, 1}},     {{0, 255, 0}, {120, 1, 1}},
                 {{0, 0, 255}, {240, 1, 1}},      {{255, 0, 255}, {300, 1, 1}}, {{128, 128, 128}, {0, 0, 128 / 255.f}},
                 {{kNaN, kNaN, kNaN}, {0, 0, 0}}};
    for (const auto& c : toHsv) {
        RGBToHSV(c.rgb, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.hsv[i], 1e-4) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
    }

    // One absolute result anchors the comparisons below, which only check two calls against each
    // other.
    float reference[3];
    HSVToRGB({0, 1, 1}, reference);
    EXPECT_EQ(reference[0], 255);
    EXPECT_EQ(reference[1], 0);
    EXPECT_EQ(reference[2], 0);
    // Hue wraps at 360 in both directions: 420 becomes 60 and −60 becomes 300. A hue that is NaN
    // or infinite counts as 0.
    const struct {
        float hsv[3];
        float sameAs[3];
    } wraps[] = {{{360, 1, 1}, {0, 1, 1}},      {{720, 0.5f, 0.5f}, {0, 0.5f, 0.5f}}, {{-60, 1, 1}, {300, 1, 1}},
                 {{420, 1, 0.8f}, {60, 1, 0.8f}}, {{kNaN, 1, 1}, {0, 1, 1}},           {{kInf, 1, 1}, {0, 1, 1}}};
    for (const auto& c : wraps) {
        float a[3], b[3];
        HSVToRGB(c.hsv, a);
        HSVToRGB(c.sameAs, b);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-3) << c.hsv[0];
    }
    // Without saturation the hue must not matter, not even NaN: each channel is 0.4 · 255 = 102.
    for (float h : {0.f, 90.f, 359.f, 360.f, kNaN}) {
        HSVToRGB({h, 0, 0.4f}, out);
        for (float v : out)
            EXPECT_NEAR(v, 0.4f * 255, 1e-4);
    }
}

TEST(CcmBridgeMonitor, MultipliedXyzFactorsBothWaysAndLcms2sWhite)
{
    BridgeScope scope;
    bridgetest::SpyScope spy;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    float rgb[3];
    XYZToRGB({50.f, 100.f, 100.f}, rgb);
    const auto sent = spy.Log().Last();
    ASSERT_EQ(sent.firstPixel.size(), 6u);
    // The transform's input is three 16-bit words, low byte first. X and Y are multiplied by
    // 327.68 and Z by 256, so 50 becomes 16384, and 100 becomes 32768 for Y but 25600 for Z.
    auto word = [&](int i) { return sent.firstPixel[2 * i] | sent.firstPixel[2 * i + 1] << 8; };
    EXPECT_EQ(word(0), 16384);
    EXPECT_EQ(word(1), 32768);
    EXPECT_EQ(word(2), 25600);

    // lcms2's own 16-bit result of white on the same profiles, divided by the factors.
    const colour_testing::ProfileBytes monitor = colour_testing::SrgbProfile();
    cmsHPROFILE srgb = cmsOpenProfileFromMem(monitor.data(), cmsUInt32Number(monitor.size()));
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // Intent 0 is perceptual. Without optimisation lcms2 runs the profile steps themselves instead
    // of a simplified replacement.
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, xyz, TYPE_XYZ_16, 0, cmsFLAGS_NOOPTIMIZE);
    const unsigned char white[3] = {255, 255, 255};
    unsigned short expected[3];
    cmsDoTransform(transform, white, expected, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(xyz);
    float back[3];
    RGBToXYZ({255, 255, 255}, back);
    EXPECT_FLOAT_EQ(back[0], float(expected[0] / 327.68));
    EXPECT_FLOAT_EQ(back[1], float(expected[1] / 327.68));
    // Z is divided by 256 although lcms2 encodes all three words on one scale. White's Z of about
    // 82.49 thus reads as 82.49 · 327.68 / 256 = 105.59.
    EXPECT_FLOAT_EQ(back[2], float(expected[2] / 256.0));
    EXPECT_NEAR(back[0], 96.42, 0.01);
    EXPECT_NEAR(back[1], 100.00, 0.01);
    EXPECT_NEAR(back[2], 105.59, 0.01);
}

TEST(CcmBridgeMonitor, ValuesReachTheTransformByTheByteAndSaturationRules)
{
    BridgeScope scope;
    bridgetest::SpyScope spy;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    // A channel is cut to a whole number and its low eight bits are kept, with no clamping: 256
    // becomes 0, −1 becomes 255, and 513.5 becomes 513 and then 1. NaN, infinity and ±3e9 must
    // give 0.
    const struct {
        float value;
        unsigned char byte;
    } bytes[] = {{255.9f, 255}, {256.f, 0}, {-1.f, 255}, {0.f, 0}, {513.5f, 1},
                 {kNaN, 0},     {kInf, 0},  {3e9f, 0},   {-3e9f, 0}};
    float out[3];
    for (const auto& c : bytes) {
        // The fixed 7 in the middle shows that an odd neighbour doesn't disturb the other
        // channels.
        RGBToXYZ({c.value, 7.f, c.value}, out);
        const auto sent = spy.Log().Last();
        ASSERT_EQ(sent.firstPixel.size(), 3u);
        EXPECT_EQ(sent.firstPixel[0], c.byte) << c.value;
        EXPECT_EQ(sent.firstPixel[1], 7);
        EXPECT_EQ(sent.firstPixel[2], c.byte) << c.value;
    }
    // Unlike the bytes, the words saturate at 0 and 65535, and fractions are cut off: 199.99 ·
    // 327.68 = 65532.7 gives 65532. Through its smaller factor Z saturates later: 250 gives 64000
    // where X is already at 65535.
    const struct {
        float value;
        unsigned xy;
        unsigned z;
    } words[] = {{100.f, 32768, 25600}, {199.99f, 65532, 51197}, {250.f, 65535, 64000}, {300.f, 65535, 65535},
                 {-0.5f, 0, 0},         {kNaN, 0, 0},           {kInf, 65535, 65535},   {-kInf, 0, 0}};
    for (const auto& c : words) {
        XYZToRGB({c.value, c.value, c.value}, out);
        const auto sent = spy.Log().Last();
        ASSERT_EQ(sent.firstPixel.size(), 6u);
        EXPECT_EQ(unsigned(sent.firstPixel[0] | sent.firstPixel[1] << 8), c.xy) << c.value;
        EXPECT_EQ(unsigned(sent.firstPixel[4] | sent.firstPixel[5] << 8), c.z) << c.value;
    }
}

}  // namespace
