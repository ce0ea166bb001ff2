/*
 * Exercises file mappings through the Win32 calls: views of a file, the sizes and access they
 * allow, memory shared by name, and unnamed memory. The tests map a file or section, write through
 * one view and check the result through another view, a file read or a second process. That second
 * process is this program started again, where a static initializer plays a role and exits before
 * any test runs. The order of closing and unmapping matters, because several checks depend on what
 * is still held.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

namespace fs = std::filesystem;

// A failed open gives INVALID_HANDLE_VALUE, not null, so a null check would miss it.
HANDLE OpenFile(const char* name, DWORD access, DWORD disposition = OPEN_ALWAYS)
{
    return CreateFile(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
}

// The parts another process plays: this test program runs itself again with the role in
// TARVO_MAPPING_ROLE, in the same data root, and the role's result is the exit code.
int PlayRole(const std::string& role)
{
    if (role == "reader") {
        HANDLE opened = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, "TRACEINFO");
        if (!opened)
            return 1;
        auto* text = static_cast<char*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!text || std::strcmp(text, "a trace line\r\n") != 0)
            return 2;
        // The answer goes into the shared memory itself, where the parent finds "read" in place of
        // its own line.
        std::strcpy(text, "read");
        // Creating it again finds the same memory.
        HANDLE again = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "Global\\TRACEINFO");
        if (!again || GetLastError() != ERROR_ALREADY_EXISTS)
            return 3;
        return 0;
    }
    // Here a failed open is the good result: 0 means that the name is gone for other processes
    // too.
    if (role == "prober")
        return OpenFileMapping(FILE_MAP_READ, FALSE, "TRACEINFO") ? 1 : 0;
    return 99;
}

// Runs before main, so a process with a role leaves before the test framework starts. _exit also
// skips static destructors and exit handlers. Without the variable the value is 0 and the tests
// run as usual.
const int kRole = [] {
    if (const char* role = std::getenv("TARVO_MAPPING_ROLE"))
        _exit(PlayRole(role));
    return 0;
}();

// The exec gives the child a fresh image in which the initializer of kRole runs again; a fork
// alone would not start it. The variable is set after the fork, so the parent's environment stays
// as it was. Returns the exit code, 127 if the exec failed, or -1 if a signal ended the child.
int InOtherProcess(const char* role)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TARVO_MAPPING_ROLE", role, 1);
        execl("/proc/self/exe", "filemapping_role", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileMapping, ViewsOfAFileReadAndWriteIt)
{
    HANDLE file = OpenFile("map.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A view has to start at a multiple of 65536, so 70000 bytes leave 4464 for a second view, and
    // the B is its first byte.
    std::string data(70000, 'a');
    data[65536] = 'B';
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &done, nullptr));

    HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* whole = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[65536], 'B');
    auto* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 100));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[0], 'B');
    whole[65537] = 'C';
    EXPECT_EQ(second[1], 'C');  // two views of one mapping share their pages
    ASSERT_TRUE(FlushViewOfFile(whole + 65537, 1));
    char byte = 0;
    OVERLAPPED at = {};
    at.Offset = 65537;
    ASSERT_TRUE(ReadFile(file, &byte, 1, &done, &at));
    EXPECT_EQ(byte, 'C');

    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 10), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
    // 65536 + 70000 = 135536, which is beyond the 70000 bytes of the mapping.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 70000), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(UnmapViewOfFile(second));
    EXPECT_FALSE(UnmapViewOfFile(second));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    // Only the address that MapViewOfFile returned names a view, not one inside it.
    EXPECT_FALSE(UnmapViewOfFile(whole + 1));

    // A view keeps its mapping after the handles are closed.
    EXPECT_TRUE(CloseHandle(mapping));
    EXPECT_TRUE(CloseHandle(file));
    whole[0] = 'Z';
    EXPECT_TRUE(UnmapViewOfFile(whole));
    file = OpenFile("map.bin", GENERIC_READ, OPEN_EXISTING);
    ASSERT_TRUE(ReadFile(file, &byte, 1, &done, nullptr));
    EXPECT_EQ(byte, 'Z');
    CloseHandle(file);
}

TEST(FileMapping, SizesAndAccessOfFileMappings)
{
    HANDLE empty = OpenFile("empty.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    // Size 0 means the file's own size, which is 0 here, so there is nothing to map.
    EXPECT_EQ(CreateFileMapping(empty, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    // A writable mapping larger than its file grows the file.
    HANDLE grown = CreateFileMapping(empty, nullptr, PAGE_READWRITE, 0, 200000, nullptr);
    ASSERT_NE(grown, nullptr);
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(empty, &size));
    EXPECT_EQ(size.QuadPart, 200000);
    // 131072 is 2 * 65536, and length 0 maps the rest, 68928 bytes. The last one has index 68927
    // and reads as zero, like the rest of the grown file.
    auto* view = static_cast<unsigned char*>(MapViewOfFile(grown, FILE_MAP_ALL_ACCESS, 0, 131072, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[200000 - 131072 - 1], 0);
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(grown);
    CloseHandle(empty);

    // The file is now 200000 bytes long, so the next refusal comes from the read-only handle and
    // not from an empty file.
    HANDLE readOnly = OpenFile("empty.bin", GENERIC_READ, OPEN_EXISTING);
    EXPECT_EQ(CreateFileMapping(readOnly, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE mapping = CreateFileMapping(readOnly, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Copy-on-write views change only themselves.
    HANDLE copy = CreateFileMapping(readOnly, nullptr, PAGE_WRITECOPY, 0, 0, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* mine = static_cast<char*>(MapViewOfFile(copy, FILE_MAP_COPY, 0, 0, 16));
    auto* shared = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 16));
    ASSERT_NE(mine, nullptr);
    mine[0] = 'q';
    EXPECT_EQ(shared[0], 0);
    UnmapViewOfFile(mine);
    UnmapViewOfFile(shared);
    CloseHandle(copy);
    CloseHandle(mapping);
    CloseHandle(readOnly);

    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, 0x1234, 0, 10, nullptr), nullptr);
    EXPECT_EQ(CreateFileMapping(reinterpret_cast<HANDLE>(uintptr_t{0x7777}), nullptr, PAGE_READONLY, 0, 0, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(uintptr_t{0x7777}), FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileMapping, NamedMemoryIsSharedWithOtherProcesses)
{
    HANDLE section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2048, "TRACEINFO");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* line = static_cast<char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(line, nullptr);
    std::strcpy(line, "a trace line\r\n");

    // Another process opens it by name, reads the line and answers in it.
    int result = InOtherProcess("reader");
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(line, "read");

    // Names are case-sensitive.
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "traceinfo"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The handle is valid although the mapping existed already. It has to be closed, or it would
    // keep the name alive for the checks below.
    HANDLE same = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2048, "TRACEINFO");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(same);

    // Once nobody holds it, the name is free and a new mapping starts zeroed.
    UnmapViewOfFile(line);
    CloseHandle(section);
    // The view and the section handle must both be gone by now, as either would keep the mapping
    // alive.
    EXPECT_EQ(InOtherProcess("prober"), 0);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, "TRACEINFO"), nullptr);
    section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2048, "TRACEINFO");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    line = static_cast<char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(line[0], '\0');
    UnmapViewOfFile(line);
    CloseHandle(section);
    EXPECT_TRUE(fs::is_empty(win32::DataRoot() / "run" / "sections"));

    // A name can never reach outside the folder of the mappings.
    HANDLE odd = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "../x/..");
    ASSERT_NE(odd, nullptr);
    // Taken as a path from run/sections, the name would pass through run/x, so that folder must
    // not appear.
    EXPECT_FALSE(fs::exists(win32::DataRoot() / "run" / "x"));
    CloseHandle(odd);
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, "a\\b"), nullptr);
}

TEST(FileMapping, UnnamedMemoryIsZeroedAndPrivateToItsHandle)
{
    HANDLE section = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1 << 20, nullptr);
    ASSERT_NE(section, nullptr);
    auto* a = static_cast<unsigned char*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
    // This view starts 65536 bytes in, so b[5] is the same byte as a[65541].
    auto* b = static_cast<unsigned char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 65536, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[(1 << 20) - 1], 0);
    a[65536 + 5] = 7;
    EXPECT_EQ(b[5], 7);
    EXPECT_TRUE(FlushViewOfFile(a, 0));
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
    CloseHandle(section);
}

}  // namespace
