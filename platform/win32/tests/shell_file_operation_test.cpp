// SHFileOperation's copy: patterns, folders copied whole, files replaced, refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/DataRoot.h"
#include "platform/win32/ShellFileOperation.h"
#include "platform/win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// Gives the host path of a file on drive C:, so SRC/a.cfg here is C:\SRC\a.cfg in the calls under
// test.
fs::path Drive(const std::string& relative) { return win32::DataRoot() / "drives" / "c" / relative; }

void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, which differs from every text the tests
// expect.
std::string Read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Both paths are lists of strings ended by an empty one. The literals therefore carry an explicit
// \0, and the compiler's own terminator supplies the second.
int Copy(const char* from, const char* to, WORD flags = FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR, UINT func = FO_COPY)
{
    SHFILEOPSTRUCT operation{};
    operation.wFunc = func;
    operation.pFrom = from;
    operation.pTo = to;
    operation.fFlags = flags;
    operation.lpszProgressTitle = "ignored";
    return SHFileOperation(&operation);
}

TEST(ShellFileOperationTest, APatternCopiesFilesAndFoldersIntoANewFolder)
{
    Write(Drive("SRC/a.cfg"), "a");
    Write(Drive("SRC/sub/deep/b.txt"), "b");
    Write(Drive("OUT/a.cfg"), "old");
    // OUT exists but NEW does not, so the copy has to create the folder.
    ASSERT_EQ(0, Copy("C:\\SRC\\*.*\0", "C:\\OUT\\NEW\\\0"));
    EXPECT_EQ("a", Read(Drive("OUT/NEW/a.cfg")));
    EXPECT_EQ("b", Read(Drive("OUT/NEW/sub/deep/b.txt")));
    // Two sources in one list: C:\SRC\a.cfg and C:\SRC\sub, the second copied as a folder with its
    // contents.
    ASSERT_EQ(0, Copy("C:\\SRC\\a.cfg\0C:\\SRC\\sub\0", "C:\\OUT\0"));
    EXPECT_EQ("a", Read(Drive("OUT/a.cfg"))) << "an existing file is replaced";
    EXPECT_EQ("b", Read(Drive("OUT/sub/deep/b.txt")));
}

TEST(ShellFileOperationTest, AFailureStopsWithAnError)
{
    EXPECT_NE(0, Copy("C:\\MISSING\\*.*\0", "C:\\OUT\0")) << "a missing source folder";
    Write(Drive("SRC/a.cfg"), "a");
    EXPECT_NE(0, Copy("C:\\SRC\\none.cfg\0", "C:\\OUT\0")) << "a missing file";
    // A target file that cannot be replaced stops the copy.
    Write(Drive("RO/a.cfg"), "kept");
    // Takes write permission away from everyone, the owner included.
    chmod(Drive("RO/a.cfg").c_str(), 0444);
    EXPECT_NE(0, Copy("C:\\SRC\\*.*\0", "C:\\RO\0"));
    EXPECT_EQ("kept", Read(Drive("RO/a.cfg")));
}

TEST(ShellFileOperationTest, OtherOperationsAndFlagsAreRefused)
{
    Write(Drive("SRC/a.cfg"), "a");
    EXPECT_EQ(ERROR_INVALID_PARAMETER, Copy("C:\\SRC\\*.*\0", "C:\\OUT\0", FOF_NOCONFIRMATION, FO_MOVE));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, Copy("C:\\SRC\\*.*\0", "C:\\OUT\0", FOF_NOCONFIRMATION, FO_DELETE));
    // The operation is the default FO_COPY here, so the refusal comes from the flags.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, Copy("C:\\SRC\\*.*\0", "C:\\OUT\0", FOF_SILENT));
    // An empty source list: its first string is already the terminator.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, Copy("\0", "C:\\OUT\0"));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, SHFileOperation(nullptr));
    // Refusal has to come before any target folder is made. This check needs a data root that
    // starts without OUT, which other tests here create.
    EXPECT_FALSE(fs::exists(Drive("OUT")));
}

}  // namespace
