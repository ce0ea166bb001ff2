// What the CcmBridge tests share: the process's framework host (one per process, since its end
// closes the service locator; made in the first test's data root and ended after the last test
// in a data root of its own), a per-test scope that registers the colour-transform module in the
// test's data root, points the settings store's data directory somewhere and puts a monitor
// profile in place, and the checks of a thrown COmbraException.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Includes/OmbraException.h"
#include "testing/TestHome.h"
#include "testing/colour/ProfileFinder.h"
#include "testing/colour/ProfileWriter.h"
#include "testing/colour/SystemColourFolder.h"
#include "testing/fwhost/FwServiceHost.h"
#include "platform/com/Activation.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"

namespace bridgetest {

class HostEnvironment : public ::testing::Environment {
public:
    static FwServiceHost& Host()
    {
        if (!host_)
            host_ = std::make_unique<FwServiceHost>();
        return *host_;
    }
    void TearDown() override
    {
        if (host_) {
            testing_support::TestHome home;
            host_.reset();
        }
    }

private:
    static inline std::unique_ptr<FwServiceHost> host_;
};

inline const bool kHostEnvironment = (::testing::AddGlobalTestEnvironment(new HostEnvironment), true);

using colour_testing::SystemColourFolder;

// lcms2's built-in sRGB written as the system colour folder's "Monitor.icm".
inline void InstallSrgbMonitor()
{
    ASSERT_TRUE(colour_testing::WriteProfile(SystemColourFolder() / "Monitor.icm", colour_testing::SrgbProfile()));
}

// A Debian profile copied into the system colour folder under `name`; false (with the reason as
// a test failure) when the package is missing.
inline bool InstallDebianProfile(colour_testing::DebianProfile profile, const std::string& name)
{
    std::string why;
    std::string path = colour_testing::FindDebianProfile(profile, why);
    if (path.empty()) {
        ADD_FAILURE() << why;
        return false;
    }
    std::filesystem::copy_file(path, SystemColourFolder() / name, std::filesystem::copy_options::overwrite_existing);
    return true;
}

// Points the real store's data directory at `dataDir` and its monitor profile at the store's
// default, "Monitor.icm", which the colour transform looks up in the system colour folder.
inline void SetColourSettings(FwServiceHost& host, const std::string& dataDir)
{
    ASSERT_TRUE(host.store && host.store->settings);
    EXPECT_EQ(host.store->SetDataDir(dataDir), S_OK) << dataDir;
    EXPECT_EQ(host.store->settings->SetDefaultMonitorProfileString(), S_OK);
}

// One test's set-up: the module registered in the test's data root, the settings store's data
// directory and monitor profile, and lcms2's sRGB as the monitor profile. Ends with ReleaseAll.
class BridgeScope {
public:
    explicit BridgeScope(const std::string& dataDir = "C:\\Data\\", bool srgbMonitor = true)
    {
        FwServiceHost& host = HostEnvironment::Host();
        SetColourSettings(host, dataDir);
        EXPECT_EQ(com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER), S_OK) << com::ModuleLoadErrorText();
        if (srgbMonitor)
            InstallSrgbMonitor();
    }
    ~BridgeScope() { CCcmBridgeApp::ReleaseAll(); }
    BridgeScope(const BridgeScope&) = delete;
    BridgeScope& operator=(const BridgeScope&) = delete;

    FwServiceHost& Host() { return HostEnvironment::Host(); }
};

// The error number of the COmbraException the call throws; -1 when it throws none, -2 for
// another exception.
inline int ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (COmbraException* e) {
        int error = e->GetError();
        e->Delete();
        return error;
    } catch (...) {
        return -2;
    }
    return -1;
}

// One call of each function that needs a transform, on buffers of its own.
struct GuardedCall {
    const char* name;
    std::function<void()> call;
};
inline std::vector<GuardedCall> TransformCalls()
{
    struct Buffers {
        unsigned short xyz[3] = {0x795B, 0x8000, 0x6B4C};
        unsigned char bytes[4] = {};
        unsigned int pixel = 0;
        float out[3] = {};
    };
    auto b = std::make_shared<Buffers>();
    return {
        {"RGBToXYZ", [b] { RGBToXYZ({1.f, 2.f, 3.f}, b->out); }},
        {"XYZToRGB floats", [b] { XYZToRGB({1.f, 2.f, 3.f}, b->out); }},
        {"XYZToRGB pixel", [b] { XYZToRGB(b->xyz, b->bytes); }},
        {"XYZToRGB n", [b] { XYZToRGB(b->xyz, b->bytes, 1); }},
        {"XYZToRGB 16-bit", [b] { XYZToRGB(b->xyz, b->out); }},
        {"TRCToMultipliedXYZ", [b] { TRCToMultipliedXYZ(&b->pixel, b->xyz, 1); }},
        {"MultipliedXYZToLab", [b] { MultipliedXYZToLab(b->xyz, &b->pixel, 1); }},
        {"MultipliedXYZToLab24", [b] { MultipliedXYZToLab24(b->xyz, &b->pixel, 1); }},
    };
}

}  // namespace bridgetest
