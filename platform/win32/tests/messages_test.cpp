/*
 * Exercises thread message queues, windows and their procedures, sends between threads, waits for
 * objects or input, registered message numbers and key states. Queue tests post either to the
 * calling thread, whose queue they drain first, or to a worker that runs its own GetMessage loop.
 * Logging windows find their log through a pointer in their user data, so the log must outlive the
 * window. A worker that owns a window publishes its handle before the test sends to it, and the
 * test waits for the worker to end before the data they share goes away.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/Keys.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WinError.h"

namespace {

// Takes every message left in the calling thread's queue, so tests leave the main thread's
// queue as they found it.
void Drain()
{
    MSG msg;
    // The null window and the range 0 to 0 filter nothing out. Without PM_REMOVE the same message
    // would be found again and the loop would not end.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// A thread that collects its messages with a GetMessage loop until WM_QUIT.
// On WM_USER + 8 it waits for `gate`, so that a test can fill its queue before it goes on.
struct Collector {
    // Filled by the worker without a lock; the tests read it only after waiting for the thread to
    // end.
    std::vector<Received> got;
    // Stays -1 if the loop is left through the error return instead of WM_QUIT.
    int quitCode = -1;
    HANDLE gate = nullptr;
};

DWORD WINAPI CollectUntilQuit(LPVOID parameter)
{
    auto* collector = static_cast<Collector*>(parameter);
    MSG msg;
    BOOL result;
    // GetMessage returns 0 for WM_QUIT but -1 for an error, so a plain truth test would go on
    // looping after a failure.
    while ((result = GetMessage(&msg, nullptr, 0, 0)) != 0) {
        if (result == -1)
            return 1;
        // Recorded before the gate and the quit are handled, so WM_USER + 8 and WM_USER + 9 appear
        // in the list themselves.
        collector->got.push_back({msg.message, msg.wParam, msg.lParam});
        if (msg.message == WM_USER + 8 && collector->gate)
            WaitForSingleObject(collector->gate, INFINITE);
        // This does not leave the loop: GetMessage hands out the posted messages that still wait
        // and returns 0 after them.
        if (msg.message == WM_USER + 9)
            PostQuitMessage(7);
    }
    // WM_QUIT is not in the list, but msg still holds it here, with the exit code in wParam.
    collector->quitCode = static_cast<int>(msg.wParam);
    return 0;
}

TEST(ThreadQueue, MessagesPostedBeforeTheFirstGetMessageAreDelivered)
{
    Collector collector;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, CollectUntilQuit, &collector, 0, &id);
    ASSERT_NE(thread, nullptr);
    // Posted at once, most likely before the thread has run at all.
    for (WPARAM i = 0; i < 5; ++i)
        ASSERT_TRUE(PostThreadMessage(id, WM_USER + 1, i, static_cast<LPARAM>(i * 10)));
    ASSERT_TRUE(PostThreadMessage(id, WM_QUIT, 3, 0));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(collector.got.size(), 5u);
    for (WPARAM i = 0; i < 5; ++i)
        EXPECT_EQ(collector.got[i], (Received{WM_USER + 1, i, static_cast<LPARAM>(i * 10)}));
    EXPECT_EQ(collector.quitCode, 3);
    CloseHandle(thread);
}

TEST(ThreadQueue, PostQuitMessageEndsTheLoopAfterThePostedMessages)
{
    Collector collector;
    // Created unset, so the worker stops at WM_USER + 8 until SetEvent. It must be stored in the
    // collector before the thread starts, since the thread reads it without a lock.
    collector.gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(collector.gate, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, CollectUntilQuit, &collector, 0, &id);
    ASSERT_NE(thread, nullptr);
    // The thread posts its quit on WM_USER + 9; the message behind it is still delivered first.
    // The gate holds the thread until both stand in its queue, so the order does not depend on
    // how the two threads are scheduled.
    ASSERT_TRUE(PostThreadMessage(id, WM_USER + 8, 0, 0));
    ASSERT_TRUE(PostThreadMessage(id, WM_USER + 9, 0, 0));
    ASSERT_TRUE(PostThreadMessage(id, WM_USER + 2, 0, 0));
    ASSERT_TRUE(SetEvent(collector.gate));
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(collector.gate);
    ASSERT_EQ(collector.got.size(), 3u);
    // Entry 0 is the gate message WM_USER + 8, so the quit request stands at 1 and the message
    // behind it at 2.
    EXPECT_EQ(collector.got[1].message, WM_USER + 9);
    EXPECT_EQ(collector.got[2].message, WM_USER + 2);
    EXPECT_EQ(collector.quitCode, 7);
    // Starts at a value the thread does not return, so a call that wrote nothing would show. The
    // quit code 7 does not become the exit code, which is what CollectUntilQuit returns.
    DWORD code = 99;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(thread);
}

TEST(ThreadQueue, PostingToAThreadThatDoesNotRunFails)
{
    EXPECT_FALSE(PostThreadMessage(0, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST(ThreadQueue, PeekMessageFiltersAndRemovesOnlyWhenAsked)
{
    Drain();
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 1, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 5, 5, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_APP, 9, 0);
    MSG msg{};
    // The cases run in order on one queue and build on each other. The first four look for 5, take
    // it and miss it afterwards; the fifth takes 9 from behind 1; the last three see 1, take it
    // and find the queue empty.
    struct Case {
        UINT first, last, remove;
        BOOL found;
        WPARAM wParam;
    } cases[] = {
        {WM_USER + 2, WM_USER + 4, PM_REMOVE, FALSE, 0}, // nothing in the range
        {WM_USER + 5, WM_USER + 5, PM_NOREMOVE, TRUE, 5}, // a one-message range, left in place
        {WM_USER + 2, WM_USER + 9, PM_REMOVE, TRUE, 5},   // ... now taken
        {WM_USER + 2, WM_USER + 9, PM_REMOVE, FALSE, 0},  // ... and gone
        {WM_APP, WM_APP + 10, PM_REMOVE, TRUE, 9},        // out of posting order
        {0, 0, PM_NOREMOVE, TRUE, 1},                     // 0,0 takes everything
        {0, 0, PM_REMOVE, TRUE, 1},
        {0, 0, PM_REMOVE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " remove " << c.remove);
        EXPECT_EQ(PeekMessage(&msg, nullptr, c.first, c.last, c.remove), c.found);
        // When nothing is found, msg may still hold the message of an earlier case.
        if (c.found) {
            EXPECT_EQ(msg.wParam, c.wParam);
        }
    }
}

TEST(ThreadQueue, QueueIsBoundedAtTenThousandPostedMessages)
{
    Drain();
    DWORD me = GetCurrentThreadId();
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(PostThreadMessage(me, WM_USER, 0, 0));
    EXPECT_FALSE(PostThreadMessage(me, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
    MSG msg;
    // The limit applies to messages still waiting, so taking one makes room for one more.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PostThreadMessage(me, WM_USER, 0, 0));
    Drain();
}

// ---- Windows ---------------------------------------------------------------------------------

struct WindowLog {
    // Messages in the order in which the procedure received them; lastThread tells which thread
    // ran it last.
    std::vector<UINT> messages;
    DWORD lastThread = 0;
};

LRESULT CALLBACK LoggingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM)
{
    // The pointer is the second argument given to CreateMessageWindow.
    auto* log = reinterpret_cast<WindowLog*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    log->messages.push_back(message);
    log->lastThread = GetCurrentThreadId();
    // Doubling makes an answer from the procedure distinct from the 0 of a failed call: a wParam
    // of 21 gives 42, and 4 gives 8.
    return static_cast<LRESULT>(wParam) * 2;
}

TEST(Window, DispatchCallsTheProcedureAndDestroyEndsTheWindow)
{
    Drain();
    WindowLog log;
    HWND hwnd = win32::CreateMessageWindow(LoggingProcedure, reinterpret_cast<LONG_PTR>(&log));
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsWindow(hwnd));
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());

    ASSERT_TRUE(PostMessage(hwnd, WM_USER + 3, 21, 0));
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER + 4, 0, 0));
    MSG msg;
    // The window filter takes only the window's message; (HWND)-1 only the thread message.
    ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    // Nothing is translated, because WM_USER + 3 is not a keyboard message.
    EXPECT_FALSE(TranslateMessage(&msg));
    EXPECT_EQ(DispatchMessage(&msg), 42);
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 4);
    EXPECT_EQ(DispatchMessage(&msg), 0); // a thread message has no procedure

    // SendMessage on the owner thread calls the procedure directly.
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 5, 4, 0), 8);

    // Posted messages still waiting for the window are dropped when it is destroyed.
    PostMessage(hwnd, WM_USER + 6, 0, 0);
    ASSERT_TRUE(DestroyWindow(hwnd));
    // WM_USER + 4 is absent because it was posted to the thread, not the window, and WM_USER + 6
    // because it was dropped. The two destroy messages reach the procedure during DestroyWindow
    // itself.
    EXPECT_EQ(log.messages, (std::vector<UINT>{WM_USER + 3, WM_USER + 5, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(IsWindow(hwnd));

    // The calls run while the array is being initialised, in the order listed, on a handle that is
    // already dead; the loop below only compares their results.
    struct Case {
        const char* what;
        BOOL result;
    } failures[] = {
        {"post", PostMessage(hwnd, WM_USER, 0, 0)},
        {"send", static_cast<BOOL>(SendMessage(hwnd, WM_USER, 0, 0))},
        {"destroy", DestroyWindow(hwnd)},
        {"peek filter", PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE)},
        {"thread", static_cast<BOOL>(GetWindowThreadProcessId(hwnd, nullptr))},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, FALSE);
    }
    // A dead window gives -1 and not 0, which a message loop would take for WM_QUIT.
    EXPECT_EQ(GetMessage(&msg, hwnd, 0, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Window, OnlyItsThreadMayDestroyIt)
{
    WindowLog log;
    HWND hwnd = win32::CreateMessageWindow(LoggingProcedure, reinterpret_cast<LONG_PTR>(&log));
    BOOL destroyed = TRUE;
    DWORD error = 0;
    std::thread([&] {
        destroyed = DestroyWindow(hwnd);
        // Read inside the thread, because the last error is kept per thread.
        error = GetLastError();
    }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The refused attempt must leave the window intact for its owner.
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(win32::CreateMessageWindow(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A thread that owns a window and pumps its messages until WM_QUIT.
struct PumpingOwner {
    WindowLog log;
    HWND hwnd = nullptr;
    DWORD threadId = 0;
    // Has an initialiser, so it exists before the constructor body starts the thread that signals
    // it.
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;

    PumpingOwner()
    {
        thread = CreateThread(nullptr, 0, Run, this, 0, &threadId);
        // Run stores hwnd before it sets the event, so the handle can be used as soon as the
        // constructor returns.
        WaitForSingleObject(ready, INFINITE);
    }
    ~PumpingOwner()
    {
        // WM_QUIT ends the pump, and the wait after it keeps this object alive until the thread
        // has stopped using the log and the event.
        PostThreadMessage(threadId, WM_QUIT, 0, 0);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        CloseHandle(ready);
    }
    static DWORD WINAPI Run(LPVOID parameter)
    {
        auto* self = static_cast<PumpingOwner*>(parameter);
        // Created here and not in the constructor, because a window belongs to the thread that
        // creates it and only that thread serves it.
        self->hwnd = win32::CreateMessageWindow(LoggingProcedure, reinterpret_cast<LONG_PTR>(&self->log));
        SetEvent(self->ready);
        MSG msg;
        // Messages sent from other threads are served inside GetMessage; only posted ones come out
        // of it and need DispatchMessage. The test for more than 0 ends the loop on an error as
        // well as on WM_QUIT.
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        return 0;
    }
};

TEST(Window, SendMessageFromAnotherThreadRunsOnTheOwnerThread)
{
    PumpingOwner owner;
    EXPECT_EQ(SendMessage(owner.hwnd, WM_USER + 1, 50, 0), 100);
    // The log can be read here because the send returns only after the procedure has finished.
    EXPECT_EQ(owner.log.lastThread, owner.threadId);
    // Posted and sent messages from several threads all arrive.
    std::vector<std::thread> senders;
    // Four threads count here at once, hence the atomic. Each makes 50 calls with wParam 1 and
    // counts the answers equal to 2, which makes 200.
    std::atomic<int> answers{0};
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&] {
            for (int j = 0; j < 50; ++j)
                if (SendMessage(owner.hwnd, WM_USER + 2, 1, 0) == 2)
                    ++answers;
        });
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(answers.load(), 200);
}

// Two threads whose procedures send to each other while the other waits in SendMessage.
struct PingPong {
    HWND ping = nullptr; // owned by the test's main thread
    HWND pong = nullptr; // owned by the pumping thread
};
// The two procedures find each other's window through this pointer. It is set before either window
// exists and cleared after the pumping thread has ended and the ping window is destroyed.
PingPong* g_pingPong = nullptr;

LRESULT CALLBACK PongProcedure(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_USER + 1) // asks the ping window, whose thread is blocked sending to us
        return SendMessage(g_pingPong->ping, WM_USER + 2, wParam + 1, 0) + 1000;
    return 0;
}

LRESULT CALLBACK PingProcedure(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message != WM_USER + 2)
        return 0;
    // The call comes from the pong thread while this thread is itself blocked in SendMessage, so
    // it counts as a sent message.
    EXPECT_TRUE(InSendMessage());
    return static_cast<LRESULT>(wParam) * 10;
}

// The parameter points to the event handle in the test's own frame, which stays valid because the
// test waits for this thread. The pong window is stored before the event is set, so the test never
// sends to a null handle.
DWORD WINAPI PumpPong(LPVOID parameter)
{
    auto* ready = static_cast<HANDLE*>(parameter);
    g_pingPong->pong = win32::CreateMessageWindow(PongProcedure);
    SetEvent(*ready);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    return 0;
}

TEST(Window, ThreadsSendingToEachOtherDoNotDeadlock)
{
    PingPong pingPong;
    g_pingPong = &pingPong;
    pingPong.ping = win32::CreateMessageWindow(PingProcedure);
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD pongThread = 0;
    HANDLE thread = CreateThread(nullptr, 0, PumpPong, &ready, 0, &pongThread);
    WaitForSingleObject(ready, INFINITE);
    EXPECT_FALSE(InSendMessage());
    // The 4 becomes 5 on its way back to the ping window, which answers 50, and the pong procedure
    // adds 1000. The answer can only come if this thread runs the ping procedure while it waits
    // for its own send.
    EXPECT_EQ(SendMessage(pingPong.pong, WM_USER + 1, 4, 0), 1050);
    PostThreadMessage(pongThread, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(ready);
    DestroyWindow(pingPong.ping);
    g_pingPong = nullptr;
}

// Ends with a sender still waiting: GetQueueStatus only reports the sent message and does not run
// the procedure, so no answer is given.
DWORD WINAPI OwnWindowThenEndWithoutPumping(LPVOID parameter)
{
    auto* hwnd = static_cast<std::atomic<HWND>*>(parameter);
    *hwnd = win32::CreateMessageWindow(LoggingProcedure, 0);
    // Wait until a message has been sent to us, then end without processing it.
    while ((GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE) == 0)
        std::this_thread::yield();
    return 0;
}

TEST(Window, SendMessageReturnsZeroWhenTheOwnerEndsFirst)
{
    std::atomic<HWND> hwnd{nullptr};
    HANDLE thread = CreateThread(nullptr, 0, OwnWindowThenEndWithoutPumping, &hwnd, 0, nullptr);
    // The handle itself is the start signal: it turns from null to the window once that exists.
    while (!hwnd.load())
        std::this_thread::yield();
    // The procedure would have answered 2 for a wParam of 1, so 0 shows that the send was given up
    // without an answer.
    EXPECT_EQ(SendMessage(hwnd.load(), WM_USER, 1, 0), 0);
    WaitForSingleObject(thread, INFINITE);
    // The thread's windows went with it.
    EXPECT_FALSE(IsWindow(hwnd.load()));
    CloseHandle(thread);
}

TEST(Window, BroadcastReachesEveryWindow)
{
    Drain();
    WindowLog here;
    HWND mine = win32::CreateMessageWindow(LoggingProcedure, reinterpret_cast<LONG_PTR>(&here));
    PumpingOwner owner;
    // Both logs are compared right after this call, so it must not return before the procedure on
    // the other thread has run.
    SendMessage(HWND_BROADCAST, WM_USER + 7, 1, 0);
    EXPECT_EQ(here.messages, std::vector<UINT>{WM_USER + 7});
    EXPECT_EQ(owner.log.messages, std::vector<UINT>{WM_USER + 7});
    // Each window gets its own posted copy. The one for the other window is left to that thread's
    // pump, and its log is not read again because the moment of arrival is open.
    EXPECT_TRUE(PostMessage(HWND_BROADCAST, WM_USER + 8, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, mine);
    DestroyWindow(mine);
}

// ---- Waiting for objects or messages ---------------------------------------------------------

TEST(MsgWait, EndsOnAnObjectOrOnNewInput)
{
    Drain();
    // An auto-reset event: the wait that succeeds on it also clears it, so the later waits can end
    // only on input or on the timeout.
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);

    SetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);

    DWORD me = GetCurrentThreadId();
    std::thread poster([me] { PostThreadMessage(me, WM_USER, 0, 0); });
    // Input is reported as the index just past the objects: 1 with one object, and 0 further down
    // where there are none.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    // A mask without posted messages does not count them.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_SENDMESSAGE), WAIT_TIMEOUT);

    // Once the queue has been examined, the message left in it is no longer new input...
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), static_cast<DWORD>(QS_POSTMESSAGE));
    // ...except when any input available is asked for.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0 + 1);
    // No objects at all: a plain wait for input.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    Drain();

    // Input needs an index of its own, so one object fewer than MAXIMUM_WAIT_OBJECTS is the most
    // that can be waited for. Repeating one handle is enough to reach the count.
    std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS, event);
    EXPECT_EQ(MsgWaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, tooMany.data(), FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
}

// The single-threaded apartment pattern: a thread waits for a reply event while it keeps
// serving the messages sent to its window, draining its queue after each wake-up.
struct Apartment {
    HWND window = nullptr;
    // Set by the calling thread after its last message, and the only thing that ends the waiting
    // loop normally.
    HANDLE reply = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> served{0};
};
Apartment* g_apartment = nullptr;

LRESULT CALLBACK ApartmentProcedure(HWND, UINT, WPARAM wParam, LPARAM)
{
    // Runs on the waiting thread, from within PeekMessage for sent messages and from
    // DispatchMessage for the posted one.
    ++g_apartment->served;
    return static_cast<LRESULT>(wParam) + 1;
}

TEST(MsgWait, WaitWithMessageLoopServesSentMessagesUntilTheReply)
{
    Drain();
    Apartment apartment;
    g_apartment = &apartment;
    apartment.window = win32::CreateMessageWindow(ApartmentProcedure);
    std::thread callers([&] {
        // These calls only return because the waiting thread keeps serving its window.
        for (WPARAM i = 0; i < 20; ++i)
            EXPECT_EQ(SendMessage(apartment.window, WM_USER, i, 0), static_cast<LRESULT>(i + 1));
        PostMessage(apartment.window, WM_USER, 0, 0);
        SetEvent(apartment.reply);
    });
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(1, &apartment.reply, FALSE, INFINITE, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            break;
        ASSERT_EQ(result, WAIT_OBJECT_0 + 1);
        MSG msg;
        // The queue must be emptied on each wake-up: a message that was looked at but left behind
        // is no longer new and would not end the next wait. The call also serves sent messages,
        // even when it finds nothing to return.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    callers.join();
    // The message posted just before the reply may or may not be dispatched before the loop ends,
    // so 20 or 21 are both right. Drain removes it if it is still waiting.
    EXPECT_GE(apartment.served.load(), 20);
    Drain();
    DestroyWindow(apartment.window);
    CloseHandle(apartment.reply);
    g_apartment = nullptr;
}

// ---- Registered messages ---------------------------------------------------------------------

TEST(RegisteredMessage, SameNumberForTheSameNameInAnyCase)
{
    UINT first = RegisterWindowMessage("ATL_CREATE_OBJECT");
    EXPECT_GE(first, MIN_REGISTERED_MESSAGE);
    EXPECT_LE(first, MAX_REGISTERED_MESSAGE);
    EXPECT_EQ(RegisterWindowMessageA("ATL_CREATE_OBJECT"), first);
    EXPECT_EQ(RegisterWindowMessage("atl_create_object"), first);
    UINT other = RegisterWindowMessage("TRACEINFO");
    EXPECT_GE(other, MIN_REGISTERED_MESSAGE);
    EXPECT_NE(other, first);

    // The number is kept in the registry of the data root.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tarvo\\WindowMessages", 0, KEY_READ, &key), ERROR_SUCCESS);
    // The size goes in as the room in the buffer, so it must be set before the query.
    DWORD stored = 0, type = 0, size = sizeof(stored);
    ASSERT_EQ(RegQueryValueEx(key, "ATL_CREATE_OBJECT", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(stored, first);
    RegCloseKey(key);
}

TEST(RegisteredMessage, BadNamesAndBadStoredNumbersFail)
{
    // One character over the limit; the name of 255 characters below is still accepted.
    std::string tooLong(256, 'x');
    for (const char* name : {static_cast<const char*>(nullptr), "", tooLong.c_str()}) {
        // Cleared for each name, so that the error left by the name before cannot pass for this
        // one's.
        SetLastError(0);
        EXPECT_EQ(RegisterWindowMessage(name), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_NE(RegisterWindowMessage(std::string(255, 'x').c_str()), 0u);

    // An entry that is not a registered message number is refused, not renumbered.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Tarvo\\WindowMessages", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // 0x400 has the right type but lies below MIN_REGISTERED_MESSAGE.
    DWORD low = 0x400;
    RegSetValueEx(key, "Low", 0, REG_DWORD, reinterpret_cast<BYTE*>(&low), sizeof(low));
    // Here the number would be in range, since 49152 is 0xC000, but it is stored as text. The 6
    // bytes are five digits and the terminating zero.
    RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("49152"), 6);
    RegCloseKey(key);
    // The lower-case "text" must find the entry stored as "Text", since names are compared without
    // regard to case.
    for (const char* name : {"Low", "text"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RegisterWindowMessage(name), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // Other names are unaffected.
    EXPECT_NE(RegisterWindowMessage("Fine"), 0u);
}

TEST(RegisteredMessage, ProcessesOfOneDataRootAgree)
{
    // Several processes register the same new names at once, each in its own order.
    constexpr int kProcesses = 4;
    constexpr int kNames = 12;
    int pipes[kProcesses][2];
    pid_t children[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        ASSERT_EQ(pipe(pipes[p]), 0);
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            UINT numbers[kNames];
            for (int i = 0; i < kNames; ++i) {
                // Process 0 counts up from name 0 and process 2 up from 6; the odd ones run
                // backwards, process 1 from name 8 and process 3 from name 2. Each name is thus
                // likely to be new to several processes at once.
                int k = (i + p * 3) % kNames; // a different order per process
                int n = p % 2 ? kNames - 1 - k : k;
                numbers[n] = RegisterWindowMessage(("VRM_NAME_" + std::to_string(n)).c_str());
            }
            ssize_t written = write(pipes[p][1], numbers, sizeof(numbers));
            // Leaves the child at once, without the exit handlers and the rest of the test run it
            // inherited from the parent.
            _exit(written == static_cast<ssize_t>(sizeof(numbers)) ? 0 : 1);
        }
        // With the parent's write end closed, a child that dies early gives the read below an end
        // of file instead of blocking it for ever. It also keeps later children from inheriting
        // that end.
        close(pipes[p][1]);
    }
    std::vector<std::vector<UINT>> seen;
    for (int p = 0; p < kProcesses; ++p) {
        std::vector<UINT> numbers(kNames);
        // One read is enough: each child writes its 12 numbers in one call, and so few bytes go
        // through a pipe in one piece.
        ASSERT_EQ(read(pipes[p][0], numbers.data(), sizeof(UINT) * kNames), static_cast<ssize_t>(sizeof(UINT) * kNames));
        close(pipes[p][0]);
        int status = 0;
        waitpid(children[p], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        seen.push_back(numbers);
    }
    std::map<UINT, int> owners;
    for (int n = 0; n < kNames; ++n) {
        SCOPED_TRACE(n);
        // Asks in lower case for what the children registered in upper case, so the comparison
        // also covers case across processes.
        UINT here = RegisterWindowMessage(("vrm_name_" + std::to_string(n)).c_str());
        for (int p = 0; p < kProcesses; ++p)
            EXPECT_EQ(seen[p][n], here);
        EXPECT_GE(here, MIN_REGISTERED_MESSAGE);
        // Counts the names for each number; two names sharing one would leave fewer than 12
        // entries.
        ++owners[here];
    }
    EXPECT_EQ(owners.size(), static_cast<size_t>(kNames)); // one number per name
}

// ---- Keys ------------------------------------------------------------------------------------

struct EscapeHeld : win32::KeySource {
    // The high bit means down now and the low bit pressed since the last call. As a SHORT the
    // value is negative, so callers must test for nonzero and not for greater than 0.
    SHORT AsyncKeyState(int key) override { return key == VK_ESCAPE ? static_cast<SHORT>(0x8001) : 0; }
};

TEST(Keys, HeadlessByDefaultAndReadFromAnInstalledSource)
{
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CANCEL), 0);
    {
        EscapeHeld keys;
        // Leaving the block removes the source again, which the last check relies on. The source
        // is declared first and so outlives its installation.
        win32::ScopedKeySource scoped(keys);
        EXPECT_NE(GetAsyncKeyState(VK_ESCAPE), 0);
        EXPECT_EQ(GetAsyncKeyState(VK_CANCEL), 0);
        EXPECT_EQ(GetAsyncKeyState(0), 0); // outside the key codes
        EXPECT_EQ(GetAsyncKeyState(0x1FF), 0);
    }
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

}  // namespace
