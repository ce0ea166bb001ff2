// The settings store FwServiceHost registers: the real store by default, the fake when a case
// asks for it, and the fake in the store's place once a test reaches for its fields. One host a
// case (ISOLATED), since the host's end closes the locator's table.
#include <gtest/gtest.h>

#include <string>

#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FwServiceHost.h"
#include "platform/com/BStr.h"

namespace {

// The data directory of the store the locator hands out, or the failure's HRESULT as text.
std::string LocatorDataDir()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    if (!settings)
        return "no store";
    CComBSTR dir;
    const HRESULT hr = settings->GetDataDir(&dir);
    return SUCCEEDED(hr) ? com::BstrToUtf8(dir) : "failed " + std::to_string(hr);
}

std::string LocatorInfoMgmtDir()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    CComBSTR dir;
    return settings && SUCCEEDED(settings->GetInfoMgmtDataDir(&dir)) ? com::BstrToUtf8(dir) : "";
}

TEST(FwServiceHostSettings, TheRealStoreUntilATestReachesForTheFake)
{
    FwServiceHost host("C:\\Info");
    ASSERT_TRUE(host.store);
    ASSERT_EQ(host.store->created, S_OK);
    EXPECT_EQ(host.Settings(), host.store->settings.p);
    ASSERT_EQ(host.store->SetDataDir("C:\\Store\\"), S_OK);
    EXPECT_EQ(LocatorDataDir(), "C:\\Store\\");
    EXPECT_EQ(LocatorInfoMgmtDir(), "C:\\Info");

    // A test written against the fake's fields gets the fake, with the host's folder.
    host.settings->dataDir = "C:\\Fake\\";
    EXPECT_EQ(LocatorDataDir(), "C:\\Fake\\");
    EXPECT_EQ(LocatorInfoMgmtDir(), "C:\\Info");
    EXPECT_EQ(host.Settings(), static_cast<IGeneralSettings*>(host.settings.Get()));

    host.UseStoreSettings();
    EXPECT_EQ(LocatorDataDir(), "C:\\Store\\");
    host.UseFakeSettings().dataDirError = 4711;
    EXPECT_EQ(LocatorDataDir(), "failed " + std::to_string(E_FAIL));
    host.UseStoreSettings();
    EXPECT_EQ(LocatorDataDir(), "C:\\Store\\");
}

TEST(FwServiceHostSettings, AHostOfTheFakeMakesNoStore)
{
    FwServiceHost host(FwSettings::Fake);
    EXPECT_FALSE(host.store);
    EXPECT_EQ(LocatorInfoMgmtDir(), "C:\\InfoMgmt");
    host.settings->dataDirError = 4711;
    EXPECT_EQ(LocatorDataDir(), "failed " + std::to_string(E_FAIL));
    host.UseStoreSettings();  // none to go back to: the fake stays
    EXPECT_EQ(host.Settings(), static_cast<IGeneralSettings*>(host.settings.Get()));
    EXPECT_EQ(LocatorDataDir(), "failed " + std::to_string(E_FAIL));
}

}  // namespace
