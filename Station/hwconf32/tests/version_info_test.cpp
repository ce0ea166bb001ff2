// The version text: the first line of TRVFND*.TXT in the library's folder, read without
// touching the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "Station/hwconf32/tests/SetupFixture.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace {

namespace fs = std::filesystem;

// Checks that HDWSETUP_GetVersionInfo copies the first line of a version file into the caller's
// buffer and returns 1, or returns 0 and puts a message there instead. The constructor creates a
// folder under the test's data root and makes it the library's module folder, so it is in place
// before a test calls the export. The tests then write files into that folder and vary their
// bytes, the buffer size and whether the file can be opened.
class VersionInfoTest : public hwconf32_test::SetupTest {
protected:
    VersionInfoTest()
    {
        folder_ = win32::DataRoot() / "module";
        fs::create_directories(folder_);
        helpkit::SetModuleFolderForTests(folder_.string().c_str());
    }

    fs::path folder_;
};

TEST_F(VersionInfoTest, ReadsTheFirstLineOfAReadOnlyFileWithoutTouchingIt)
{
    const fs::path file = folder_ / "TRVFND1.TXT";
    const std::string bytes = "4.50 build 7\r\nsecond line\r\n";
    station_test::WriteWhole(file, bytes);
    const std::string name = file.string();
    // The attribute is set after the file is written, and the time and permissions are noted after
    // that, so any difference found later comes from the export.
    ASSERT_TRUE(SetFileAttributes(name.c_str(), FILE_ATTRIBUTE_READONLY));
    const auto written = fs::last_write_time(file);
    const auto permissions = fs::status(file).permissions();

    char text[100] = {};
    EXPECT_EQ(1, HDWSETUP_GetVersionInfo(text, sizeof text));
    EXPECT_STREQ("4.50 build 7", text);
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributes(name.c_str()));
    EXPECT_EQ(written, fs::last_write_time(file));
    EXPECT_EQ(permissions, fs::status(file).permissions());
    EXPECT_EQ(bytes, station_test::ReadWhole(file));

    // Five bytes hold "4.50" and the terminator. A shortened line still counts as success.
    char small[5] = {};
    EXPECT_EQ(1, HDWSETUP_GetVersionInfo(small, sizeof small));
    EXPECT_STREQ("4.50", small);
}

TEST_F(VersionInfoTest, LineFormsOfTheFile)
{
    struct Case {
        const char* bytes;
        const char* line;
    } cases[] = {
        {"", ""},
        {"\r\n", ""},
        {"5.00", "5.00"},
        {"5.00\nnext", "5.00"},
        {"Version 5 \xE9t\xE9\r\n", "Version 5 \xC3\xA9t\xC3\xA9"},  // Windows-1252
        {"Version 5 \xC3\xA9t\xC3\xA9\n", "Version 5 \xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // Every round overwrites the same file, so just one file matches at a time. An empty file
        // is still a found one and gives 1 with an empty text.
        station_test::WriteWhole(folder_ / "TRVFND9.TXT", c.bytes);
        // The '#' shows whether the buffer is really written when the line is empty.
        char text[100] = {'#'};
        EXPECT_EQ(1, HDWSETUP_GetVersionInfo(text, sizeof text)) << c.bytes;
        EXPECT_STREQ(c.line, text) << c.bytes;
    }
}

TEST_F(VersionInfoTest, NoFileIsSaidInTheBuffer)
{
    char text[100] = {};
    EXPECT_EQ(0, HDWSETUP_GetVersionInfo(text, sizeof text));
    EXPECT_STREQ("STFND*.TXT not found", text);
    fs::create_directories(folder_ / "TRVFND2.TXT");  // a folder is no version file
    EXPECT_EQ(0, HDWSETUP_GetVersionInfo(text, sizeof text));
    EXPECT_STREQ("STFND*.TXT not found", text);
    // The message is cut to the buffer like a version line: five characters and the terminator.
    char small[6] = {};
    EXPECT_EQ(0, HDWSETUP_GetVersionInfo(small, sizeof small));
    EXPECT_STREQ("STFND", small);
}

TEST_F(VersionInfoTest, AFileThatCannotBeOpenedIsSaid)
{
    const fs::path file = folder_ / "TRVFND3.TXT";
    station_test::WriteWhole(file, "5.00\r\n");
    // Held open without sharing by another handle.
    const HANDLE holder = CreateFile(file.string().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
    // Without the exclusive handle the file would open normally and the case would not be tested.
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    char text[100] = {};
    // A file that exists but can't be opened also returns 0, so only the text tells it from a
    // missing one. The handle is closed after this call to keep the file locked during it.
    EXPECT_EQ(0, HDWSETUP_GetVersionInfo(text, sizeof text));
    EXPECT_STREQ("Could not read TRVFND*.TXT!", text);
    CloseHandle(holder);
}

}  // namespace
