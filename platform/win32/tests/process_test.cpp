// CreateProcess: where a program is found, its process group, the descriptors it inherits, and
// that nobody waits for it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32/DataRoot.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"
#include "platform/win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// A program that notes its process group, what its open descriptors name and its arguments in
// `note`. The shell's own pipes come and go while it lists, so descriptors are told apart by the
// file they name, not by their number.
void InstallProgram(const fs::path& program, const fs::path& note)
{
    fs::create_directories(program.parent_path());
    // The note has three lines: process group, descriptors, arguments. It is written under a
    // temporary name and then renamed, so a reader that sees the note sees all of it. The final
    // sleep keeps the program running longer than the one second that the start may take.
    std::ofstream(program) << "#!/bin/sh\n{ ps -o pgid= -p $$ | tr -d ' '; ls -l /proc/$$/fd | tr '\\n' ' '; "
                              "echo; echo \"$@\"; } > '"
                           << note.string() << ".tmp'\nmv '" << note.string() << ".tmp' '" << note.string()
                           << "'\nsleep 2\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(program, fs::perms::owner_all);
}

// Polls for at most 500 times 10 ms, about five seconds. If the file does not appear, the result
// is an empty string and the caller's comparisons fail instead of the test hanging.
std::string WaitAndRead(const fs::path& file)
{
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The application name is null, so the program is taken from the first word of the command line.
// That parameter is a writable buffer in CreateProcess, which is why the callers pass char arrays
// and not literals.
BOOL Start(char* commandLine, DWORD flags, PROCESS_INFORMATION& info, BOOL inherit = FALSE)
{
    STARTUPINFO startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    return CreateProcess(nullptr, commandLine, nullptr, nullptr, inherit, flags, nullptr, nullptr, &startup, &info);
}

TEST(ProcessTest, ABareNameStartsFromTheInstallationFolderInAGroupOfItsOwn)
{
    const fs::path note = win32::DataRoot() / "note";
    InstallProgram(win32::InstallRoot() / "tool.exe", note);
    const fs::path marker = win32::DataRoot() / "not-inherited";
    std::ofstream(marker) << "x";
    // Opened without O_CLOEXEC, so a plain fork and exec would hand it on, and the marker's path
    // would show up in the program's descriptor list.
    const int open = ::open(marker.c_str(), O_RDONLY);  // not inherited
    // Numbers below 3 are the standard streams, which a child may rightly keep.
    ASSERT_GE(open, 3);
    PROCESS_INFORMATION info{};
    char line[] = "tool.exe one \"two words\"";
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start(line, CREATE_NEW_PROCESS_GROUP, info));
    // The program sleeps for two seconds, so a start that waited for its end could not return
    // within one.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1)) << "not waited for";
    EXPECT_NE(0u, info.dwProcessId);
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_TRUE(CloseHandle(info.hThread));
    std::istringstream lines(WaitAndRead(note));
    std::string group, descriptors, arguments;
    std::getline(lines, group);
    std::getline(lines, descriptors);
    std::getline(lines, arguments);
    // The leader of a process group has a group number equal to its own process number, so
    // equality shows both the new group and that dwProcessId names the script itself.
    EXPECT_EQ(std::to_string(info.dwProcessId), group) << "its own process group";
    EXPECT_EQ(std::string::npos, descriptors.find(marker.string())) << descriptors;
    EXPECT_EQ("one two words", arguments);
    ::close(open);
}

TEST(ProcessTest, WithoutTheFlagTheProgramStaysInTheCallersGroup)
{
    const fs::path note = win32::DataRoot() / "note";
    InstallProgram(win32::InstallRoot() / "tool.exe", note);
    PROCESS_INFORMATION info{};
    char line[] = "tool.exe";
    ASSERT_TRUE(Start(line, 0, info));
    std::istringstream lines(WaitAndRead(note));
    std::string group;
    std::getline(lines, group);
    // With no flag set the child keeps the group it got from its parent, here the test process.
    EXPECT_EQ(std::to_string(getpgrp()), group);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

TEST(ProcessTest, TheCurrentDirectoryAndPathAreNotSearched)
{
    const fs::path note = win32::DataRoot() / "planted";
    // The program is runnable and has the right name, but it sits in the current folder and not in
    // the installation folder.
    InstallProgram(fs::current_path() / "tool.exe", note);
    PROCESS_INFORMATION info{};
    char line[] = "tool.exe";
    EXPECT_FALSE(Start(line, CREATE_NEW_PROCESS_GROUP, info));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    char shell[] = "sh -c true";
    EXPECT_FALSE(Start(shell, 0, info)) << "a name along PATH";
    // Leaves time for a program started by mistake to write its note before the check that there
    // is none.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(note));
}

TEST(ProcessTest, AnEndedProgramLeavesNoZombie)
{
    const fs::path program = win32::InstallRoot() / "quick.exe";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    fs::permissions(program, fs::perms::owner_all);
    PROCESS_INFORMATION info{};
    char line[] = "quick.exe";
    ASSERT_TRUE(Start(line, 0, info));
    // An ended process keeps its /proc entry until its parent collects it, so the entry's
    // disappearance shows that it was reaped. The handles are still open at that point, so reaping
    // does not depend on closing them.
    const std::string stat = "/proc/" + std::to_string(info.dwProcessId);
    for (int i = 0; i < 500 && fs::exists(stat); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(stat)) << "reaped";
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

}  // namespace
