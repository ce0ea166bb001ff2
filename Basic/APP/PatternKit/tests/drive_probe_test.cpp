// The write probe: it works inside the folder of the path, leaves nothing behind and never
// touches a file of the user's; folders that cannot take a file give false.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"

namespace {

// Runs DriveReadWrite on paths in usable and unusable folders and compares the folder before and
// after. The helpers write a file, read it back and list a folder's names, so a test checks the
// probe's answer as well as the names and contents left behind. The files written here are not
// removed, so the setup has to work when they already exist.
void WriteText(const char* path, const std::string& text)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
}

// A file that cannot be opened gives a marker text, so the comparison fails visibly; at most 256
// bytes are read.
std::string ReadText(const char* path)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[256] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFile((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.insert(name);
    } while (FindNextFile(search, &found));
    FindClose(search);
    return names;
}

TEST(DriveProbe, ProbesTheFolderAndLeavesItAsItWas)
{
    // CreateDirectory fails when the folder already exists, so the attributes decide in that case.
    ASSERT_TRUE(CreateDirectory("C:\\Designs", nullptr) || GetFileAttributes("C:\\Designs") != INVALID_FILE_ATTRIBUTES);
    // The content is compared at the end too, because the listing of names would not show an
    // overwritten file.
    WriteText("C:\\Designs\\~.tmp", "the user's own file");
    const std::set<std::string> before = FilesIn("C:\\Designs");
    EXPECT_TRUE(DriveReadWrite("C:\\Designs\\x.lyr"));
    EXPECT_TRUE(DriveReadWrite("C:/Designs/x.lyr"));
    EXPECT_EQ(FilesIn("C:\\Designs"), before);
    EXPECT_EQ(ReadText("C:\\Designs\\~.tmp"), "the user's own file");
}

TEST(DriveProbe, FoldersThatCannotTakeAFile)
{
    EXPECT_FALSE(DriveReadWrite("C:\\NoSuchFolder\\x.lyr"));
    // A plain file stands where the path needs a folder.
    WriteText("C:\\afile", "a file, not a folder");
    EXPECT_FALSE(DriveReadWrite("C:\\afile\\x.lyr"));
    EXPECT_EQ(ReadText("C:\\afile"), "a file, not a folder");
}

}  // namespace
