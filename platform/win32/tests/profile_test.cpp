/*
 * Exercises the reading and writing of INI profiles through the Windows calls and then checks the
 * bytes on disk. Store plants a file with exact contents, Get and List read through the API, and
 * Contents reads the raw file, so parsing and layout are tested apart. The later tests cover
 * refused and failed writes, several processes writing to one file, and writers killed halfway.
 * Those last two fork, and a child reports by exit code or pipe, because its memory is separate
 * from the parent's.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Profile.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/WriteHook.h"

namespace {

namespace fs = std::filesystem;

fs::path WindowsFolder(const char* name)
{
    return win32::DataRoot() / "windows" / name;
}

// Binary mode keeps CR and LF as stored, which the comparisons of line ends rely on.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Store(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The buffer starts full of 7F bytes, so the text returned has to come from the call, and just the
// n characters it reports are kept.
std::string Get(const char* section, const char* key, const char* def, const char* file, DWORD size = 256)
{
    std::string buffer(size, '\x7F');
    DWORD n = GetPrivateProfileString(section, key, def, buffer.data(), size, file);
    return buffer.substr(0, n);
}

// A NUL-separated list as returned for a null section or key, with the final NUL dropped.
std::vector<std::string> List(const char* section, const char* file, DWORD size = 256)
{
    std::string buffer(size, '\x7F');
    DWORD n = GetPrivateProfileString(section, nullptr, "unused", buffer.data(), size, file);
    // For a list, n counts the NUL after each name but not the one that closes the list. "A" and
    // "B" give n = 4 with the closing NUL at index 4; an empty list gives n = 0 with a NUL at
    // index 0.
    EXPECT_EQ(buffer[n], '\0');
    std::vector<std::string> names;
    size_t start = 0;
    while (start < n) {
        size_t end = buffer.find('\0', start);
        names.push_back(buffer.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

TEST(Profile, BareNamesLiveInTheWindowsDirectory)
{
    ASSERT_TRUE(WritePrivateProfileString("LOGData", "File", "C:\\TEMP\\TRVSERV.TSC", "TraceScope"));
    // A new file gets CRLF line ends.
    EXPECT_EQ(Contents(WindowsFolder("TraceScope")), "[LOGData]\r\nFile=C:\\TEMP\\TRVSERV.TSC\r\n");
    EXPECT_EQ(Get("logdata", "FILE", "", "TraceScope"), "C:\\TEMP\\TRVSERV.TSC");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // "X.INI" finds the file stored as x.ini.
    Store(WindowsFolder("x.ini"), "[S]\nK=v\n");
    // The stored name is lower case, so this read goes through the lookup that ignores case.
    EXPECT_EQ(Get("S", "K", "", "X.INI"), "v");
    // A name with a folder is a path.
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "here", ".\\local.ini"));
    EXPECT_TRUE(fs::exists(fs::current_path() / "local.ini"));
    EXPECT_EQ(Get("S", "K", "", "local.ini"), "");  // the bare name is the Windows directory's, which has none
    EXPECT_EQ(Get("S", "K", "", ".\\LOCAL.INI"), "here");
    // win.ini for the GetProfile calls.
    ASSERT_TRUE(WriteProfileString("windows", "Device", "none"));
    EXPECT_TRUE(fs::exists(WindowsFolder("win.ini")));
    char buffer[16];
    EXPECT_EQ(GetProfileString("WINDOWS", "device", "", buffer, sizeof buffer), 4u);
    EXPECT_EQ(GetProfileInt("windows", "missing", 42), 42u);
}

TEST(Profile, ReadsValuesAsWindowsDoes)
{
    // Both [Settings] and [settings] name the same section, and the first one in the file wins.
    // Only a matching pair of quotes is removed, and only the first equals sign separates key from
    // value.
    Store(WindowsFolder("r.ini"),
          "; comment\r\n"
          "[Settings]\r\n"
          "  Padded =   text with blanks   \r\n"
          "Quoted=\"  in quotes  \"\r\n"
          "Single='x'\r\n"
          "Half=\"open\r\n"
          "Empty=\r\n"
          "Number= -12abc\r\n"
          "Equals=a=b\r\n"
          "[settings]\r\n"
          "Padded=second section of the same name is not read\r\n"
          "[Other]\r\n"
          "Padded=other\r\n");
    struct Case {
        const char* key;
        const char* def;
        std::string value;
    } cases[] = {
        {"padded", "", "text with blanks"},
        {"Quoted", "", "  in quotes  "},
        {"Single", "", "x"},
        {"Half", "", "\"open"},
        {"Empty", "dflt", ""},
        {"Equals", "", "a=b"},
        {"Missing", "default   ", "default"},  // trailing blanks of the default go
        {"Missing", nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get("SETTINGS", c.key, c.def, "r.ini"), c.value) << c.key;
    // A missing section and a missing file both yield the default and set the same error code.
    EXPECT_EQ(Get("Nothing", "Padded", "d", "r.ini"), "d");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Get("Other", "Padded", "", "nofile.ini"), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A short buffer gets the value cut, size - 1 returned.
    EXPECT_EQ(Get("Settings", "Padded", "", "r.ini", 5), "text");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));

    // Parsing stops at the first character that is not part of the number, so " -12abc" gives -12,
    // returned as its unsigned equivalent.
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Number", 7, "r.ini"), static_cast<UINT>(-12));
    // An empty value counts as missing for the integer call and yields the default 7, while the
    // string call above returns it as empty. Text without digits gives 0 and not the default.
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Empty", 7, "r.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Padded", 7, "r.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Settings", "Missing", -3, "r.ini"), static_cast<UINT>(-3));

    EXPECT_EQ(List(nullptr, "r.ini"), (std::vector<std::string>{"Settings", "Other"}));
    EXPECT_EQ(List("settings", "r.ini"),
              (std::vector<std::string>{"Padded", "Quoted", "Single", "Half", "Empty", "Number", "Equals"}));
    EXPECT_EQ(List("Nothing", "r.ini"), std::vector<std::string>{});
    // A list cut to a short buffer ends in two NULs and returns size - 2.
    char small[8];
    // Two of the eight bytes are kept for the closing NULs, which leaves six for "Settin".
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", small, sizeof small, "r.ini"), 6u);
    EXPECT_EQ(std::string(small, 8), std::string("Settin\0\0", 8));
}

TEST(Profile, WritesKeepSpellingOrderAndUntouchedLines)
{
    // A comment, a line in Windows-1252 and LF line ends: all kept byte for byte.
    Store(WindowsFolder("w.ini"), "; keep me\n[Colours]\nName=Gr\xFCn\n\n[Tail]\nA=1\n");
    EXPECT_EQ(Get("colours", "name", "", "w.ini"), "Gr\xC3\xBCn");  // the 1252 line reads as 1252
    // The caller's capitals serve only to find the entry: the file keeps its own [Colours] and
    // Name.
    ASSERT_TRUE(WritePrivateProfileString("COLOURS", "NAME", "Blau", "w.ini"));
    ASSERT_TRUE(WritePrivateProfileString("colours", "Added", "x", "w.ini"));
    ASSERT_TRUE(WritePrivateProfileString("New", "K", "Gr\xC3\xBCn", "w.ini"));
    // The added key goes after the last key of its section, before the blank line, and the new
    // section goes at the end. Both take over the file's LF line ends instead of CRLF.
    EXPECT_EQ(Contents(WindowsFolder("w.ini")),
              "; keep me\n[Colours]\nName=Blau\nAdded=x\n\n[Tail]\nA=1\n[New]\nK=Gr\xC3\xBCn\n");

    ASSERT_TRUE(WritePrivateProfileString("Colours", "name", nullptr, "w.ini"));  // null value: the key goes
    ASSERT_TRUE(WritePrivateProfileString("Tail", nullptr, nullptr, "w.ini"));    // null key: the section goes
    ASSERT_TRUE(WritePrivateProfileString("Tail", "Missing", nullptr, "w.ini"));
    // The blank line stays because it stands before the [Tail] header and so is not part of the
    // removed section. Deleting a key that is not there counts as success.
    EXPECT_EQ(Contents(WindowsFolder("w.ini")), "; keep me\n[Colours]\nAdded=x\n\n[New]\nK=Gr\xC3\xBCn\n");
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, "w.ini"));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "K", "v", "w.ini"));

    // Nothing but the file itself is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(win32::DataRoot() / "windows"))
        names.push_back(entry.path().filename().string());
    // The whole folder is compared, so a leftover temporary or lock file beside the profile would
    // fail here.
    EXPECT_EQ(names, std::vector<std::string>{"w.ini"});
}

TEST(Profile, RefusesTextsThatWouldBreakTheFile)
{
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", "b.ini"));
    std::string before = Contents(WindowsFolder("b.ini"));
    // Each text would read back as something else: a line break starts a new line, "=" moves the
    // split between key and value, a bracket makes or ends a header, and ";" makes a comment. A
    // blank key has no name, and the byte FF is not valid UTF-8.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "K", "v\r\n[Evil]\r\nX=1"}, {"S", "K=1", "v"}, {"S", "[X]", "v"}, {"S", ";K", "v"},
        {"S", "  ", "v"},                  {"S]", "K", "v"}, {"S\n", "K", "v"}, {"S", "K", "\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "b.ini")) << c.key;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(Contents(WindowsFolder("b.ini")), before);
}

TEST(Profile, FailedWritesLeaveTheFileWhole)
{
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "v", "f.ini"));
    std::string before = Contents(WindowsFolder("f.ini"));
    ASSERT_TRUE(SetFileAttributes((WindowsFolder("f.ini")).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", "f.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Writing is allowed again so that the next failure can come only from the open handle.
    ASSERT_TRUE(SetFileAttributes((WindowsFolder("f.ini")).c_str(), FILE_ATTRIBUTE_NORMAL));
    // An open that denies writing keeps the profile as it is.
    HANDLE h = CreateFile(WindowsFolder("F.INI").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The handle shares reading only, so while it is open a write has to fail with a sharing
    // violation.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", "f.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    // The missing folders are not created on the way; the call fails.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "new", "C:\\no\\such\\folder.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Contents(WindowsFolder("f.ini")), before);
    // A file that is too large to be a profile is refused, not half read.
    Store(WindowsFolder("huge.ini"), std::string(17 << 20, 'x'));
    // The file is 17 MiB. The write fails, and the read gives the default as if the key were
    // absent.
    EXPECT_FALSE(WritePrivateProfileString("S", "K", "v", "huge.ini"));
    EXPECT_EQ(Get("S", "K", "d", "huge.ini"), "d");
}

TEST(Profile, ConcurrentWritersLoseNothing)
{
    // Four processes with two threads each write keys of their own into one file.
    constexpr int kProcesses = 4, kThreads = 2, kKeys = 25;
    // Each write changes one key in a file that all writers share, so two that started from the
    // same contents could drop each other's keys. Keys carry process, thread and number, as in
    // K3_1_24, so no two writers use the same one.
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            bool ok = true;
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([p, t, &ok] {
                    for (int k = 0; k < kKeys; ++k) {
                        std::string key = "K" + std::to_string(p) + "_" + std::to_string(t) + "_" + std::to_string(k);
                        if (!WritePrivateProfileString("Shared", key.c_str(), key.c_str(), "shared.ini"))
                            ok = false;
                    }
                });
            for (auto& thread : threads)
                thread.join();
            // _exit leaves the child without running the parent's exit handlers or flushing its
            // copied output buffers, and the child does not go on to the remaining tests. The exit
            // code carries the result back.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The count must be 4 * 2 * 25 = 200. Names of up to 7 characters plus a NUL need up to 1600
    // bytes, so the default buffer of 256 would cut the list.
    EXPECT_EQ(List("Shared", "shared.ini", 1 << 16).size(), static_cast<size_t>(kProcesses * kThreads * kKeys));
    EXPECT_EQ(Get("Shared", "K3_1_24", "", "shared.ini"), "K3_1_24");
}

// Stops the writing process at its first write, after saying so on the pipe, until it is killed.
int g_stoppedPipe = -1;
// The hook is handed only the step, so the pipe reaches it through the global, which the child
// must set before installing the hook.
DWORD StopAtWrite(win32::detail::WriteStep)
{
    char stopped = 's';
    (void)!write(g_stoppedPipe, &stopped, 1);
    // pause returns after a handled signal, so the loop keeps the writer stopped until it is
    // killed.
    for (;;)
        pause();
}

// The temporaries in the folder that profile writes leave while they write (those of one
// process when `pid` is given).
std::vector<std::string> Temporaries(const fs::path& folder, pid_t pid = 0)
{
    // The dash after the number keeps process 12 from matching a temporary of process 123.
    const std::string mark = pid ? ".tmp-" + std::to_string(pid) + "-" : ".tmp-";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(mark) != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(Profile, WritersKilledInTheMiddleLeaveNoTemporaryBehind)
{
    // Fifty values of 200 characters make a profile of about 10 KB, whose survival is checked at
    // the end.
    std::string filler(200, 'x');
    for (int k = 0; k < 50; ++k)
        ASSERT_TRUE(WritePrivateProfileString("Fill", ("K" + std::to_string(k)).c_str(), filler.c_str(), "killed.ini"));
    const fs::path folder = WindowsFolder("killed.ini").parent_path();
    for (int round = 0; round < 20; ++round) {
        int stopped[2];
        ASSERT_EQ(pipe(stopped), 0);
        pid_t writer = fork();
        if (writer == 0) {
            close(stopped[0]);
            g_stoppedPipe = stopped[1];
            // Set after the fork, so it applies to the child alone and the parent's own write
            // below is not stopped.
            win32::detail::SetWriteHook(StopAtWrite);
            WritePrivateProfileString("S", "K", std::to_string(round).c_str(), "killed.ini");
            _exit(0);
        }
        // The parent gives up its write end so that read returns 0 once the child has ended. With
        // it still open, an ended child would look the same as one that has not reported yet.
        close(stopped[1]);
        // The writer is killed once it stopped or its temporary is seen, whichever comes first
        // (or once it ended, which a write that does not stop may do first).
        fcntl(stopped[0], F_SETFL, O_NONBLOCK);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char byte;
        // A negative result means that nothing has arrived yet, 1 that the writer stopped, and 0
        // that it ended. There is no sleep, so a temporary is noticed quickly, and the ten-second
        // limit keeps a stuck writer from hanging the test.
        while (read(stopped[0], &byte, 1) < 0 && Temporaries(folder, writer).empty() &&
               std::chrono::steady_clock::now() < until) {
        }
        close(stopped[0]);
        kill(writer, SIGKILL);
        // Waiting makes sure the writer is gone before the next round starts. Until then its
        // process number cannot be reused, so the kill above cannot hit another process.
        waitpid(writer, nullptr, 0);
    }
    // An ordinary write after the kills has to succeed, which shows that a dead writer does not
    // block later ones. The search for temporaries comes after it.
    ASSERT_TRUE(WritePrivateProfileString("S", "K", "last", "killed.ini"));
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
    EXPECT_EQ(Get("S", "K", "", "killed.ini"), "last");
    // The last of the fifty filler keys is still whole, so the killed writers did not cut the
    // profile short.
    EXPECT_EQ(Get("Fill", "K49", "", "killed.ini"), filler);
}

}  // namespace
