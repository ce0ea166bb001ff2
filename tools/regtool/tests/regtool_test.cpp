/*
 * Checks a registry export tool at two levels: its parsing and writing functions called
 * in-process, and the built program run through the shell. One fixed tree of values is written
 * into the current user's registry, turned into text, deleted, and rebuilt from that text, so a
 * match afterwards proves that the text carried everything compared. The program runs as a
 * separate process and shares state with the tests through the registry and through files in the
 * current directory. Each round trip therefore depends on its order: create, export, delete,
 * import, compare.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/regtool/RegFile.h"
#include "platform/win32/WinError.h"

namespace {

// Reads in binary so that comparisons see the exact bytes; a file that cannot be opened yields an
// empty string, not an error.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the text is on file before a
    // following RunTool starts.
    std::ofstream(name, std::ios::binary) << text;
}

// Runs the built regtool in the test's data root (the current directory); returns its exit status.
int RunTool(const std::string& arguments, const std::string& output = "out.txt")
{
    // The arguments pass through the shell, so callers must quote or double backslashes. Each run
    // overwrites err.txt, so it has to be read before the next call.
    std::string command = std::string(REGTOOL_PATH) + " " + arguments + " >" + output + " 2>err.txt";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The length comes from the string object, so a terminating NUL is stored only when the caller
// counts it in. A failed assertion leaves this helper but not its caller.
void Set(HKEY key, const char* name, DWORD type, const std::string& data)
{
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

// A tree with every value form, including bytes that only the hex form can carry.
void MakeTree()
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", &key), ERROR_SUCCESS);
    // The explicit length keeps the NUL: 14 characters plus the terminator make 15 bytes. The
    // lengths below are counted the same way.
    Set(key, "Device", REG_SZ, std::string("Record Station\0", 15));
    Set(key, "", REG_SZ, std::string("default\0", 8));
    Set(key, "Quote \"and\" \\", REG_SZ, std::string("line\nbreak\ttab\x01\0", 16));
    Set(key, "Gr\xC3\xBCn", REG_SZ, std::string("Gr\xC3\xBCn\0", 6));
    Set(key, "Count", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4));
    Set(key, "Bin", REG_BINARY, std::string("\0\x01\xFF", 3));
    Set(key, "Expand", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9));
    // Each text has its own NUL and one more ends the list: 4 + 4 + 1 = 9 bytes.
    Set(key, "Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9));
    Set(key, "NoNul", REG_SZ, "unterminated");
    // The lone byte FC is not valid UTF-8, unlike the two-byte form C3 BC used above.
    Set(key, "Latin1", REG_SZ, std::string("Gr\xFCn\0", 5));
    Set(key, "Q", 11, std::string("\x2A\0\0\0\0\0\0\0", 8));
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Empty", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The comparison depends on order: the same keys or values in a different sequence count as
// different. Checking the sizes first keeps the indexing into b within bounds.
bool SameTree(const regtool::RegFile& a, const regtool::RegFile& b)
{
    if (a.sections.size() != b.sections.size())
        return false;
    for (size_t i = 0; i < a.sections.size(); ++i) {
        const auto& x = a.sections[i];
        const auto& y = b.sections[i];
        if (x.path != y.path || x.values.size() != y.values.size())
            return false;
        for (size_t j = 0; j < x.values.size(); ++j) {
            if (x.values[j].name != y.values[j].name || x.values[j].type != y.values[j].type ||
                x.values[j].data != y.values[j].data)
                return false;
        }
    }
    return true;
}

TEST(RegFile, ExportThenImportRestoresTheTree)
{
    MakeTree();
    regtool::RegFile before;
    std::string error;
    ASSERT_TRUE(regtool::ReadTree("HKCU\\Software\\TarvoTrv", before, error)) << error;
    ASSERT_EQ(before.sections.size(), 4u);  // TarvoTrv, Settings, 1GlobalSettings, Empty
    std::string text;
    ASSERT_TRUE(regtool::WriteRegFile(before, text, error)) << error;
    EXPECT_NE(text.find("\"Device\"=\"Record Station\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Count\"=dword:ffffffff\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Multi\"=multi:\"one\",\"two\"\n"), std::string::npos) << text;
    // The stored text has no terminator, which a quoted form would not show, so the raw bytes are
    // expected together with type number 1.
    EXPECT_NE(text.find("\"NoNul\"=hex(1):"), std::string::npos) << text;
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\TarvoTrv\\Empty]\n"), std::string::npos) << text;

    // Without this deletion the final comparison could pass on the original keys even if the
    // import did nothing.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\TarvoTrv"), ERROR_SUCCESS);
    regtool::RegFile parsed;
    ASSERT_TRUE(regtool::ParseRegFile(text, parsed, error)) << error;
    ASSERT_TRUE(regtool::ApplyRegFile(parsed, error)) << error;
    regtool::RegFile after;
    // The first read used the short root name and this one uses the long name; SameTree compares
    // paths, so both must produce the same spelling.
    ASSERT_TRUE(regtool::ReadTree("HKEY_CURRENT_USER\\Software\\TarvoTrv", after, error)) << error;
    EXPECT_TRUE(SameTree(before, after));
}

TEST(RegFile, MalformedFilesAreRefusedNamingTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: not a registry file"},
        {"REGEDIT4\n[HKCU\\X]\n", "line 1: not a registry file"},
        {"TarvoRegistry 1\n\"a\"=\"b\"\n", "line 2: a value before the first key"},
        {"TarvoRegistry 1\n[HKEY_NOWHERE\\X]\n", "line 2: unknown root key"},
        {"TarvoRegistry 1\n[HKCU\\X\n", "line 2: a key line must end with ']'"},
        {"TarvoRegistry 1\n[HKCU\\A\\\\B]\n", "line 2: bad key name"},
        {"TarvoRegistry 1\n[HKCU\\X]\n\"a\"=\"open\n", "line 3: the quoted text is not closed"},
        {"TarvoRegistry 1\n[HKCU\\X]\n\"a\"=\"\\q\"\n", "line 3: unknown escape"},
        {"TarvoRegistry 1\n[HKCU\\X]\n; fine\n\"a\"=hex:0g\n", "line 4: a byte of two hex digits"},
        {"TarvoRegistry 1\n[HKCU\\X]\n\"a\"=dword:123456789\n", "line 3: the number has too many digits"},
        {"TarvoRegistry 1\n[HKCU\\X]\n\"a\"=\"b\" junk\n", "line 3: unexpected text after the value"},
        {"TarvoRegistry 1\n[HKCU\\X]\n\"a\"=word:1\n", "line 3: unknown value form"},
        {"TarvoRegistry 1\n[HKCU\\X]\n\"a\"=multi:\"x\",\"\"\n", "line 3: a text of a multi value"},
        {"TarvoRegistry 1\n[HKCU\\X]\n\"\"=\"b\"\n", "line 3: an empty value name is written @"},
    };
    for (const Case& c : cases) {
        regtool::RegFile file;
        std::string error;
        EXPECT_FALSE(regtool::ParseRegFile(c.text, file, error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and the message may continue after the expected words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
    // Windows line ends and an empty key line are fine.
    regtool::RegFile file;
    std::string error;
    EXPECT_TRUE(regtool::ParseRegFile("TarvoRegistry 1\r\n[HKLM]\r\n@=hex:\r\n", file, error)) << error;
}

TEST(RegTool, CommandLine)
{
    MakeTree();
    // The single quotes stop the shell from consuming the backslashes.
    ASSERT_EQ(RunTool("export 'HKCU\\Software\\TarvoTrv' tree.reg"), 0) << ReadFile("err.txt");
    std::string exported = ReadFile("tree.reg");
    EXPECT_EQ(exported.rfind("TarvoRegistry 1\n", 0), 0u);

    ASSERT_EQ(RunTool("list 'HKEY_CURRENT_USER\\Software\\TarvoTrv\\Settings'"), 0);
    std::string listing = ReadFile("out.txt");
    EXPECT_NE(listing.find("HKEY_CURRENT_USER\\Software\\TarvoTrv\\Settings\\1GlobalSettings\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("    \"Device\"=\"Record Station\"\n"), std::string::npos) << listing;

    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\TarvoTrv"), ERROR_SUCCESS);
    ASSERT_EQ(RunTool("import tree.reg"), 0) << ReadFile("err.txt");
    // The "-" target sends the export to standard output, which RunTool redirects into again.reg.
    // Unquoted, each doubled backslash reaches the tool as one.
    ASSERT_EQ(RunTool("export HKCU\\\\Software\\\\TarvoTrv -", "again.reg"), 0);
    EXPECT_EQ(ReadFile("again.reg"), exported);

    // A malformed file changes nothing, even where its first lines were good.
    WriteFile("bad.reg", "TarvoRegistry 1\n[HKCU\\New]\n\"a\"=\"b\"\n\"c\"=hex:zz\n");
    EXPECT_EQ(RunTool("import bad.reg"), 1);
    EXPECT_NE(ReadFile("err.txt").find("bad.reg: line 4:"), std::string::npos) << ReadFile("err.txt");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "New", &key), ERROR_FILE_NOT_FOUND);

    // Status 1 marks an operation that failed, while an unknown or absent command gives 2.
    EXPECT_EQ(RunTool("export HKCU\\\\Missing"), 1);
    EXPECT_NE(ReadFile("err.txt").find("no such key"), std::string::npos);
    EXPECT_EQ(RunTool("frobnicate"), 2);
    EXPECT_EQ(RunTool(""), 2);
}

}  // namespace
