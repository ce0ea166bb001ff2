/*
 * Runs AtomicReplace on real files below the current directory and checks what is left on disk
 * after an abandoned, a failed and a completed replace, which errors it shares with a truncating
 * CreateFile, and which leftover temporaries it clears away. Store prepares the files, Replace
 * takes one through open, write and commit, and Contents and Names read the result back. The write
 * hook and the step it fails on are process-wide, so the hook is set only around the one call that
 * has to fail.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/AtomicReplace.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/WriteHook.h"

namespace {

namespace fs = std::filesystem;
using win32::AtomicReplace;
using win32::detail::WriteStep;

// A file that cannot be opened reads as an empty string, just like an empty file, so the tests
// compare against texts that are not empty.
std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Store(const fs::path& path, const std::string& text)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Lists hidden names too, so a temporary left behind shows up as an extra entry. Directory order
// is unspecified, hence the sort before lists are compared.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the first error of the three steps. The object is destroyed on return, so callers see
// the folder as it is after the clean-up, on failure as well as on success.
DWORD Replace(const fs::path& target, const std::string& text)
{
    AtomicReplace replace(target, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
    if (DWORD error = replace.Error())
        return error;
    if (DWORD error = replace.Write(text.data(), text.size()))
        return error;
    return replace.Commit();
}

// The hook is a plain function pointer and cannot capture anything, so the step to fail is passed
// to it through this variable.
WriteStep g_failing = WriteStep::Data;
DWORD FailStep(WriteStep step)
{
    return step == g_failing ? ERROR_DISK_FULL : 0;
}

TEST(AtomicReplace, ReplacesTheWholeFileOrLeavesItByteForByte)
{
    const fs::path file = fs::current_path() / "doc" / "a.dat";
    Store(file, "old contents");
    // A new file under the common umask 022 would get 0644, so finding 0640 again after the
    // replace shows that the mode was carried over from the old file.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

    {
        // This replace is never committed: leaving the scope must drop the four bytes written and
        // the temporary with them.
        AtomicReplace replace(file, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
        ASSERT_EQ(replace.Error(), 0u);
        // In the target's own folder the temporary can be renamed over it without crossing file
        // systems.
        EXPECT_EQ(replace.Temporary().parent_path(), file.parent_path());
        ASSERT_EQ(replace.Write("half", 4), 0u);
        EXPECT_EQ(Contents(file), "old contents");
    }
    EXPECT_EQ(Contents(file), "old contents");
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"a.dat"});

    // Data makes Replace fail in Write; Flush lets the write through and fails in Commit, when the
    // new contents are already complete in the temporary. The target must come out the same both
    // times.
    for (WriteStep failing : {WriteStep::Data, WriteStep::Flush}) {
        g_failing = failing;
        win32::detail::SetWriteHook(FailStep);
        EXPECT_EQ(Replace(file, "new contents"), static_cast<DWORD>(ERROR_DISK_FULL));
        win32::detail::SetWriteHook(nullptr);
        EXPECT_EQ(Contents(file), "old contents");
        EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"a.dat"});
    }

    EXPECT_EQ(Replace(file, "new contents"), 0u);
    EXPECT_EQ(Contents(file), "new contents");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"a.dat"});

    // A new name, also one made read-only; a symbolic link keeps leading to the replaced file.
    {
        // The read-only attribute is given at the start, yet the write must still succeed; it
        // shows on the finished file.
        AtomicReplace replace(file.parent_path() / "b.dat", GENERIC_WRITE, 0, FILE_ATTRIBUTE_READONLY);
        ASSERT_EQ(replace.Write("b", 1), 0u);
        ASSERT_EQ(replace.Commit(), 0u);
    }
    EXPECT_EQ(GetFileAttributes((file.parent_path() / "b.dat").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    fs::create_symlink("a.dat", file.parent_path() / "link.dat");
    EXPECT_EQ(Replace(file.parent_path() / "link.dat", "through the link"), 0u);
    EXPECT_TRUE(fs::is_symlink(file.parent_path() / "link.dat"));
    EXPECT_EQ(Contents(file), "through the link");
}

// What CreateFile with CREATE_ALWAYS answers, and what a replace answers, against another open
// of the file; and whether a later open gets through while each of them holds the name.
struct ShareCase {
    DWORD heldAccess, heldShare;    // the open that is there first (0 access: none)
    DWORD access, share;            // the truncating open or the replace
    DWORD laterAccess, laterShare;  // an open made while the second holds the name
};

// The table holds no expected results: CreateFile with CREATE_ALWAYS is the reference, and the
// replace has to match it. In the fifth case the first open reads and shares only reading, so by
// the sharing rules a second open for writing is refused; both sides must then give the same
// error, and the later open is skipped.
TEST(AtomicReplace, ShareModesAreThoseOfATruncatingCreateFile)
{
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    const ShareCase cases[] = {
        {0, 0, W, 0, R, SR | SW},
        {0, 0, W, SR, R, SR | SW},
        {0, 0, R | W, SR | SW, R | W, SR | SW},
        {0, 0, W, SR, R, SR},
        {R, SR, W, 0, R, SR},
        {R, SR | SW, W, SR | SW, R, SR | SW},
        {R, SR | SW, W, SR, R, SR | SW},
        {R | W, SR | SW, W, SR | SW, W, SR | SW},
        {W, 0, W, SR | SW, R, SR | SW},
        {R, SR | SW | FILE_SHARE_DELETE, R | W, SR | SW, R, SR | SW},
    };
    int index = 0;
    for (const ShareCase& c : cases) {
        // The trace shows the index before the increment and the file names use it after, so the
        // first case is traced as 0 and works on t1.dat and r1.dat.
        SCOPED_TRACE(index++);
        // Each side gets its own file, or the truncating open and the replace would conflict with
        // each other instead of with the held handle.
        const std::string truncated = "t" + std::to_string(index) + ".dat", replaced = "r" + std::to_string(index) + ".dat";
        Store(truncated, "old");
        Store(replaced, "old");
        HANDLE heldT = INVALID_HANDLE_VALUE, heldR = INVALID_HANDLE_VALUE;
        if (c.heldAccess) {
            heldT = CreateFile(truncated.c_str(), c.heldAccess, c.heldShare, nullptr, OPEN_EXISTING, 0, nullptr);
            heldR = CreateFile(replaced.c_str(), c.heldAccess, c.heldShare, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(heldT, INVALID_HANDLE_VALUE);
            ASSERT_NE(heldR, INVALID_HANDLE_VALUE);
        }
        HANDLE truncating = CreateFile(truncated.c_str(), c.access, c.share, nullptr, CREATE_ALWAYS, 0, nullptr);
        // Read at once, before the calls that follow can change the last error.
        DWORD truncateError = truncating == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        // Held by pointer so that it can be ended below while the first handles are still open.
        auto replace = std::make_unique<AtomicReplace>(fs::current_path() / replaced, c.access, c.share,
                                                       FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(replace->Error(), truncateError);
        if (!truncateError) {
            HANDLE laterT = CreateFile(truncated.c_str(), c.laterAccess, c.laterShare, nullptr, OPEN_EXISTING, 0, nullptr);
            HANDLE laterR = CreateFile(replaced.c_str(), c.laterAccess, c.laterShare, nullptr, OPEN_EXISTING, 0, nullptr);
            // Only whether the later open gets through is compared, not the error it gives.
            EXPECT_EQ(laterT == INVALID_HANDLE_VALUE, laterR == INVALID_HANDLE_VALUE);
            for (HANDLE later : {laterT, laterR})
                if (later != INVALID_HANDLE_VALUE)
                    CloseHandle(later);
            CloseHandle(truncating);
        }
        replace.reset();
        // Nothing was committed, so the file keeps its text even where the replace had opened
        // without error.
        EXPECT_EQ(Contents(replaced), "old");
        for (HANDLE held : {heldT, heldR})
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
    }

    // Names CreateFile refuses whoever holds them.
    Store("ro.dat", "old");
    ASSERT_TRUE(SetFileAttributes("ro.dat", FILE_ATTRIBUTE_READONLY));
    fs::create_directories("folder");
    // A read-only file, a folder and a path whose parent does not exist: three refusals that have
    // nothing to do with sharing.
    for (const char* name : {"ro.dat", "folder", "no/such/x.dat"}) {
        SCOPED_TRACE(name);
        HANDLE h = CreateFile(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        DWORD expected = GetLastError();
        AtomicReplace replace(fs::current_path() / name, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(replace.Error(), expected);
    }
    EXPECT_EQ(Contents("ro.dat"), "old");
    // A missing name counts as replaceable, since a replace can create it; a folder or a device
    // does not.
    EXPECT_TRUE(AtomicReplace::Replaces("ro.dat"));
    EXPECT_TRUE(AtomicReplace::Replaces("missing.dat"));
    EXPECT_FALSE(AtomicReplace::Replaces("folder"));
    EXPECT_FALSE(AtomicReplace::Replaces("/dev/null"));
}

TEST(AtomicReplace, RemovesTheTemporariesOfEndedProcessesInItsFolder)
{
    pid_t ended = fork();
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers it inherited from the test process.
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is reaped the child is a zombie whose process id still exists; only after this call
    // does the id belong to no process.
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended), self = std::to_string(getpid()),
                      alive = std::to_string(getppid());

    const fs::path folder = fs::current_path() / "ini";
    // A temporary is known by a leading dot, a name, then .tmp-, a process id and a number. In the
    // third name that ending occurs twice and the last one decides: process 1 is running, but the
    // id after it has ended.
    const std::vector<std::string> stale = {".a.ini.tmp-" + dead + "-0", ".b.tmp-" + dead + "-17",
                                            ".a.ini.tmp-1-2.tmp-" + dead + "-3"};
    // Each name misses the pattern in one way or belongs to a running process: this one, its
    // parent, no leading dot, a number that is not numeric, nothing before .tmp-, no number, no
    // process id, and the target itself.
    const std::vector<std::string> kept = {".a.ini.tmp-" + self + "-9",  ".a.ini.tmp-" + alive + "-1",
                                           "a.ini.tmp-" + dead + "-1",   ".a.ini.tmp-" + dead + "-x",
                                           ".tmp-" + dead + "-1",        ".a.ini.tmp-" + dead,
                                           ".a.ini.tmp--1",              "a.ini"};
    for (const std::string& name : stale)
        Store(folder / name, "stale");
    for (const std::string& name : kept)
        Store(folder / name, "kept");
    // A folder whose name fits the pattern must stay; only files are removed.
    fs::create_directories(folder / (".d.tmp-" + dead + "-1"));
    Store(fs::current_path() / "elsewhere" / (".a.ini.tmp-" + dead + "-0"), "another folder");

    // One replace of a.ini also clears the leftover of another target, .b, because the search
    // covers the folder and not just the file's own temporaries.
    ASSERT_EQ(Replace(folder / "a.ini", "new"), 0u);
    std::vector<std::string> expected = kept;
    expected.push_back(".d.tmp-" + dead + "-1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder), expected);
    EXPECT_EQ(Names(fs::current_path() / "elsewhere").size(), 1u);
}

}  // namespace
