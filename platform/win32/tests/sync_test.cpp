/*
 * Exercises the Win32 synchronisation calls: events, waits on one or several objects, critical
 * sections and the Interlocked functions. A wait with timeout 0 serves as a probe of an event's
 * state, but on an auto-reset event a successful probe also consumes the signal, so the order of
 * the checks is part of each test. Where threads take part, results are compared only after a join
 * or once an atomic counter shows that the thread has got there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WinError.h"

namespace {

// An event handle closed at the end of the test.
struct Event {
    // Unsignalled unless asked otherwise. The struct owns the handle, so it must not be copied:
    // both copies would close it.
    explicit Event(bool manual, bool initial = false) : h(CreateEvent(nullptr, manual, initial, nullptr)) {}
    ~Event() { CloseHandle(h); }
    HANDLE h;
};

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Event e(true);
    EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
    ASSERT_TRUE(SetEvent(e.h));
    EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_OBJECT_0);
    // The second wait succeeds too, since waiting does not reset a manual-reset event.
    EXPECT_EQ(WaitForSingleObject(e.h, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(e.h));
    EXPECT_EQ(WaitForSingleObject(e.h, 10), WAIT_TIMEOUT);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet)
{
    Event e(false, true);
    // The initial signal is good for one wait only; the next one times out.
    EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);

    // Three threads wait; each SetEvent lets exactly one of them through.
    Event allDone(true);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            EXPECT_EQ(WaitForSingleObject(e.h, INFINITE), WAIT_OBJECT_0);
            // The atomic increment gives each thread a different result, so exactly one sees 3 and
            // sets allDone.
            if (++released == 3)
                SetEvent(allDone.h);
        });
    for (int i = 1; i <= 3; ++i) {
        // The loop must see each release before setting the event again. Setting an auto-reset
        // event that is still signalled adds nothing, so two quick calls could release one waiter
        // and leave another blocked for good.
        SetEvent(e.h);
        // The event is consumed by the waiter it released before anyone else sees it.
        while (released.load() < i)
            std::this_thread::yield();
        EXPECT_EQ(released.load(), i);
    }
    EXPECT_EQ(WaitForSingleObject(allDone.h, INFINITE), WAIT_OBJECT_0);
    for (auto& t : waiters)
        t.join();
    // Three sets met three waiters, so no signal is left over.
    EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
}

TEST(Event, NamedEventIsSharedWithinTheProcess)
{
    HANDLE first = CreateEvent(nullptr, TRUE, FALSE, "TarvoTestEvent");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Asks for auto-reset, but the name exists already, so this only returns another handle to the
    // first event.
    HANDLE second = CreateEvent(nullptr, FALSE, FALSE, "TarvoTestEvent");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    HANDLE opened = OpenEvent(EVENT_ALL_ACCESS, FALSE, "TarvoTestEvent");
    ASSERT_NE(opened, nullptr);
    SetEvent(second);
    // The first creation's manual reset holds for all handles.
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    // An auto-reset event would have been used up by the wait just before.
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(opened);
    // With every handle closed the name is free again.
    EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "TarvoTestEvent"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Wait, AnyReturnsLowestSignalledIndex)
{
    Event a(true), b(true), c(true);
    HANDLE handles[] = {a.h, b.h, c.h};
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(c.h);
    // Only c is signalled, so the result carries index 2. Being manual-reset, c stays signalled,
    // and once b is set as well the lower index 1 wins.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    SetEvent(b.h);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
}

TEST(Wait, AllAcquiresNothingUntilEveryObjectIsSignalled)
{
    // Auto-reset events, so a signal that was consumed can be told from one left alone.
    Event a(false), b(false);
    HANDLE handles[] = {a.h, b.h};
    SetEvent(a.h);
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 20), WAIT_TIMEOUT);
    // The failed wait-all did not consume a's signal.
    EXPECT_EQ(WaitForSingleObject(a.h, 0), WAIT_OBJECT_0);

    // A thread waiting for both is released only by the second event, and consumes both.
    SetEvent(a.h);
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, INFINITE), WAIT_OBJECT_0);
        done = true;
    });
    // It does not matter whether the waiter is already blocked at this point: the signal stays
    // until a wait takes it.
    SetEvent(b.h);
    waiter.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(WaitForSingleObject(a.h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b.h, 0), WAIT_TIMEOUT);
}

TEST(Wait, BadArgumentsFail)
{
    // Already signalled, so a call that wrongly accepted its arguments would return at once with
    // something other than WAIT_FAILED.
    Event e(true, true);
    HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // The closed value must not be given out again by the DuplicateHandle below, or the first case
    // would name a live event.
    CloseHandle(closed);
    HANDLE twice[] = {e.h, e.h};
    HANDLE dup = nullptr;
    // A different handle to the same event, which shows that wait-all compares objects and not
    // just handle values.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), e.h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS));
    HANDLE sameObject[] = {e.h, dup};
    std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, e.h);
    struct Case {
        const char* what;
        std::function<DWORD()> wait;
        DWORD error;
    } cases[] = {
        {"closed handle", [&] { return WaitForSingleObject(closed, 0); }, ERROR_INVALID_HANDLE},
        {"made-up handle", [&] { return WaitForSingleObject(reinterpret_cast<HANDLE>(0x1234), 0); },
         ERROR_INVALID_HANDLE},
        {"count 0", [&] { return WaitForMultipleObjects(0, twice, FALSE, 0); }, ERROR_INVALID_PARAMETER},
        {"too many", [&] { return WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), FALSE, 0); },
         ERROR_INVALID_PARAMETER},
        {"null array", [&] { return WaitForMultipleObjects(1, nullptr, FALSE, 0); }, ERROR_INVALID_PARAMETER},
        {"handle twice in wait-all", [&] { return WaitForMultipleObjects(2, twice, TRUE, 0); },
         ERROR_INVALID_PARAMETER},
        {"object twice in wait-all", [&] { return WaitForMultipleObjects(2, sameObject, TRUE, 0); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's error, so that a stale code cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(c.wait(), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A handle twice in a wait-any is fine.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(dup);
}

TEST(Wait, ObjectOutlivesItsClosedHandleWhileAWaiterHoldsIt)
{
    HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE keep = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &keep, 0, FALSE, DUPLICATE_SAME_ACCESS));
    std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(keep, INFINITE), WAIT_OBJECT_0); });
    // Closes only one of two handles; the event lives on through keep, which the waiter uses and
    // which is closed after the join.
    CloseHandle(e);
    SetEvent(keep);
    waiter.join();
    CloseHandle(keep);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    // Two entries by the same thread, one by Enter and one by TryEnter, so it takes two leaves to
    // free the section.
    EXPECT_EQ(cs.RecursionCount, 2);
    EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());

    BOOL otherGotIt = TRUE;
    // The temporary thread is joined in the same statement, so its write to otherGotIt is finished
    // before the check reads it.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGotIt);

    LeaveCriticalSection(&cs);
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
    EXPECT_FALSE(otherGotIt); // still held once
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.OwningThread, 0u);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&cs);
        // Ownership belongs to the thread, so the one that got in has to leave before it ends.
        if (otherGotIt)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerialisesUpdates)
{
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    int64_t total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                // A plain variable on purpose of the check: without mutual exclusion, updates
                // could be lost and the sum fall short of 4 * 20000 = 80000.
                total = total + 1;
                LeaveCriticalSection(&cs);
                // Only this second leave lets another thread in; the first merely undoes the
                // nested entry.
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(total, 80000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValuesAsWindows)
{
    // Increment and decrement return the new value, the exchange functions the old one. The value
    // runs 5, 6, 5, 9, 12, and the failed compare leaves it at 12.
    LONG volatile v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12); // no match: unchanged
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
    // LONG is 32 bits: incrementing the maximum wraps to the minimum.
    LONG volatile top = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&top), static_cast<LONG>(0x80000000u));

    int a = 0, b = 0;
    PVOID volatile p = &a;
    EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
    // The comparand is the last argument: p holds &b, not &a, so nothing is stored and the current
    // &b is returned.
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);
    EXPECT_EQ(p, &b);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
    EXPECT_EQ(p, &a);
}

TEST(Interlocked, ConcurrentIncrementsAreNotLost)
{
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // Each pass adds 1 + 2 - 1 = 2, so 8 threads with 10000 passes must reach 160000.
                InterlockedIncrement(&counter);
                InterlockedExchangeAdd(&counter, 2);
                InterlockedDecrement(&counter);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 8 * 10000 * 2);
}

}  // namespace
