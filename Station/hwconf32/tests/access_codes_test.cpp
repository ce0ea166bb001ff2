// Access codes: set and cleared with the installer's tool, kept only as salted hashes, checked
// exactly by the operator-mode dialog.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Station/hwconf32/AccessCodes.h"
#include "Station/hwconf32/OperatorMode.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "testing/ScriptedMessageBoxes.h"
#include "Station/hwconf32/tests/SetupFixture.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/Registry.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool with the arguments, writing `input` to its standard input; its exit status.
int RunTool(const std::string& arguments, const std::string& input)
{
    // Writing into a pipe whose reader has already exited raises SIGPIPE, and its default action
    // would end the whole test program. Ignored, the write merely fails and pclose still delivers
    // the tool's exit status.
    std::signal(SIGPIPE, SIG_IGN);  // a tool that refuses its command line reads no input
    const std::string command = std::string(HWCONF_ACCESSCODES_PATH) + " " + arguments + " 2>/dev/null";
    FILE* tool = popen(command.c_str(), "w");
    if (tool == nullptr)
        return -1;
    std::fputs(input.c_str(), tool);
    // The input is buffered until pclose flushes it, closes the pipe and waits for the tool to
    // end. Whatever the tool writes to the code file is therefore in place when RunTool returns,
    // and the tests can read it at once.
    const int status = pclose(tool);
    // pclose returns a wait status, not the exit code itself, so it has to be unpacked. A tool
    // ended by a signal gives -1, which no test expects and which therefore shows as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that does not exist counts as not holding the bytes, so a caller may name files that are
// made only at times, such as SQLite's side files.
bool FileHolds(const fs::path& file, const std::string& bytes)
{
    return fs::exists(file) && station_test::ReadWhole(file).find(bytes) != std::string::npos;
}

std::string MessageText(UINT id)
{
    // Filled with zeros, so the result is an empty string if the call writes nothing.
    char text[512] = {};
    TRVERROR_GetMessage(id, text, sizeof text);
    return text;
}

class AccessCodesTest : public hwconf32_test::SetupTest {};

TEST_F(AccessCodesTest, ApplyWithTheCodeOfAModeShowsThatMode)
{
    // The mode goes on the command line but the code goes through standard input.
    ASSERT_EQ(0, RunTool("set 3", "x7k\n"));
    COperatorMode dialog(1);
    dialog.OnInitDialog();
    EXPECT_EQ(1, dialog.GetListSelection());
    // OnApply returns the mode whose code was typed, or -1 when none matches, and on a match moves
    // both m_nMode and the list selection. Mode 0 is a real result, so callers must compare with
    // -1 and not test for zero.
    EXPECT_EQ(3, dialog.OnApply("x7k"));
    EXPECT_EQ(3, dialog.m_nMode);
    EXPECT_EQ(3, dialog.GetListSelection());
    EXPECT_STREQ("Service level 3", COperatorMode::ModeName(dialog.GetListSelection()));

    // OK takes the mode into the store's OPMode, which reaches the registry with the store.
    dialog.OnOK("x7k");
    EXPECT_EQ(IDOK, dialog.GetResult());
    // Confirming the dialog is not enough by itself: this call carries the confirmed mode over
    // into the store's OPMode, where the next line finds it as text.
    hwconf32::TakeOperatorMode(dialog, hwconf32::Store());
    EXPECT_STREQ("3", hwconf32::Store().m_OPMode.GetString());
    // The tool made the marker file; a service mode needs a stamp after a confirmed setup.
    hwconf32::StampOperatorMode(3);
    EXPECT_EQ(3, HDWSETUP_GetOperatorMode());
}

TEST_F(AccessCodesTest, AWrongCodeShowsMessageOneAndChangesNothing)
{
    ASSERT_EQ(0, RunTool("set 3", "x7k\n"));
    hwconf32_test::Store("1GlobalSettings", "OPMode", "1");
    testing_support::ScriptedMessageBoxes boxes;
    // One answer for each box expected below: three failed OnApply calls and one failed OnOK.
    for (int box = 0; box < 4; ++box)
        boxes.Answer(IDOK);
    COperatorMode dialog(1);
    dialog.OnInitDialog();
    EXPECT_EQ(-1, dialog.OnApply("x7K"));  // the case counts
    EXPECT_EQ(-1, dialog.OnApply("x7k "));  // the whole text counts
    EXPECT_EQ(-1, dialog.OnApply("x7k\n"));
    EXPECT_EQ(1, dialog.m_nMode);
    EXPECT_EQ(1, dialog.GetListSelection());
    // OK checks once more: an empty code shows the message too.
    dialog.OnOK("");
    EXPECT_EQ(1, dialog.m_nMode);
    // The boxes are copied out before the count and the texts are compared, and the count of four
    // proves that each failed check showed exactly one message.
    const auto shown = boxes.Boxes();
    ASSERT_EQ(4u, shown.size());
    EXPECT_EQ("F0001: The password is wrong, try it again. If you don't know the password, close the dialog box "
              "with Cancel.",
              MessageText(1));
    for (const auto& box : shown)
        EXPECT_EQ(MessageText(1), box.text);

    // A right code followed by Cancel must have no effect. OnApply already returned 3 here, so
    // only the dialog's result keeps TakeOperatorMode from changing the store.
    COperatorMode cancelled(1);
    EXPECT_EQ(3, cancelled.OnApply("x7k"));
    cancelled.OnCancel();
    hwconf32::TakeOperatorMode(cancelled, hwconf32::Store());
    EXPECT_STREQ("1", hwconf32::Store().m_OPMode.GetString());
    // The clean-up comes before the registry is read, so that a mode wrongly taken into the store
    // would have reached the registry and the comparison would see it.
    HDWSETUP_CleanUpDLL();
    EXPECT_EQ("1", hwconf32_test::Stored("1GlobalSettings", "OPMode"));
}

TEST_F(AccessCodesTest, OnlySaltedHashesAreKept)
{
    ASSERT_EQ(0, RunTool("set 3", "x7k\n"));
    // The same code is given to two modes on purpose: only with equal codes do different hashes
    // prove that a salt of its own went into each.
    ASSERT_EQ(0, RunTool("set 4", "x7k\n"));
    hwconf32::Store().m_OPMode.SetString("3");
    COperatorMode dialog(1);
    {
        testing_support::ScriptedMessageBoxes boxes;
        // Modes 3 and 4 share the code, and the lower one wins because the modes are tried in
        // order.
        EXPECT_EQ(3, dialog.OnApply("x7k"));  // the first mode in order
    }
    // The store is written out before the files are searched, so the search also covers what the
    // dialog and the store leave in the registry.
    HDWSETUP_CleanUpDLL();

    const fs::path file = hwconf32::AccessCodeFile();
    const std::string content = station_test::ReadWhole(file);
    EXPECT_EQ(std::string::npos, content.find("x7k"));
    // SQLite in write-ahead mode keeps recent changes in the -wal file until a checkpoint, so a
    // look at the main database alone could miss a code that had just been written.
    for (const char* database : {"registry.sqlite", "registry.sqlite-wal", "registry.sqlite-shm"})
        EXPECT_FALSE(FileHolds(win32::DataRoot() / database, "x7k")) << database;
    hwconf32::AccessCodeHashes hashes;
    ASSERT_TRUE(hwconf32::ParseAccessCodes(content, hashes));
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins with"
    // and anything else gives npos.
    EXPECT_EQ(0u, hashes[3].rfind("$argon2id$", 0));
    EXPECT_NE(hashes[3], hashes[4]);
    // The salts differ: the part before the last '$'.
    EXPECT_NE(hashes[3].substr(0, hashes[3].rfind('$')), hashes[4].substr(0, hashes[4].rfind('$')));
    // Mode 0644: the station programs of other users can read the hashes, but only the owner can
    // change them.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
              fs::status(file).permissions());
}

TEST_F(AccessCodesTest, TheToolSetsAndClearsOneModeAtATime)
{
    ASSERT_EQ(0, RunTool("set 5", "abc\n"));
    ASSERT_EQ(0, RunTool("set 0", "zero"));  // the last line may lack its line end
    EXPECT_EQ(5, hwconf32::MatchAccessCode("abc"));
    // A match on mode 0 returns 0, which is distinct from the -1 for no match.
    EXPECT_EQ(0, hwconf32::MatchAccessCode("zero"));
    ASSERT_EQ(0, RunTool("clear 5", ""));
    // Clearing mode 5 takes away its code alone; the code of mode 0 has to survive the rewriting
    // of the file.
    EXPECT_EQ(-1, hwconf32::MatchAccessCode("abc"));
    EXPECT_EQ(0, hwconf32::MatchAccessCode("zero"));

    // The exit status separates two kinds of refusal. 2 stands for a wrong command line: mode 6, a
    // missing mode, a code given as an argument, or an unknown verb. 1 stands for a code that
    // cannot be taken: an empty line, ten characters, or no input at all.
    struct Refused {
        const char* arguments;
        const char* input;
        int status;
    } refused[] = {
        {"set 6", "abc\n", 2},  {"set", "abc\n", 2},          {"set 3 abc", "", 2},   {"show 3", "", 2},
        {"set 3", "\n", 1},     {"set 3", "0123456789\n", 1}, {"set 3", "", 1},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(r.status, RunTool(r.arguments, r.input)) << r.arguments << " / " << r.input;
    // The refused code of ten characters must not have been stored, neither whole nor cut down to
    // its first nine, which the next line tries.
    EXPECT_EQ(-1, hwconf32::MatchAccessCode("0123456789"));
    EXPECT_EQ(-1, hwconf32::MatchAccessCode("012345678"));
}

TEST_F(AccessCodesTest, AMissingOrBrokenFileMatchesNothing)
{
    // No code has been set yet, so there is no file, and that counts as no match and not as an
    // error.
    EXPECT_EQ(-1, hwconf32::MatchAccessCode("x7k"));
    ASSERT_EQ(0, RunTool("set 2", "x7k\n"));
    const fs::path file = hwconf32::AccessCodeFile();
    const std::string good = station_test::ReadWhole(file);
    // One bad line spoils the whole file: the line for mode 2 is still intact, yet its code no
    // longer matches.
    station_test::WriteWhole(file, good + "garbage\n");
    EXPECT_EQ(-1, hwconf32::MatchAccessCode("x7k"));
    // The tool refuses to build on a broken file.
    EXPECT_EQ(1, RunTool("set 1", "abc\n"));
    station_test::WriteWhole(file, good);
    // The same code fails and then matches again as the file changes, so a match follows the
    // current file and not hashes kept from an earlier call.
    EXPECT_EQ(2, hwconf32::MatchAccessCode("x7k"));
}

TEST(AccessCodeFileTest, ParsesOnlyWholeFiles)
{
    // Only the form of the entry matters here: algorithm, version, parameters, salt and hash,
    // divided by '$'. The parser is not asked to check a code against it.
    const std::string hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2g";
    // An empty file, comments, blank lines, CRLF ends and a last line without its end are all
    // accepted. Exactly one space divides mode and hash, and nothing may follow the hash. The last
    // case would be a plain comment line if it were shorter, so its 8193 characters are refused
    // for their number alone.
    struct Case {
        std::string content;
        bool accepted;
    } cases[] = {
        {"", true},
        {"# comment\n\n3 " + hash + "\n", true},
        {"3 " + hash + "\r\n5 " + hash, true},
        {"6 " + hash + "\n", false},                // no such mode
        {"3 " + hash + "\n3 " + hash + "\n", false},  // a mode twice
        {"3  " + hash + "\n", false},
        {"3 $argon2i$v=19$m=4096,t=3,p=1$c2FsdA$aGFzaA\n", false},  // another algorithm
        {"3 " + hash + " x\n", false},
        {"3\n", false},
        {"x " + hash + "\n", false},
        {"3 " + hash + std::string(200, 'a') + "\n", false},  // longer than a hash
        {std::string(8193, '#'), false},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so that no hash left by an earlier case can influence the
        // next.
        hwconf32::AccessCodeHashes hashes;
        EXPECT_EQ(c.accepted, hwconf32::ParseAccessCodes(c.content, hashes)) << c.content.substr(0, 80);
    }
    hwconf32::AccessCodeHashes hashes;
    // Just one mode is filled. The round trip must bring this hash back and leave the other modes
    // empty, which the comparison of the whole objects checks.
    hashes[1] = hash;
    hwconf32::AccessCodeHashes again;
    ASSERT_TRUE(hwconf32::ParseAccessCodes(hwconf32::FormatAccessCodes(hashes), again));
    EXPECT_EQ(hashes, again);
}

}  // namespace
