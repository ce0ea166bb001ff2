// CcmBridge's set-up: Initialize's profiles and its failures, ReleaseAll, the settings store's
// absence, and the printer profile query.
#include <gtest/gtest.h>

#include <string>

#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"
#include "Basic/APP/ccmbridge/tests/SpyTransform.h"
#include "platform/colortransform/ColorTransformTesting.h"
#include "platform/com/BStr.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/FakePrinter.h"

namespace {

using bridgetest::BridgeScope;
using bridgetest::ErrorOf;

// Takes the bridge through set-up, tear-down and failing set-up with the real colour-transform
// component, and checks what a caller can see: profile paths, live object counts and the number in
// a thrown COmbraException. Tests that expect Initialize to succeed open a BridgeScope first,
// whose destructor calls ReleaseAll, so the next test starts without transforms. The framework
// host is shared by the whole process, so a test that takes away or replaces its settings store
// has to put the store back.
std::string InputOf(IColorTransform* transform)
{
    CComBSTR path;
    EXPECT_EQ(transform->GetInputProfile(&path), S_OK);
    return com::BstrToUtf8(path);
}

std::string OutputOf(IColorTransform* transform)
{
    CComBSTR path;
    EXPECT_EQ(transform->GetOutputProfile(&path), S_OK);
    return com::BstrToUtf8(path);
}

TEST(CcmBridgeInitialize, SetsTheThreeTransformsProfilesWithOrWithoutTrailingSeparator)
{
    for (const char* dataDir : {"C:\\Data", "C:\\Data\\"}) {
        SCOPED_TRACE(dataDir);
        BridgeScope scope(dataDir);
        // Must come after the BridgeScope: the spy fetches the real class object, which needs the
        // module registered. It is also destroyed first, while the module is still in place.
        bridgetest::SpyScope spy;
        ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
        EXPECT_EQ(IsFactoryInitialized(), 1);
        auto& objects = spy.Log().objects;
        ASSERT_EQ(objects.size(), 3u);
        // The log doesn't own these pointers. They stay valid here because the bridge still holds
        // the spies, and each spy holds its real object.
        EXPECT_EQ(InputOf(objects[0]), "C:\\Data\\lcmsxyzi.icm");
        EXPECT_EQ(OutputOf(objects[0]), "Monitor.icm");
        EXPECT_EQ(InputOf(objects[1]), "Monitor.icm");
        EXPECT_EQ(OutputOf(objects[1]), "C:\\Data\\lcmsxyzi.icm");
        // The comparison is case-sensitive, so the capital L, unlike the first two transforms'
        // lower-case path, is part of what is checked.
        EXPECT_EQ(InputOf(objects[2]), "C:\\Data\\Lcmsxyzi.icm");
        EXPECT_EQ(OutputOf(objects[2]), "C:\\Data\\Lcmslabi.icm");
    }
}

TEST(CcmBridgeInitialize, SecondInitializeMakesNothingAndReleaseAllThenInitializeRestores)
{
    BridgeScope scope;
    // Counts are compared with this baseline, so objects alive before the test don't matter. A
    // second Initialize must leave before + 3, not before + 6.
    const LONG before = ColorTransformLiveObjects();
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    EXPECT_EQ(ColorTransformLiveObjects(), before + 3);
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    EXPECT_EQ(ColorTransformLiveObjects(), before + 3);

    EXPECT_EQ(CCcmBridgeApp::ReleaseAll(), 1);
    EXPECT_EQ(ColorTransformLiveObjects(), before);
    EXPECT_EQ(IsFactoryInitialized(), 1);  // the flag stays
    float rgb[3];
    EXPECT_EQ(ErrorOf([&] { XYZToRGB({50.f, 50.f, 50.f}, rgb); }), kCcmConversionError);

    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    // ErrorOf gives -1 when nothing is thrown, so this is the success case.
    EXPECT_EQ(ErrorOf([&] { XYZToRGB({50.f, 50.f, 50.f}, rgb); }), -1);
}

TEST(CcmBridgeInitialize, AfterReleaseAllEveryTransformFunctionThrows4600)
{
    BridgeScope scope;
    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    ASSERT_EQ(CCcmBridgeApp::ReleaseAll(), 1);
    for (const auto& c : bridgetest::TransformCalls())
        EXPECT_EQ(ErrorOf(c.call), kCcmConversionError) << c.name;
    float out[3];
    // The spaces stay after ReleaseAll.
    EXPECT_EQ(ErrorOf([&] { LabToXYZ({50.f, 0.f, 0.f}, out); }), -1);
}

TEST(CcmBridgeInitialize, WithoutSettingsStoreLogsOneErrorAndConversionsThrow4600)
{
    BridgeScope scope;
    DllReleaseOmbraRegistry();
    scope.Host().logger->Clear();
    // Initialize still returns 1 without a store. The failure shows only in the log and in later
    // conversions.
    EXPECT_EQ(CCcmBridgeApp::Initialize(), 1);
    int errors = 0;
    // rfind with position 0 matches only at the start of a line, and each match adds 1 to the
    // count.
    for (const auto& line : scope.Host().logger->Lines())
        errors += line.text.rfind("Error: ", 0) == 0;
    EXPECT_EQ(errors, 1);
    float out[3];
    unsigned short xyz[3] = {100, 100, 100};
    unsigned int lab = 0;
    EXPECT_EQ(ErrorOf([&] { XYZToRGB({50.f, 50.f, 50.f}, out); }), kCcmConversionError);  // no profiles
    EXPECT_EQ(ErrorOf([&] { RGBToXYZ({5.f, 5.f, 5.f}, out); }), kCcmConversionError);      // no transform
    EXPECT_EQ(ErrorOf([&] { MultipliedXYZToLab(xyz, &lab, 1); }), kCcmConversionError);
    // The checks above are EXPECTs, so a failed one doesn't stop the shared registry from being
    // restored.
    DllSetOmbraRegistry(scope.Host().Settings());
}

TEST(CcmBridgeInitialize, FailuresReachTheCallerAndLeaveNoTransform)
{
    struct Case {
        const char* name;
        bool registerModule;
        bool monitor;
        int dataDirError;  // non-zero: a store whose data directory fails with this record
        int error;
    };
    const Case cases[] = {
        {"component not registered", false, true, 0, OMBRA_E_CLASSNOTREG},
        {"monitor profile missing", true, false, 0, 0x1045},
        {"data directory fails with its record", true, true, 77, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home each round keeps one case's registration and monitor profile from reaching
        // the next.
        testing_support::TestHome home;  // a registry without the module
        FwServiceHost& host = bridgetest::HostEnvironment::Host();
        bridgetest::SetColourSettings(host, "C:\\Data\\");
        if (c.dataDirError) {
            FakeGeneralSettings& failing = host.UseFakeSettings();
            failing.dataDir = "C:\\Data\\";
            failing.dataDirError = c.dataDirError;
        }
        if (c.registerModule) {
            ASSERT_EQ(com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER), S_OK);
        }
        if (c.monitor) {
            bridgetest::InstallSrgbMonitor();
        }
        const LONG before = ColorTransformLiveObjects();
        // Initialize passes the original number on, unlike conversions, which turn any failure
        // into 4600: record 77 arrives as 77.
        EXPECT_EQ(ErrorOf([] { CCcmBridgeApp::Initialize(); }), c.error);
        EXPECT_EQ(ColorTransformLiveObjects(), before);
        float out[3];
        EXPECT_EQ(ErrorOf([&] { XYZToRGB({50.f, 50.f, 50.f}, out); }), kCcmConversionError);
        host.UseStoreSettings();
    }
}

TEST(CcmBridgePrinterProfile, AsksThePrinterAndTheMonitorTransform)
{
    BridgeScope scope;
    ASSERT_TRUE(bridgetest::InstallDebianProfile(colour_testing::DebianProfile::ColordSrgb, "Printer.icc"));
    CComPtr<FakePrinter> printer = FakePrinter::Make(u"Printer.icc");
    unsigned short* path = nullptr;
    bool found = true;
    // All arguments are valid here; the call fails because Initialize hasn't yet made the monitor
    // transform.
    EXPECT_EQ(ErrorOf([&] { GetActiveICMProfilePath(printer, &path, &found); }), kCcmConversionError);

    ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);
    const struct {
        std::u16string path;
        bool found;
    } cases[] = {{u"Printer.icc", true}, {u"Missing.icc", false}, {u"C:\\Data\\lcmslabi.icm", true}};
    for (const auto& c : cases) {
        printer->path = c.path;
        // Preset to the opposite of the expected answer, so a call that leaves the flag untouched
        // fails the check.
        found = !c.found;
        ASSERT_EQ(ErrorOf([&] { GetActiveICMProfilePath(printer, &path, &found); }), -1);
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(path)), c.path);
        EXPECT_EQ(found, c.found);
        // The returned path belongs to the caller and is freed with the task allocator every
        // round.
        CoTaskMemFree(path);
        path = nullptr;
    }

    printer->error = 1234;
    EXPECT_EQ(ErrorOf([&] { GetActiveICMProfilePath(printer, &path, &found); }), 1234);
    EXPECT_EQ(ErrorOf([&] { GetActiveICMProfilePath(nullptr, &path, &found); }), OMBRA_E_NULLPOINTER);
    // The printer is still set to fail with 1234, so getting OMBRA_E_NULLPOINTER shows that the
    // null output pointer takes precedence over the printer's error.
    EXPECT_EQ(ErrorOf([&] { GetActiveICMProfilePath(printer, nullptr, &found); }), OMBRA_E_NULLPOINTER);
    EXPECT_EQ(ErrorOf([&] { GetActiveICMProfilePath(printer, &path, nullptr); }), OMBRA_E_NULLPOINTER);
}

}  // namespace
