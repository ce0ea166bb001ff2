// The 1.x calls over lcms2: Windows paths, the built-in identity profiles, the format table, the
// media white point, and the per-library, per-thread error slot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/lcms/LcmsAdapter.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/ProfileWriter.h"
#include "platform/win32/DataRoot.h"

namespace {

namespace fs = std::filesystem;
using colour_testing::DebianProfile;

// Gives an empty path when the profile is not found. The check is EXPECT because ASSERT cannot
// return from a function with a result. The test goes on, opening the empty path gives null, and
// the caller's ASSERT on the handle ends it with the reason already logged.
std::string Debian(DebianProfile which)
{
    std::string why;
    std::string path = colour_testing::FindDebianProfile(which, why);
    EXPECT_FALSE(path.empty()) << why;
    return path;
}

// Closes the handle on every way out of a test, a failed ASSERT included. A null handle is fine,
// since cmsCloseProfile tests for it first. The adapter is held by reference, so declare it before
// its profiles: destruction runs in reverse, and the profiles must be closed before the adapter
// deletes their context.
struct Profile {
    const lcms1::Adapter& lcms;
    cmsHPROFILE handle;
    Profile(const lcms1::Adapter& adapter, cmsHPROFILE h) : lcms(adapter), handle(h) {}
    ~Profile() { lcms.cmsCloseProfile(handle); }
};

TEST(LcmsAdapter, OpensWindowsPathsWithDriveLettersBothSeparatorsAndOtherCase)
{
    // Drive C: is the folder drives/c below the data root, so the file written here is what
    // "C:\Colour\Monitor.icc" has to reach.
    fs::path folder = win32::DataRoot() / "drives" / "c" / "Colour";
    fs::create_directories(folder);
    ASSERT_TRUE(colour_testing::WriteProfile(folder / "Monitor.icc", colour_testing::SrgbProfile()));
    // This one lies below the working directory, for the path without a drive. It is CMYK where
    // the other is RGB, so the colour space shows which file was opened.
    fs::create_directories("profiles");
    ASSERT_TRUE(colour_testing::WriteProfile("profiles/Local.icc", colour_testing::CmykProfile()));

    lcms1::Adapter lcms;
    // As written, then with forward slashes and a lower-case drive letter, then with mixed
    // separators and another case in the folder name.
    for (const char* path : {"C:\\Colour\\Monitor.icc", "c:/colour/MONITOR.ICC", "C:\\COLOUR/monitor.icc"}) {
        Profile profile(lcms, lcms.cmsOpenProfileFromFile(path, "rb"));
        ASSERT_NE(profile.handle, nullptr) << path;
        EXPECT_EQ(lcms.cmsGetColorSpace(profile.handle), cmsSigRgbData) << path;
    }
    Profile relative(lcms, lcms.cmsOpenProfileFromFile("Profiles\\local.ICC", "r"));
    ASSERT_NE(relative.handle, nullptr);
    EXPECT_EQ(lcms.cmsGetColorSpace(relative.handle), cmsSigCmykData);
    EXPECT_FALSE(lcms.TakeError());
}

TEST(LcmsAdapter, RefusesMissingEmptyAndNullPaths)
{
    lcms1::Adapter lcms;
    // Null and empty paths return before lcms2 is called and leave the slot alone. The cases below
    // can reach lcms2 and record an error, so each is followed by ClearError; the slot belongs to
    // the thread and outlives this adapter.
    EXPECT_EQ(lcms.cmsOpenProfileFromFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(lcms.cmsOpenProfileFromFile("", "rb"), nullptr);
    EXPECT_EQ(lcms.cmsOpenProfileFromFile("C:\\nowhere\\none.icc", "rb"), nullptr);
    lcms.ClearError();
    // A directory with a profile's name exists on disk but must still give null.
    fs::create_directories("folder.icc");
    EXPECT_EQ(lcms.cmsOpenProfileFromFile("folder.icc", "rb"), nullptr);
    lcms.ClearError();
    // A file of no bytes is found but has no profile header to read.
    ASSERT_TRUE(colour_testing::WriteProfile("empty.icc", {}));
    EXPECT_EQ(lcms.cmsOpenProfileFromFile("empty.icc", "rb"), nullptr);
    lcms.ClearError();
}

TEST(LcmsAdapter, ServesTheIdentityProfilesByFileNameWithoutReadingAFile)
{
    lcms1::Adapter lcms;
    // Only the part after the last separator decides, so the folders need not exist and the case
    // is free.
    struct Case {
        const char* path;
        cmsColorSpaceSignature space;
    } cases[] = {
        {"lcmsxyzi.icm", cmsSigXYZData},
        {"D:\\no such folder\\LCMSXYZI.ICM", cmsSigXYZData},
        {"/nowhere/Lcmsxyzi.icm", cmsSigXYZData},
        {"C:\\Windows\\System\\Color\\LcmsLabI.icm", cmsSigLabData},
        {"lcmslabi.icm", cmsSigLabData},
    };
    for (const Case& c : cases) {
        Profile profile(lcms, lcms.cmsOpenProfileFromFile(c.path, "rb"));
        ASSERT_NE(profile.handle, nullptr) << c.path;
        EXPECT_EQ(lcms.cmsGetColorSpace(profile.handle), c.space) << c.path;
    }
    // The identity names are served before the path is converted, so asking for a file on D:
    // leaves no folder for that drive.
    EXPECT_FALSE(fs::exists(win32::DataRoot() / "drives" / "d"));
}

TEST(LcmsAdapter, MediaWhiteIsTheTagOrD50WithoutIt)
{
    lcms1::Adapter lcms;
    cmsCIEXYZ white;

    Profile v2(lcms, lcms.cmsOpenProfileFromFile(Debian(DebianProfile::FreeSrgb).c_str(), "rb"));
    ASSERT_NE(v2.handle, nullptr);
    ASSERT_TRUE(lcms.cmsTakeMediaWhitePoint(&white, v2.handle));
    EXPECT_NEAR(white.X, 0.9505, 2e-3);  // a version-2 display profile keeps its D65 white
    EXPECT_NEAR(white.Z, 1.089, 2e-3);

    Profile xyz(lcms, lcms.cmsCreateXYZProfile());
    ASSERT_TRUE(lcms.cmsTakeMediaWhitePoint(&white, xyz.handle));
    EXPECT_DOUBLE_EQ(white.X, cmsD50_XYZ()->X);
    EXPECT_DOUBLE_EQ(white.Y, cmsD50_XYZ()->Y);
    EXPECT_DOUBLE_EQ(white.Z, cmsD50_XYZ()->Z);

    ASSERT_TRUE(colour_testing::WriteProfile("untagged.icc", colour_testing::SrgbCutAfterTagTable()));
    Profile untagged(lcms, lcms.cmsOpenProfileFromFile("untagged.icc", "rb"));
    ASSERT_NE(untagged.handle, nullptr);
    // Wipes the D50 left by the previous check, so the values below can only come from this call.
    white = {};
    ASSERT_TRUE(lcms.cmsTakeMediaWhitePoint(&white, untagged.handle));
    // Written as numbers because the adapter's fallback is itself a copy of cmsD50_XYZ().
    EXPECT_DOUBLE_EQ(white.X, 0.9642);
    EXPECT_DOUBLE_EQ(white.Z, 0.8249);
    EXPECT_FALSE(lcms.TakeError());
}

TEST(LcmsAdapter, TranslatesTheListedFormatWordsAndRefusesOthers)
{
    cmsUInt32Number word = 0;
    ASSERT_TRUE(lcms1::Adapter::TranslateFormat(0x19, word));
    EXPECT_EQ(word, cmsUInt32Number(CHANNELS_SH(3) | BYTES_SH(1)));
    ASSERT_TRUE(lcms1::Adapter::TranslateFormat(0x21, word));
    EXPECT_EQ(word, cmsUInt32Number(CHANNELS_SH(4) | BYTES_SH(1)));
    ASSERT_TRUE(lcms1::Adapter::TranslateFormat(0x1A, word));
    EXPECT_EQ(word, cmsUInt32Number(CHANNELS_SH(3) | BYTES_SH(2)));
    // 0x22 is 4 channels (4 << 3 = 0x20) of 2 bytes, a well-formed word that the table does not
    // list.
    EXPECT_FALSE(lcms1::Adapter::TranslateFormat(0x22, word));
    ASSERT_TRUE(lcms1::Adapter::TranslateFlags(0x100, word));
    EXPECT_EQ(word, cmsUInt32Number(cmsFLAGS_NOOPTIMIZE));
    // 0x101 is the listed 0x100 plus one unlisted bit; a single unknown bit refuses the whole
    // word.
    EXPECT_FALSE(lcms1::Adapter::TranslateFlags(0x101, word));

    lcms1::Adapter lcms;
    Profile srgb(lcms, lcms.cmsCreate_sRGBProfile());
    Profile xyz(lcms, lcms.cmsCreateXYZProfile());
    // The output word and the flags are listed, so the refusal comes from the input word. The
    // adapter fills the slot itself here, without calling lcms2.
    EXPECT_EQ(lcms.cmsCreateTransform(srgb.handle, 0x22, xyz.handle, 0x1A, 3, 0x100), nullptr);
    auto error = lcms.TakeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, cmsUInt32Number(cmsERROR_UNKNOWN_EXTENSION));
    EXPECT_EQ(error->text, "unknown pixel format 0x22");
    // Both formats pass now, so the flags are what is refused. The TakeError above matters: the
    // slot keeps the first error, and an untaken one would satisfy the next check.
    EXPECT_EQ(lcms.cmsCreateTransform(srgb.handle, 0x19, xyz.handle, 0x1A, 3, 0x4000), nullptr);
    EXPECT_TRUE(lcms.TakeError());
}

TEST(LcmsAdapter, TransformsGiveLcms2sOwnResults)
{
    lcms1::Adapter lcms;
    Profile srgb(lcms, lcms.cmsCreate_sRGBProfile());
    Profile xyz(lcms, lcms.cmsCreateXYZProfile());
    // 0x19 and 0x1A become words without a colour space, while the direct call below names RGB and
    // XYZ. Intent and optimisation flag are the same, so the results must be equal to the last
    // bit.
    cmsHTRANSFORM ours = lcms.cmsCreateTransform(srgb.handle, 0x19, xyz.handle, 0x1A, 3, 0x100);
    ASSERT_NE(ours, nullptr);
    cmsHTRANSFORM theirs =
        cmsCreateTransform(srgb.handle, TYPE_RGB_8, xyz.handle, TYPE_XYZ_16, INTENT_ABSOLUTE_COLORIMETRIC,
                           cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(theirs, nullptr);
    // Red climbs from 0 to 255 in 18 steps while green falls from 255 to 0.
    for (int v = 0; v < 256; v += 15) {
        unsigned char rgb[3] = {static_cast<unsigned char>(v), static_cast<unsigned char>(255 - v), 128};
        cmsUInt16Number a[3], b[3];
        lcms.cmsDoTransform(ours, rgb, a, 1);
        cmsDoTransform(theirs, rgb, b, 1);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
        EXPECT_EQ(a[2], b[2]);
    }
    unsigned char white[3] = {255, 255, 255};
    cmsUInt16Number out[3];
    lcms.cmsDoTransform(ours, white, out, 1);
    EXPECT_NEAR(out[1], 0x8000, 2);  // 1.15 fixed point: white Y = 1.0 = 0x8000
    lcms.cmsDeleteTransform(ours);
    cmsDeleteTransform(theirs);
    EXPECT_FALSE(lcms.TakeError());
}

// The in-memory identities stand in for the 1.x identity files: sRGB through either gives the
// same 16-bit XYZ and Lab within 2 codes.
TEST(LcmsAdapter, BuiltInIdentitiesMatchTheIdentityFiles)
{
    lcms1::Adapter lcms;
    // The formats are lcms2's own words and the transforms are made by lcms2 directly, because the
    // adapter's table has no 16-bit Lab.
    struct Case {
        DebianProfile file;
        const char* builtIn;
        cmsUInt32Number format;
    } cases[] = {
        {DebianProfile::FreeXyzIdentity, "lcmsxyzi.icm", TYPE_XYZ_16},
        {DebianProfile::FreeLabIdentity, "lcmslabi.icm", TYPE_Lab_16},
    };
    Profile srgb(lcms, lcms.cmsCreate_sRGBProfile());
    for (const Case& c : cases) {
        Profile file(lcms, cmsOpenProfileFromFile(Debian(c.file).c_str(), "r"));
        Profile builtIn(lcms, lcms.cmsOpenProfileFromFile(c.builtIn, "rb"));
        ASSERT_NE(file.handle, nullptr);
        ASSERT_NE(builtIn.handle, nullptr);
        // The absolute intent also brings in the media white points, so a wrong white in a
        // built-in profile would show there.
        for (int intent : {INTENT_RELATIVE_COLORIMETRIC, INTENT_ABSOLUTE_COLORIMETRIC}) {
            cmsHTRANSFORM viaFile = cmsCreateTransform(srgb.handle, TYPE_RGB_8, file.handle, c.format, intent,
                                                       cmsFLAGS_NOOPTIMIZE);
            cmsHTRANSFORM viaBuiltIn = cmsCreateTransform(srgb.handle, TYPE_RGB_8, builtIn.handle, c.format, intent,
                                                          cmsFLAGS_NOOPTIMIZE);
            ASSERT_NE(viaFile, nullptr);
            ASSERT_NE(viaBuiltIn, nullptr);
            int worst = 0;
            // Six levels per channel (0, 51 .. 255) make 216 colours; only the largest gap over
            // all channels is kept and checked.
            for (int r = 0; r < 256; r += 51)
                for (int g = 0; g < 256; g += 51)
                    for (int b = 0; b < 256; b += 51) {
                        unsigned char rgb[3] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                                static_cast<unsigned char>(b)};
                        cmsUInt16Number x[3], y[3];
                        cmsDoTransform(viaFile, rgb, x, 1);
                        cmsDoTransform(viaBuiltIn, rgb, y, 1);
                        for (int i = 0; i < 3; ++i)
                            worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
                    }
            EXPECT_LE(worst, 2) << c.builtIn << " intent " << intent;
            cmsDeleteTransform(viaFile);
            cmsDeleteTransform(viaBuiltIn);
        }
    }
}

TEST(LcmsAdapter, ErrorsStayWithTheirLibraryAndThread)
{
    lcms1::Adapter first;
    lcms1::Adapter second;
    EXPECT_EQ(first.cmsOpenProfileFromFile("missing.icc", "rb"), nullptr);
    // The slot is filled, but with the first adapter's context. The second gets nothing and must
    // not clear it, or the check further down would find it empty.
    EXPECT_FALSE(second.TakeError());

    // Starts as true so that only an answer from the other thread can make the check pass.
    bool seenOnOtherThread = true;
    // The slot is thread-local: the new thread looks at its own empty one, and taking from it
    // leaves this thread's error in place.
    std::thread([&] { seenOnOtherThread = static_cast<bool>(first.TakeError()); }).join();
    EXPECT_FALSE(seenOnOtherThread);

    auto error = first.TakeError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, cmsUInt32Number(cmsERROR_FILE));
    EXPECT_FALSE(error->text.empty());
    EXPECT_FALSE(first.TakeError());  // taking clears the slot
}

}  // namespace
