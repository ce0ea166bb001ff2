/*
 * Runs routines through CreateThread and checks ids, exit codes, stack size and refused arguments,
 * then what a thread can still do while its thread-local objects are destroyed, and last the
 * processor affinity of the process. Data passes to a routine through its single pointer parameter
 * and comes back as the exit code or through a shared struct. Such a struct must outlive the
 * thread, so the tests wait for the thread to end before they read the results.
 */
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WinError.h"

namespace {

// Holds a thread at a known point. The event is manual-reset and starts unsignalled, so the thread
// stays blocked until the test sets go.
struct Gate {
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD seenId = 0;
    ~Gate() { CloseHandle(go); }
};

DWORD WINAPI WaitForGateThenReturn42(LPVOID parameter)
{
    auto* gate = static_cast<Gate*>(parameter);
    // Stored before blocking, but the test reads it only after waiting for the thread to end, so
    // the plain field needs no lock.
    gate->seenId = GetCurrentThreadId();
    WaitForSingleObject(gate->go, INFINITE);
    return 42;
}

TEST(Thread, RunsRoutineAndReportsExitCodeOnceEnded)
{
    Gate gate;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForGateThenReturn42, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);

    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    // Certain at this point, because the routine cannot return before the gate opens.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    SetEvent(gate.go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gate.seenId, id);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // An ended thread's handle stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    // Once its handle is signalled the thread's queue is gone.
    EXPECT_FALSE(PostThreadMessage(id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    EXPECT_TRUE(CloseHandle(thread));
}

DWORD WINAPI ReturnParameter(LPVOID parameter)
{
    // The parameter carries a number instead of an address, so nothing has to be kept alive for
    // the thread.
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

TEST(Thread, ManyThreadsGetDistinctIdsAndWaitAllJoinsThem)
{
    std::vector<HANDLE> threads;
    std::set<DWORD> ids;
    for (uintptr_t i = 0; i < 16; ++i) {
        DWORD id = 0;
        // Exit codes run from 100 to 115, so each handle can be matched to its own thread and none
        // is the default 0.
        HANDLE h = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(i + 100), 0, &id);
        ASSERT_NE(h, nullptr);
        threads.push_back(h);
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 16u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE),
              WAIT_OBJECT_0);
    for (size_t i = 0; i < threads.size(); ++i) {
        DWORD code = 0;
        GetExitCodeThread(threads[i], &code);
        EXPECT_EQ(code, 100 + i);
        CloseHandle(threads[i]);
    }
}

DWORD WINAPI NeedsDeepStack(LPVOID)
{
    // About 12 MB of stack, more than the default of most systems.
    volatile char big[12 << 20];
    // Touching both ends makes the thread really use the whole span, and volatile keeps the
    // accesses from being optimised away. The result is 1 + 2 = 3.
    big[0] = 1;
    big[sizeof(big) - 1] = 2;
    return big[0] + big[sizeof(big) - 1];
}

TEST(Thread, HonoursALargeStackSize)
{
    // 16 MiB leaves room around the 12 MiB array.
    HANDLE h = CreateThread(nullptr, 16 << 20, NeedsDeepStack, nullptr, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 3u);
    CloseHandle(h);
}

TEST(Thread, BadArgumentsFail)
{
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeThread(event, &code)); // not a thread
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetThreadId(event), 0u);
    CloseHandle(event);
}

TEST(Thread, CurrentIdIsStablePerThread)
{
    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

// What a thread-local object of another library sees when its destructor runs after the
// layer has already let the thread go.
struct LateResult {
    // The window and the post result start as the opposite of what the test expects, so a
    // destructor that never ran would be noticed.
    DWORD idDuringLife = 0;
    DWORD idAtExit = 1;
    HWND windowAtExit = reinterpret_cast<HWND>(1);
    BOOL postedAtExit = TRUE;
};
// A global, because the results are written while the thread's own objects are going away and are
// read after it has ended.
LateResult g_late;

struct LateUser {
    bool touched = false;
    ~LateUser()
    {
        g_late.idAtExit = GetCurrentThreadId();
        g_late.windowAtExit = win32::CreateMessageWindow(DefWindowProcForTest);
        g_late.postedAtExit = PostMessage(nullptr, WM_USER, 0, 0);
    }
    static LRESULT CALLBACK DefWindowProcForTest(HWND, UINT, WPARAM, LPARAM) { return 0; }
};
thread_local LateUser t_lateUser;

TEST(Thread, ThreadLocalsDestroyedAfterTheLayerSeeAnEndedThread)
{
    std::thread([] {
        // First use constructs the object. Thread-locals are destroyed in reverse order of
        // construction, so being first here means being destroyed last; swapping these two lines
        // would defeat the test.
        t_lateUser.touched = true; // constructed before the layer's own thread-local record
        g_late.idDuringLife = GetCurrentThreadId();
    }).join();
    // The join above returns only after the thread's thread-local destructors have run, so g_late
    // is complete.
    EXPECT_NE(g_late.idDuringLife, 0u);
    EXPECT_EQ(g_late.idAtExit, g_late.idDuringLife);
    EXPECT_EQ(g_late.windowAtExit, nullptr);
    EXPECT_FALSE(g_late.postedAtExit);
}

TEST(Affinity, ReportsAndRestrictsTheProcessorsOfTheProcess)
{
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_NE(process, 0u);
    // The process may use no processor that the system does not have.
    EXPECT_EQ(process & ~system, 0u);

    // Both masks are used again below, so this failing call has to leave them as they were.
    EXPECT_FALSE(GetProcessAffinityMask(reinterpret_cast<HANDLE>(0x1234), &process, &system));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // When all bits of system are set the complement is 0, a case already checked above.
    if (~system != 0) {
        EXPECT_FALSE(SetProcessAffinityMask(GetCurrentProcess(), ~system));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    // Bound to its first allowed processor, the process reports one processor.
    DWORD_PTR first = process & (~process + 1);
    // A number and its two's complement share only the lowest set bit, so a mask of binary 1100
    // gives 0100.
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), first));
    DWORD_PTR now = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system));
    EXPECT_EQ(std::popcount(now), 1);
    // The restriction covers the whole process and would carry over into later tests, so the
    // original mask is put back.
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &now, &system));
    EXPECT_EQ(now, process);
}

}  // namespace
