// CcmBridge's pixel arrays against lcms2's own transforms on the same profiles: the byte layouts
// of the reference white, the TRC pixels read in place, and the array forms against one pixel at
// a time.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <random>
#include <vector>

#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"

namespace {

using bridgetest::BridgeScope;

// One lcms2 transform on lcms2's own profiles, as the bridge's transforms are set up.
class Lcms2Transform {
public:
    enum class Profile { Srgb, Xyz, Lab };
    // The profiles can be closed at once, since an lcms2 transform doesn't need them after its
    // creation.
    Lcms2Transform(Profile from, cmsUInt32Number inFormat, Profile to, cmsUInt32Number outFormat)
    {
        cmsHPROFILE in = Make(from);
        cmsHPROFILE out = Make(to);
        transform_ = cmsCreateTransform(in, inFormat, out, outFormat, 0, cmsFLAGS_NOOPTIMIZE);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    }
    // The object owns its transform and frees it once, so it is used as a local or a temporary and
    // must not be copied.
    ~Lcms2Transform() { cmsDeleteTransform(transform_); }
    void Run(const void* in, void* out, unsigned count) const { cmsDoTransform(transform_, in, out, count); }

private:
    static cmsHPROFILE Make(Profile profile)
    {
        switch (profile) {
        case Profile::Srgb: {
            // The monitor profile's own bytes, as the bridge reads them from the file.
            const colour_testing::ProfileBytes bytes = colour_testing::SrgbProfile();
            // lcms2 makes its own copy of the block, so the bytes may go out of scope when this
            // returns.
            return cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
        }
        case Profile::Xyz: return cmsCreateXYZProfile();
        // A null white point means D50 to lcms2.
        default: return cmsCreateLab4Profile(nullptr);
        }
    }
    cmsHTRANSFORM transform_;
};
using P = Lcms2Transform::Profile;

// With the factors 327.68, 327.68 and 256 these words stand for X 94.81, Y 100 and Z 107.30.
unsigned short g_white[3] = {0x795B, 0x8000, 0x6B4C};

TEST(CcmBridgePixels, ReferenceWhiteInEveryByteLayout)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);

    unsigned char bgr[3];
    Lcms2Transform(P::Xyz, TYPE_XYZ_16, P::Srgb, TYPE_BGR_8).Run(g_white, bgr, 1);
    // The output's type selects the overload: bytes give one four-byte pixel in the order blue,
    // green, red. The fourth byte belongs to the caller and must survive, which the marker 0xA5
    // shows.
    unsigned char four[4] = {0, 0, 0, 0xA5};
    XYZToRGB(g_white, four);
    EXPECT_EQ(four[0], bgr[0]);
    EXPECT_EQ(four[1], bgr[1]);
    EXPECT_EQ(four[2], bgr[2]);
    EXPECT_EQ(four[3], 0xA5);
    EXPECT_EQ(four[0], 255);  // blue
    EXPECT_EQ(four[1], 255);
    EXPECT_EQ(four[2], 248);  // red, with lcms2 2.14

    unsigned char lab[3];
    Lcms2Transform(P::Xyz, TYPE_XYZ_16, P::Lab, TYPE_Lab_8).Run(g_white, lab, 1);
    unsigned int packed[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    // The 24-bit form packs pixels three bytes apart, in the order b, a, L, the reverse of
    // lcms2's. In eight bits L = 100 is 255 and a and b are shifted by 128, so 125 and 127 mean a
    // = −3 and b = −1.
    MultipliedXYZToLab24(g_white, packed, 1);
    unsigned char bytes[8];
    std::memcpy(bytes, packed, 8);
    EXPECT_EQ(bytes[0], lab[2]);
    EXPECT_EQ(bytes[1], lab[1]);
    EXPECT_EQ(bytes[2], lab[0]);
    EXPECT_EQ(bytes[0], 127);
    EXPECT_EQ(bytes[1], 125);
    EXPECT_EQ(bytes[2], 255);
    EXPECT_EQ(bytes[3], 0xFF);  // nothing written past the three bytes

    // This form uses four bytes per pixel and keeps the top one, which is byte 3 in memory.
    unsigned int withFourth = 0x5A000000u;
    MultipliedXYZToLab(g_white, &withFourth, 1);
    std::memcpy(bytes, &withFourth, 4);
    EXPECT_EQ(bytes[0], lab[2]);
    EXPECT_EQ(bytes[1], lab[1]);
    EXPECT_EQ(bytes[2], lab[0]);
    EXPECT_EQ(bytes[3], 0x5A);

    unsigned short rgb16[3];
    Lcms2Transform(P::Xyz, TYPE_XYZ_16, P::Srgb, TYPE_RGB_16).Run(g_white, rgb16, 1);
    float out[3];
    // The float overload returns the 16-bit codes from 0 to 65535 in the order red, green, blue;
    // it doesn't scale them to 255.
    XYZToRGB(g_white, out);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out[i], float(rgb16[i]));
}

TEST(CcmBridgePixels, TrcPixelsGiveLcms2sResultOfTheRepackedRgb)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    const Lcms2Transform reference(P::Srgb, TYPE_RGB_8, P::Xyz, TYPE_XYZ_16);
    std::mt19937 random(65537);
    // A count cut to 16 bits would turn 65536 into 0 and 65537 into 1, so these sizes would reveal
    // it.
    for (int n : {1, 65536, 65537}) {
        SCOPED_TRACE(n);
        std::vector<unsigned int> trc(n);
        for (auto& pixel : trc)
            pixel = random();
        std::vector<unsigned char> repacked(3 * size_t(n));
        for (int i = 0; i < n; ++i) {
            // A pixel 0x00112233 becomes the bytes 11, 22, 33.
            repacked[3 * i] = (trc[i] >> 16) & 0xFF;  // red is byte 2
            repacked[3 * i + 1] = (trc[i] >> 8) & 0xFF;
            repacked[3 * i + 2] = trc[i] & 0xFF;      // blue is byte 0
        }
        std::vector<unsigned short> expected(3 * size_t(n));
        reference.Run(repacked.data(), expected.data(), unsigned(n));
        std::vector<unsigned short> ours(3 * size_t(n));
        TRCToMultipliedXYZ(trc.data(), ours.data(), n);
        EXPECT_EQ(ours, expected);

        for (auto& pixel : trc)
            pixel ^= 0xFF000000u;  // another fourth byte
        std::vector<unsigned short> again(3 * size_t(n));
        // Inverting the fourth byte must leave the result unchanged: it is skipped, not treated as
        // alpha.
        TRCToMultipliedXYZ(trc.data(), again.data(), n);
        EXPECT_EQ(again, expected);
    }
}

TEST(CcmBridgePixels, ArrayFormEqualsOnePixelAtATime)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    std::mt19937 random(4600);
    const int n = 4096;
    std::vector<unsigned short> xyz(3 * n);
    // The words run up to 0x8FFF, about 1.12 where 0x8000 is 1, so colours slightly beyond white
    // are included.
    for (auto& v : xyz)
        v = random() % 0x9000;
    // Both outputs start with 0x33, so comparing all four bytes also proves that the array form
    // leaves each fourth byte alone.
    std::vector<unsigned char> array(4 * n, 0x33);
    XYZToRGB(xyz.data(), array.data(), n);
    for (int i = 0; i < n; ++i) {
        unsigned char one[4] = {0x33, 0x33, 0x33, 0x33};
        XYZToRGB(&xyz[3 * i], one);
        ASSERT_EQ(std::memcmp(one, &array[4 * i], 4), 0) << i;
    }
}

TEST(CcmBridgePixels, CountsBelowOneConvertNothing)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    unsigned short xyz[3] = {0x795B, 0x8000, 0x6B4C};
    // A negative count must not reach lcms2, whose count is unsigned: −1 would become 4294967295
    // pixels.
    for (int n : {0, -1, -65536}) {
        // The markers must still be there afterwards; both Lab forms share this output.
        unsigned int out[2] = {0x12345678u, 0x12345678u};
        unsigned char bytes[4] = {1, 2, 3, 4};
        unsigned short words[3] = {9, 9, 9};
        unsigned int trc[1] = {0x00FFFFFFu};
        XYZToRGB(xyz, bytes, n);
        MultipliedXYZToLab(xyz, out, n);
        MultipliedXYZToLab24(xyz, out, n);
        TRCToMultipliedXYZ(trc, words, n);
        EXPECT_EQ(out[0], 0x12345678u);
        EXPECT_EQ(bytes[0], 1);
        EXPECT_EQ(words[0], 9);
    }
}

}  // namespace
