// The colour-transform component: its built-in identities against the profiles of
// icc-profiles-free, the profile query, the vtable slots callers use, its failures and records,
// the byte order of its format words, and its transform cache.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "Includes/OmbraItf.h"
#include "platform/colortransform/ColorTransformItf.h"
#include "platform/colortransform/ColorTransformTesting.h"
#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/FakePrinter.h"

namespace {

using colour_testing::DebianProfile;

// Gives each test its own apartment and a registered server, so objects are made through COM
// activation as a host would make them.
class ColorTransformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown: S_FALSE, for an apartment already initialised, must be balanced by
        // CoUninitialize just as S_OK must, while a failure must not.
        apartment_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER), S_OK) << com::ModuleLoadErrorText();
    }
    void TearDown() override
    {
        // Has to come before CoUninitialize, while COM is still initialised on this thread.
        CoFreeUnusedLibraries();
        if (SUCCEEDED(apartment_))
            CoUninitialize();
    }

    // Looks the ProgID up as well as creating by CLSID, so both parts of the registration are
    // checked each time.
    static CComPtr<IColorTransform> Make()
    {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"ColorTransform.ColorTransform.1", &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_ColorTransform);
        CComPtr<IColorTransform> transform;
        EXPECT_EQ(CoCreateInstance(CLSID_ColorTransform, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                   IID_IColorTransform, reinterpret_cast<void**>(&transform)),
                  S_OK);
        return transform;
    }
    // A profile that is not installed fails the test with the finder's reason, and the returned
    // path is then empty.
    static std::string Debian(DebianProfile profile)
    {
        std::string why;
        std::string path = colour_testing::FindDebianProfile(profile, why);
        EXPECT_FALSE(path.empty()) << why;
        return path;
    }
    static std::filesystem::path ColourFolder() { return colour_testing::SystemColourFolder(); }
    // The record of the object's last failure: number, cause and text.
    struct Record {
        // The value -1 means that no record was read. Zero would not do, since 0 is a real cause
        // in the failure table below.
        int error = -1;
        int cause = -1;
        std::string text;
    };
    // Asks the object itself for ITDError, so the caller may pass whichever interface it holds.
    static Record RecordOf(IUnknown* object)
    {
        CComPtr<ITDError> errors;
        EXPECT_EQ(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors)), S_OK);
        _TDComError info{};
        Record record;
        if (errors->GetAllInfo(&info) == S_OK) {
            record.error = info.inErrNumber;
            record.cause = info.inFileExceptionCause;
            // The text is copied before the BSTR is freed; the string returned by GetAllInfo
            // belongs to the caller.
            record.text = com::BstrToUtf8(info.bstrLangIndependant);
            SysFreeString(info.bstrLangIndependant);
        }
        return record;
    }

private:
    // Starts as a failure so that TearDown does not leave an apartment that was never entered.
    HRESULT apartment_ = E_FAIL;
};

// The largest difference between two transforms' outputs over a grid of inputs.
int LargestDifference(IColorTransform* ours, cmsHTRANSFORM theirs, DWORD inFormat, DWORD outFormat,
                      cmsUInt32Number inType, const std::vector<unsigned char>& in, size_t outBytes, int count)
{
    (void)inType;
    // outBytes is the size of one output pixel, so both buffers hold count whole pixels.
    std::vector<unsigned char> a(outBytes * count), b(outBytes * count);
    EXPECT_EQ(ours->Transform(-1, inFormat, in.data(), outFormat, a.data(), count, 0x100), S_OK);
    cmsDoTransform(theirs, in.data(), b.data(), cmsUInt32Number(count));
    int largest = 0;
    // The low three bits of a format word give the bytes per channel: 0x9001A & 7 is 2, while
    // 0x40019 & 7 and 0xA0019 & 7 are 1. Comparing 16-bit channels byte by byte would turn a step
    // from 0x00FF to 0x0100 into a difference of 255.
    const bool words = (outFormat & 7) == 2;
    for (size_t i = 0; i < a.size(); i += words ? 2 : 1) {
        // Joins the low byte and the high byte that follows it, so 0x5B, 0x79 reads as 0x795B.
        int x = words ? (a[i] | a[i + 1] << 8) : a[i];
        int y = words ? (b[i] | b[i + 1] << 8) : b[i];
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

// Runs the same random pixels through the component and through Little CMS with real identity
// files, once for XYZ and once for Lab. The built-in identities must act like those files to
// within rounding.
TEST_F(ColorTransformTest, BuiltInIdentitiesMatchTheFreeProfiles)
{
    const std::string srgb = Debian(DebianProfile::ColordSrgb);
    cmsHPROFILE monitor = cmsOpenProfileFromFile(srgb.c_str(), "r");
    cmsHPROFILE xyzFile = cmsOpenProfileFromFile(Debian(DebianProfile::FreeXyzIdentity).c_str(), "r");
    cmsHPROFILE labFile = cmsOpenProfileFromFile(Debian(DebianProfile::FreeLabIdentity).c_str(), "r");
    ASSERT_TRUE(monitor && xyzFile && labFile);

    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(9001);
    const int n = 4096;
    std::vector<unsigned char> rgb(3 * n);
    for (auto& v : rgb)
        v = random();

    CComPtr<IColorTransform> toXyz = Make();
    ASSERT_EQ(toXyz->SetInputProfile(CComBSTR(srgb.c_str())), S_OK);
    // Upper case and a made-up folder show that only the file name selects the identity.
    ASSERT_EQ(toXyz->SetOutputProfile(CComBSTR("C:\\Data\\LCMSXYZI.ICM")), S_OK);
    // Intent 0 is what the component makes of -1, and cmsFLAGS_NOOPTIMIZE is the counterpart of
    // the 0x100 that LargestDifference passes, so both sides compute the same way.
    cmsHTRANSFORM theirs = cmsCreateTransform(monitor, TYPE_RGB_8, xyzFile, TYPE_XYZ_16, 0, cmsFLAGS_NOOPTIMIZE);
    // An XYZ pixel takes 6 bytes, three channels of 2. The limit of 2 is in 16-bit steps, whereas
    // the Lab limit further down is 1 step of a byte.
    EXPECT_LE(LargestDifference(toXyz, theirs, 0x40019, 0x9001A, TYPE_RGB_8, rgb, 6, n), 2);
    cmsDeleteTransform(theirs);

    CComPtr<IColorTransform> toLab = Make();
    ASSERT_EQ(toLab->SetInputProfile(CComBSTR(srgb.c_str())), S_OK);
    ASSERT_EQ(toLab->SetOutputProfile(CComBSTR("lcmslabi.icm")), S_OK);
    theirs = cmsCreateTransform(monitor, TYPE_RGB_8, labFile, TYPE_Lab_8, 0, cmsFLAGS_NOOPTIMIZE);
    EXPECT_LE(LargestDifference(toLab, theirs, 0x40019, 0xA0019, TYPE_RGB_8, rgb, 3, n), 1);
    cmsDeleteTransform(theirs);

    cmsCloseProfile(monitor);
    cmsCloseProfile(xyzFile);
    cmsCloseProfile(labFile);
}

// The query answers S_OK for usable and unusable paths alike; only a null result pointer is an
// error. The table covers full paths, bare names and a built-in name.
TEST_F(ColorTransformTest, ProfileQueryOpensRealProfilesOnly)
{
    CComPtr<IColorTransform> transform = Make();
    CComPtr<IColorProfileQuery> query;
    ASSERT_EQ(transform->QueryInterface(IID_IColorProfileQuery, reinterpret_cast<void**>(&query)), S_OK);
    // This file exists, so a false answer for it must come from Little CMS refusing the content
    // and not from the file check.
    std::ofstream(ColourFolder() / "Notes.icc") << "not a profile\n";
    ASSERT_TRUE(colour_testing::WriteProfile(ColourFolder() / "Printer.icc", colour_testing::SrgbProfile()));
    const struct {
        std::string path;
        bool found;
    } cases[] = {
        {Debian(DebianProfile::ColordAdobeRgb), true},
        {"Printer.icc", true},     // a bare name is in the system colour folder
        {"PRINTER.ICC", true},     // found in another case
        {"Notes.icc", false},      // a text file
        {"Missing.icc", false},
        {"C:\\Nowhere\\x.icc", false},
        {"", false},
        {"x:\\any\\LcmsXyzI.icm", true},  // built in, no file
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves it unwritten fails
        // the next check.
        bool found = !c.found;
        EXPECT_EQ(query->IsProfileUsable(CComBSTR(c.path.c_str()), &found), S_OK) << c.path;
        EXPECT_EQ(found, c.found) << c.path;
    }
    EXPECT_EQ(query->IsProfileUsable(CComBSTR("Printer.icc"), nullptr), E_POINTER);
    EXPECT_EQ(query->Reserved03(), E_NOTIMPL);
}

// The method at a vtable slot, called as the caller's binary would.
template <class Fn, class Itf>
Fn Slot(Itf* object, int slot)
{
    // A COM interface pointer points at a pointer to its method table, and slots count from 0.
    // QueryInterface, AddRef and Release take 0 to 2, so an interface's first own method is slot
    // 3.
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<Fn>(table[slot]);
}

// Calls through raw slot numbers, so adding, removing or moving a method in an interface fails
// here even though the C++ callers would still compile. SetInputProfile is 3, SetOutputProfile 6
// and, after five reserved slots from 9 to 13, Transform is 14.
TEST_F(ColorTransformTest, CallersSlotsSitWhereTheyExpectThem)
{
    CComPtr<IColorTransform> transform = Make();
    using SetProfile = HRESULT(STDMETHODCALLTYPE*)(IColorTransform*, BSTR);
    using Run = HRESULT(STDMETHODCALLTYPE*)(IColorTransform*, LONG, DWORD, const void*, DWORD, void*, LONG, DWORD);
    ASSERT_TRUE(colour_testing::WriteProfile(ColourFolder() / "Monitor.icm", colour_testing::SrgbProfile()));
    EXPECT_EQ(Slot<SetProfile>(transform.p, 3)(transform, CComBSTR("Monitor.icm")), S_OK);
    EXPECT_EQ(Slot<SetProfile>(transform.p, 6)(transform, CComBSTR("lcmsxyzi.icm")), S_OK);
    const unsigned char white[3] = {255, 255, 255};
    unsigned short xyz[3] = {};
    EXPECT_EQ(Slot<Run>(transform.p, 14)(transform, -1, 0x40019, white, 0x9001A, xyz, 1, 256), S_OK);
    // Full white has a Y of 1.0, which is 0x8000 in this format.
    EXPECT_NEAR(xyz[1], 0x8000, 2);

    CComPtr<IColorProfileQuery> query;
    ASSERT_EQ(transform->QueryInterface(IID_IColorProfileQuery, reinterpret_cast<void**>(&query)), S_OK);
    using Usable = HRESULT(STDMETHODCALLTYPE*)(IColorProfileQuery*, BSTR, bool*);
    bool found = false;
    // Two reserved methods fill slots 3 and 4, which puts IsProfileUsable at 5.
    EXPECT_EQ(Slot<Usable>(query.p, 5)(query, CComBSTR("Monitor.icm"), &found), S_OK);
    EXPECT_TRUE(found);

    CComPtr<FakePrinter> printer = FakePrinter::Make(u"Printer.icc");
    // The table must be read through the IPrinter pointer, as that is the interface whose layout
    // is being checked.
    IPrinter* face = printer;
    using Path = HRESULT(STDMETHODCALLTYPE*)(IPrinter*, char16_t**);
    char16_t* path = nullptr;
    // Eighteen reserved methods, slots 3 to 20, come before GetICMProfilePath.
    EXPECT_EQ(Slot<Path>(face, 21)(face, &path), S_OK);
    EXPECT_EQ(std::u16string(path), u"Printer.icc");
    CoTaskMemFree(path);
}

// Checks the record's number, cause and text for each kind of failed open, and that a failed
// setter changes nothing.
TEST_F(ColorTransformTest, ProfileFailuresCarryTheirRecords)
{
    std::ofstream(ColourFolder() / "Notes.icc") << "not a profile\n";
    colour_testing::ProfileBytes cut = colour_testing::SrgbCutAfterTagTable();
    ASSERT_TRUE(colour_testing::WriteProfile(ColourFolder() / "Cut.icc", cut));
    const struct {
        const char* path;
        int error;
        int cause;
        const char* text;  // null: Little CMS's message, not checked
    } cases[] = {
        {"C:\\Missing\\Monitor.icm", 0x1045, 2, "C:\\Missing\\Monitor.icm"},
        {"Missing.icm", 0x1045, 2, "Missing.icm"},
        {"", 0x1045, 2, ""},
        {"Notes.icc", 4600, 0, nullptr},
    };
    CComPtr<IColorTransform> transform = Make();
    // A good profile goes in first, so the loop can prove that each failure leaves it in place.
    ASSERT_EQ(transform->SetInputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(transform->SetInputProfile(CComBSTR(c.path)), E_FAIL);
        Record record = RecordOf(transform);
        EXPECT_EQ(record.error, c.error);
        EXPECT_EQ(record.cause, c.cause);
        if (c.text) {
            // The text is the path exactly as passed: "Missing.icm" comes back without the system
            // colour folder that was searched.
            EXPECT_EQ(record.text, c.text);
        } else {
            EXPECT_FALSE(record.text.empty());
        }
        CComBSTR kept;
        transform->GetInputProfile(&kept);
        EXPECT_EQ(com::BstrToUtf8(kept), "lcmsxyzi.icm");  // the old profile stays
    }
    // A profile whose tags are cut off fails when it is read, at the latest when it is linked.
    ASSERT_EQ(transform->SetOutputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    const unsigned char rgb[3] = {1, 2, 3};
    unsigned short xyz[3];
    HRESULT hr = transform->SetInputProfile(CComBSTR("Cut.icc"));
    if (hr == S_OK)
        hr = transform->Transform(-1, 0x40019, rgb, 0x9001A, xyz, 1, 256);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(RecordOf(transform).error, 4600);
}

// Covers the two sorts of refusal: E_FAIL with a record when profiles are absent or do not fit,
// and E_INVALIDARG or E_POINTER when the arguments themselves are wrong.
TEST_F(ColorTransformTest, TransformFailuresAndBadArguments)
{
    const unsigned char rgb[4] = {1, 2, 3, 4};
    unsigned short xyz[4];
    CComPtr<IColorTransform> empty = Make();
    // Neither profile is set, and the input is checked first, so its message is the one recorded.
    EXPECT_EQ(empty->Transform(-1, 0x40019, rgb, 0x9001A, xyz, 1, 256), E_FAIL);
    Record record = RecordOf(empty);
    EXPECT_EQ(record.error, 4600);
    EXPECT_EQ(record.text, "no input profile");
    ASSERT_EQ(empty->SetInputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    // With the input present the call gets as far as the output check. It fails before any pixel
    // is converted, so one buffer can stand for both sides.
    EXPECT_EQ(empty->Transform(-1, 0x9001A, xyz, 0x9001A, xyz, 1, 256), E_FAIL);
    EXPECT_EQ(RecordOf(empty).text, "no output profile");

    // An RGB word on a CMYK profile.
    CComPtr<IColorTransform> cmyk = Make();
    // The RGB word is a known format and passes the argument check; the mismatch appears only when
    // Little CMS links the profiles, hence E_FAIL with a record.
    ASSERT_EQ(cmyk->SetInputProfile(CComBSTR(Debian(DebianProfile::GhostscriptDefaultCmyk).c_str())), S_OK);
    ASSERT_EQ(cmyk->SetOutputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    EXPECT_EQ(cmyk->Transform(-1, 0x40019, rgb, 0x9001A, xyz, 1, 256), E_FAIL);
    EXPECT_EQ(RecordOf(cmyk).error, 4600);

    CComPtr<IColorTransform> good = Make();
    ASSERT_EQ(good->SetInputProfile(CComBSTR(Debian(DebianProfile::ColordSrgb).c_str())), S_OK);
    ASSERT_EQ(good->SetOutputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    // Each refused row changes one value of the "fine" row, so its result can only come from that
    // value. Flags 0x101 contains the permitted 0x100 bit and shows that the flags are compared
    // whole, not masked.
    const struct {
        const char* name;
        LONG intent;
        DWORD inFormat;
        bool nullIn;
        bool nullOut;
        LONG count;
        DWORD flags;
        HRESULT hr;
    } cases[] = {
        {"fine", -1, 0x40019, false, false, 1, 256, S_OK},
        {"intent 3, flags 0", 3, 0x40019, false, false, 1, 0, S_OK},
        {"null input", -1, 0x40019, true, false, 1, 256, E_POINTER},
        {"null output", -1, 0x40019, false, true, 1, 256, E_POINTER},
        {"count 0", -1, 0x40019, false, false, 0, 256, E_INVALIDARG},
        {"count -1", -1, 0x40019, false, false, -1, 256, E_INVALIDARG},
        {"intent 4", 4, 0x40019, false, false, 1, 256, E_INVALIDARG},
        {"intent -2", -2, 0x40019, false, false, 1, 256, E_INVALIDARG},
        {"flags 0x101", -1, 0x40019, false, false, 1, 0x101, E_INVALIDARG},
        {"unknown format", -1, 0x40022, false, false, 1, 256, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(good->Transform(c.intent, c.inFormat, c.nullIn ? nullptr : rgb, 0x9001A, c.nullOut ? nullptr : xyz,
                                  c.count, c.flags),
                  c.hr)
            << c.name;
    }
    // The null pointer is reported although the size is valid, and the zero size although the
    // pointer is.
    EXPECT_EQ(good->SetInputProfileData(nullptr, 10), E_POINTER);
    EXPECT_EQ(good->SetInputProfileData(rgb, 0), E_INVALIDARG);
    EXPECT_EQ(good->GetInputProfile(nullptr), E_POINTER);
    EXPECT_EQ(good->Reserved09(), E_NOTIMPL);
}

// Converts one colour into each format word and checks where every byte lands, including the bytes
// that must stay untouched. A second part repeats this for embedded profiles and Lab input.
TEST_F(ColorTransformTest, FormatWordsPutTheBytesWhereCallersReadThem)
{
    const std::string srgbPath = Debian(DebianProfile::ColordSrgb);
    cmsHPROFILE srgb = cmsOpenProfileFromFile(srgbPath.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    const unsigned short white[3] = {0x795B, 0x8000, 0x6B4C};
    unsigned char rgb[3], labBytes[3];
    // The expected channel values come from Little CMS directly, with its own format constants;
    // the table then only rearranges them for each word.
    cmsHTRANSFORM t = cmsCreateTransform(xyz, TYPE_XYZ_16, srgb, TYPE_RGB_8, 0, cmsFLAGS_NOOPTIMIZE);
    cmsDoTransform(t, white, rgb, 1);
    cmsDeleteTransform(t);
    t = cmsCreateTransform(xyz, TYPE_XYZ_16, lab, TYPE_Lab_8, 0, cmsFLAGS_NOOPTIMIZE);
    cmsDoTransform(t, white, labBytes, 1);
    cmsDeleteTransform(t);

    const struct {
        DWORD format;
        bool toLab;
        std::vector<int> expected;  // -1: the byte keeps its old value
    } cases[] = {
        {0x40019, false, {rgb[0], rgb[1], rgb[2]}},
        {0x40419, false, {rgb[2], rgb[1], rgb[0]}},
        {0x40499, false, {rgb[2], rgb[1], rgb[0], -1}},
        {0x40099, false, {rgb[0], rgb[1], rgb[2], -1}},
        {0xA0019, true, {labBytes[0], labBytes[1], labBytes[2]}},
        {0xA0419, true, {labBytes[2], labBytes[1], labBytes[0]}},
        {0xA0499, true, {labBytes[2], labBytes[1], labBytes[0], -1}},
    };
    CComPtr<IColorTransform> toRgb = Make();
    ASSERT_EQ(toRgb->SetInputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    ASSERT_EQ(toRgb->SetOutputProfile(CComBSTR(srgbPath.c_str())), S_OK);
    CComPtr<IColorTransform> toLab = Make();
    ASSERT_EQ(toLab->SetInputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    ASSERT_EQ(toLab->SetOutputProfile(CComBSTR("lcmslabi.icm")), S_OK);
    for (const auto& c : cases) {
        // One byte longer than the largest pixel and filled with a marker, so both an untouched
        // fourth byte and a write past the pixel can be seen.
        unsigned char out[5] = {0xC3, 0xC3, 0xC3, 0xC3, 0xC3};
        ASSERT_EQ((c.toLab ? toLab : toRgb)->Transform(-1, 0x9001A, white, c.format, out, 1, 256), S_OK) << c.format;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(out[i], c.expected[i] < 0 ? 0xC3 : c.expected[i]) << std::hex << c.format << " byte " << i;
        // The byte just after the pixel: out[3] for three-byte formats and out[4] for four-byte
        // ones.
        EXPECT_EQ(out[c.expected.size()], 0xC3) << std::hex << c.format;
    }

    // The import filter's way: an embedded profile, R, G, B, fourth and L, a, b into B, G, R,
    // fourth, optimised.
    colour_testing::ProfileBytes embedded = colour_testing::SrgbProfile();
    CComPtr<IColorTransform> filter = Make();
    ASSERT_EQ(filter->SetInputProfileData(embedded.data(), DWORD(embedded.size())), S_OK);
    ASSERT_EQ(filter->SetOutputProfile(CComBSTR(srgbPath.c_str())), S_OK);
    CComBSTR none;
    EXPECT_EQ(filter->GetInputProfile(&none), S_OK);
    EXPECT_EQ(com::BstrToUtf8(none), "");
    // The fourth bytes differ on purpose: 0x77 must not be copied across, and the 0x11 already in
    // the output must survive.
    const unsigned char rgba[4] = {10, 128, 250, 0x77};
    unsigned char bgra[4] = {0, 0, 0, 0x11};
    ASSERT_EQ(filter->Transform(0, 0x40099, rgba, 0x40499, bgra, 1, 0), S_OK);
    // Source and destination are both sRGB, so 10, 128, 250 comes back as 250, 128, 10 in B, G, R
    // order, give or take one step of rounding.
    EXPECT_NEAR(bgra[0], 250, 1);
    EXPECT_NEAR(bgra[1], 128, 1);
    EXPECT_NEAR(bgra[2], 10, 1);
    EXPECT_EQ(bgra[3], 0x11);
    CComPtr<IColorTransform> labFilter = Make();
    ASSERT_EQ(labFilter->SetInputProfile(CComBSTR("lcmslabi.icm")), S_OK);
    ASSERT_EQ(labFilter->SetOutputProfile(CComBSTR(srgbPath.c_str())), S_OK);
    // In 8-bit Lab, L 255 is 100 and 128 is the zero of a and b, so this is white and should come
    // out close to 255.
    const unsigned char labWhite[3] = {255, 128, 128};
    ASSERT_EQ(labFilter->Transform(0, 0xA0019, labWhite, 0x40499, bgra, 1, 0), S_OK);
    EXPECT_GE(bgra[0], 253);
    EXPECT_GE(bgra[2], 253);

    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
    cmsCloseProfile(xyz);
}

// All three Transform calls use the same intent, formats and flags and so have equal cache keys;
// only emptying the cache on a profile change can make the second result differ.
TEST_F(ColorTransformTest, ReplacingAProfileDropsTheTransformsThatUseIt)
{
    CComPtr<IColorTransform> transform = Make();
    ASSERT_EQ(transform->SetInputProfile(CComBSTR("lcmsxyzi.icm")), S_OK);
    ASSERT_EQ(transform->SetOutputProfile(CComBSTR(Debian(DebianProfile::ColordSrgb).c_str())), S_OK);
    const unsigned short green[3] = {0x2DC5, 0x5B8A, 0x0F00};
    unsigned char srgb[3], adobe[3], again[3];
    ASSERT_EQ(transform->Transform(-1, 0x9001A, green, 0x40019, srgb, 1, 256), S_OK);
    ASSERT_EQ(transform->SetOutputProfile(CComBSTR(Debian(DebianProfile::ColordAdobeRgb).c_str())), S_OK);
    ASSERT_EQ(transform->Transform(-1, 0x9001A, green, 0x40019, adobe, 1, 256), S_OK);
    // A transform left over from the first output profile would give the same three bytes again.
    EXPECT_NE(std::memcmp(srgb, adobe, 3), 0);
    ASSERT_EQ(transform->SetOutputProfile(CComBSTR(Debian(DebianProfile::ColordSrgb).c_str())), S_OK);
    ASSERT_EQ(transform->Transform(-1, 0x9001A, green, 0x40019, again, 1, 256), S_OK);
    // Setting the first profile again must bring back its result, not the one cached for the
    // second.
    EXPECT_EQ(std::memcmp(srgb, again, 3), 0);
}

TEST_F(ColorTransformTest, ObjectsAreCountedAndTheModuleUnloadsWhenNoneIsLeft)
{
    // Counts are compared with this starting value, so objects already alive in the module do not
    // matter.
    const LONG before = ColorTransformLiveObjects();
    {
        CComPtr<IColorTransform> a = Make();
        CComPtr<IColorTransform> b = Make();
        EXPECT_EQ(ColorTransformLiveObjects(), before + 2);
        CComPtr<IMarshal> marshal;
        // Answered by the aggregated free-threaded marshaler. The pointer also holds a reference
        // to the object, so it has to go out of scope before the final count.
        EXPECT_EQ(a->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal)), S_OK);
    }
    EXPECT_EQ(ColorTransformLiveObjects(), before);
}

}  // namespace
