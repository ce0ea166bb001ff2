// HELPER_IsPathReadOnly and HELPER_IsFileAvailable on the data root's drive folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/Path.h"

namespace {

namespace fs = std::filesystem;

TEST(PathReadOnly, FolderBitsDecideForEveryUser)
{
    // The folder is made through the mapped host path, while the checks use the drive-letter name.
    const fs::path folder = win32::ToHostPath("C:\\RO").path;
    fs::create_directories(folder);
    std::ofstream(folder / "F.SEP") << "x";
    EXPECT_EQ(HELPER_IsPathReadOnly("C:\\RO\\"), 0);
    // Lower case must find the file created as F.SEP; a folder or a missing name does not count as
    // an available file.
    EXPECT_EQ(HELPER_IsFileAvailable("c:\\ro\\f.sep"), 1);
    EXPECT_EQ(HELPER_IsFileAvailable("C:\\RO"), 0);
    EXPECT_EQ(HELPER_IsFileAvailable("C:\\RO\\MISSING"), 0);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(HELPER_IsPathReadOnly("C:\\RO\\"), 1);
    EXPECT_EQ(HELPER_IsPathReadOnly("c:\\ro"), 1);
    // Gives the owner the write bit back, without which the folder's contents could not be removed
    // later. The EXPECT checks above do not stop the test, so this line is reached even when one
    // fails.
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(HELPER_IsPathReadOnly("C:\\MISSING\\"), 0);
    EXPECT_EQ(HELPER_IsPathReadOnly("C:\\RO\\F.SEP"), 0);
    EXPECT_EQ(HELPER_IsPathReadOnly(nullptr), 0);
    EXPECT_EQ(HELPER_IsFileAvailable(nullptr), 0);
}

}  // namespace
