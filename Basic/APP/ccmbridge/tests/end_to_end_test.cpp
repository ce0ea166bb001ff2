// A caller's way through CcmBridge on a fresh data root: the host registers its services and the
// component, the operator's monitor profile is Adobe RGB (1998), a 64 × 64 TRC tile goes into
// multiplied XYZ and back, the printer's profile is found, and at the end nothing is left alive.
// One process for the one host it needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "Basic/APP/ccmbridge/tests/BridgeTestSupport.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/FakePrinter.h"

STDAPI DllCanUnloadNow();  // the colour-transform module's

namespace {

TEST(CcmBridgeEndToEnd, TileRoundTripAndPrinterProfileOnAdobeRgbMonitor)
{
    {
        FwServiceHost host;
        bridgetest::SetColourSettings(host, win32::ToWindowsPath(std::filesystem::current_path()));
        ASSERT_EQ(com::RegisterServerModule(TARVO_COLORTRANSFORM_SERVER), S_OK) << com::ModuleLoadErrorText();
        ASSERT_TRUE(bridgetest::InstallDebianProfile(colour_testing::DebianProfile::ColordAdobeRgb, "Monitor.icm"));
        ASSERT_TRUE(bridgetest::InstallDebianProfile(colour_testing::DebianProfile::ColordAdobeRgb, "AdobeRGB1998.icc"));
        ASSERT_EQ(CCcmBridgeApp::Initialize(), 1);

        const int n = 64 * 64;
        std::mt19937 random(6464);
        std::vector<unsigned int> tile(n);
        for (auto& pixel : tile)
            pixel = random();
        std::vector<unsigned short> xyz(3 * n);
        TRCToMultipliedXYZ(tile.data(), xyz.data(), n);
        std::vector<unsigned char> back(4 * n);
        XYZToRGB(xyz.data(), back.data(), n);
        int misses = 0;
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 3; ++c) {
                const int original = (tile[i] >> (8 * c)) & 0xFF;
                // A code of 0 to 2 beside a strong channel is finer than one step of the 16-bit
                // XYZ encoding, so it comes back within 2.
                const int allowed = original <= 2 ? 2 : 1;
                if (std::abs(int(back[4 * i + c]) - original) > allowed && ++misses < 10)
                    ADD_FAILURE() << "pixel " << i << " channel " << c << ": " << original << " came back as "
                                  << int(back[4 * i + c]);
            }
        }
        EXPECT_EQ(misses, 0);

        CComPtr<FakePrinter> printer = FakePrinter::Make(u"AdobeRGB1998.icc");
        unsigned short* path = nullptr;
        bool found = false;
        GetActiveICMProfilePath(printer, &path, &found);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(path)), u"AdobeRGB1998.icc");
        EXPECT_TRUE(found);
        CoTaskMemFree(path);
        printer.Release();

        EXPECT_EQ(CCcmBridgeApp::ReleaseAll(), 1);
        EXPECT_EQ(DllCanUnloadNow(), S_OK);
    }
    EXPECT_EQ(FwLiveObjects(), 0);
}

}  // namespace
