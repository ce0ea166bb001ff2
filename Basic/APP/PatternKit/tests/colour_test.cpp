// The shade colours through the real colour conversions: the reference white from the 16-bit
// form's blue, green, red bytes, the simple ramp's ends, and the XYZ of a shade from its bytes.
#include "Basic/APP/PatternKit/PatternKit.h"
#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/FakePattern.h"

using bridgetest::BridgeScope;

namespace {

TEST(PatternKitColours, ReferenceWhiteIsPackedRedLow)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    // The monitor gives blue, green, red = 255, 255, 248 for the fixed white.
    EXPECT_EQ(ReferenceWhite(), 0x00FFFFF8u);
}

TEST(PatternKitColours, ScreenRampAndShadeXYZ)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    {
        CComPtr<FakePattern> pattern = FakePattern::Make(1);
        const float red[3] = {41.24f, 21.26f, 1.93f};
        pattern->screenInfo->colors[1] = {red[0], red[1], red[2]};
        pattern->screenInfo->shades[1] = 2;

        float rgb[3] = {0, 0, 0};
        XYZToRGB(red, rgb);
        const unsigned int c = static_cast<unsigned int>(static_cast<int>(rgb[0])) |
                               static_cast<unsigned int>(static_cast<int>(rgb[1])) << 8 |
                               static_cast<unsigned int>(static_cast<int>(rgb[2])) << 16;
        ASSERT_NE(c & 0xFF, (c >> 16) & 0xFF);  // red and blue differ, so their order shows

        int count = 0;
        unsigned int* colors = nullptr;
        GetRGBArrayFromScreenNr(pattern, 1, 1, &count, &colors);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(colors[0], ReferenceWhite());
        EXPECT_EQ(colors[1], c);
        CoTaskMemFree(colors);
        GetRGBArrayFromScreenNr(pattern, 1, 0, &count, &colors);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(colors[0], c);
        CoTaskMemFree(colors);

        float xyz[3] = {0, 0, 0};
        GetXYZColorFromShadeNr(pattern, 1, 1, xyz);
        float expected[3] = {0, 0, 0};
        const float bytes[3] = {static_cast<float>(c & 0xFF), static_cast<float>((c >> 8) & 0xFF),
                                static_cast<float>((c >> 16) & 0xFF)};
        RGBToXYZ(bytes, expected);
        EXPECT_FLOAT_EQ(xyz[0], expected[0]);
        EXPECT_FLOAT_EQ(xyz[1], expected[1]);
        EXPECT_FLOAT_EQ(xyz[2], expected[2]);
        EXPECT_GT(xyz[0], xyz[2]);  // a red, not a blue

        // No shades: the single shade is the white.
        pattern->screenInfo->shades[1] = 0;
        unsigned int color = 0;
        GetRGBColorFromShadeNr(pattern, 1, 0, &color);
        EXPECT_EQ(color, ReferenceWhite());
    }
}

}  // namespace
