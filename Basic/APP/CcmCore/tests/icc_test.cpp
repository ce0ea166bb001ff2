// ICC colour spaces: kinds and their errors, the Bradford matrices, device values against lcms2's
// own transforms on real Debian profiles, the encodings at their edges, and a new user's first
// conversion.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include "Basic/APP/CcmCore/CCMColor.h"
#include "Basic/APP/CcmCore/ICCFactory.h"
#include "Basic/APP/CcmCore/detail/Bradford.h"
#include "Basic/APP/CcmCore/detail/ColorSpaceICC.h"
#include "Basic/APP/CcmCore/detail/SystemProfiles.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/ProfileWriter.h"
#include "platform/win32/DataRoot.h"

namespace {

using colour_testing::DebianProfile;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Finds an installed profile. EXPECT is used because ASSERT cannot return from a function with a
// result; a missing profile is therefore reported with its reason, and the test goes on with an
// empty path.
std::string Debian(DebianProfile which)
{
    std::string why;
    std::string path = colour_testing::FindDebianProfile(which, why);
    EXPECT_FALSE(path.empty()) << why;
    return path;
}

// Writes the bytes as a profile and returns the name, so that a call can stand directly in a table
// of cases. No bytes count as a failed profile builder here, which is why Empty does not go
// through this function.
std::string Fixture(const char* name, const colour_testing::ProfileBytes& bytes)
{
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(colour_testing::WriteProfile(name, bytes)) << name;
    return name;
}

// Writes a file of zero length, for the case of a profile that exists but has no content.
std::string Empty(const char* name)
{
    EXPECT_TRUE(colour_testing::WriteProfile(name, {}));
    return name;
}

// A space that is destroyed through the factory at the end of the scope.
struct Space {
    // Owned by this object. When creation throws, the constructor does not finish and the
    // destructor does not run, so there is nothing to destroy.
    IColorSpaceICC* space;
    Space(const std::string& path, CIEIlluminant i, CIEObserver o)
        : space(ICCFactory::getInstance().createColorSpace(path.c_str(), i, o))
    {
    }
    ~Space() { ICCFactory::getInstance().destroyColorSpace(space); }
    IColorSpaceICC* operator->() const { return space; }
};

// Returns the exception that creation throws, for the caller to inspect. If creation succeeds, the
// space is destroyed, a failure is recorded, and the result has code 0, which matches none of the
// expected codes.
ZOCException CreationError(const char* path, CIEIlluminant i = CIE_D65, CIEObserver o = CIE_10Degree)
{
    try {
        IColorSpaceICC* space = ICCFactory::getInstance().createColorSpace(path, i, o);
        ICCFactory::getInstance().destroyColorSpace(space);
        ADD_FAILURE() << "created " << (path ? path : "(null)");
    } catch (const ZOCException& e) {
        return e;
    }
    return ZOCException(0, "");
}

// Runs real and generated profiles of the three supported kinds through the same checks: type,
// channel count, names and the shared white point.
TEST(ICCFactory, KindsChannelsAndNames)
{
    struct Case {
        std::string path;
        int kind;
        std::vector<std::u16string> names;
    } cases[] = {
        {Debian(DebianProfile::ColordSrgb), 5, {u"R", u"G", u"B"}},
        {Debian(DebianProfile::GhostscriptPsCmyk), 9, {u"C", u"M", u"Y", u"K"}},
        {Fixture("cmyk.icc", colour_testing::CmykProfile()), 9, {u"C", u"M", u"Y", u"K"}},
        {Fixture("cmy.icc", colour_testing::CmyProfile()), 10, {u"C", u"M", u"Y"}},
    };
    for (const Case& c : cases) {
        Space space(c.path, CIE_D65, CIE_10Degree);
        ASSERT_NE(space.space, nullptr) << c.path;
        EXPECT_EQ(space->getType(), c.kind) << c.path;
        EXPECT_EQ(space->getNumChannels(), int(c.names.size()));
        EXPECT_EQ(space->getWhitePoint(), CIEFactory::getInstance(CIE_D65, CIE_10Degree).getWhitePoint());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(space->getChannelName(int(i)), c.names[i]);
        // As in the CIE spaces, an index below 0 gives the first name and one past the end gives
        // "?".
        EXPECT_EQ(std::u16string(space->getChannelName(-1)), c.names[0]);
        EXPECT_EQ(std::u16string(space->getChannelName(int(c.names.size()))), u"?");

        // Device buffers are as wide as the channels: nothing past them is read or written.
        unsigned char device[8] = {10, 20, 30, 40, 0xEE, 0xEE, 0xEE, 0xEE};
        double xyz[3];
        space->deviceToXYZ(device, xyz);
        space->xyzToDevice(xyz, device);
        // With 3 channels byte 3 must still hold its starting value, 10 * (3 + 1) = 40; from byte
        // 4 on the filler 0xEE must be untouched.
        for (size_t i = c.names.size(); i < 8; ++i)
            EXPECT_EQ(device[i], i < 4 ? 10 * (i + 1) : 0xEE) << c.path << " byte " << i;
    }
}

// Samples the table at both ends of its n-colour rows: the kind is n + 9, so 2 colours give 11, 10
// give 19 and 15 give 24. A signature that is not in the table gives null.
TEST(ICCFactory, TheKindsTableCoversEverySignature)
{
    EXPECT_EQ(ccm::detail::FindICCKind(cmsSigYCbCrData)->kind, 3);
    EXPECT_EQ(std::u16string(ccm::detail::FindICCKind(cmsSigYCbCrData)->names[1]), u"Cb");
    EXPECT_EQ(ccm::detail::FindICCKind(cmsSigGrayData)->channels, 1);
    EXPECT_EQ(ccm::detail::FindICCKind(cmsSig2colorData)->kind, 11);
    EXPECT_EQ(ccm::detail::FindICCKind(cmsSig2colorData)->channels, 2);
    EXPECT_EQ(ccm::detail::FindICCKind(cmsSig10colorData)->kind, 19);
    EXPECT_EQ(ccm::detail::FindICCKind(cmsSig15colorData)->kind, 24);
    EXPECT_EQ(ccm::detail::FindICCKind(cmsSig15colorData)->channels, 15);
    EXPECT_EQ(ccm::detail::FindICCKind(0x41424344), nullptr);
}

// Three sorts of refusal: a known colour space that is not supported names its kind, an unknown
// signature is given in decimal (0x41424344 is 1094861636), and a file that cannot be opened as a
// profile gives code 10 with its path.
TEST(ICCFactory, RefusalsNameTheirCause)
{
    std::string text = "not a profile at all, just text that is long enough to be read as a header. ";
    std::string notIcc = Fixture("notes.icc", colour_testing::ProfileBytes(text.begin(), text.end()));
    std::string missing = "C:\\Profiles\\none.icc";
    struct Case {
        std::string path;
        // A std::string cannot hold a null pointer, so this flag asks for one; the expected
        // context is the same as for an empty path.
        bool nullPath;
        int code;
        const char* message;
        std::string context;
    } cases[] = {
        {Debian(DebianProfile::FreeGray), false, 512, "unsupported", "color space = 6"},
        {Fixture("xyz.icc", colour_testing::XyzProfile()), false, 512, "unsupported", "color space = 0"},
        {Fixture("abcd.icc", colour_testing::ProfileWithSignature(0x41424344)), false, 512, "profile error",
         "color space = 1094861636"},
        {missing, false, 10, "opening error", "profile = " + missing},
        {"", false, 10, "opening error", "profile = "},
        {"", true, 10, "opening error", "profile = "},
        {Empty("empty.icc"), false, 10, "opening error", "profile = empty.icc"},
        {notIcc, false, 10, "opening error", "profile = notes.icc"},
    };
    for (const Case& c : cases) {
        ZOCException e = CreationError(c.nullPath ? nullptr : c.path.c_str());
        EXPECT_EQ(e.getCode(), c.code) << c.path;
        EXPECT_EQ(e.getLevel(), 3);
        EXPECT_EQ(e.getMessage(), c.message) << c.path;
        EXPECT_EQ(e.getContext(), c.context) << c.path;
    }
}

// The header and tag table can be read but the data behind them is cut off, so the error comes
// from lcms2 and must arrive as 516.
TEST(ICCFactory, ADamagedProfileGivesTheSignalErrorOfLcms2)
{
    std::string cut = Fixture("cut.icc", colour_testing::SrgbCutAfterTagTable());
    // The second attempt must fail in the same way as the first: neither a kept result nor a
    // leftover error may change it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ZOCException e = CreationError(cut.c_str());
        EXPECT_EQ(e.getCode(), 516);
        EXPECT_EQ(e.getMessage(), "signal error");
        // The rfind with position 0 tests that the context starts with "error ".
        EXPECT_EQ(e.getContext().rfind("error ", 0), 0u) << e.getContext();
        EXPECT_NE(e.getContext().find(" = "), std::string::npos) << e.getContext();
        // At most 1023 characters of text, plus 20 for the rest: "error " and " = " take 9, which
        // leaves 11 for the error number.
        EXPECT_LE(e.getContext().size(), 1023u + 20u);
    }
    // Nothing of the failed creation is left in the error slot: the next space works.
    Space good(Debian(DebianProfile::ColordSrgb), CIE_D65, CIE_10Degree);
    double xyz[3];
    unsigned char grey[3] = {128, 128, 128};
    good->deviceToXYZ(grey, xyz);
}

// The values 9 and 2 are the first ones past the last illuminant and observer, and 3 and -1 lie
// just outside the system profile indexes 0 to 2.
TEST(ICCFactory, OutOfRangeWhitesAndSystemProfilesThrow22)
{
    std::string srgb = Debian(DebianProfile::ColordSrgb);
    EXPECT_EQ(CreationError(srgb.c_str(), static_cast<CIEIlluminant>(9), CIE_2Degree).getCode(), 22);
    EXPECT_EQ(CreationError(srgb.c_str(), CIE_A, static_cast<CIEObserver>(2)).getCode(), 22);
    for (int index : {3, -1}) {
        try {
            ccm::detail::SystemProfile(index);
            ADD_FAILURE() << index;
        } catch (const ZOCException& e) {
            EXPECT_EQ(e.getCode(), 22);
        }
    }
    // Ties each index to its profile, since callers choose them by number.
    EXPECT_EQ(cmsGetColorSpace(ccm::detail::SystemProfile(0)), cmsSigRgbData);
    EXPECT_EQ(cmsGetColorSpace(ccm::detail::SystemProfile(1)), cmsSigXYZData);
    EXPECT_EQ(cmsGetColorSpace(ccm::detail::SystemProfile(2)), cmsSigLabData);
}

TEST(ICCFactory, NullWhitePointIsRefused)
{
    std::string srgb = Debian(DebianProfile::ColordSrgb);
    try {
        // The cast picks the overload that takes a white point; a bare nullptr would not say which
        // pointer is meant.
        ICCFactory::getInstance().createColorSpace(srgb.c_str(), static_cast<const IWhitePoint*>(nullptr));
        ADD_FAILURE();
    } catch (const ZOCException& e) {
        EXPECT_EQ(e.getCode(), 512);
        EXPECT_EQ(e.getMessage(), "white point error");
    }
    // Destroying null must do nothing, so that callers need no check of their own.
    ICCFactory::getInstance().destroyColorSpace(nullptr);
}

// The file is written under its native path and opened by a Windows path that differs in case and
// mixes both slashes. Creation must map the drive to its folder below the data root and find the
// name regardless of case.
TEST(ICCFactory, WindowsPathsReachTheProfile)
{
    std::filesystem::path folder = win32::DataRoot() / "drives" / "c" / "Profiles";
    std::filesystem::create_directories(folder);
    Fixture((folder / "Naive CMY.icc").c_str(), colour_testing::CmyProfile());
    Space space("c:/profiles\\NAIVE cmy.ICC", CIE_D50, CIE_2Degree);
    ASSERT_NE(space.space, nullptr);
    EXPECT_EQ(space->getType(), 10);
}

// Moves a colour from one white to another with lcms2's own adaptation, as the yardstick for the
// module's matrices. A failing ASSERT returns from this function only and leaves `out` unset.
void Adapt(const double (&from)[3], const double (&to)[3], const double (&xyz)[3], double (&out)[3])
{
    cmsCIEXYZ source = {from[0], from[1], from[2]};
    cmsCIEXYZ destination = {to[0], to[1], to[2]};
    cmsCIEXYZ value = {xyz[0], xyz[1], xyz[2]};
    cmsCIEXYZ result;
    ASSERT_TRUE(cmsAdaptToIlluminant(&result, &source, &destination, &value));
    out[0] = result.X;
    out[1] = result.Y;
    out[2] = result.Z;
}

// Checks both directions, from lcms2's D50 to each of the 18 whites and back, on random colours.
TEST(Bradford, BothMatricesMatchLcms2AndD50IsNearlyTheIdentity)
{
    const double d50[3] = {cmsD50_XYZ()->X, cmsD50_XYZ()->Y, cmsD50_XYZ()->Z};
    std::mt19937 random(3);
    for (int i = 0; i < 9; ++i)
        for (int o = 0; o < 2; ++o) {
            const double* w = CIEFactory::getInstance(CIEIlluminant(i), CIEObserver(o)).getWhitePoint()->getXYZ();
            const double white[3] = {w[0], w[1], w[2]};
            double toWhite[3][3], toPCS[3][3];
            ccm::detail::BradfordAdaptation(d50, white, toWhite);
            ccm::detail::BradfordAdaptation(white, d50, toPCS);
            for (int n = 0; n < 50; ++n) {
                double xyz[3], ours[3], theirs[3];
                // The adaptation is linear and does not clip, so the range may go beyond the
                // white.
                for (double& v : xyz)
                    v = std::uniform_real_distribution<double>(0, 1.2)(random);
                ccm::detail::Multiply3x3(toWhite, xyz, ours);
                Adapt(d50, white, xyz, theirs);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(ours[k], theirs[k], 1e-9);
                ccm::detail::Multiply3x3(toPCS, xyz, ours);
                Adapt(white, d50, xyz, theirs);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(ours[k], theirs[k], 1e-9);
            }
        }

    // Here source and target are both D50, one from lcms2 and one from the CIE table. They need
    // not agree to the last digit, so the matrices are only expected to be within 1e-3 of the
    // identity.
    const double* w = CIEFactory::getInstance(CIE_D50, CIE_2Degree).getWhitePoint()->getXYZ();
    const double white[3] = {w[0], w[1], w[2]};
    double toWhite[3][3], toPCS[3][3];
    ccm::detail::BradfordAdaptation(d50, white, toWhite);
    ccm::detail::BradfordAdaptation(white, d50, toPCS);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(toWhite[r][c], r == c ? 1 : 0, 1e-3);
            EXPECT_NEAR(toPCS[r][c], r == c ? 1 : 0, 1e-3);
        }
}

TEST(Bradford, InversionRefusesSingularMatrices)
{
    // The second row is twice the first, so the determinant is 0 and no inverse exists.
    double singular[3][3] = {{1, 2, 3}, {2, 4, 6}, {0, 0, 1}};
    double inverse[3][3] = {};
    EXPECT_FALSE(ccm::detail::Invert3x3(singular, inverse));
    // Not symmetric, so a transposed result would show: the inverse has -0.5 at [2][0], because
    // the third component is recovered by subtracting half of the first.
    double m[3][3] = {{2, 0, 0}, {0, 4, 0}, {1, 0, 1}};
    ASSERT_TRUE(ccm::detail::Invert3x3(m, inverse));
    EXPECT_DOUBLE_EQ(inverse[0][0], 0.5);
    EXPECT_DOUBLE_EQ(inverse[2][0], -0.5);
}

// lcms2's own answers for one profile and white: device to XYZ in doubles, adapted and clamped;
// XYZ (adapted back to D50) to device bytes.
class Reference {
public:
    // Opens the profile a second time, independently of the module. Transforms that cannot be made
    // stay null, which callers must rule out with ok() before converting.
    Reference(const std::string& path, cmsUInt32Number deviceFormat, const IWhitePoint* white)
        : profile_(cmsOpenProfileFromFile(path.c_str(), "r")), xyz_(cmsCreateXYZProfile()), white_(white)
    {
        // NOOPTIMIZE makes lcms2 evaluate the profile's own stages instead of a precomputed
        // shortcut, so that the reference carries no approximation from one.
        toXYZ_ = cmsCreateTransform(profile_, deviceFormat, xyz_, TYPE_XYZ_DBL, INTENT_ABSOLUTE_COLORIMETRIC,
                                    cmsFLAGS_NOOPTIMIZE);
        fromXYZ_ = cmsCreateTransform(xyz_, TYPE_XYZ_DBL, profile_, deviceFormat, INTENT_ABSOLUTE_COLORIMETRIC,
                                      cmsFLAGS_NOOPTIMIZE);
        // Takes XYZ already encoded as 16-bit words, so that a test can feed in the exact end
        // values of the encoding.
        fromWords_ = cmsCreateTransform(xyz_, TYPE_XYZ_16, profile_, deviceFormat, INTENT_ABSOLUTE_COLORIMETRIC,
                                        cmsFLAGS_NOOPTIMIZE);
    }
    ~Reference()
    {
        cmsDeleteTransform(toXYZ_);
        cmsDeleteTransform(fromXYZ_);
        cmsDeleteTransform(fromWords_);
        cmsCloseProfile(profile_);
        cmsCloseProfile(xyz_);
    }
    bool ok() const { return toXYZ_ && fromXYZ_ && fromWords_; }

    // The order matters: the transform yields XYZ relative to D50, the adaptation moves it to the
    // target white, and only then can it be clipped, since the clip's limits are those of the
    // target white.
    void deviceToXYZ(const unsigned char* device, double (&out)[3]) const
    {
        double pcs[3];
        cmsDoTransform(toXYZ_, device, pcs, 1);
        Adapt(D50(), White(), pcs, out);
        white_->clip(out);
    }
    // The reverse order: XYZ is adapted to D50 first, because that is what the profile's side of
    // the transform expects. The input is not clipped.
    void xyzToDevice(const double (&xyz)[3], unsigned char* device) const
    {
        double pcs[3];
        Adapt(White(), D50(), xyz, pcs);
        cmsDoTransform(fromXYZ_, pcs, device, 1);
    }
    // Uses one word for all three components and skips the adaptation, so the profile sees
    // precisely this word.
    void wordsToDevice(cmsUInt16Number word, unsigned char* device) const
    {
        cmsUInt16Number words[3] = {word, word, word};
        cmsDoTransform(fromWords_, words, device, 1);
    }

private:
    // Returns a reference to an array, not a pointer, because Adapt accepts only arrays of three.
    static const double (&D50())[3]
    {
        static const double d50[3] = {cmsD50_XYZ()->X, cmsD50_XYZ()->Y, cmsD50_XYZ()->Z};
        return d50;
    }
    // Copies the white into a member array, since getXYZ returns a bare pointer and Adapt needs an
    // array. The member is mutable because the conversions are const, and the reference stays
    // valid as long as this object.
    const double (&White() const)[3]
    {
        for (int k = 0; k < 3; ++k)
            white3_[k] = white_->getXYZ()[k];
        return white3_;
    }

    cmsHPROFILE profile_;
    cmsHPROFILE xyz_;
    const IWhitePoint* white_;
    mutable double white3_[3];
    cmsHTRANSFORM toXYZ_ = nullptr;
    cmsHTRANSFORM fromXYZ_ = nullptr;
    cmsHTRANSFORM fromWords_ = nullptr;
};

struct GridCase {
    DebianProfile profile;
    cmsUInt32Number format;
    int channels;
    // Grid points per channel, at least 2 because the spacing divides by steps - 1. The work grows
    // as steps to the power of channels: 9 steps on 3 channels are 729 colours, 5 steps on 4
    // channels are 625.
    int steps;
};

// Compares the space with lcms2 over a regular grid of device values, in both directions, and
// judges the worst deviation once at the end, so that a bad profile gives one message and not
// hundreds.
void CheckGrid(const GridCase& c, CIEIlluminant illuminant, CIEObserver observer)
{
    std::string path = Debian(c.profile);
    Space space(path, illuminant, observer);
    ASSERT_NE(space.space, nullptr);
    const IWhitePoint* white = space->getWhitePoint();
    Reference reference(path, c.format, white);
    ASSERT_TRUE(reference.ok()) << path;

    int total = 1;
    for (int k = 0; k < c.channels; ++k)
        total *= c.steps;
    double worstXYZ = 0;
    int worstCode = 0;
    for (int n = 0; n < total; ++n) {
        unsigned char device[4] = {};
        // Reads n as a number in base `steps`, with digit k choosing the level of channel k. For 9
        // steps n = 100 has the digits 1, 2, 1, which give 255 * 1 / 8 = 31.875, rounded to 32,
        // then 64, then 32. The digits 0 and 8 reach the ends, 0 and 255.
        for (int k = 0, rest = n; k < c.channels; ++k, rest /= c.steps)
            device[k] = static_cast<unsigned char>(std::lround(255.0 * (rest % c.steps) / (c.steps - 1)));
        double ours[3], theirs[3];
        space->deviceToXYZ(device, ours);
        reference.deviceToXYZ(device, theirs);
        for (int k = 0; k < 3; ++k) {
            worstXYZ = std::max(worstXYZ, std::fabs(ours[k] - theirs[k]));
            EXPECT_LE(ours[k], white->getXYZ()[k]);
            EXPECT_GE(ours[k], 0.0001);
        }
        unsigned char ourBytes[4] = {}, theirBytes[4] = {};
        // Both sides start from our XYZ, so a small difference on the way there does not count
        // again as a difference in the bytes.
        space->xyzToDevice(ours, ourBytes);
        reference.xyzToDevice(ours, theirBytes);
        for (int k = 0; k < c.channels; ++k)
            worstCode = std::max(worstCode, std::abs(int(ourBytes[k]) - int(theirBytes[k])));
    }
    // Two steps of the 16-bit XYZ encoding, in which 1.0 is 32768: about 0.00006. The bytes may
    // differ by one code, as rounding can fall on either side.
    EXPECT_LE(worstXYZ, 2.0 / 32768) << path;
    EXPECT_LE(worstCode, 1) << path;
}

// Runs each profile under two whites with different observers, so the adaptation is tested along
// with the profile.
TEST(ColorSpaceICC, DeviceValuesMatchLcms2)
{
    GridCase cases[] = {
        {DebianProfile::ColordSrgb, TYPE_RGB_8, 3, 9},
        {DebianProfile::ColordAdobeRgb, TYPE_RGB_8, 3, 9},
        {DebianProfile::GhostscriptPsCmyk, TYPE_CMYK_8, 4, 5},
    };
    for (const GridCase& c : cases) {
        CheckGrid(c, CIE_D65, CIE_10Degree);
        CheckGrid(c, CIE_A, CIE_2Degree);
    }
}

// A channel value is multiplied by 255 and rounded, and only the low byte is kept, so values out
// of range wrap and do not saturate: 2.0 gives 510, whose low byte is 254, and -0.5 gives -127,
// whose low byte is 129. NaN, infinity and huge values give 0.
TEST(ColorSpaceICC, ChannelValuesBecomeBytesByTheLowByteRule)
{
    using ccm::detail::DeviceByte;
    struct {
        double v;
        unsigned char byte;
    } cases[] = {
        {1.0, 255}, {0.999, 255}, {0.001, 0}, {0.5, 128}, {2.0, 254}, {-0.5, 129},
        {kNaN, 0},  {1e300, 0},   {-1e300, 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceByte(c.v), c.byte) << c.v;

    // The same rule seen through a space: toXYZ must equal deviceToXYZ on the bytes that the rule
    // yields, to the last bit, and NaN in all channels must act as the bytes 0, 0, 0.
    Space space(Debian(DebianProfile::ColordSrgb), CIE_D65, CIE_10Degree);
    double viaValues[3], viaBytes[3];
    space->toXYZ(std::array<double, 3>{1.0, 0.999, 0.001}.data(), viaValues);
    const unsigned char bytes[3] = {255, 255, 0};
    space->deviceToXYZ(bytes, viaBytes);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(viaValues[k], viaBytes[k]);
    space->toXYZ(std::array<double, 3>{kNaN, kNaN, kNaN}.data(), viaValues);
    const unsigned char black[3] = {0, 0, 0};
    space->deviceToXYZ(black, viaBytes);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(viaValues[k], viaBytes[k]);

    double device[3];
    double xyz[3] = {0.4, 0.5, 0.3};
    // In the other direction the channel values are the device bytes divided by 255, so they carry
    // no more than 8 bits of precision.
    space->fromXYZ(xyz, device);
    unsigned char expected[3];
    space->xyzToDevice(xyz, expected);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(device[k], expected[k] / 255.0);
}

// Unlike the channels, XYZ saturates: the word is the value times 32768, held within 0 and 65535.
// 0.5 gives 16384, while 2.0 would need 65536, one more than fits, and gives 65535. NaN gives 0.
TEST(ColorSpaceICC, XYZOutsideTheEncodingSaturates)
{
    using ccm::detail::EncodeXYZ;
    struct {
        double v;
        cmsUInt16Number word;
    } cases[] = {
        {0.0, 0}, {1.0, 32768}, {0.5, 16384}, {1.99998, 65535}, {2.0, 65535}, {5.0, 65535},
        {1e300, 65535}, {-0.1, 0}, {-1e300, 0}, {kNaN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeXYZ(c.v), c.word) << c.v;

    std::string path = Debian(DebianProfile::ColordSrgb);
    // With a D50 white the adaptation is close to the identity, so the extreme inputs below are
    // still beyond the encoding's ends after it.
    Space space(path, CIE_D50, CIE_2Degree);
    Reference reference(path, TYPE_RGB_8, space->getWhitePoint());
    ASSERT_TRUE(reference.ok());
    struct {
        double xyz;
        cmsUInt16Number word;
    } ends[] = {{5.0, 65535}, {1e9, 65535}, {-3.0, 0}, {kNaN, 0}};
    for (const auto& e : ends) {
        unsigned char ours[3], theirs[3];
        space->xyzToDevice({e.xyz, e.xyz, e.xyz}, ours);
        // All three components saturate to the same word, so the reference can be given that word
        // directly and the bytes must be equal, with no tolerance.
        reference.wordsToDevice(e.word, theirs);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ours[k], theirs[k]) << e.xyz;
    }
}

// What a new user tries first: open the monitor profile, send full white, read it as Lab.
TEST(ColorSpaceICC, EndToEndWhiteIsTheWhitePointAndLab100)
{
    // Follows one colour through the whole module: device values to XYZ, XYZ into a colour, and
    // the colour's XYZ to Lab, with the same illuminant and observer at each stage. Mixing pairs
    // would measure Lab against another white.
    ICCFactory& factory = ICCFactory::getInstance();
    std::string path = Debian(DebianProfile::ColordSrgb);
    IColorSpaceICC* space = factory.createColorSpace(path.c_str(), CIE_D65, CIE_10Degree);
    ASSERT_NE(space, nullptr);
    double xyz[3];
    const double ones[3] = {1, 1, 1};
    space->toXYZ(ones, xyz);
    const double* white = CIEFactory::getInstance(CIE_D65, CIE_10Degree).getWhitePoint()->getXYZ();
    // Device white must land on the white of the chosen pair, not on the D50 of the profile; the
    // tolerance leaves room for the profile's own rounding.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(xyz[k], white[k], 0.002);

    CCMColor color(CIE_D65, CIE_10Degree);
    // The colour clips what it is given, so a component slightly above the white is stored as the
    // white.
    color.setXYZ(xyz);
    double lab[3];
    CIEFactory::getInstance(CIE_D65, CIE_10Degree).getColorSpace(CIEFactory::CS_Lab)->fromXYZ(color.getXYZ(), lab);
    // Lab is relative to the white, so a colour equal to it has L = 100 and a = b = 0, whichever
    // pair is used.
    EXPECT_NEAR(lab[0], 100, 0.05);
    EXPECT_NEAR(lab[1], 0, 0.05);
    EXPECT_NEAR(lab[2], 0, 0.05);
    factory.destroyColorSpace(space);
}

}  // namespace
