// What both end-to-end runs of the locator do from a component's apartment: fetch the settings
// store, read the info-management database's schema version, write one white-factor row and
// read it back; and, after the host's teardown, check that the database file is whole.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Includes/InfoMgmt.h"
#include "Includes/OmbraGlobals.h"
#include "platform/win32/Path.h"
#include "platform/win32/Sqlite.h"

namespace endtoend {

struct DatabaseSeen {
    bool settingsFetched = false;
    int version = 0;
    int set = 0;
    double factor = 0;
};

inline void UseSettingsAndDatabase(DatabaseSeen& seen)
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    seen.settingsFetched = settings != nullptr;
    _ConnectionPtr db;
    DllGetDBConnection(db);
    _RecordsetPtr versions;
    ASSERT_EQ(versions.CreateInstance(), S_OK);
    versions.Open("SELECT * FROM versions ORDER BY version_id DESC", db);
    seen.version = versions.GetInt32("version_id");
    versions.Close();
    db.Execute("INSERT INTO matt_white_factors ([set], upper_c_corr_white) VALUES (3, 0.25)");
    _RecordsetPtr factors;
    ASSERT_EQ(factors.CreateInstance(), S_OK);
    factors.Open("SELECT * FROM matt_white_factors ORDER BY [set]", db, adOpenForwardOnly, adLockReadOnly, adCmdText);
    seen.set = factors.GetInt32("set");
    seen.factor = factors.GetDouble("upper_c_corr_white");
    factors.Close();
}

inline void ExpectSeen(const DatabaseSeen& seen)
{
    EXPECT_TRUE(seen.settingsFetched);
    EXPECT_EQ(seen.version, 20001);
    EXPECT_EQ(seen.set, 3);
    EXPECT_EQ(seen.factor, 0.25);
}

inline void ExpectDatabaseWhole(const char* file)
{
    win32::SqliteDatabase raw(win32::ToHostPath(file).path, win32::SqliteOptions{.readOnly = true});
    win32::SqliteStatement check = raw.Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

}  // namespace endtoend
