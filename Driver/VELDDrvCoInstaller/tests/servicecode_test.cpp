// The service code: the installer's tool, the file's form, and the check of a typed code.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "Driver/VELDDrvCoInstaller/ServiceCode.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
namespace fs = std::filesystem;

// Runs the tool through the shell with the input on its standard input and its error text
// discarded. Gives the exit code, or -1 if the tool could not be started or was ended by a signal.
// pclose waits for the exit, so the code file is in its final state on return.
int RunTool(const std::string& arguments, const std::string& input)
{
    std::signal(SIGPIPE, SIG_IGN);  // a tool that refuses its command line reads no input
    const std::string command = std::string(VELDDRV_SERVICECODE_PATH) + " " + arguments + " 2>/dev/null";
    FILE* tool = popen(command.c_str(), "w");
    if (tool == nullptr)
        return -1;
    std::fputs(input.c_str(), tool);
    const int status = pclose(tool);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the file as raw bytes. A file that is absent reads as an empty string.
std::string Content()
{
    std::ifstream in(ServiceCodeFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteContent(const std::string& content)
{
    fs::create_directories(ServiceCodeFile().parent_path());
    std::ofstream(ServiceCodeFile(), std::ios::binary) << content;
}

TEST(CoInstServiceCode, TheToolKeepsOneHashAndNoPlainText)
{
    // Without a file no code matches. After "set", only the exact text does: another case, a
    // trailing blank, an empty string and a null pointer are each refused.
    EXPECT_FALSE(MatchServiceCode("abcdef12"));
    ASSERT_EQ(RunTool("set", "abcdef12\n"), 0);
    const std::string content = Content();
    EXPECT_EQ(content.find("abcdef12"), std::string::npos);
    std::string hash;
    ASSERT_TRUE(ParseServiceCodeFile(content, hash));
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(MatchServiceCode("abcdef12"));
    EXPECT_FALSE(MatchServiceCode("ABCDEF12"));
    EXPECT_FALSE(MatchServiceCode("abcdef12 "));
    EXPECT_FALSE(MatchServiceCode(""));
    EXPECT_FALSE(MatchServiceCode(nullptr));

    ASSERT_EQ(RunTool("clear", ""), 0);
    EXPECT_FALSE(fs::exists(ServiceCodeFile()));
    EXPECT_FALSE(MatchServiceCode("abcdef12"));
    // Clearing again with no file present still counts as success.
    EXPECT_EQ(RunTool("clear", ""), 0);
}

TEST(CoInstServiceCode, TheToolRefusesCodesOfAnotherFormAndCodesOnTheCommandLine)
{
    ASSERT_EQ(RunTool("set", "abcdef12\n"), 0);
    const std::string before = Content();
    // The form is six letters and then two digits. The rows miss it by length, by a digit in a
    // letter's place or the reverse, or by giving nothing at all. A bad code exits with 1, a bad
    // command line with 2, and neither touches the stored file.
    for (const char* input : {"abc12\n", "abcdef123\n", "abcde123\n", "abcdef1x\n", "\n", "", "abcdefgh12345678\n"}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(RunTool("set", input), 1);
    }
    EXPECT_EQ(RunTool("set abcdef12", ""), 2);
    EXPECT_EQ(RunTool("", ""), 2);
    EXPECT_EQ(RunTool("show", ""), 2);
    EXPECT_EQ(Content(), before);
    EXPECT_TRUE(MatchServiceCode("abcdef12"));
}

TEST(CoInstServiceCode, CodeForm)
{
    EXPECT_TRUE(IsServiceCodeForm("abcdef12"));
    EXPECT_TRUE(IsServiceCodeForm("XyZabc00"));
    for (const char* bad : {"abc12", "abcdef1", "abcdef123", "abcde112", "abcdef1a", "abcdéf12", "abc def1"})
        EXPECT_FALSE(IsServiceCodeForm(bad)) << bad;
}

TEST(CoInstServiceCode, AFileOfAnotherFormIsRefusedWholeAndNoCodeMatches)
{
    ASSERT_EQ(RunTool("set", "abcdef12\n"), 0);
    std::string hash;
    ASSERT_TRUE(ParseServiceCodeFile(Content(), hash));
    // Most rows are made from a real hash, so that only the named difference can cause the
    // refusal. "$argon2id$" is 10 characters long, hence substr(10) keeps the rest of the hash
    // behind another algorithm's name.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"two hashes", hash + "\n" + hash + "\n"},
        {"no hash", "# nothing\n\n"},
        {"empty", ""},
        {"plain text", "abcdef12\n"},
        {"another algorithm", "$argon2i$" + hash.substr(10) + "\n"},
        {"a blank in the hash", hash.substr(0, 20) + " " + hash.substr(20) + "\n"},
        {"too large", "#" + std::string(kMaxServiceCodeFileSize, 'x') + "\n" + hash + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused file must leave the output string as it was, so a caller cannot pick up a
        // half-read hash.
        std::string parsed = "kept";
        EXPECT_FALSE(ParseServiceCodeFile(c.content, parsed));
        EXPECT_EQ(parsed, "kept");
        WriteContent(c.content);
        EXPECT_FALSE(MatchServiceCode("abcdef12"));
        // The file's own content, typed as a code, must not match either; this matters for the
        // plain text row, where both are equal.
        EXPECT_FALSE(MatchServiceCode(c.content.c_str()));
    }
    // Comments, blank lines and CR LF line ends around the one hash are the form.
    WriteContent("# a comment\r\n\r\n" + hash + "\r\n# after\n");
    EXPECT_TRUE(MatchServiceCode("abcdef12"));
}

}  // namespace
}  // namespace velddrv_test
