/*
 * Exercises the Win32 file calls on a POSIX system: opening and sharing, range locks, seeking,
 * moving and copying, folders, searches and special files. Open, WriteText, ReadText and Find wrap
 * the calls so that most checks fit on one line, and ReadText turns a failed open into text
 * holding the error code. Child runs part of a test in a second process to show that shares and
 * locks reach across processes and end with their owner. GetLastError is read directly after the
 * call it belongs to, since a later call may change it. File names are relative or on drive C:,
 * which is kept under DataRoot.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// Flags of 0 stand for FILE_ATTRIBUTE_NORMAL. The caller owns the handle and must close it, or its
// share mode goes on blocking later opens in the same test.
HANDLE Open(const char* name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING, DWORD flags = 0)
{
    return CreateFile(name, access, share, nullptr, disposition, flags ? flags : FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Replaces any old contents. The share mode of 0 means that no handle with read or write access
// may be open on the file. A failed ASSERT leaves only this helper, and the calling test goes on.
void WriteText(const char* name, const std::string& text)
{
    HANDLE h = Open(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name << " " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
    CloseHandle(h);
}

// Reads at most 4096 bytes with one call. If the open fails, the result is the error code in
// brackets, such as "<2>" for a missing file, so a table can expect a failure as if it were
// contents. It shares reading and writing, so it also works beside a handle that permits reading.
std::string ReadText(const char* name)
{
    HANDLE h = Open(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (h == INVALID_HANDLE_VALUE)
        return "<" + std::to_string(GetLastError()) + ">";
    std::string text(4096, '\0');
    DWORD read = 0;
    ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(h);
    text.resize(read);
    return text;
}

// True when no file keeps a record of its own (its LockFile ranges) after its last close.
bool NoRecordLeft()
{
    fs::path records = win32::DataRoot() / "run" / "share";
    // The folder may not exist yet, and is_empty throws for a missing path, so that case is tested
    // first.
    return !fs::exists(records) || fs::is_empty(records);
}

// Runs `body` in a child process that reports with a byte on a pipe when it is ready, then waits
// for its parent's go on another pipe before it ends. Returns the child's pid.
struct Child {
    pid_t pid = -1;
    // The parent's read end, which receives the child's single status byte.
    int ready = -1;
    // The parent's write end; a byte sent here lets the child finish.
    int go = -1;

    // Handles that the body opens and does not close stay open while the child waits, and this is
    // how a test holds a share or a lock in another process. The parent must call Finish or Kill
    // to collect the child and close the pipes.
    static Child Start(const std::function<bool()>& body)
    {
        // In both pairs, index 0 is the end for reading and index 1 the end for writing.
        int toParent[2], toChild[2];
        EXPECT_EQ(pipe(toParent), 0);
        EXPECT_EQ(pipe(toChild), 0);
        Child child;
        child.pid = fork();
        if (child.pid == 0) {
            // The child drops the ends that belong to the parent. If it kept the write end of its
            // own go pipe, its read could not see end of file when the parent dies, and it would
            // wait forever.
            close(toParent[0]);
            close(toChild[1]);
            char status = body() ? 'y' : 'n';
            (void)!write(toParent[1], &status, 1);
            char go;
            (void)!read(toChild[0], &go, 1);
            // _exit skips exit handlers and stream flushing, and keeps the forked copy from
            // running on into the rest of the test program.
            _exit(0);
        }
        // With the parent's copy of this write end closed, a child that dies before reporting
        // gives end of file, and WaitReady returns false instead of blocking.
        close(toParent[1]);
        close(toChild[0]);
        child.ready = toParent[0];
        child.go = toChild[1];
        return child;
    }
    // Blocks until the child has run its body, and is true if the body succeeded. It consumes the
    // only status byte, so it can be called once per child.
    bool WaitReady() const
    {
        char status = 0;
        return read(ready, &status, 1) == 1 && status == 'y';
    }
    void Finish()
    {
        char go = 'g';
        (void)!write(this->go, &go, 1);
        int status = 0;
        // Waiting for the end of the process, not just sending the byte, ensures that its handles
        // are gone before the test checks the file again.
        waitpid(pid, &status, 0);
        close(ready);
        close(this->go);
    }
    // SIGKILL cannot be caught, so the child gets no chance to close handles or tidy up. Waiting
    // for it makes sure that it is dead before the test continues.
    void Kill()
    {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(ready);
        close(go);
    }
};

TEST(File, NameDifferingInCaseAndSeparatorsOpensTheSameFile)
{
    ASSERT_TRUE(CreateDirectory("c:/data", nullptr));
    WriteText("c:/data/a.txt", "hello");
    EXPECT_EQ(ReadText("C:\\Data\\A.TXT"), "hello");
    // The disk is inspected directly: there is one file, under the name it was created with, and
    // the differently written name has not made a second one.
    EXPECT_TRUE(fs::exists(win32::DataRoot() / "drives/c/data/a.txt"));
    EXPECT_FALSE(fs::exists(win32::DataRoot() / "drives/c/data/A.TXT"));
}

TEST(File, CreationDispositions)
{
    WriteText("old.txt", "contents");
    struct Case {
        const char* name;
        DWORD disposition;
        bool opens;
        DWORD error;          // last error after the call
        const char* content;  // contents afterwards
    } cases[] = {
        {"old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "contents"},
        {"old.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "contents"},
        {"old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "contents"},
        {"old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"new1.txt", CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {"new2.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"new3.txt", CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "<2>"},
        {"missing.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "<2>"},
        {"nodir\\x.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, "<3>"},
    };
    for (const Case& c : cases) {
        // Each row starts with the same contents, because CREATE_ALWAYS in an earlier row has
        // emptied the file.
        WriteText("old.txt", "contents");
        // An arbitrary old error shows that a successful open sets the last error too, either to
        // ERROR_SUCCESS or to ERROR_ALREADY_EXISTS, and does not leave the previous value.
        SetLastError(12345);
        HANDLE h = Open(c.name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name << " " << c.disposition;
        EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.disposition;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        // The handle was opened without sharing, so it has to be closed before the contents can be
        // read.
        EXPECT_EQ(ReadText(c.name), c.content) << c.name << " " << c.disposition;
    }
    // The table covers this disposition only for a missing file; here it must cut an existing one
    // to length 0.
    HANDLE h = Open("old.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
    // 9 is none of the dispositions and is refused, although the file exists.
    EXPECT_EQ(Open("old.txt", GENERIC_READ, 0, 9), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(File, ShareModesWithinTheProcess)
{
    WriteText("s.txt", "x");
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The second open succeeds when each side's access is allowed by the other side's share mode.
    // For R/SRW then W/SW, the first handle permits the writer, but the second does not share
    // reading, which the first already has, so the open fails.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool secondOpens;
    } cases[] = {
        {R, SR, R, SR, true},     // two deny-write readers
        {R, SR, W, SRW, false},   // a writer against a deny-write reader
        {R, SRW, W, SW, false},   // the writer's own share mode denies the reader's access
        {R, SRW, W, SR, true},    // a writer that denies writing beside a reader
        {R, SRW, W, SRW, true},
        {W, SR, R, SR, false},    // a reader that denies writing beside a writer
        {W, SR, W, SRW, false},
        {W, SRW, R, SRW, true},
        {R, 0, R, SRW, false},    // exclusive
        {RW, SW, R, SRW, false},  // deny-read against read access
        {RW, SW, W, SW | SR, true},
        {W, SW, W, SW, true},
        {0, 0, RW, 0, true},      // an open for attributes only takes no part
        {R, SRW, 0, 0, true},
    };
    for (const Case& c : cases) {
        HANDLE first = Open("s.txt", c.access1, c.share1);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open("s.txt", c.access2, c.share2);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
            << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        else
            CloseHandle(second);
        // The first handle stays open through the second open and is closed here, so that the next
        // row finds the file free.
        CloseHandle(first);
    }
    // Closing the last handle frees the file, and no record is left behind.
    HANDLE h = Open("s.txt", RW, 0);
    // An open without sharing works only if every handle from the loop has been released.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(NoRecordLeft());
}

TEST(File, ShareModesHoldAcrossProcesses)
{
    WriteText("shared.txt", "data");
    // Two deny-write readers in another process.
    Child child = Child::Start([] {
        // Both handles are deliberately left open; they hold their shares until the child ends.
        HANDLE a = Open("shared.txt", GENERIC_READ, FILE_SHARE_READ);
        HANDLE b = Open("shared.txt", GENERIC_READ, FILE_SHARE_READ);
        return a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE;
    });
    ASSERT_TRUE(child.WaitReady());
    // A third reader here is fine, a writer is not.
    HANDLE reader = Open("shared.txt", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(reader);
    // This writer shares everything, so the refusal comes from the other process's readers, which
    // do not share writing.
    EXPECT_EQ(Open("shared.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // CREATE_ALWAYS is refused before it can cut the file.
    EXPECT_EQ(Open("shared.txt", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    // The unchanged contents show that the share check comes before the truncation.
    EXPECT_EQ(ReadText("shared.txt"), "data");
    // Deleting needs a share that the child's readers did not grant.
    EXPECT_FALSE(DeleteFile("shared.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Returns after the child has exited, so the open without sharing below cannot meet its
    // handles.
    child.Finish();
    HANDLE writer = Open("shared.txt", GENERIC_WRITE, 0);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

TEST(File, ConcurrentOpensOfOneFileAllSucceed)
{
    WriteText("busy.txt", "x");
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&failures] {
            for (int i = 0; i < 200; ++i) {
                // These 1600 opens are compatible with one another, so a single refusal would mean
                // that simultaneous opens disturb the share bookkeeping.
                HANDLE h = Open("busy.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
                if (h == INVALID_HANDLE_VALUE)
                    ++failures;
                else
                    CloseHandle(h);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(NoRecordLeft());
}

TEST(File, RacingExclusiveOpensNeverBothSucceed)
{
    WriteText("only.txt", "x");
    // holders counts the threads that have the file open at the moment, overlaps the times a
    // second one got in, and opened the successes.
    std::atomic<int> holders{0}, overlaps{0}, opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                HANDLE h = Open("only.txt", GENERIC_READ | GENERIC_WRITE, 0);
                if (h == INVALID_HANDLE_VALUE) {
                    // Losing the race is expected, but it must be reported as a sharing violation
                    // and not as some other error.
                    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
                    continue;
                }
                // The increment returns the new count, so a result of 2 means that another thread
                // still holds the file.
                if (++holders > 1)
                    ++overlaps;
                ++opened;
                std::this_thread::sleep_for(std::chrono::microseconds(20));  // hold it a while
                // The count goes down before the handle is closed. In the other order, another
                // thread could open the freed file in between and be counted as a false overlap.
                --holders;
                CloseHandle(h);
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Without one successful open, the check for overlaps would pass without having tested
    // anything.
    EXPECT_GT(opened.load(), 0);
}

TEST(File, KilledProcessLeavesNoShareBehind)
{
    WriteText("held.txt", "data");
    Child child = Child::Start([] {
        HANDLE h = Open("held.txt", GENERIC_READ | GENERIC_WRITE, 0);
        // The child holds both a share and a range lock, so the test covers the release of each.
        return h != INVALID_HANDLE_VALUE && LockFile(h, 0, 0, 10, 0);
    });
    ASSERT_TRUE(child.WaitReady());
    // The refusal proves that the child's share is in force before it is killed.
    EXPECT_EQ(Open("held.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    child.Kill();
    HANDLE h = Open("held.txt", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The same ten bytes can be locked again, so the dead process's range is gone together with
    // its share.
    EXPECT_TRUE(LockFile(h, 0, 0, 10, 0));
    CloseHandle(h);
}

TEST(File, ReadOnlyRefusesWritingAndDeletingForEveryUser)
{
    WriteText("ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributes("ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes("RO.TXT"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // The attribute is stored as the absence of all three write bits. Root is not bound by those
    // bits, so a refusal for every user has to come from the file calls themselves.
    EXPECT_EQ(fs::status("ro.txt").permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        EXPECT_EQ(Open("ro.txt", GENERIC_WRITE, FILE_SHARE_READ, disposition), INVALID_HANDLE_VALUE) << disposition;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // Read access alone would be allowed, but CREATE_ALWAYS would empty the file, so it is refused
    // as well.
    EXPECT_EQ(Open("ro.txt", GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFile("ro.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadText("ro.txt"), "keep");
    // Setting FILE_ATTRIBUTE_NORMAL takes the read-only state away, after which deleting works.
    ASSERT_TRUE(SetFileAttributes("ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes("ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile("ro.txt"));
    EXPECT_EQ(GetFileAttributes("ro.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A file created read-only may still be written through the handle that created it.
    HANDLE h = Open("made.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "ab", 2, &written, nullptr));
    CloseHandle(h);
    // The attribute given at creation takes effect for later opens, even though the creating
    // handle could write.
    EXPECT_EQ(GetFileAttributes("made.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

TEST(File, SparseFileOfFiveGibibytesReportsItsLengthAndSeeksExactly)
{
    // 5 GiB is 5,368,709,120 bytes, or 1 * 2^32 + 0x40000000, so it needs both halves of a 64-bit
    // length.
    const int64_t size = 5ll << 30;
    HANDLE h = Open("big.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER to, at;
    to.QuadPart = size;
    // Seeking past the end moves only the pointer; the file grows when SetEndOfFile is called.
    ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_BEGIN));
    EXPECT_EQ(at.QuadPart, size);
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER length;
    ASSERT_TRUE(GetFileSizeEx(h, &length));
    EXPECT_EQ(length.QuadPart, size);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(h, &high), 0x40000000u);
    EXPECT_EQ(high, 1u);
    // A low half of 0xFFFFFFFF can be a valid length, so callers tell success from failure by the
    // last error, which must be NO_ERROR here.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));

    // Seek with a high part to the last byte and write it; read it back from the end.
    LONG distanceHigh = 1;
    // High part 1 and low part 0x3FFFFFFF together make 5 GiB - 1. The high part is passed in and
    // out through the same variable.
    EXPECT_EQ(SetFilePointer(h, 0x3FFFFFFF, &distanceHigh, FILE_BEGIN), 0x3FFFFFFFu);
    EXPECT_EQ(distanceHigh, 1);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "Z", 1, &done, nullptr));
    // The byte replaced the last one of the file, so the length must not change.
    ASSERT_TRUE(GetFileSizeEx(h, &length));
    EXPECT_EQ(length.QuadPart, size);
    to.QuadPart = -1;
    ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_END));
    EXPECT_EQ(at.QuadPart, size - 1);
    char byte = 0;
    ASSERT_TRUE(ReadFile(h, &byte, 1, &done, nullptr));
    EXPECT_EQ(byte, 'Z');
    ASSERT_TRUE(ReadFile(h, &byte, 1, &done, nullptr));
    EXPECT_EQ(done, 0u);  // at the end: success with nothing read

    // Without a high part a position above 32 bits is refused and the pointer stays.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Moving by 0 from the current position reports the pointer without changing it. It still
    // stands at the end, where the two reads left it.
    to.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, size);
    // A negative position is refused and the pointer stays.
    to.QuadPart = -size - 1;
    // From the position size, a move by -size - 1 would end at -1.
    EXPECT_FALSE(SetFilePointerEx(h, to, &at, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // Without a high part the distance is a signed 32-bit number, so this is -1 and not 4 GiB - 1.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    to.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(h, to, &at, FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, size);

    // Cut back below 4 GiB.
    to.QuadPart = 12345;
    ASSERT_TRUE(SetFilePointerEx(h, to, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    // high still holds 1 from the earlier call, so the 0 below shows that it is written again.
    EXPECT_EQ(GetFileSize(h, &high), 12345u);
    EXPECT_EQ(high, 0u);
    CloseHandle(h);
}

TEST(File, LockedRangesBlockOtherHandles)
{
    WriteText("lock.bin", std::string(100, 'a'));
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE a = Open("lock.bin", GENERIC_READ | GENERIC_WRITE, share);
    HANDLE b = Open("lock.bin", GENERIC_READ | GENERIC_WRITE, share);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // The arguments are the offset and then the length, each as a low and a high half. This locks
    // bytes 10 to 19.
    ASSERT_TRUE(LockFile(a, 10, 0, 10, 0));
    // Ranges above 4 GiB are kept apart from those below.
    ASSERT_TRUE(LockFile(a, 10, 1, 10, 0));
    EXPECT_TRUE(LockFile(b, 20, 0, 5, 0));  // touching is no overlap
    // Bytes 15 and 16 lie inside the range 10 to 19 held by the other handle.
    EXPECT_FALSE(LockFile(b, 15, 0, 2, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    // Starts at 4 GiB and runs for almost 4 GiB, so it covers the second range, which begins at 4
    // GiB + 10.
    EXPECT_FALSE(LockFile(b, 0, 1, 0xFFFFFFFF, 0));
    EXPECT_FALSE(LockFile(a, 12, 0, 1, 0));  // a handle's own ranges do not merge either

    char buffer[8];
    DWORD done = 0;
    ASSERT_NE(SetFilePointer(b, 12, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // Locks are mandatory: a plain read of bytes 12 to 15 through another handle fails without
    // that handle having asked for a lock.
    EXPECT_FALSE(ReadFile(b, buffer, 4, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(WriteFile(b, "x", 1, &done, nullptr));
    ASSERT_NE(SetFilePointer(b, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // Bytes 0 to 7 end before the range begins at 10.
    EXPECT_TRUE(ReadFile(b, buffer, 8, &done, nullptr));  // before the range
    ASSERT_NE(SetFilePointer(a, 12, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(ReadFile(a, buffer, 4, &done, nullptr));  // the owner reads its range

    // A range is released only as it was locked; its first half alone is not known as a range.
    EXPECT_FALSE(UnlockFile(a, 10, 0, 5, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_TRUE(UnlockFile(a, 10, 0, 10, 0));
    // The same request was refused above while the range 10 to 19 was held.
    EXPECT_TRUE(LockFile(b, 15, 0, 2, 0));
    CloseHandle(a);
    // Closing a handle drops its ranges.
    EXPECT_TRUE(LockFile(b, 10, 1, 10, 0));
    CloseHandle(b);
}

TEST(File, LockedRangesHoldAcrossProcesses)
{
    WriteText("lock.bin", std::string(100, 'a'));
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Opened before any range exists, so it learns of the other process's range on its read.
    HANDLE here = Open("lock.bin", GENERIC_READ | GENERIC_WRITE, share);
    ASSERT_NE(here, INVALID_HANDLE_VALUE);
    Child child = Child::Start([] {
        HANDLE h = Open("lock.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        // Locks bytes 40 to 49 and keeps them until the child ends.
        return h != INVALID_HANDLE_VALUE && LockFile(h, 40, 0, 10, 0);
    });
    ASSERT_TRUE(child.WaitReady());
    char buffer[4];
    DWORD done = 0;
    ASSERT_NE(SetFilePointer(here, 45, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // Bytes 45 to 48 lie within the child's range.
    EXPECT_FALSE(ReadFile(here, buffer, 4, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    // Bytes 48 to 51 overlap the child's range in 48 and 49, while the next request starts at 50,
    // just behind it.
    EXPECT_FALSE(LockFile(here, 48, 0, 4, 0));
    EXPECT_TRUE(LockFile(here, 50, 0, 4, 0));
    ASSERT_NE(SetFilePointer(here, 30, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(WriteFile(here, "bb", 2, &done, nullptr));
    child.Finish();
    ASSERT_NE(SetFilePointer(here, 45, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // The read that failed before now succeeds on the same handle, without opening the file again.
    EXPECT_TRUE(ReadFile(here, buffer, 4, &done, nullptr));
    CloseHandle(here);
    EXPECT_TRUE(NoRecordLeft());
}

TEST(File, DeleteAndMoveHonourShareDelete)
{
    WriteText("d.txt", "1");
    // Sharing reading and writing is not enough: deleting and renaming both need FILE_SHARE_DELETE
    // from every open handle.
    HANDLE h = Open("d.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(DeleteFile("d.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFile("d.txt", "e.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    h = Open("d.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    // The handle stays open across both calls, so the file is renamed and deleted under its
    // holder.
    EXPECT_TRUE(MoveFile("d.txt", "e.txt"));
    EXPECT_TRUE(DeleteFile("e.txt"));
    CloseHandle(h);
    EXPECT_FALSE(DeleteFile("e.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A missing folder gives a different error from a missing file in an existing folder.
    EXPECT_FALSE(DeleteFile("nodir\\e.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(File, MoveAndCopy)
{
    WriteText("a.txt", "A");
    WriteText("b.txt", "B");
    // B.TXT names the existing b.txt, so the plain move refuses to replace it.
    EXPECT_FALSE(MoveFile("a.txt", "B.TXT"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileEx("a.txt", "B.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadText("b.txt"), "A");
    // A change of case alone renames.
    EXPECT_TRUE(MoveFile("b.txt", "B.txt"));
    // std::filesystem looks at the exact name on disk, which the Win32 calls would match in either
    // case.
    EXPECT_TRUE(fs::exists("B.txt"));
    EXPECT_FALSE(fs::exists("b.txt"));
    EXPECT_FALSE(MoveFile("missing.txt", "x.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Postponing a move until the next start is refused instead of being carried out at once.
    EXPECT_FALSE(MoveFileEx("B.txt", "x.txt", MOVEFILE_DELAY_UNTIL_REBOOT));

    // TRUE as the last argument means that an existing target makes the copy fail; FALSE lets it
    // be replaced.
    EXPECT_TRUE(CopyFile("b.txt", "c.txt", TRUE));
    EXPECT_EQ(ReadText("c.txt"), "A");
    EXPECT_FALSE(CopyFile("b.txt", "c.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    WriteText("b.txt", "newer");
    ASSERT_TRUE(SetFileAttributes("b.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(CopyFile("b.txt", "c.txt", FALSE));
    EXPECT_EQ(ReadText("c.txt"), "newer");
    // The copy takes over the read-only attribute and the write time along with the contents.
    EXPECT_EQ(GetFileAttributes("c.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(fs::last_write_time("c.txt"), fs::last_write_time("B.txt"));
    // The target of a copy is open for writing without sharing: a copy onto a read-only file fails.
    EXPECT_FALSE(CopyFile("b.txt", "c.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // A source opened by another without read sharing cannot be copied.
    WriteText("d.txt", "D");
    HANDLE h = Open("d.txt", GENERIC_WRITE, 0);
    EXPECT_FALSE(CopyFile("d.txt", "e.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
}

TEST(File, Folders)
{
    EXPECT_TRUE(CreateDirectory("C:\\PATT", nullptr));
    // The name differs only in case, so it is the same folder.
    EXPECT_FALSE(CreateDirectory("c:\\patt", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory("C:\\no\\such", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes("C:\\patt\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // A folder is not opened as a file.
    EXPECT_EQ(Open("C:\\PATT", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened at all.
    HANDLE folder = Open("C:\\PATT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    CloseHandle(folder);
    EXPECT_FALSE(DeleteFile("C:\\PATT"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    WriteText("C:\\PATT\\a.sep", "x");
    EXPECT_FALSE(RemoveDirectory("C:\\PATT"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // The path exists but is a file, which gives ERROR_DIRECTORY and leaves the file for the
    // delete below.
    EXPECT_FALSE(RemoveDirectory("C:\\PATT\\a.sep"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFile("c:\\patt\\A.SEP"));
    EXPECT_TRUE(RemoveDirectory("c:\\patt"));
    EXPECT_FALSE(RemoveDirectory("c:\\patt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Returns the matching names in the order they are found. If asked for, error receives the code
// that ended the search: that of FindFirstFile when nothing matched, otherwise that of the last
// FindNextFile.
std::vector<std::string> Find(const char* pattern, DWORD* error = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    // FindFirstFile has already filled data with the first match, so it is stored before the next
    // one is requested.
    do
        names.push_back(data.cFileName);
    while (FindNextFile(find, &data));
    // Read before FindClose, which might change the last error.
    if (error)
        *error = GetLastError();
    EXPECT_TRUE(FindClose(find));
    return names;
}

TEST(File, FindFilesWithWildcards)
{
    ASSERT_TRUE(CreateDirectory("C:\\Patt", nullptr));
    ASSERT_TRUE(CreateDirectory("C:\\Patt\\Sub", nullptr));
    for (const char* name : {"C:\\Patt\\b.SEP", "C:\\Patt\\A.sep", "C:\\Patt\\c.lyr", "C:\\Patt\\A", "C:\\Patt\\TRVFND12.TXT"})
        WriteText(name, "12345");
    using Names = std::vector<std::string>;
    DWORD error = 0;
    // Names come sorted without regard to case, and spelled as on disk, although b.SEP was created
    // first.
    EXPECT_EQ(Find("c:\\PATT\\*.sep", &error), (Names{"A.sep", "b.SEP"}));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(Find("C:\\patt\\*"), (Names{".", "..", "A", "A.sep", "b.SEP", "c.lyr", "Sub", "TRVFND12.TXT"}));
    EXPECT_EQ(Find("C:\\patt\\trvfnd*.txt"), (Names{"TRVFND12.TXT"}));
    EXPECT_EQ(Find("C:\\patt\\?.LYR"), (Names{"c.lyr"}));
    // A name without wildcards finds that file or folder; "A." names the file "A".
    EXPECT_EQ(Find("C:\\PATT\\A."), (Names{"A"}));
    EXPECT_EQ(Find("C:\\PATT"), (Names{"Patt"}));
    EXPECT_EQ(Find("C:\\PATT\\"), (Names{"Patt"}));
    // An existing folder without a match gives ERROR_FILE_NOT_FOUND, whereas a missing folder
    // gives ERROR_PATH_NOT_FOUND.
    EXPECT_TRUE(Find("C:\\Patt\\*.none", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(Find("C:\\Missing\\*.sep", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile("C:\\Patt\\c.lyr", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    FindClose(find);
    // Closing a search twice is reported as an invalid handle.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(File, FullPathsAndTheFoldersOfTheSystem)
{
    char buffer[MAX_PATH];
    LPSTR part = nullptr;
    // The "." disappears, "b/.." cancels out and the drive letter becomes a capital. C:\a\x.sep
    // has 10 characters, and the result does not count the NUL.
    EXPECT_EQ(GetFullPathName("c:/a/./b/../x.sep", sizeof buffer, buffer, &part), 10u);
    EXPECT_STREQ(buffer, "C:\\a\\x.sep");
    EXPECT_STREQ(part, "x.sep");
    EXPECT_EQ(GetFullPathName("c:/a/./b/../x.sep", 5, buffer, &part), 11u);  // size with the NUL

    ASSERT_TRUE(CreateDirectory("C:\\Work", nullptr));
    ASSERT_TRUE(SetCurrentDirectory("c:\\work"));
    DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
    // The folder is reported as it was created, not as it was written in the call.
    EXPECT_STREQ(buffer, "C:\\Work");
    EXPECT_EQ(length, 7u);
    // C:\Work needs 7 characters and the NUL, so a buffer of 3 gives the required size of 8.
    EXPECT_EQ(GetCurrentDirectory(3, buffer), 8u);
    WriteText("here.txt", "h");
    // The relative name above went into the new current folder, where the full path finds it.
    EXPECT_EQ(ReadText("C:\\WORK\\HERE.TXT"), "h");
    EXPECT_FALSE(SetCurrentDirectory("C:\\Work\\here.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    UINT size = GetWindowsDirectory(buffer, sizeof buffer);
    // The Windows folder is given as an absolute path of the host system and not as one on a drive
    // letter.
    EXPECT_EQ(fs::path(std::string(buffer, size)), fs::absolute(win32::DataRoot() / "windows").lexically_normal());
    // A host path continued with a backslash must therefore be accepted as a file name too.
    WriteText((std::string(buffer) + "\\opmark.drv").c_str(), "m");
    EXPECT_TRUE(fs::exists(win32::DataRoot() / "windows" / "opmark.drv"));
    size = GetSystemDirectory(buffer, sizeof buffer);
    EXPECT_TRUE(fs::is_directory(std::string(buffer, size)));
    // size is the length without the NUL, so the size asked for is one more.
    EXPECT_EQ(GetSystemDirectory(buffer, 2), size + 1);

    EXPECT_EQ(GetTempPath(sizeof buffer, buffer), 8u);
    EXPECT_STREQ(buffer, "C:\\TEMP\\");
    char name1[MAX_PATH], name2[MAX_PATH];
    // A number of 0 makes the call choose a free number and create the file, so the second call
    // cannot get the same one.
    UINT n1 = GetTempFileName(buffer, "TRVX", 0, name1);
    UINT n2 = GetTempFileName(buffer, "TRVX", 0, name2);
    EXPECT_NE(n1, 0u);
    EXPECT_NE(n1, n2);
    EXPECT_EQ(std::string(name1).rfind("C:\\TEMP\\TRV", 0), 0u);
    EXPECT_EQ(GetFileAttributes(name1), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // A number other than 0 is used as it stands, in hexadecimal: 0x1F gives ab1F.TMP.
    EXPECT_EQ(GetTempFileName("C:\\TEMP", "ab", 0x1F, name1), 0x1Fu);
    EXPECT_STREQ(name1, "C:\\TEMP\\ab1F.TMP");
    EXPECT_EQ(GetTempFileName("C:\\NoSuch", "ab", 0, name1), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    length = GetModuleFileName(nullptr, buffer, sizeof buffer);
    EXPECT_EQ(fs::path(std::string(buffer, length)), fs::read_symlink("/proc/self/exe"));
}

TEST(File, TimesAttributesAndBadHandles)
{
    WriteText("t.txt", "12345");
    HANDLE h = Open("t.txt", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));
    FILETIME written = {0x12345600u, 0x01D00000u};
    // Null pointers leave out the creation and access times, here and in GetFileTime.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    FILETIME read = {};
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &read));
    EXPECT_EQ(read.dwLowDateTime, written.dwLowDateTime);
    EXPECT_EQ(read.dwHighDateTime, written.dwHighDateTime);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Looks the file up by name after the handle is closed, so the time must have reached the file
    // itself.
    ASSERT_TRUE(GetFileAttributesEx("T.TXT", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);

    // A closed handle, a made-up one and INVALID_HANDLE_VALUE are refused, never crash.
    char buffer[4];
    DWORD done = 0;
    // h keeps the value of the handle closed above, which must no longer be accepted.
    for (HANDLE bad : {h, reinterpret_cast<HANDLE>(uintptr_t{0x7777}), INVALID_HANDLE_VALUE}) {
        EXPECT_FALSE(ReadFile(bad, buffer, 4, &done, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(WriteFile(bad, buffer, 4, &done, nullptr));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(SetEndOfFile(bad));
        EXPECT_FALSE(LockFile(bad, 0, 0, 1, 0));
        EXPECT_EQ(GetFileType(bad), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
    }
    // A handle opened for reading cannot write, and the other way round.
    h = Open("t.txt", GENERIC_READ, FILE_SHARE_READ);
    // The access chosen at opening decides, whatever the file itself would permit.
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(h));
    CloseHandle(h);
    h = Open("t.txt", GENERIC_WRITE, FILE_SHARE_READ);
    EXPECT_FALSE(ReadFile(h, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);

    // Delete on close removes the file with its last handle.
    h = Open("gone.tmp", GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The name stays visible while the handle is open and goes with the close.
    EXPECT_TRUE(fs::exists("gone.tmp"));
    CloseHandle(h);
    EXPECT_FALSE(fs::exists("gone.tmp"));
}

TEST(File, DevicesAndPipesReadAndWriteWithoutAFilePointer)
{
    ASSERT_EQ(mkfifo("pipe", 0666), 0);
    // Linux opens a FIFO for reading and writing without waiting for another process, so one
    // thread can use both ends.
    HANDLE pipe = Open("pipe", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(pipe), static_cast<DWORD>(FILE_TYPE_PIPE));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(pipe, "abc", 3, &done, nullptr));
    EXPECT_EQ(done, 3u);
    char buffer[8] = {};
    // The read asks for 8 bytes and returns with the 3 that are there, instead of waiting for
    // more.
    ASSERT_TRUE(ReadFile(pipe, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "abc");
    CloseHandle(pipe);
    HANDLE null = Open("/dev/null", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(null, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(null), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_TRUE(WriteFile(null, "abc", 3, &done, nullptr));
    CloseHandle(null);
}

TEST(File, OverlappedOffsetsReadAndWriteInPlace)
{
    WriteText("o.bin", "0123456789");
    HANDLE h = Open("o.bin", GENERIC_READ | GENERIC_WRITE, 0);
    OVERLAPPED at = {};
    at.Offset = 4;
    DWORD done = 0;
    // Writes at offset 4, which turns the contents into 0123ab6789.
    ASSERT_TRUE(WriteFile(h, "ab", 2, &done, &at));
    char buffer[4] = {};
    at.Offset = 3;
    ASSERT_TRUE(ReadFile(h, buffer, 4, &done, &at));
    EXPECT_EQ(std::string(buffer, done), "3ab6");
    // The pointer follows an access by offset: 3 plus the 4 bytes read gives 7.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);
    CloseHandle(h);
}


// Two handles that may only append both write at the end, each after the other's line, though
// both stood at the same end; a handle that may also write data writes where its pointer stands.
TEST(File, AppendOnlyHandlesNeverOverwriteEachOther)
{
    WriteText("a.log", "first\n");
    HANDLE one = Open("a.log", GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE two = Open("a.log", GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(one, INVALID_HANDLE_VALUE);
    ASSERT_NE(two, INVALID_HANDLE_VALUE);
    // Both pointers stand at 6, the length of the first line, so a write at the stored position
    // would make the second overwrite the first.
    EXPECT_EQ(SetFilePointer(one, 0, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(two, 0, nullptr, FILE_END), 6u);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(one, "one\n", 4, &done, nullptr));
    ASSERT_TRUE(WriteFile(two, "two\n", 4, &done, nullptr));
    // The 6 bytes of the first line and two lines of 4 make 14.
    EXPECT_EQ(SetFilePointer(two, 0, nullptr, FILE_CURRENT), 14u);  // the pointer follows to the end
    OVERLAPPED at = {};  // an offset does not move an append
    ASSERT_TRUE(WriteFile(one, "end\n", 4, &done, &at));
    CloseHandle(one);
    CloseHandle(two);
    EXPECT_EQ(ReadText("a.log"), "first\none\ntwo\nend\n");

    // GENERIC_WRITE includes the right to write data, so this handle starts at 0 and replaces the
    // first letter instead of appending.
    HANDLE data = Open("a.log", GENERIC_WRITE | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(WriteFile(data, "F", 1, &done, nullptr));
    CloseHandle(data);
    EXPECT_EQ(ReadText("a.log"), "First\none\ntwo\nend\n");
}

}  // namespace
