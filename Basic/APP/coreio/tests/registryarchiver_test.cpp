// The registry archiver over an application's profile: how each kind of value is stored, the
// load rules that keep defaults, and the failures of saves and loads.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Basic/APP/coreio/RegistryArchiver.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

using tagfile_test::DecimalCommaLocale;
using tagfile_test::ErrorOf;

// The profile of a test application in the registry, and the raw values stored there.
class RegistryArchiverTest : public testing::Test {
protected:
    // SetRegistryKey must come before the first save: it moves the profile from an INI file to the
    // registry path that Stored reads. No section is set, so values go to "Settings".
    RegistryArchiverTest() : app("RegTest")
    {
        app.SetRegistryKey("TarvoTest");
        archive.SetApplication(&app);
    }

    // The stored value of the key in the section: its type and its bytes.
    std::pair<DWORD, std::string> Stored(const char* section, const char* key)
    {
        HKEY hkey = nullptr;
        const std::string path = std::string("Software\\TarvoTest\\RegTest\\") + section;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS)
            return {0, "<no section>"};
        // A value longer than 256 bytes makes the query fail and is reported as "<no value>".
        char data[256] = {};
        DWORD size = sizeof(data);
        DWORD type = 0;
        const LSTATUS status = RegQueryValueEx(hkey, key, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(hkey);
        if (status != ERROR_SUCCESS)
            return {0, "<no value>"};
        // Text ends at its first null, which drops the stored terminator. Other types keep their
        // exact size, since a DWORD such as 2 contains zero bytes that belong to the value.
        if (type == REG_SZ)
            return {type, std::string(data)};
        return {type, std::string(data, size)};
    }

    // In force for the whole test, while the expected number texts are written with a decimal
    // point: storing must not depend on the locale.
    DecimalCommaLocale locale;
    // Declared before archive, which is given its address, so it is destroyed after it.
    CWinApp app;
    CRegistryArchiver archive;
};

TEST_F(RegistryArchiverTest, NumbersAreStoredInFullAndReadBackExactly)
{
    archive.SaveValueDouble("Half", 2.5);
    archive.SaveValueDouble("Tenth", 0.1);
    archive.SaveValueFloat("TenthF", 0.1f);
    archive.SaveValueInt("Int", -12);
    archive.SaveValueBoolean("Bool", 2);
    archive.SaveValueChar("Char", 'x');
    // Numbers are written with 20 significant digits, without trailing zeros, and padded on the
    // left to 20 characters: "2.5" gets 17 spaces. 0.1 needs 22 characters and gets none. A float
    // is widened first, so its text shows the exact value of 0.1f.
    EXPECT_EQ(Stored("Settings", "Half"), std::make_pair(DWORD{REG_SZ}, std::string(17, ' ') + "2.5"));
    EXPECT_EQ(Stored("Settings", "Tenth").second, "0.10000000000000000555");
    EXPECT_EQ(Stored("Settings", "TenthF").second, "0.10000000149011611938");
    // -12 is 0xFFFFFFF4, stored with the lowest byte first. The explicit length 4 matters for the
    // next check, where the string would otherwise end at the first zero byte.
    EXPECT_EQ(Stored("Settings", "Int"), std::make_pair(DWORD{REG_DWORD}, std::string("\xF4\xFF\xFF\xFF", 4)));
    EXPECT_EQ(Stored("Settings", "Bool"), std::make_pair(DWORD{REG_DWORD}, std::string("\x02\0\0\0", 4)));
    EXPECT_EQ(Stored("Settings", "Char"), std::make_pair(DWORD{REG_SZ}, std::string("x")));

    double half = 0, tenth = 0;
    float tenthF = 0;
    int number = 0;
    unsigned char flag = 0;
    char c = 0;
    archive.LoadValueDouble("Half", half);
    archive.LoadValueDouble("Tenth", tenth);
    archive.LoadValueFloat("TenthF", tenthF);
    archive.LoadValueInt("Int", number);
    archive.LoadValueBoolean("Bool", flag);
    archive.LoadValueChar("Char", c);
    EXPECT_EQ(half, 2.5);
    const double exactTenth = 0.1;
    EXPECT_EQ(std::memcmp(&tenth, &exactTenth, sizeof(double)), 0);
    EXPECT_EQ(tenthF, 0.1f);
    EXPECT_EQ(number, -12);
    // The flag is kept as a number and not reduced to 0 or 1.
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(c, 'x');

    // This is the double next to 0.3. It needs 17 significant digits; with 16 it would come back
    // as 0.3.
    const double awkward = 0.30000000000000004;
    archive.SaveValueDouble("Awkward", awkward);
    double back = 0;
    archive.LoadValueDouble("Awkward", back);
    EXPECT_EQ(back, awkward);
}

TEST_F(RegistryArchiverTest, MissingEntriesKeepTheCallersDefaults)
{
    // Written through the application, not the archiver, to produce contents that its own saves of
    // numbers would not.
    app.WriteProfileString("Settings", "Text", "abc");
    app.WriteProfileString("Settings", "Empty", "");
    app.WriteProfileInt("Settings", "Big", 300);

    int number = 17;
    archive.LoadValueInt("Missing", number);
    EXPECT_EQ(number, 17);
    CString text = "unchanged";
    archive.LoadValueString("Missing", text);
    EXPECT_STREQ(text, "unchanged");
    // An absent entry, an empty one and one that is no number are treated alike: the caller's
    // value stays.
    for (const char* key : {"Missing", "Empty", "Text"}) {
        double real = 1.25;
        float single = 1.5f;
        archive.LoadValueDouble(key, real);
        archive.LoadValueFloat(key, single);
        EXPECT_EQ(real, 1.25) << key;
        EXPECT_EQ(single, 1.5f) << key;
    }
    unsigned char flag = 1;
    archive.LoadValueBoolean("Big", flag);
    // The stored 300 does not fit in a byte; only the low eight bits are kept, 300 - 256 = 44.
    EXPECT_EQ(flag, 44);
    char c = 'q';
    archive.LoadValueChar("Missing", c);
    // A missing character is the exception to keeping defaults: the caller's 'q' is replaced by a
    // null character.
    EXPECT_EQ(c, '\0');
}

TEST_F(RegistryArchiverTest, TextsRoundTripAsUtf8)
{
    // A literal lacks the length prefix of a real BSTR, so this works only as long as the save
    // finds the end by the terminating null.
    archive.SaveValueBSTR("Name", const_cast<BSTR>(u"Grüße"));
    archive.SaveValueBSTR("Null", nullptr);
    archive.SaveValueString("Plain", "Ä plain text");
    // The final "e" is a separate literal because it is a hex digit and would be read as part of
    // the \x9F escape.
    EXPECT_EQ(Stored("Settings", "Name").second, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(Stored("Settings", "Null"), std::make_pair(DWORD{REG_SZ}, std::string()));

    BSTR name = nullptr;
    archive.LoadValueBSTR("Name", &name);
    EXPECT_EQ(std::u16string(name), u"Grüße");
    SysFreeString(name);
    // A missing entry still yields an allocated, empty string, so the caller has to free the
    // result in this case too.
    BSTR missing = nullptr;
    archive.LoadValueBSTR("Missing", &missing);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(SysStringLen(missing), 0u);
    SysFreeString(missing);
    CString plain;
    archive.LoadValueString("Plain", plain);
    EXPECT_STREQ(plain, "Ä plain text");

    // The entry exists; the null output pointer alone makes the load fail. Failed loads raise
    // 0x1068 and failed saves 0x1069.
    EXPECT_EQ(ErrorOf([&] { archive.LoadValueBSTR("Name", nullptr); }), 0x1068);
}

TEST_F(RegistryArchiverTest, SectionsAndFailures)
{
    archive.SetSection("Plot");
    archive.SaveValueInt("Speed", 5);
    EXPECT_EQ(Stored("Plot", "Speed").first, DWORD{REG_DWORD});
    // Holds only if no earlier test's "Settings" section is left in the registry, since this test
    // writes to "Plot" alone.
    EXPECT_EQ(Stored("Settings", "Speed").second, "<no section>");

    // Without an application there is no profile to use, so loads and saves both raise an error,
    // and the failed load leaves number at 3.
    CRegistryArchiver unset;
    int number = 3;
    EXPECT_EQ(ErrorOf([&] { unset.SaveValueInt("A", 1); }), 0x1069);
    EXPECT_EQ(ErrorOf([&] { unset.SaveValueDouble("A", 1); }), 0x1069);
    EXPECT_EQ(ErrorOf([&] { unset.LoadValueInt("A", number); }), 0x1068);
    EXPECT_EQ(number, 3);
}

TEST(RegistryArchiver, ARefusedWriteIsAFailedSave)
{
    // An INI profile in a folder that does not exist: every write is refused.
    CWinApp app("IniTest");
    // MFC's CWinApp frees this name with free when it is destroyed, so the replacement has to come
    // from strdup and the old name has to be released here.
    std::free(const_cast<char*>(app.m_pszProfileName));
    app.m_pszProfileName = strdup("no/such/folder/profile.ini");
    CRegistryArchiver archive;
    archive.SetApplication(&app);
    EXPECT_EQ(ErrorOf([&] { archive.SaveValueInt("A", 1); }), 0x1069);
    EXPECT_EQ(ErrorOf([&] { archive.SaveValueString("A", "x"); }), 0x1069);
    EXPECT_EQ(ErrorOf([&] { archive.SaveValueBSTR("A", const_cast<BSTR>(u"x")); }), 0x1069);
    int number = 9;
    // An unreachable profile looks like a missing entry to a load: it raises nothing and keeps the
    // 9. Only saves reveal the refusal.
    archive.LoadValueInt("A", number);
    EXPECT_EQ(number, 9);
}

TEST(RegistryArchiver, AnIniProfileKeepsTheValues)
{
    // SetRegistryKey is not called, so the same archiver calls go to an INI file. The padded text
    // of 2.5 must still load as a number from there.
    CWinApp app("IniApp");
    std::free(const_cast<char*>(app.m_pszProfileName));
    app.m_pszProfileName = strdup("IniApp.INI");
    CRegistryArchiver archive;
    archive.SetApplication(&app);
    archive.SaveValueDouble("Scale", 2.5);
    archive.SaveValueInt("Count", 3);
    double scale = 0;
    int count = 0;
    archive.LoadValueDouble("Scale", scale);
    archive.LoadValueInt("Count", count);
    EXPECT_EQ(scale, 2.5);
    EXPECT_EQ(count, 3);
}

}  // namespace
