// The log: level masks, line shape, the four targets, roll-over and failing targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "testing/ScriptedMessageBoxes.h"
#include "testing/TestHome.h"
#include "testing/TraceViewer.h"
#include "Station/trverr32/tests/Trverr32Fixture.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/PeerBroadcast.h"

namespace {

using station_test::DriveFile;
using station_test::ReadWhole;
using station_test::UserValue;
using station_test::WriteWhole;
using testing_support::ScriptedMessageBoxes;
using trverr32_test::kLogKey;
using trverr32_test::LogTexts;
using trverr32_test::SetLogSettings;

class LogOutputTest : public trverr32_test::Trverr32Test {
protected:
    win32::ScopedClock clock_{fixed_};

private:
    trverr32_test::FixedClock fixed_;
};

TEST_F(LogOutputTest, LevelMasks)
{
    struct Case {
        const char* level;
        int v;
        bool written;
    } cases[] = {
        {"63", 1, true},     {"63", 2, true},     {"63", 4, true},     {"63", 8, true},    {"63", 16, true},
        {"63", 0x41, false}, {"33", 1, true},     {"33", 16, false},   {"0", 1, false},    {"32", 1, false},
        {"1", 1, false},     {"97", 0x41, true},  {"65", 0x41, true},  {"65", 1, false},   {"abc", 1, false},
        {"33abc", 1, true},  {" 33", 1, true},    {"-1", 1, true},     {"63", 0, false},   {"127", 0x7F, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(DriveFile('c', "LOGS/MASK.TSC"));
        SetLogSettings("C:\\LOGS\\MASK.TSC", c.level);
        TRVERROR_WriteToLOGFileEx(c.v, "line %d\n", c.v);
        const std::string expected = c.written ? "line " + std::to_string(c.v) + "\n|" : "";
        EXPECT_EQ(expected, LogTexts(DriveFile('c', "LOGS/MASK.TSC"))) << c.level << " " << c.v;
    }
}

TEST_F(LogOutputTest, TheFirstCallStoresTheDefaults)
{
    TRVERROR_WriteToLOGFile("nothing %d\n", 1);
    EXPECT_EQ("C:\\TEMP\\TRVSERV.TSC", UserValue(kLogKey, "File").value_or("-"));
    EXPECT_EQ("0", UserValue(kLogKey, "Level").value_or("-"));
    EXPECT_FALSE(std::filesystem::exists(DriveFile('c', "TEMP")));
}

TEST_F(LogOutputTest, FileLineShape)
{
    SetLogSettings("c:\\temp\\trvserv.tsc", "33");
    TRVERROR_WriteToLOGFile("a %ld b\n", static_cast<LONG>(-5));
    TRVERROR_WriteToLOGFile("%s and %lu, %I64d\n", static_cast<const char*>(nullptr), 0xFFFFFFFFu, -1LL);
    TRVERROR_WriteToLOGFile("no line feed");
    // The lower-case path is written under its upper-case form.
    EXPECT_EQ("03/04/26 - 05:06:07: a -5 b\n\r\n"
              "03/04/26 - 05:06:07: (null) and 4294967295, -1\n\r\n"
              "03/04/26 - 05:06:07: no line feed\r\n",
              ReadWhole(DriveFile('c', "TEMP/TRVSERV.TSC")));
}

TEST_F(LogOutputTest, LongAndOddFormats)
{
    SetLogSettings("C:\\LOGS\\ODD.TSC", "33");
    const std::string longText(5000, 'x');
    TRVERROR_WriteToLOGFile("%s", longText.c_str());
    TRVERROR_WriteToLOGFile("%q, %n and 100%% of %d%", 5);
    const std::string whole = ReadWhole(DriveFile('c', "LOGS/ODD.TSC"));
    const size_t first = whole.find("\r\n");
    EXPECT_EQ(1023u, first);
    EXPECT_EQ("03/04/26 - 05:06:07: %q, %n and 100% of 5%\r\n", whole.substr(first + 2));
}

TEST_F(LogOutputTest, TraceTargetKeepsTheBareLineFeed)
{
    SetLogSettings("trace", "33");
    TRVERROR_WriteToLOGFile("a %ld b\n", static_cast<LONG>(-5));
    const std::string debug = ReadWhole(win32::DataFolder("logs") / "debug.log");
    EXPECT_NE(std::string::npos, debug.find("03/04/26 - 05:06:07: a -5 b\n"));
    EXPECT_EQ(std::string::npos, debug.find('\r'));
}

TEST_F(LogOutputTest, TraceWindowTarget)
{
    testing_support::TraceViewer viewer;
    ASSERT_TRUE(viewer.IsListening());
    SetLogSettings("TraceWindow", "33");
    TRVERROR_WriteToLOGFile("a %ld b\n", static_cast<LONG>(-5));
    TRVERROR_WriteToLOGFile("second");
    const auto lines = viewer.WaitForLines(2);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("03/04/26 - 05:06:07: a -5 b\r\n", lines[0]);
    EXPECT_EQ("03/04/26 - 05:06:07: second", lines[1]);

    // Switched off, the name is a plain file in the current directory.
    TRVERROR_EnableWriteToTraceScope(0x100);  // only the low byte counts
    TRVERROR_WriteToLOGFile("to the file\n");
    EXPECT_EQ(2u, viewer.WaitForLines(3, std::chrono::milliseconds(0)).size());
    EXPECT_EQ("to the file\n|", LogTexts(std::filesystem::current_path() / "TRACEWINDOW"));
}

TEST_F(LogOutputTest, AHungTraceViewerDoesNotStopLogging)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    win32::BroadcastListener hung([released](UINT, WPARAM, LPARAM) { released.wait(); });
    testing_support::TraceViewer viewer;
    SetLogSettings("TRACEWINDOW", "33");
    TRVERROR_WriteToLOGFile("one");
    TRVERROR_WriteToLOGFile("two");
    release.set_value();
    const auto lines = viewer.WaitForLines(2);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("03/04/26 - 05:06:07: two", lines[1]);
}

TEST_F(LogOutputTest, SerialPortTarget)
{
    WriteWhole(DriveFile('c', "DEV/COM2.OUT"), "");
    WriteWhole(win32::DataRoot() / "serialports", "COM2=C:\\DEV\\COM2.OUT\n");
    SetLogSettings("com2", "33");
    TRVERROR_WriteToLOGFile("a %ld b\n", static_cast<LONG>(-5));
    EXPECT_EQ("03/04/26 - 05:06:07: a -5 b\n\r\n", ReadWhole(DriveFile('c', "DEV/COM2.OUT")));

    // A port without a device does not open: one box, the lines on stderr.
    SetLogSettings("COM7", nullptr);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    testing::internal::CaptureStderr();
    TRVERROR_WriteToLOGFile("lost\n");
    TRVERROR_WriteToLOGFile("lost again\n");
    const std::string stderrText = testing::internal::GetCapturedStderr();
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("File: COM7 konnte nicht geöffnet werden.", boxes.Boxes()[0].text);
    EXPECT_NE(std::string::npos, stderrText.find("lost again"));
}

TEST_F(LogOutputTest, RollOverAbove100000Bytes)
{
    SetLogSettings("C:\\TEMP\\TRVSERV.TSC", "33");
    WriteWhole(DriveFile('c', "TEMP/TRVSERV.TSC"), std::string(100001, 'o'));
    TRVERROR_WriteToLOGFile("new\n");
    EXPECT_EQ(100001u, std::filesystem::file_size(DriveFile('c', "TEMP/TRVSERV.000")));
    EXPECT_EQ("new\n|", LogTexts(DriveFile('c', "TEMP/TRVSERV.TSC")));

    WriteWhole(DriveFile('c', "TEMP/TRVSERV.TSC"), std::string(100000, 'o'));
    TRVERROR_WriteToLOGFile("appended\n");
    EXPECT_FALSE(std::filesystem::exists(DriveFile('c', "TEMP/TRVSERV.001")));
    EXPECT_EQ(100000u + 21 + 9 + 2, std::filesystem::file_size(DriveFile('c', "TEMP/TRVSERV.TSC")));
}

TEST_F(LogOutputTest, MissingDirectories)
{
    SetLogSettings("C:\\NEWLOGS\\A.TSC", "33");
    TRVERROR_WriteToLOGFile("one level\n");
    EXPECT_EQ("one level\n|", LogTexts(DriveFile('c', "NEWLOGS/A.TSC")));

    // Two levels missing: the box once (with the configured text), the lines on stderr.
    SetLogSettings("c:\\no\\such\\x.tsc", nullptr);
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        testing::internal::CaptureStderr();
        TRVERROR_WriteToLOGFile("first\n");
        TRVERROR_WriteToLOGFile("second\n");
        TRVERROR_WriteToLOGFile("third\n");
        const std::string stderrText = testing::internal::GetCapturedStderr();
        const auto shown = boxes.Boxes();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ("File: c:\\no\\such\\x.tsc konnte nicht geöffnet werden.", shown[0].text);
        EXPECT_EQ("TRVERR32.DLL", shown[0].caption);
        EXPECT_EQ(MB_OK, shown[0].style);
        EXPECT_NE(std::string::npos, stderrText.find("05:06:07: third\n"));
    }
    // Once a line gets through, a new failure shows the box again.
    std::filesystem::create_directories(DriveFile('c', "NO/SUCH"));
    TRVERROR_WriteToLOGFile("through\n");
    EXPECT_EQ("through\n|", LogTexts(DriveFile('c', "NO/SUCH/X.TSC")));
    std::filesystem::remove_all(DriveFile('c', "NO"));
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    testing::internal::CaptureStderr();
    TRVERROR_WriteToLOGFile("again\n");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(1u, boxes.Boxes().size());
}

TEST_F(LogOutputTest, AnEmptyFileValueGivesOneBox)
{
    SetLogSettings("", "33");
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    testing::internal::CaptureStderr();
    TRVERROR_WriteToLOGFile("x\n");
    TRVERROR_WriteToLOGFile("y\n");
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("File:  konnte nicht geöffnet werden.", boxes.Boxes()[0].text);
}

TEST_F(LogOutputTest, ASecondWriterAppendsToo)
{
    SetLogSettings("C:\\LOGS\\SHARED.TSC", "33");
    TRVERROR_WriteToLOGFile("first\n");
    // Another writer holds the log open, shared for reading and writing.
    const HANDLE other = CreateFile("C:\\LOGS\\SHARED.TSC", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    TRVERROR_WriteToLOGFile("second\n");
    CloseHandle(other);
    EXPECT_EQ("first\n|second\n|", LogTexts(DriveFile('c', "LOGS/SHARED.TSC")));
}

// The settings a line goes by are the registry's at that line, however many lines before it were
// filtered out under the old ones: a change by this process, by another process of the data root,
// and a switch to another data root.
TEST_F(LogOutputTest, ALineGoesByTheSettingsStoredAtThatLine)
{
    SetLogSettings("C:\\LOGS\\REFRESH.TSC", "0");
    for (int i = 0; i < 3; ++i)
        TRVERROR_WriteToLOGFile("filtered %d\n", i);
    SetLogSettings(nullptr, "33");
    TRVERROR_WriteToLOGFile("ours\n");
    SetLogSettings(nullptr, "0");
    TRVERROR_WriteToLOGFile("filtered again\n");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetLogSettings(nullptr, "1057");  // 0x421: another value that writes level 1 lines
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    TRVERROR_WriteToLOGFile("after the other process\n");
    EXPECT_EQ("ours\n|after the other process\n|", LogTexts(DriveFile('c', "LOGS/REFRESH.TSC")));

    {
        // A fresh data root holds no settings: the defaults, and nothing written.
        testing_support::TestHome other;
        TRVERROR_WriteToLOGFile("in the fresh root\n");
        EXPECT_EQ("0", UserValue(kLogKey, "Level").value_or("-"));
        EXPECT_FALSE(std::filesystem::exists(DriveFile('c', "LOGS/REFRESH.TSC")));
    }
    TRVERROR_WriteToLOGFile("back\n");
    EXPECT_EQ("ours\n|after the other process\n|back\n|", LogTexts(DriveFile('c', "LOGS/REFRESH.TSC")));
}

}  // namespace

// Another module's exit code may write a line after the log's own state has ended (a static object
// made before the first line ends after that state): the line is dropped, and the process ends
// cleanly. The child is a fresh run of this program, so the object below is made before the first
// line.
TEST_F(LogOutputTest, ALineFromExitCodeAfterTheLogEndedIsDropped)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct ExitLine {
                ~ExitLine() { TRVERROR_WriteToLOGFile("exit line\n"); }
            };
            static ExitLine exitLine;
            SetLogSettings("C:\\LOGS\\EXIT.TSC", "33");
            TRVERROR_WriteToLOGFile("first line\n");
            std::exit(LogTexts(DriveFile('c', "LOGS/EXIT.TSC")) == "first line\n|" ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
