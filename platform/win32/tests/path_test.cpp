/*
 * Checks the translation between Windows path text and host paths in both directions, and the
 * wildcard and name comparisons beside it. Expected values come from Drive, which places drive C:
 * at drives/c under the data root, and Touch creates real files where a lookup depends on what is
 * on disk. Some tests change the current folder or TARVO_HOME. Both belong to the whole process,
 * so the relative paths that follow resolve against that change and the order of steps matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "platform/win32/DataRoot.h"
#include "platform/win32/Path.h"
#include "platform/win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// An empty rest has to return the root itself, because root / "" would add a trailing slash and a
// path ending in "c/" does not compare equal to one ending in "c".
fs::path Drive(const char* rest = "")
{
    fs::path root = win32::DataRoot() / "drives" / "c";
    return *rest ? root / rest : root;
}

// The parent folders come first, since opening an ofstream creates the file but no missing folder.
void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(Path, ConvertsWindowsFormsToHostPaths)
{
    fs::path cwd = fs::current_path();
    struct Case {
        const char* windows;
        fs::path host;
    } cases[] = {
        {"C:\\x\\y.txt", Drive("x/y.txt")},
        {"c:/x/y.txt", Drive("x/y.txt")},
        {"C:\\x\\\\y\\", Drive("x/y")},
        {"C:\\a\\..\\..\\..\\b", Drive("b")},   // ".." stops at the drive's root
        {"C:\\PATT\\A.", Drive("PATT/A")},     // trailing dots and blanks are dropped
        {"C:\\PATT\\A . ", Drive("PATT/A")},
        {"C:\\.\\x\\.\\y", Drive("x/y")},
        {"C:", Drive("")},                     // current folder is not on drive C: its root
        {"C:x", Drive("x")},
        {"x.txt", cwd / "x.txt"},
        {"sub\\..\\x.txt", cwd / "x.txt"},
        {"/tmp/x", "/tmp/x"},
        {"\\tmp\\x", "/tmp/x"},
    };
    for (const Case& c : cases) {
        win32::HostPath host = win32::ToHostPath(c.windows);
        ASSERT_TRUE(host) << c.windows << " error " << host.error;
        // Normalising folds dots and doubled separators on both sides but keeps a trailing slash,
        // so the case that ends in a backslash passes only if the conversion itself drops it.
        EXPECT_EQ(host.path.lexically_normal(), c.host.lexically_normal()) << c.windows;
    }
}

TEST(Path, RefusesPathsThatDoNotConvert)
{
    struct Case {
        // A std::string owns the texts built at run time, such as the 256 letters, one more than
        // the 255 bytes that common file systems allow for a name. The literal with \x01 is split
        // because the hex escape would otherwise take in the letter b.
        std::string windows;
        DWORD error;
    } cases[] = {
        {"", ERROR_PATH_NOT_FOUND},
        {"C:\\a<b", ERROR_INVALID_NAME},
        {"C:\\a|b", ERROR_INVALID_NAME},
        {"C:\\a\"b", ERROR_INVALID_NAME},
        {"C:\\dir:stream", ERROR_INVALID_NAME},
        {"C:\\a\x01" "b", ERROR_INVALID_NAME},
        {"C:\\*.txt", ERROR_INVALID_NAME},        // wildcards only in search patterns
        {"C:\\d?r\\x", ERROR_INVALID_NAME},
        {"C:\\Gr\xFCn", ERROR_INVALID_NAME},      // 1252 bytes are not UTF-8: refused, not altered
        {"\\\\server\\share\\x", ERROR_BAD_PATHNAME},
        {"\\\\?\\C:\\x", ERROR_BAD_PATHNAME},
        {"C:\\" + std::string(256, 'a'), ERROR_FILENAME_EXCED_RANGE},
        {"C:\\" + std::string(40000, 'a'), ERROR_FILENAME_EXCED_RANGE},
    };
    for (const Case& c : cases) {
        win32::HostPath host = win32::ToHostPath(c.windows);
        // Only the first 40 characters are printed, which keeps the 40000-letter case out of the
        // failure output.
        EXPECT_FALSE(host) << c.windows.substr(0, 40);
        EXPECT_EQ(host.error, static_cast<DWORD>(c.error)) << c.windows.substr(0, 40);
        EXPECT_TRUE(host.path.empty());
    }
    EXPECT_TRUE(win32::ToHostPath("C:\\dir\\*.txt", win32::kPathAllowWildcards));
    // The same letter that is refused as the single byte FC is accepted as the UTF-8 pair C3 BC.
    EXPECT_TRUE(win32::ToHostPath("C:\\Gr\xC3\xBCn"));
}

TEST(Path, FindsExistingNamesInAnyCase)
{
    Touch(Drive("Data/Sub/a.txt"));
    // This lookup has to run before A.TXT is created below, or the exact name would win and a.txt
    // would not be found. The host file system must tell case apart for both files to exist.
    EXPECT_EQ(win32::ToHostPath("C:\\DATA\\sub\\A.TXT").path, Drive("Data/Sub/a.txt"));
    // What does not exist keeps the caller's spelling below the part that does.
    EXPECT_EQ(win32::ToHostPath("c:\\data\\NEW\\File.Txt").path, Drive("Data/NEW/File.Txt"));
    // An exact match wins over a case-insensitive one.
    Touch(Drive("Data/Sub/A.TXT"));
    EXPECT_EQ(win32::ToHostPath("C:\\data\\sub\\A.TXT").path, Drive("Data/Sub/A.TXT"));
    EXPECT_EQ(win32::ToHostPath("C:\\data\\sub\\a.txt").path, Drive("Data/Sub/a.txt"));
    // Non-ASCII letters fold too.
    Touch(Drive("gr\xC3\xBCn.ini"));
    // The capital is C3 9C and the stored small letter C3 BC, so folding only A to Z would not
    // find this file.
    EXPECT_EQ(win32::ToHostPath("C:\\GR\xC3\x9CN.INI").path, Drive("gr\xC3\xBCn.ini"));
    // A rename that only changes case keeps the new spelling of the last name.
    EXPECT_EQ(win32::ToHostPath("C:\\DATA\\SUB\\B.TXT", win32::kPathKeepLastSpelling).path, Drive("Data/Sub/B.TXT"));
}

TEST(Path, RelativePathsFollowTheCurrentFolderOnItsDrive)
{
    fs::create_directories(Drive("patt/sub"));
    fs::current_path(Drive("patt/sub"));
    EXPECT_EQ(win32::ToHostPath("x.sep").path, Drive("patt/sub/x.sep"));
    // The folder is two levels below the drive's root, so the first two ".." reach it and the
    // other two have no effect.
    EXPECT_EQ(win32::ToHostPath("..\\..\\..\\..\\x.sep").path, Drive("x.sep"));
    EXPECT_EQ(win32::ToHostPath("C:y").path, Drive("patt/sub/y"));
    // The current folder lies on C:, so a name relative to D: starts at that drive's root.
    EXPECT_EQ(win32::ToHostPath("D:y").path, win32::DataRoot() / "drives" / "d" / "y");

    std::string full;
    DWORD error = 0;
    ASSERT_TRUE(win32::FullWindowsPath("..\\a\\.\\b.sep", full, error));
    EXPECT_EQ(full, "C:\\patt\\a\\b.sep");
    EXPECT_EQ(win32::ToWindowsPath(fs::current_path()), "C:\\patt\\sub");
    // The root keeps its backslash, because "C:" alone would mean the current folder on the drive.
    EXPECT_EQ(win32::ToWindowsPath(Drive("")), "C:\\");
}

TEST(Path, DataRootReachedThroughALinkStillKnowsItsDrives)
{
    // The root is taken before TARVO_HOME changes. Afterwards the variable spells it through the
    // link while the current folder is reported without it, so comparing the two as plain text
    // would not match.
    fs::path real = win32::DataRoot();
    fs::create_directory_symlink(real, real / "link");
    setenv("TARVO_HOME", (real / "link").c_str(), 1);
    fs::create_directories(real / "drives" / "c" / "patt");
    fs::current_path(real / "link" / "drives" / "c" / "patt");  // the system reports the real path
    EXPECT_EQ(win32::ToWindowsPath(fs::current_path()), "C:\\patt");
    std::string full;
    DWORD error = 0;
    ASSERT_TRUE(win32::FullWindowsPath("..\\x", full, error));
    EXPECT_EQ(full, "C:\\x");
}

// None of these files is created: dots are resolved in the text, a final backslash stays, and a
// missing folder or a wildcard is no error here.
TEST(Path, FullWindowsPathIsTextOnly)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"c:\\a\\.\\b\\..\\c.txt", "C:\\a\\c.txt"},
        {"C:/a/b/", "C:\\a\\b\\"},
        {"C:\\", "C:\\"},
        {"C:\\Missing\\*.sep", "C:\\Missing\\*.sep"},
        {"/tmp//x/../y", "/tmp/y"},
    };
    for (const Case& c : cases) {
        std::string full;
        DWORD error = 0;
        ASSERT_TRUE(win32::FullWindowsPath(c.in, full, error)) << c.in;
        EXPECT_EQ(full, c.out);
    }
    // A host path outside the drive folders is reported as it is, and converts back.
    std::string home = win32::DataFolder("windows").string();
    EXPECT_EQ(win32::ToWindowsPath(home), home);
    EXPECT_EQ(win32::ToHostPath(home + "\\opmark.drv").path, fs::path(home) / "opmark.drv");
}

// A star may match nothing, as in trvfnd.txt, and "*.*" needs no dot in the name. A question mark
// takes exactly one character, not one byte: the two bytes C3 BC count as one.
TEST(Path, WildcardsMatchCaseInsensitively)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "noext", true},      {"*", "a.b.c", true},          {"*.sep", "DESIGN.SEP", true},
        {"*.sep", "design.sepx", false}, {"TRVFND*.TXT", "trvfnd12.txt", true}, {"TRVFND*.TXT", "trvfnd.txt", true},
        {"a?c", "abc", true},        {"a?c", "ac", false},          {"a?c", "a\xC3\xBC" "c", true},
        {"*b*", "abc", true},        {"*x*", "abc", false},         {"A*B*C", "aXbYc", true},
        {"gr\xC3\xBCn", "GR\xC3\x9CN", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    EXPECT_TRUE(win32::NamesEqualNoCase("Software\\TarvoTrv", "SOFTWARE\\tarvotrv"));
    EXPECT_FALSE(win32::NamesEqualNoCase("a", "b"));
}

}  // namespace
