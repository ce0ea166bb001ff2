// End to end: a host registers its services, a component in another apartment reaches the
// settings store, the info-management database and the text manager through the locator, and
// the host's teardown leaves nothing alive and the database whole.
#include <gtest/gtest.h>

#include <string>

#include "testing/fwhost/FwServiceHost.h"
#include "Includes/InfoMgmt.h"
#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "platform/win32/Path.h"
#include "platform/win32/Sqlite.h"

namespace {

TEST(EndToEnd, ComponentInAnotherApartmentUsesTheHostsServices)
{
    {
        FwServiceHost host("C:\\InfoMgmt");
        bool settingsFetched = false;
        int version = 0;
        int set = 0;
        double factor = 0;
        HRESULT warned = E_FAIL;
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
            CComPtr<ITextManager> texts;
            DllGetTextHub(&texts);
            ASSERT_TRUE(texts);
            warned = texts->SetWarningDialog(3);
        });
        EXPECT_TRUE(settingsFetched);
        EXPECT_EQ(version, 20001);
        EXPECT_EQ(set, 3);
        EXPECT_EQ(factor, 0.25);
        EXPECT_EQ(warned, S_OK);
        ASSERT_EQ(host.textManager->warnings.size(), 1u);
        EXPECT_EQ(host.textManager->warnings[0].number, 3);
        EXPECT_EQ(host.textManager->warnings[0].text,
                  "An error occurred during UNICODE string conversion !\nThe application will be continued without "
                  "interruption !");
    }  // the host's teardown: every registration released, ReleaseGIT, no fake alive
    win32::SqliteDatabase raw(win32::ToHostPath("C:\\InfoMgmt\\InfoMgmtBE.sqlite").path,
                              win32::SqliteOptions{.readOnly = true});
    win32::SqliteStatement check = raw.Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

}  // namespace
