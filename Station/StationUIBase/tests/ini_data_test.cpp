// CINIData and CINIManager: number forms, read and write-back rules, the INI name and the
// INI-file flag, re-reads.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>

#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/StationUIBase/RegistryKey.h"
#include "platform/win32/Profile.h"

namespace {

using station_test::ReadWhole;
using station_test::UserKeyExists;
using station_test::UserValue;
using station_test::WindowsFile;
using station_test::WriteWhole;

// Each test has an application object of its own, profile in the registry under "TarvoTrv"
// unless the test drops it.
class INIDataTest : public testing::Test {
protected:
    INIDataTest() { app_.SetRegistryKey("TarvoTrv"); }
    // The switch is static and shared by all entries, so a test that turned it off would otherwise
    // stop the write-back in the tests after it. The entries of the test body are already gone
    // when this runs.
    ~INIDataTest() override { CINIData::SetWriteBackSwitch(TRUE); }

    // HKCU\Software\TarvoTrv\<profile>\<section> value <key>.
    static std::optional<std::string> Stored(const char* profile, const char* section, const char* key)
    {
        // For entries that name a profile of their own, such as TraceScope; without one the
        // application's name, StationTest, takes this place in the path.
        const std::string path = std::string("Software\\TarvoTrv\\") + profile + "\\" + section;
        return UserValue(path.c_str(), key);
    }

    CWinApp app_{"StationTest"};
};

TEST_F(INIDataTest, NumberForms)
{
    {
        // A number given as default is held as an unsigned 16-bit value: -1 becomes 65535, and
        // reading it back as a long does not restore the sign.
        CINIData fresh("S", "Number", -1);
        EXPECT_STREQ("65535", fresh.GetString());
        EXPECT_EQ(65535, fresh.GetLong());
    }
    // SetWord keeps the low 16 bits, so 70000 - 65536 = 4464, while SetInt and SetLong keep sign
    // and size. SetDouble always prints five decimals.
    struct Case {
        const char* what;
        void (*set)(CINIData&);
        const char* text;
    } cases[] = {
        {"SetDouble(0.1)", [](CINIData& e) { e.SetDouble(0.1); }, "0.10000"},
        {"SetDouble(-2.5)", [](CINIData& e) { e.SetDouble(-2.5); }, "-2.50000"},
        {"SetWord(70000)", [](CINIData& e) { e.SetWord(70000); }, "4464"},
        {"SetWord(-1)", [](CINIData& e) { e.SetWord(-1); }, "65535"},
        {"SetInt(-42)", [](CINIData& e) { e.SetInt(-42); }, "-42"},
        {"SetLong(2147483647)", [](CINIData& e) { e.SetLong(2147483647); }, "2147483647"},
        {"SetString", [](CINIData& e) { e.SetString("x y"); }, "x y"},
    };
    for (const Case& c : cases) {
        // Write-back stays on, so each form is stored and the next entry starts with it; the
        // setter replaces that text before the comparison.
        CINIData entry("S", "Form", "");
        c.set(entry);
        EXPECT_STREQ(c.text, entry.GetString()) << c.what;
    }
}

TEST_F(INIDataTest, NumbersParseLikeTheCRuntime)
{
    // Numbers are parsed from the first 64 characters. Cutting this text loses only zeros, so it
    // still reads 1.5, whereas the next one has 2 + 62 + 1 = 65 characters and loses its only
    // nonzero digit.
    const std::string longOne = "1.5" + std::string(67, '0');         // 70 characters
    const std::string cutAway = "0." + std::string(62, '0') + "1";     // 65: the 1 is cut
    // The two readings differ beyond the fraction: "1e3" is 1000 as a double but 1 as a long,
    // which stops at the letter, and a number too large for a long is held at 2147483647.
    struct Case {
        std::string text;
        double asDouble;
        LONG asLong;
    } cases[] = {
        {longOne, 1.5, 1},  {cutAway, 0.0, 0},   {"abc", 0.0, 0},         {"  12abc", 12.0, 12},
        {"-7", -7.0, -7},   {"1e3", 1000.0, 1},  {"99999999999", 99999999999.0, 2147483647},
        {"", 0.0, 0},       {"+3.25", 3.25, 3},
    };
    for (const Case& c : cases) {
        CINIData entry("S", "Parse", "");
        entry.SetString(c.text.c_str());
        EXPECT_DOUBLE_EQ(c.asDouble, entry.GetDouble()) << c.text;
        EXPECT_EQ(c.asLong, entry.GetLong()) << c.text;
        EXPECT_EQ(c.asLong, entry.GetInt()) << c.text;
        entry.SetWriteBack(FALSE);
    }
}

TEST_F(INIDataTest, NumbersIgnoreTheProcessLocale)
{
    // Copied before the switch, since the returned buffer may change with the next setlocale call.
    // The checks up to the restore are EXPECTs, which do not leave the test early.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "de_DE.UTF-8")) << "locale de_DE.UTF-8 is missing";
    CINIData entry("S", "Locale", "1.5");
    EXPECT_DOUBLE_EQ(1.5, entry.GetDouble());
    entry.SetDouble(0.25);
    EXPECT_STREQ("0.25000", entry.GetString());
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(INIDataTest, AMissingEntryLandsWithItsDefault)
{
    { CINIData entry("Window", "Left", "10"); }
    // The entry was never set, yet its default is stored when it is destroyed, because the value
    // was missing.
    EXPECT_EQ("10", UserValue("Software\\TarvoTrv\\StationTest\\Window", "Left").value_or("-"));
}

TEST_F(INIDataTest, AnUnchangedEntryLeavesAnotherWritersValue)
{
    app_.WriteProfileString("Window", "Top", "1");
    {
        CINIData entry("Window", "Top", "0");
        EXPECT_STREQ("1", entry.GetString());
        app_.WriteProfileString("Window", "Top", "2");  // another writer, meanwhile
    }
    // The entry compares its text with what it read, "1", and finds no change. Writing regardless
    // would have put "1" over the newer "2".
    EXPECT_EQ("2", UserValue("Software\\TarvoTrv\\StationTest\\Window", "Top").value_or("-"));
}

TEST_F(INIDataTest, AChangedEntryIsWrittenBack)
{
    app_.WriteProfileString("Window", "Top", "1");
    {
        CINIData entry("Window", "Top", "0");
        // The text "5" now differs from the "1" read at construction, which is what makes the
        // destructor write.
        entry.SetInt(5);
    }
    EXPECT_EQ("5", UserValue("Software\\TarvoTrv\\StationTest\\Window", "Top").value_or("-"));
}

TEST_F(INIDataTest, NoWriteBackWhileTheSwitchOrTheFlagIsOff)
{
    EXPECT_TRUE(CINIData::GetWriteBackSwitch());
    // Setting the switch returns its former state, here TRUE from the line above.
    EXPECT_TRUE(CINIData::SetWriteBackSwitch(FALSE));
    {
        CINIData entry("Off", "Switch", "1");
        entry.SetString("2");
        // The switch does not touch the entry's own flag; either of them being off is enough to
        // prevent the write.
        EXPECT_TRUE(entry.GetWriteBack());
    }
    // Back on before the second block, so that only the entry's flag can hold back that write.
    CINIData::SetWriteBackSwitch(TRUE);
    {
        CINIData entry("Off", "Flag", "1");
        entry.SetString("2");
        entry.SetWriteBack(FALSE);
    }
    EXPECT_FALSE(UserValue("Software\\TarvoTrv\\StationTest\\Off", "Switch").has_value());
    EXPECT_FALSE(UserValue("Software\\TarvoTrv\\StationTest\\Off", "Flag").has_value());
}

TEST_F(INIDataTest, WriteAndWriteAllAlwaysWrite)
{
    app_.WriteProfileString("All", "A", "a");
    // With the switch off the destructors write nothing, so whatever arrives in the registry comes
    // from Write or WriteAll.
    CINIData::SetWriteBackSwitch(FALSE);
    CINIData a("All", "A", "");
    CINIData b("All", "B", "b");
    // The entry's own text has not changed, so only a write without the usual comparison can bring
    // "a" back.
    app_.WriteProfileString("All", "A", "changed");
    EXPECT_TRUE(a.Write());
    EXPECT_EQ("a", UserValue("Software\\TarvoTrv\\StationTest\\All", "A").value_or("-"));
    app_.WriteProfileString("All", "A", "changed");
    // Reaches both living entries without being handed them, including b, whose value was not
    // stored before.
    CINIManager::WriteAll();
    EXPECT_EQ("a", UserValue("Software\\TarvoTrv\\StationTest\\All", "A").value_or("-"));
    EXPECT_EQ("b", UserValue("Software\\TarvoTrv\\StationTest\\All", "B").value_or("-"));
}

TEST_F(INIDataTest, AnININameIsTheProfileNameWhileTheEntryWorks)
{
    // Pointers are kept, not texts: EXPECT_EQ compares addresses, so even an equal copy put into
    // the application object would fail.
    const LPCSTR name = app_.m_pszProfileName;
    const LPCSTR key = app_.m_pszRegistryKey;
    {
        CINIData entry("TraceScope", "LOGData", "Level", "0", FALSE);
        entry.SetString("33");
        EXPECT_EQ(name, app_.m_pszProfileName);
    }
    EXPECT_EQ(name, app_.m_pszProfileName);
    EXPECT_EQ(key, app_.m_pszRegistryKey);
    EXPECT_EQ("33", Stored("TraceScope", "LOGData", "Level").value_or("-"));
}

TEST_F(INIDataTest, TheINIFileFlagKeepsTheEntryInItsFile)
{
    // The file must exist before the entry is built, since the constructor reads it and would
    // otherwise take "default".
    WriteWhole(WindowsFile("X.INI"), "[S]\nK=from file\n");
    {
        CINIData entry("X.INI", "S", "K", "default", TRUE);
        EXPECT_STREQ("from file", entry.GetString());
        entry.SetString("changed");
    }
    char value[64] = {};
    GetPrivateProfileString("S", "K", "", value, sizeof value, "X.INI");
    EXPECT_STREQ("changed", value);
    // The registry key of the application is set all along, yet no key named after the file
    // appears: the flag, not the application, decides where the entry goes.
    EXPECT_FALSE(UserKeyExists("Software\\TarvoTrv\\X.INI"));
    EXPECT_STREQ("TarvoTrv", app_.m_pszRegistryKey);
}

TEST_F(INIDataTest, WithoutARegistryKeyTheINIFileOfTheNameHoldsTheEntry)
{
    // Must come before the entry, whose reading and write-back depend on whether the application
    // has a registry key. The name is used as the file name as it stands, without an added
    // extension.
    DropRegistryKey(&app_);
    { CINIData entry("TraceScope", "LOGData", "File", "C:\\TEMP\\TRVSERV.TSC", FALSE); }
    EXPECT_NE(std::string::npos, ReadWhole(WindowsFile("TraceScope")).find("File=C:\\TEMP\\TRVSERV.TSC"));
}

TEST_F(INIDataTest, ReadProfileRefreshesFromItsOwnProfile)
{
    CINIData entry("Settings", "1GlobalSettings", "Path", "C:\\PATT\\", FALSE);
    EXPECT_STREQ("C:\\PATT\\", entry.GetString());
    // Missing or empty stored text: the held text stays.
    EXPECT_TRUE(entry.ReadProfile());
    EXPECT_STREQ("C:\\PATT\\", entry.GetString());
    // An empty value is present but holds no text, so the refresh treats it like a missing one and
    // still returns TRUE.
    station_test::SetUserValue("Software\\TarvoTrv\\Settings\\1GlobalSettings", "Path", "");
    EXPECT_TRUE(entry.ReadProfile());
    EXPECT_STREQ("C:\\PATT\\", entry.GetString());
    // Another process stored a text: it replaces the held one.
    station_test::SetUserValue("Software\\TarvoTrv\\Settings\\1GlobalSettings", "Path", "D:\\X\\");
    EXPECT_TRUE(entry.ReadProfile());
    EXPECT_STREQ("D:\\X\\", entry.GetString());
    // The form with a default reads as the constructor does.
    station_test::SetUserValue("Software\\TarvoTrv\\Settings\\1GlobalSettings", "Path", "");
    // Here the empty stored value counts: it exists, so the default is not used, the held text
    // becomes empty, and the result is FALSE because there is no text.
    EXPECT_FALSE(entry.ReadProfile("ignored"));
    EXPECT_STREQ("", entry.GetString());

    // An entry built without an INI name has no profile of its own to read, so both forms return
    // FALSE and leave "7" in place.
    CINIData plain("Window", "Top", "7");
    plain.SetWriteBack(FALSE);
    EXPECT_FALSE(plain.ReadProfile());
    EXPECT_FALSE(plain.ReadProfile("x"));
    EXPECT_STREQ("7", plain.GetString());
}

TEST_F(INIDataTest, ReadReportsWhetherTheValueHoldsText)
{
    CINIData entry("S", "Empty", "");
    // The value is missing, so the default becomes the text: an empty one gives FALSE, "d" gives
    // TRUE.
    EXPECT_FALSE(entry.Read(""));
    EXPECT_TRUE(entry.Read("d"));
    EXPECT_STREQ("d", entry.GetString());
    entry.SetWriteBack(FALSE);
}

}  // namespace
