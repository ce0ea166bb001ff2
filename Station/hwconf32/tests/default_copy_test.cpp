// The default copy: missing values added, stored ones kept, overwrite mode, sections made.
#include <gtest/gtest.h>

#include <string>

#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/hwconf32/tests/SetupFixture.h"

namespace {

using hwconf32_test::Store;
using hwconf32_test::Stored;

// The defaults live in a tree beside the settings, with the same section names. Tests write to
// this tree, run HDWSETUP_InitDefaultList, and look in the settings tree for the outcome.
std::string DefaultsKey(const std::string& section) { return "Software\\TarvoTrv\\DefaultSettings\\" + section; }

void StoreDefault(const std::string& section, const char* name, const char* text)
{
    station_test::SetUserValue(DefaultsKey(section).c_str(), name, text);
}

// The marker text keeps an absent value apart from one that is stored but empty.
std::string StoredDefault(const std::string& section, const char* name)
{
    return station_test::UserValue(DefaultsKey(section).c_str(), name).value_or("<missing>");
}

class DefaultCopyTest : public hwconf32_test::SetupTest {};

TEST_F(DefaultCopyTest, AddsMissingValuesAndKeepsStoredOnes)
{
    StoreDefault("D", "RPMMin", "300");
    StoreDefault("D", "NewKey", "1");
    Store("D", "RPMMin", "250");
    // The stored text is longer than a 256-byte buffer while its default is short. A copy that
    // took a failed read into a small buffer for a missing value would replace it with "short".
    const std::string longValue(300, 'v');
    Store("D", "Long", longValue.c_str());
    StoreDefault("D", "Long", "short");
    // The opposite direction: a long default has to arrive uncut.
    const std::string longDefault(400, 'd');
    StoreDefault("D", "LongDefault", longDefault.c_str());
    HDWSETUP_InitDefaultList();
    EXPECT_EQ("250", Stored("D", "RPMMin"));
    EXPECT_EQ("1", Stored("D", "NewKey"));
    EXPECT_EQ(longValue, Stored("D", "Long"));
    EXPECT_EQ(longDefault, Stored("D", "LongDefault"));
}

TEST_F(DefaultCopyTest, OverwriteReplacesEveryValueOnce)
{
    StoreDefault("D", "RPMMin", "300");
    // This value is a switch for its section and not a setting: with "1" the stored 250 gives way
    // to the default 300.
    StoreDefault("D", "Overwrite", "1");
    Store("D", "RPMMin", "250");
    HDWSETUP_InitDefaultList();
    EXPECT_EQ("300", Stored("D", "RPMMin"));
    // The copy turns the switch back to "0" in the defaults tree, which is what limits the
    // overwriting to one run. The switch itself is not copied into the settings, as the next line
    // checks.
    EXPECT_EQ("0", StoredDefault("D", "Overwrite"));
    EXPECT_EQ("<missing>", Stored("D", "Overwrite"));
    // The next copy keeps what was stored since.
    Store("D", "RPMMin", "260");
    HDWSETUP_InitDefaultList();
    EXPECT_EQ("260", Stored("D", "RPMMin"));
}

TEST_F(DefaultCopyTest, MakesTheStoreSectionOfEveryDefaultSection)
{
    StoreDefault("1GlobalSettings", "Device", "KOR9112_EL8000");
    // The key is made directly because StoreDefault would put a value into it, and the case needed
    // here is a section with no values at all.
    HKEY empty = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, DefaultsKey("E").c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &empty, nullptr));
    RegCloseKey(empty);
    HDWSETUP_InitDefaultList();
    EXPECT_TRUE(station_test::UserKeyExists(hwconf32_test::SettingsKey("E").c_str()));
    EXPECT_EQ("KOR9112_EL8000", Stored("1GlobalSettings", "Device"));
}

TEST_F(DefaultCopyTest, CopiesOnlyTexts)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, DefaultsKey("D").c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const DWORD number = 7;
    RegSetValueEx(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    // The size of 2 counts the letter and its terminating zero, as REG_SZ data should.
    RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("t"), 2);
    RegCloseKey(key);
    HDWSETUP_InitDefaultList();
    // Type 0 is what a value that is not there gives; a copied number would show REG_DWORD, which
    // is 4.
    EXPECT_EQ(0u, hwconf32_test::StoredType(hwconf32_test::SettingsKey("D"), "Number"));
    EXPECT_EQ("t", Stored("D", "Text"));
}

}  // namespace
