// HelpKit32: numbers at the start of a text, directory tests through the drive folders, module
// folders.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Messages.h"

namespace {

// Checks number reading, directory tests, module folders and the message pass of the helper
// library against fixed inputs. The directory test creates C:\PATT itself and needs a data root
// where it does not exist yet. The module-folder override and the message hook outlive a single
// test, so the tests that set them also clear them. The window procedure reports to the hook test
// through a global counter.
TEST(HelpKitTest, AtofReadsTheNumberAtTheStart)
{
    // The rows mostly probe where reading stops: 1e+ yields 1 because an exponent needs a digit,
    // 1,5 ends at the comma, 0x10 ends at the x, and a leading newline gives 0 because only blanks
    // and tabs are skipped.
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"450", 450},         {"1207.5", 1207.5},  {"-90", -90},         {" \t 12.5abc", 12.5},
        {"+3", 3},            {".5", 0.5},         {"7.", 7},            {"1e3", 1000},
        {"2.5E-1x", 0.25},    {"1e", 1},           {"1e+", 1},           {"abc", 0},
        {"", 0},              {"-", 0},            {".", 0},             {"\n5", 0},
        {"1,5", 1},           {"0.473301055", 0.473301055},              {"inf", 0},
        {"nan", 0},           {"0x10", 0},         {"1e-400", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.value, HELPER_atof(c.text)) << '"' << c.text << '"';
    EXPECT_EQ(HUGE_VAL, HELPER_atof("1e400"));
    EXPECT_EQ(-HUGE_VAL, HELPER_atof("-1e400"));
    EXPECT_EQ(0.0, HELPER_atof(nullptr));
}

TEST(HelpKitTest, AtofIgnoresTheProcessLocale)
{
    // Copied into a string, since the next setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "de_DE.UTF-8")) << "locale de_DE.UTF-8 is missing";
    // German writes the decimal point as a comma, so a reader that followed the locale would give
    // 1 for the first text and 1.25 for the second. Both are read before the locale is put back
    // and checked after.
    const double point = HELPER_atof("1.25");
    const double comma = HELPER_atof("1,25");
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_DOUBLE_EQ(1.25, point);
    EXPECT_DOUBLE_EQ(1, comma);
}

TEST(HelpKitTest, PathAvailableMeansAnExistingDirectory)
{
    EXPECT_FALSE(HELPER_IsPathAvailable("C:\\PATT\\"));
    ASSERT_TRUE(CreateDirectory("C:\\PATT", nullptr));
    EXPECT_TRUE(HELPER_IsPathAvailable("C:\\PATT\\"));
    // The directory was created in upper case, so the lookup has to ignore case as Windows does.
    EXPECT_TRUE(HELPER_IsPathAvailable("c:\\patt"));
    const HANDLE file = CreateFile("C:\\PATT\\A.SEP", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    EXPECT_FALSE(HELPER_IsPathAvailable("C:\\PATT\\A.SEP"));
    EXPECT_FALSE(HELPER_IsPathAvailable(""));
    EXPECT_FALSE(HELPER_IsPathAvailable(nullptr));
    EXPECT_FALSE(HELPER_IsPathAvailable("C:\\bad|name"));
}

TEST(HelpKitTest, ModulePathIsTheFolderOfTheModule)
{
    char folder[MAX_PATH] = {};
    // The library itself, named by one of its functions.
    ASSERT_TRUE(HELPER_GetModulePath(reinterpret_cast<HMODULE>(&HELPER_atof), folder, sizeof folder));
    std::string text = folder;
    // An assertion that stops the test, because back and pop_back are undefined on an empty
    // string.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ('\\', text.back());
    // The host file system would take a trailing backslash as part of a name, so it goes before
    // the file name is joined on.
    text.pop_back();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(text) / "libHelpKit32.so")) << text;

    // The program, named by null or by an address of its own.
    char program[MAX_PATH] = {};
    ASSERT_TRUE(HELPER_GetModulePath(nullptr, program, sizeof program));
    // Static, so that its address lies in the program's own image; a variable on the stack belongs
    // to no module.
    static const int local = 0;
    char same[MAX_PATH] = {};
    ASSERT_TRUE(HELPER_GetModulePath(reinterpret_cast<HMODULE>(const_cast<int*>(&local)), same, sizeof same));
    EXPECT_STREQ(program, same);

    // Too small a buffer gets nothing.
    char small[4] = {'x', 'x', 'x', 'x'};
    // The buffer starts full of x, so the NUL in its first place must come from the refused call.
    EXPECT_FALSE(HELPER_GetModulePath(nullptr, small, sizeof small));
    EXPECT_EQ('\0', small[0]);
}

TEST(HelpKitTest, TestsCanPointTheModuleFolderElsewhere)
{
    char folder[MAX_PATH] = {};
    helpkit::SetModuleFolderForTests("C:\\INSTALL");
    EXPECT_TRUE(HELPER_GetModulePath(reinterpret_cast<HMODULE>(&HELPER_atof), folder, sizeof folder));
    EXPECT_STREQ("C:\\INSTALL\\", folder);
    // Null clears the override, and the last check shows that the real folder is back.
    helpkit::SetModuleFolderForTests(nullptr);
    EXPECT_TRUE(HELPER_GetModulePath(reinterpret_cast<HMODULE>(&HELPER_atof), folder, sizeof folder));
    EXPECT_STRNE("C:\\INSTALL\\", folder);
}

}  // namespace

namespace {

// Needs no lock: a window's posted messages are dispatched on the thread that created it, here the
// test's own.
int g_dispatched = 0;

// Counts a single message number, so other messages that reach the window leave the total alone.
LRESULT CALLBACK CountingProcedure(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_USER + 7)
        ++g_dispatched;
    return 0;
}

TEST(HelpKitTest, CheckForMessageDispatchesPendingMessagesOnceAndRunsTheHookInside)
{
    HWND window = win32::CreateMessageWindow(&CountingProcedure);
    ASSERT_NE(nullptr, window);
    g_dispatched = 0;
    int hookCalls = 0;
    // Starts at -1 to tell a hook that never ran from one that ran before the messages, which
    // would record 0.
    int dispatchedWhenHooked = -1;
    helpkit::SetCheckForMessageHookForTests([&] {
        ++hookCalls;
        dispatchedWhenHooked = g_dispatched;
    });
    // Posting only queues the message; the procedure runs when HELPER_CheckForMessage dispatches
    // it.
    ASSERT_TRUE(PostMessage(window, WM_USER + 7, 0, 0));
    HELPER_CheckForMessage();
    EXPECT_EQ(1, g_dispatched);
    EXPECT_EQ(1, hookCalls);
    EXPECT_EQ(1, dispatchedWhenHooked);  // the hook runs after the messages
    HELPER_CheckForMessage();             // nothing left to dispatch
    EXPECT_EQ(1, g_dispatched);
    EXPECT_EQ(2, hookCalls);

    // A quit stays for the thread's own loop.
    PostQuitMessage(3);
    // The pass stops at the quit and posts it again with its exit code, yet still runs the hook,
    // which makes the third call counted below.
    HELPER_CheckForMessage();
    MSG msg{};
    // Taking the quit out of the queue also keeps it from later tests on this thread.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(3u, static_cast<unsigned>(msg.wParam));

    EXPECT_EQ(3, hookCalls);
    // The hook refers to locals of this test, so it has to be removed before they go out of scope.
    helpkit::SetCheckForMessageHookForTests(nullptr);
    HELPER_CheckForMessage();
    EXPECT_EQ(3, hookCalls);
    DestroyWindow(window);
}

}  // namespace
