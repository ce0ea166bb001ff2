// End to end over the real settings store: a host starts the framework's services, a component
// in another apartment reaches the settings store and the info-management database through the
// locator, and the host's teardown leaves nothing alive and the database whole.
#include <gtest/gtest.h>

#include <string>

#include "testing/fwhost/FwFrameworkHost.h"
#include "Includes/InfoMgmt.h"
#include "platform/com/AtlBase.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/Sqlite.h"

namespace {

TEST(EndToEndFramework, ComponentInAnotherApartmentUsesTheRealSettingsStore)
{
    {
        FwFrameworkHost host(TARVO_REGISTRYUNIT_SERVER);
        ASSERT_TRUE(host.settings);
        ASSERT_TRUE(CreateDirectory("C:\\InfoMgmt", nullptr));
        CComBSTR infoDir(u"C:\\InfoMgmt");
        ASSERT_EQ(host.settings->SetInfoMgmtDataDir(infoDir), S_OK);
        bool settingsFetched = false;
        int version = 0;
        int set = 0;
        double factor = 0;
        host.RunInOtherApartment([&] {
            CComPtr<IGeneralSettings> settings;
            DllGetOmbraRegistry(&settings);
            settingsFetched = settings != nullptr;
            _ConnectionPtr db;
            DllGetDBConnection(db);
            _RecordsetPtr versions;
            ASSERT_EQ(versions.CreateInstance(), S_OK);
            versions.Open("SELECT * FROM versions ORDER BY version_id DESC", db);
            version = versions.GetInt32("version_id");
            versions.Close();
            db.Execute("INSERT INTO matt_white_factors ([set], upper_c_corr_white) VALUES (3, 0.25)");
            _RecordsetPtr factors;
            ASSERT_EQ(factors.CreateInstance(), S_OK);
            factors.Open("SELECT * FROM matt_white_factors ORDER BY [set]", db, adOpenForwardOnly, adLockReadOnly,
                         adCmdText);
            set = factors.GetInt32("set");
            factor = factors.GetDouble("upper_c_corr_white");
            factors.Close();
        });
        EXPECT_TRUE(settingsFetched);
        EXPECT_EQ(version, 20001);
        EXPECT_EQ(set, 3);
        EXPECT_EQ(factor, 0.25);
    }  // the host's teardown: every registration released, ReleaseGIT, nothing alive
    win32::SqliteDatabase raw(win32::ToHostPath("C:\\InfoMgmt\\InfoMgmtBE.sqlite").path,
                              win32::SqliteOptions{.readOnly = true});
    win32::SqliteStatement check = raw.Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

}  // namespace
