/*
 * Checks where CWinApp keeps its profile settings and that reads follow changes made elsewhere.
 * With m_pszRegistryKey set, an entry lies in the current user's registry under that key, the
 * profile name and the section; without it, in the INI file called m_pszProfileName. The tests
 * write through the application object and look at the store with RegistryText and IniText, which
 * bypass it. Some fork a child that changes the registry as a second process would.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testing/TestHome.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Profile.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

// The REG_SZ text of a value, or "<missing>".
std::string RegistryText(const char* keyPath, const char* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<missing>";
    // Suits short texts only: a longer value fails the query and reads as "<missing>".
    char data[256] = {};
    DWORD type = 0, size = sizeof(data);
    LSTATUS status = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return "<missing>";
    // A value of another type is shown by its type number, which lets a test check how an integer
    // was stored.
    return type == REG_SZ ? std::string(data) : "<type " + std::to_string(type) + ">";
}

// The default "<missing>" stands for an entry, section or file that is not there, so it can be
// compared like the result of RegistryText.
std::string IniText(const char* file, const char* section, const char* key)
{
    char data[256] = {};
    GetPrivateProfileString(section, key, "<missing>", data, sizeof(data), file);
    return data;
}

class CWinAppTest : public testing::Test {
protected:
    // Each test gets a new state. The application objects are locals of the test body and so are
    // gone before this member is destroyed.
    AFX_MODULE_STATE module_{"profile"};
};

TEST_F(CWinAppTest, WithARegistryKeyTheProfileLivesInTheRegistry)
{
    CWinApp app("Settings", &module_);
    app.SetRegistryKey("TarvoTrv");
    EXPECT_STREQ(app.m_pszRegistryKey, "TarvoTrv");
    EXPECT_STREQ(app.m_pszProfileName, "Settings");  // the application's name

    ASSERT_TRUE(app.WriteProfileString("S", "K", "v"));
    EXPECT_EQ(RegistryText("Software\\TarvoTrv\\Settings\\S", "K"), "v");
    // The entry goes to one store only, so no INI entry may appear under the same profile name.
    EXPECT_EQ(IniText("Settings", "S", "K"), "<missing>");
    EXPECT_STREQ(app.GetProfileString("S", "K"), "v");
    EXPECT_STREQ(app.GetProfileString("s", "k", "default"), "v");  // names compare case-insensitively

    ASSERT_TRUE(app.WriteProfileInt("S", "N", -2));
    // The value travels as an unsigned number, and the cast brings the sign back.
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("S", "N", 7)), -2);
    EXPECT_EQ(RegistryText("Software\\TarvoTrv\\Settings\\S", "N"), "<type 4>");  // REG_DWORD
    EXPECT_EQ(app.GetProfileInt("S", "K", 7), 7u);  // a text is not an integer
    EXPECT_EQ(app.GetProfileInt("S", "Missing", 7), 7u);
    EXPECT_STREQ(app.GetProfileString("S", "Missing"), "");
    EXPECT_STREQ(app.GetProfileString("S", "Missing", "dflt"), "dflt");

    // A null value deletes the entry, a null entry the whole section.
    ASSERT_TRUE(app.WriteProfileString("S", "K", nullptr));
    EXPECT_EQ(RegistryText("Software\\TarvoTrv\\Settings\\S", "K"), "<missing>");
    ASSERT_TRUE(app.WriteProfileString("S", nullptr, nullptr));
    HKEY key = nullptr;
    // The key itself has to be gone, not merely emptied of its values.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\S", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // Far longer than the 256 bytes RegistryText can take, so it is read back through the profile,
    // which must not cut it.
    std::string longText(10000, 'L');
    ASSERT_TRUE(app.WriteProfileString("Long", "Text", longText.c_str()));
    EXPECT_EQ(std::string(app.GetProfileString("Long", "Text")), longText);
}

TEST_F(CWinAppTest, ReadingASectionLeavesItsKeyAndSeesItDeleted)
{
    CWinApp app("Settings", &module_);
    app.SetRegistryKey("TarvoTrv");
    const char* section = "Software\\TarvoTrv\\Settings\\Fresh";
    EXPECT_STREQ(app.GetProfileString("Fresh", "K", "d"), "d");
    EXPECT_EQ(app.GetProfileInt("Fresh", "N", 3), 3u);
    HKEY key = nullptr;
    // The two reads gave defaults, yet they left the section's key behind.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, section, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_TRUE(app.WriteProfileString("Fresh", "K", "stored"));
    EXPECT_STREQ(app.GetProfileString("Fresh", "K", "d"), "stored");
    // Another process removes the section: the next read gives the default and makes it again.
    pid_t child = fork();
    // The child leaves through _exit, so it neither goes on with the tests nor runs the exit
    // handlers it shares with the parent. Its exit code carries the result.
    if (child == 0)
        _exit(RegDeleteTree(HKEY_CURRENT_USER, section) == ERROR_SUCCESS ? 0 : 1);
    int status = -1;
    // Waiting makes sure the section is deleted before the next read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // "stored" here would mean that the read used a value or key from before the deletion.
    EXPECT_STREQ(app.GetProfileString("Fresh", "K", "d"), "d");
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, section, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(app.WriteProfileString("Fresh", "K", "again"));
    EXPECT_STREQ(app.GetProfileString("Fresh", "K", "d"), "again");
}

TEST_F(CWinAppTest, ASectionScopeSharesOneKeyAndSurvivesTheSectionsDeletion)
{
    CWinApp app("Settings", &module_);
    app.SetRegistryKey("TarvoTrv");
    const char* section = "Software\\TarvoTrv\\Settings\\Held";
    // Declared after the application object, so the scope ends while that object still exists.
    CProfileSectionScope scope(app, "Held");
    ASSERT_TRUE(app.WriteProfileInt("Held", "N", 5));
    ASSERT_TRUE(app.WriteProfileString("Held", "K", "held"));
    ASSERT_TRUE(app.WriteProfileString("Other", "K", "other"));  // another section as before
    EXPECT_EQ(app.GetProfileInt("Held", "N", 0), 5u);
    EXPECT_STREQ(app.GetProfileString("Other", "K"), "other");
    // Looks through a key of its own, which shows that writes made inside the scope are in the
    // registry at once and not held back until it ends.
    EXPECT_EQ(RegistryText(section, "K"), "held");
    // Another process removes the section under the held key: reads give the defaults, and a
    // write makes the section again.
    pid_t child = fork();
    if (child == 0)
        _exit(RegDeleteTree(HKEY_CURRENT_USER, section) == ERROR_SUCCESS ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The 5 written above went with the section, so the default 9 has to come back although the
    // scope still holds its key.
    EXPECT_EQ(app.GetProfileInt("Held", "N", 9), 9u);
    ASSERT_TRUE(app.WriteProfileString("Held", "K", "again"));
    // Opens the section by its path, which proves that the write made a new key and did not go to
    // the deleted one.
    EXPECT_EQ(RegistryText(section, "K"), "again");
}

// A value read again and again is still read anew whenever anything wrote to the registry:
// another process, this one past the profile, a deletion, or a switch to another data root.
TEST_F(CWinAppTest, ARepeatedReadSeesEveryChangeMadeMeanwhile)
{
    CWinApp app("Settings", &module_);
    app.SetRegistryKey("TarvoTrv");
    const char* section = "Software\\TarvoTrv\\Settings\\Often";
    ASSERT_TRUE(app.WriteProfileString("Often", "K", "first"));
    ASSERT_TRUE(app.WriteProfileInt("Often", "N", 5));
    // Reads both entries three times, so that a value kept from one round would be used in the
    // next. The arguments are the expected results; "d" and 7 are the defaults that show an entry
    // is missing.
    auto readMany = [&app](const char* expected, UINT number) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_STREQ(app.GetProfileString("Often", "K", "d"), expected);
            EXPECT_EQ(app.GetProfileInt("Often", "N", 7), number);
        }
    };
    readMany("first", 5);

    // Writes with the registry functions alone, so the application object is not told of the
    // change. The size passed includes the terminator, as REG_SZ data needs.
    auto setText = [section](const char* text) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, section, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return false;
        LSTATUS rc = RegSetValueEx(key, "K", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                   static_cast<DWORD>(std::strlen(text) + 1));
        RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    };
    pid_t child = fork();
    if (child == 0)
        _exit(setText("from another process") ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    readMany("from another process", 5);

    // The same change from within this process, again without the application object.
    ASSERT_TRUE(setText("past the profile"));
    readMany("past the profile", 5);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, section, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key, "N"), ERROR_SUCCESS);
    RegCloseKey(key);
    // Only "N" is gone: it falls back to 7 while the text beside it stays.
    readMany("past the profile", 7);

    {
        testing_support::TestHome other;
        // The new data root has no such section, so values read under the old root must not
        // appear.
        readMany("d", 7);
        ASSERT_TRUE(app.WriteProfileString("Often", "K", "elsewhere"));
        readMany("elsewhere", 7);
    }
    // With the first root back, its own text returns, and "elsewhere" stays behind in the other.
    readMany("past the profile", 7);
}

TEST_F(CWinAppTest, WithoutARegistryKeyTheProfileIsTheIniFile)
{
    CWinApp app("Station", &module_);
    // Station code switches the profile name the way the class library's programs do.
    std::free(const_cast<char*>(app.m_pszProfileName));
    // Allocated with strdup because profile names are released with free, as just above and again
    // below.
    app.m_pszProfileName = strdup("Settings");

    ASSERT_TRUE(app.WriteProfileString("S", "K", "v"));
    EXPECT_EQ(IniText("Settings", "S", "K"), "v");
    // An INI name without a path lands in the "windows" data folder.
    EXPECT_TRUE(std::filesystem::exists(win32::DataFolder("windows") / "Settings"));
    EXPECT_EQ(RegistryText("Software\\TarvoTrv\\Settings\\S", "K"), "<missing>");
    EXPECT_STREQ(app.GetProfileString("S", "K"), "v");
    ASSERT_TRUE(app.WriteProfileInt("S", "N", 42));
    // The INI file holds integers as decimal text, unlike the registry with its REG_DWORD.
    EXPECT_EQ(IniText("Settings", "S", "N"), "42");
    EXPECT_EQ(app.GetProfileInt("S", "N", 0), 42u);
    EXPECT_EQ(app.GetProfileInt("S", "Missing", 5), 5u);
    EXPECT_STREQ(app.GetProfileString("S", "Missing", "d"), "d");

    std::string longText(6000, 'L');  // longer than one read buffer
    ASSERT_TRUE(app.WriteProfileString("Long", "Text", longText.c_str()));
    EXPECT_EQ(std::string(app.GetProfileString("Long", "Text")), longText);

    ASSERT_TRUE(app.WriteProfileString("S", "K", nullptr));
    EXPECT_EQ(IniText("Settings", "S", "K"), "<missing>");

    // Without a profile name the INI file is named after the executable.
    std::free(const_cast<char*>(app.m_pszProfileName));
    // Set to null right after the free, so that the next call does not use the released text.
    app.m_pszProfileName = nullptr;
    ASSERT_TRUE(app.WriteProfileString("S", "K", "exe"));
    // The name is that of the test executable with ".INI" added.
    EXPECT_EQ(IniText("mfc_winapp_test.INI", "S", "K"), "exe");
}

TEST_F(CWinAppTest, SwitchingTheKeyAndProfileNameMovesTheEntries)
{
    CWinApp app("TRVDRIVER.DLL", &module_);
    app.SetRegistryKey("TarvoTrv");
    ASSERT_TRUE(app.WriteProfileString("Settings", "IncreasePlotPower", "1"));
    EXPECT_EQ(RegistryText("Software\\TarvoTrv\\TRVDRIVER.DLL\\Settings", "IncreasePlotPower"), "1");

    // An entry read from an INI file while the registry key is cleared for the moment.
    ASSERT_TRUE(WritePrivateProfileString("Sec", "Key", "from ini", "X.INI"));
    // Only the pointers are swapped: the old texts stay allocated and go back in below, so nothing
    // is copied or freed.
    LPCSTR savedKey = app.m_pszRegistryKey;
    LPCSTR savedProfile = app.m_pszProfileName;
    app.m_pszRegistryKey = nullptr;
    app.m_pszProfileName = "X.INI";
    EXPECT_STREQ(app.GetProfileString("Sec", "Key"), "from ini");
    // The key comes back before the profile name, so the next write goes to the registry, but
    // under "X.INI" as the profile.
    app.m_pszRegistryKey = savedKey;
    EXPECT_TRUE(app.WriteProfileString("Sec", "Key", "to registry"));
    app.m_pszProfileName = savedProfile;
    EXPECT_EQ(RegistryText("Software\\TarvoTrv\\X.INI\\Sec", "Key"), "to registry");

    HKEY appKey = app.GetAppRegistryKey();
    ASSERT_NE(appKey, nullptr);
    // The caller owns the key it was given and has to close it.
    RegCloseKey(appKey);
    app.SetRegistryKey("");  // back to the INI file
    EXPECT_EQ(app.m_pszRegistryKey, nullptr);
    EXPECT_EQ(app.GetAppRegistryKey(), nullptr);
    // The "1" written at the start is still in the registry, but with the key cleared only the INI
    // file is asked, so the default comes back.
    EXPECT_STREQ(app.GetProfileString("Settings", "IncreasePlotPower", "ini"), "ini");
}

}  // namespace
