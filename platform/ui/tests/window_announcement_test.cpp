// The announcements of top-level windows and their search; the headless answers of the sheet
// presenter and the folder dialog.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/helpkit/HelpKit32.h"
#include "platform/ui/PropertySheetPresenter.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowAnnouncement.h"
#include "platform/win32/DataRoot.h"
#include "testing/FakeWindow.h"

// Handed to posix_spawn, so that the child gets the environment of the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Each announcement is a file in this folder, which is how one process can find the windows of
// another.
fs::path Folder() { return win32::DataRoot() / "run" / "windows"; }

// Returns field 22 of the process's stat line, its start time, which tells a process from a later
// one with the same id. The name in field 2 may contain blanks and brackets, so reading starts
// after the last ')', at field 3.
std::string StartStamp(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string field;
    for (int index = 3; index <= 22; ++index)
        fields >> field;
    return field;
}

// The content has four lines: process id, start stamp, window number and title. The temporary
// stream closes at the end of the statement, so the file is complete before a search begins.
void WriteAnnouncement(const std::string& name, const std::string& content)
{
    fs::create_directories(Folder());
    std::ofstream(Folder() / name, std::ios::binary) << content;
}

// With 1 as the second argument the beginning of a title is enough; with 0 the whole title must be
// equal. Announcing the same handle again replaces its title.
TEST(WindowAnnouncementTest, ShownWindowsAreFoundByTitle)
{
    testing_support::FakeWindow engraving;
    testing_support::FakeWindow setup;
    const HWND first = ui::HandleOf(&engraving);
    ASSERT_TRUE(ui::AnnounceWindow(first, "Tarvo Quenlar Engraving"));
    ASSERT_TRUE(ui::AnnounceWindow(ui::HandleOf(&setup), "Setup"));
    EXPECT_EQ(first, HELPER_FindWindow("Tarvo Quenlar", 1));
    EXPECT_EQ(first, HELPER_FindWindow("Tarvo Quenlar Engraving", 0));
    EXPECT_EQ(nullptr, HELPER_FindWindow("Tarvo Quenlar", 0)) << "an equal title";
    EXPECT_EQ(nullptr, HELPER_FindWindow("tarvo quenlar", 1)) << "case-sensitive";
    ASSERT_TRUE(ui::AnnounceWindow(first, "Engraving"));
    EXPECT_EQ(nullptr, HELPER_FindWindow("Tarvo Quenlar", 1)) << "retitled";
    ui::WithdrawWindow(first);
    EXPECT_EQ(nullptr, HELPER_FindWindow("Engraving", 0));
    EXPECT_TRUE(BringWindowToTop(ui::HandleOf(&setup)));
    EXPECT_FALSE(BringWindowToTop(nullptr));
}

TEST(WindowAnnouncementTest, AWindowOfAnotherProcessGetsAHandleOfItsOwn)
{
    pid_t pid = 0;
    char sleepPath[] = "/bin/sleep";
    // The child only has to stay alive while the checks run; it is killed long before the time is
    // up.
    char seconds[] = "5";
    char* argv[] = {sleepPath, seconds, nullptr};
    ASSERT_EQ(0, posix_spawn(&pid, sleepPath, nullptr, nullptr, argv, environ));
    WriteAnnouncement(std::to_string(pid) + "-48000001",
                      std::to_string(pid) + "\n" + StartStamp(pid) + "\n48000001\nTarvo Quenlar Raster");
    const HWND found = HELPER_FindWindow("Tarvo Quenlar", 1);
    ASSERT_NE(nullptr, found);
    // The foreign window is represented by a local ui::Window that carries the announced title.
    ASSERT_NE(nullptr, ui::WindowOf(found));
    EXPECT_STREQ("Tarvo Quenlar Raster", ui::WindowOf(found)->Text());
    EXPECT_EQ(found, HELPER_FindWindow("Tarvo Quenlar Raster", 0)) << "the same handle again";
    EXPECT_FALSE(BringWindowToTop(found)) << "no listener of that process answers";
    kill(pid, SIGKILL);
    // The child must be reaped, because a killed process that is not waited for keeps its entry in
    // /proc and would still look alive.
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(nullptr, HELPER_FindWindow("Tarvo Quenlar", 1)) << "its process ended";
    // The failed search also deleted the file of the ended process.
    EXPECT_TRUE(fs::is_empty(Folder()));
}

// Each file breaks another rule: no valid fields, no window and title, a title of 5000 characters,
// a wrong start stamp, and a window this process does not have. One search has to reject them and
// clear the folder.
TEST(WindowAnnouncementTest, DamagedAnnouncementsAreRemoved)
{
    const std::string self = std::to_string(getpid());
    const std::string stamp = StartStamp(getpid());
    WriteAnnouncement("a", "garbage");
    WriteAnnouncement("b", self + "\n" + stamp + "\n");
    WriteAnnouncement("c", self + "\n" + stamp + "\n48000002\n" + std::string(5000, 'T'));
    WriteAnnouncement("d", self + "\n12\n48000003\nTarvo Quenlar Stale");
    WriteAnnouncement("e", self + "\n" + stamp + "\n48000004\nTarvo Quenlar Gone");  // no such window here
    EXPECT_EQ(nullptr, HELPER_FindWindow("T", 1));
    EXPECT_TRUE(fs::is_empty(Folder()));
}

TEST(WindowAnnouncementTest, HeadlessTheSheetIsCancelledAndNoFolderIsChosen)
{
    ui::PropertySheetLogic sheet("Sheet");
    EXPECT_EQ(IDCANCEL, ui::DoModalSheet("TEST", sheet, nullptr));
    char folder[260] = "unchanged";
    // The result 0 means nothing was chosen, and the caller's buffer must stay as it was.
    EXPECT_EQ(0, HELPER_GetPathDialog(nullptr, folder, sizeof folder, "C:\\", nullptr));
    EXPECT_STREQ("unchanged", folder);
    int shown = 0;
    // Counts +1 for each show and -1 for each hide. Nested calls reach the handler only at the
    // outermost level, so two begins give 1, and the surplus third end must not take the count to
    // -1.
    ui::SetWaitCursorHandler([&shown](bool wait) { shown += wait ? 1 : -1; });
    ui::BeginWaitCursor();
    ui::BeginWaitCursor();
    EXPECT_EQ(1, shown);
    ui::EndWaitCursor();
    ui::EndWaitCursor();
    ui::EndWaitCursor();
    EXPECT_EQ(0, shown);
    // The handler refers to the local counter and has to be removed before the test returns.
    ui::SetWaitCursorHandler(nullptr);
}

}  // namespace
