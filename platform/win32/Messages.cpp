/*
 * Gives each thread a queue of posted messages, a list of messages sent by other threads and a
 * quit flag, and runs window procedures on the thread that owns the window. Posting appends under
 * WaitLock and wakes the queue's waiters; sending across threads also blocks until the owner marks
 * the message done. The retrieving calls run sent messages first, then take posted ones, then the
 * quit request. Queue contents are guarded by the one WaitLock, which is released while a window
 * procedure runs because procedures call back into these functions. The newInput bits record what
 * arrived since the owner last looked, and the waits depend on them.
 */
#include "platform/win32/Messages.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/win32/Clock.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/MessagesQueue.h"

namespace {

using win32::detail::CurrentQueue;
using win32::detail::MessageQueue;
using win32::detail::SentMessage;
using win32::detail::WaitLock;

// Windows bounds a queue at 10,000 posted messages; a runaway poster fails instead of
// exhausting memory.
constexpr size_t kMaxPosted = 10000;
// Both bits are raised together, so a wake mask that names either one notices a posted message.
constexpr DWORD kPostedBits = QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;

const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// The queue is held weakly, so a window does not keep an ended thread's queue alive; senders and
// posters must lock it and handle null. The procedure and user data are atomic because they are
// read and exchanged without WaitLock.
struct Window {
    Window(DWORD threadId, std::shared_ptr<MessageQueue> queue, WNDPROC procedure, LONG_PTR userData)
        : threadId(threadId), queue(queue), procedure(procedure), userData(userData)
    {
    }
    const DWORD threadId;
    const std::weak_ptr<MessageQueue> queue;
    std::atomic<WNDPROC> procedure;
    std::atomic<LONG_PTR> userData;
    std::atomic<bool> destroying{false};
};

// The table is never deleted, so threads that still close their queues during process exit find it
// intact.
win32::HandleTable<Window>& Windows()
{
    static auto* table = new win32::HandleTable<Window>;
    return *table;
}

// A value beyond 32 bits, such as (HWND)-1 on a 64-bit build, maps to 0, the id that
// CreateMessageWindow treats as a failed Add.
uint32_t IdOf(HWND hwnd)
{
    auto value = reinterpret_cast<uintptr_t>(hwnd);
    return value > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(value);
}

HWND HwndOf(uint32_t id)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
}

// The returned reference keeps the Window object alive while its procedure runs, even if the
// handle is removed meanwhile.
std::shared_ptr<Window> FindWindow(HWND hwnd)
{
    if (!hwnd || hwnd == HWND_BROADCAST)
        return nullptr;
    return Windows().Find(IdOf(hwnd));
}

// Depth of window procedures running for messages sent by other threads (InSendMessage).
thread_local int t_inSendMessage = 0;

// Call this without WaitLock: the procedure may post, send or destroy, and each of those locks the
// same non-recursive mutex.
LRESULT CallProcedure(const Window& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure = window.procedure.load();
    return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

// Needs WaitLock. The sender sleeps on its own queue's waiters, not on the target's, so those are
// the ones to wake.
void Complete(SentMessage& sent, LRESULT result)
{
    sent.result = result;
    sent.done = true;
    sent.sender->waiters.WakeAll();
}

// Runs the oldest message sent to the queue's thread, which is the calling thread. `lock` is
// released while the window procedure runs. The sender is released even when the procedure
// throws.
void RunSentMessage(std::unique_lock<std::mutex>& lock, MessageQueue& queue)
{
    // The message leaves the list before the lock is released; otherwise a procedure that itself
    // retrieves or sends would run the same message again.
    std::shared_ptr<SentMessage> sent = std::move(queue.sent.front());
    queue.sent.pop_front();
    lock.unlock();
    LRESULT result = 0;
    try {
        auto window = FindWindow(sent->hwnd);
        // The window may have been destroyed since the message was queued; the sender then gets 0.
        if (window && window->threadId == queue.threadId) {
            // The destructor restores the depth even when the procedure throws. It is a count
            // because a procedure can wait in a send of its own and run further sent messages
            // inside it.
            struct Depth {
                Depth() { ++t_inSendMessage; }
                ~Depth() { --t_inSendMessage; }
            } depth;
            result = CallProcedure(*window, sent->hwnd, sent->message, sent->wParam, sent->lParam);
        }
    } catch (...) {
        // The lock is retaken before completing, both to guard the result and to hand the caller
        // back a locked `lock` as on the normal path.
        lock.lock();
        Complete(*sent, 0);
        throw;
    }
    lock.lock();
    Complete(*sent, result);
}

void RunAllSentMessages(std::unique_lock<std::mutex>& lock, MessageQueue& queue)
{
    while (!queue.sent.empty())
        RunSentMessage(lock, queue);
}

// The bounds are inclusive: 0x0100..0x0102 takes WM_KEYDOWN, WM_KEYUP and WM_CHAR. Only the pair
// 0, 0 means no filter.
bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd == kThreadMessagesOnly) {
        if (msg.hwnd)
            return false;
    } else if (hwnd && msg.hwnd != hwnd) {
        return false;
    }
    return InRange(msg.message, filterMin, filterMax);
}

// Takes the first posted message matching the filter, else the quit request. Needs WaitLock.
bool TakePosted(MessageQueue& queue, LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    // The search may pass over messages that do not match; they stay in the queue in their order.
    auto it = std::find_if(queue.posted.begin(), queue.posted.end(),
                           [&](const MSG& m) { return Matches(m, hwnd, filterMin, filterMax); });
    if (it != queue.posted.end()) {
        *msg = *it;
        if (remove)
            queue.posted.erase(it);
        return true;
    }
    // Quit is a flag, not a queue entry, so it cannot overtake matching posted messages and does
    // not count towards kMaxPosted. A code of -1 is sign-extended into wParam, and the time is
    // that of retrieval.
    if (queue.quitPosted && InRange(WM_QUIT, filterMin, filterMax)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(queue.quitCode)), 0, GetTickCount(),
                   POINT{0, 0}};
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    return false;
}

// Posts to a queue; `closedError` is the error when its thread has ended.
BOOL PostToQueue(MessageQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD closedError)
{
    MSG msg{hwnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
    std::lock_guard<std::mutex> guard(WaitLock());
    if (queue.closed) {
        SetLastError(closedError);
        return FALSE;
    }
    if (queue.posted.size() >= kMaxPosted) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    queue.posted.push_back(msg);
    queue.newInput |= kPostedBits;
    queue.waiters.WakeAll();
    return TRUE;
}

// Returns a copy so that broadcasts can post and send without holding WaitLock. A window may
// vanish before its turn; the call for that handle then fails on its own.
std::vector<HWND> AllWindows()
{
    std::vector<HWND> windows;
    auto queues = win32::detail::AllQueues();
    std::lock_guard<std::mutex> guard(WaitLock());
    for (auto& queue : queues)
        windows.insert(windows.end(), queue->windows.begin(), queue->windows.end());
    return windows;
}

// A filter window must be a window of the calling thread.
bool FilterValid(HWND hwnd)
{
    if (!hwnd || hwnd == kThreadMessagesOnly)
        return true;
    auto window = FindWindow(hwnd);
    if (!window || window->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

void RemoveWindow(HWND hwnd)
{
    Windows().Remove(IdOf(hwnd));
}

}  // namespace

namespace win32::detail {

// Reports what is in the queue now, whereas newInput tells what arrived since the last look; a
// message that was peeked but not removed shows only here.
DWORD MessageQueue::Status() const
{
    DWORD status = 0;
    if (!posted.empty() || quitPosted)
        status |= kPostedBits;
    if (!sent.empty())
        status |= QS_SENDMESSAGE;
    return status;
}

// Setting `closed` and emptying the queue happen under one lock, so no post or send can slip in
// afterwards and be stranded. Blocked senders are answered with 0. The windows are removed without
// WM_DESTROY, as their procedures are not called.
void CloseQueue(const std::shared_ptr<MessageQueue>& queue)
{
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        queue->closed = true;
        windows.swap(queue->windows);
        queue->posted.clear();
        queue->quitPosted = false;
        for (auto& sent : queue->sent)
            Complete(*sent, 0);
        queue->sent.clear();
    }
    for (HWND hwnd : windows)
        RemoveWindow(hwnd);
}

}  // namespace win32::detail

// ---- Posting and sending ---------------------------------------------------------------------

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = win32::detail::QueueOfThread(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostToQueue(*queue, nullptr, message, wParam, lParam, ERROR_INVALID_THREAD_ID);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostToQueue(*CurrentQueue(), nullptr, message, wParam, lParam, ERROR_INVALID_THREAD_ID);
    if (hwnd == HWND_BROADCAST) {
        // Failures for single windows, such as a full queue, do not change the TRUE result.
        for (HWND window : AllWindows())
            PostMessage(window, message, wParam, lParam);
        return TRUE;
    }
    auto window = FindWindow(hwnd);
    auto queue = window ? window->queue.lock() : nullptr;
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostToQueue(*queue, hwnd, message, wParam, lParam, ERROR_INVALID_WINDOW_HANDLE);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        for (HWND window : AllWindows())
            SendMessage(window, message, wParam, lParam);
        return 0;
    }
    auto window = FindWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Queueing to the own thread would leave it waiting for itself. This direct call does not
    // raise the InSendMessage depth.
    if (window->threadId == GetCurrentThreadId())
        return CallProcedure(*window, hwnd, message, wParam, lParam);

    auto self = CurrentQueue();
    auto target = window->queue.lock();
    // The message is shared between this frame and the target's list, so it outlives whichever
    // side lets go first.
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam, 0, false, self});
    std::unique_lock<std::mutex> lock(WaitLock());
    // `closed` must be tested under the lock: CloseQueue has already answered its senders, and a
    // message added later would never be completed.
    if (!target || target->closed) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    target->sent.push_back(sent);
    target->newInput |= QS_SENDMESSAGE;
    target->waiters.WakeAll();
    // Waking for incoming messages too is what prevents deadlock: if A sends to B while B sends to
    // A, each runs the other's message inside its own wait.
    win32::detail::ExtraCondition answered{&self->waiters, [&] { return sent->done || !self->sent.empty(); }};
    for (;;) {
        // The answer is checked first, so messages still waiting for this thread are left to its
        // next retrieval or send.
        if (sent->done)
            return sent->result;
        if (!self->sent.empty()) {
            RunSentMessage(lock, *self);
            continue;
        }
        win32::detail::WaitLocked(lock, {}, false, INFINITE, &answered);
    }
}

BOOL InSendMessage()
{
    return t_inSendMessage > 0 ? TRUE : FALSE;
}

// ---- Retrieving ------------------------------------------------------------------------------

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_NOACCESS);
        // This is non-zero, so a loop that only tests for 0 keeps running on an error.
        return -1;
    }
    if (!FilterValid(hwnd))
        return -1;
    auto queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(WaitLock());
    win32::detail::ExtraCondition arrived{&queue->waiters, [&] { return queue->newInput != 0; }};
    for (;;) {
        // Cleared under the lock before the queue is examined, so the wait below ends only for
        // something newer. A posted message that fails the filter therefore stays queued without
        // making this loop spin.
        queue->newInput = 0;
        if (!queue->sent.empty()) {
            RunSentMessage(lock, *queue);
            continue;
        }
        // The test is on the message number, so a WM_QUIT sent through PostMessage also returns 0.
        if (TakePosted(*queue, msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? 0 : 1;
        win32::detail::WaitLocked(lock, {}, false, INFINITE, &arrived);
    }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    if (!FilterValid(hwnd))
        return FALSE;
    auto queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(WaitLock());
    RunAllSentMessages(lock, *queue);
    // Cleared after the sent messages have run, because input that arrived while the lock was
    // released is examined by the TakePosted call that follows.
    queue->newInput = 0;
    return TakePosted(*queue, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    auto window = FindWindow(msg->hwnd);
    if (!window || window->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallProcedure(*window, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

void PostQuitMessage(int exitCode)
{
    auto queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(WaitLock());
    // A second request before the first is taken only replaces the exit code.
    queue->quitPosted = true;
    queue->quitCode = exitCode;
    queue->newInput |= kPostedBits;
    queue->waiters.WakeAll();
}

BOOL WaitMessage()
{
    auto queue = CurrentQueue();
    std::unique_lock<std::mutex> lock(WaitLock());
    // newInput is not cleared here: input that came since the last look ends the wait at once, and
    // so does every further call until the queue is examined.
    win32::detail::ExtraCondition arrived{&queue->waiters, [&] { return queue->newInput != 0; }};
    win32::detail::WaitLocked(lock, {}, false, INFINITE, &arrived);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags)
{
    auto queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(WaitLock());
    // With QS_ALLINPUT and one message just posted, the first call returns 0x00080008 and the next
    // 0x00000008: the message is still there but no longer new.
    DWORD status = ((queue->newInput & flags) << 16) | (queue->Status() & flags);
    // This drops every kind, including those outside `flags`, so a narrow query also hides other
    // arrivals from later waits.
    queue->newInput = 0;
    return status;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask)
{
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags)
{
    // One slot of the 64 belongs to the queue, as on Windows.
    if (count >= MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const bool waitAll = (flags & MWMO_WAITALL) != 0;
    // `keep` owns the references behind the raw pointers in `objects` and must outlive the wait.
    std::vector<std::shared_ptr<win32::detail::Waitable>> keep;
    std::vector<win32::detail::Waitable*> objects;
    if (!win32::detail::ResolveWaitHandles(count, handles, waitAll, keep, objects))
        return WAIT_FAILED;
    auto queue = CurrentQueue();
    const bool anyInput = (flags & MWMO_INPUTAVAILABLE) != 0;
    std::unique_lock<std::mutex> lock(WaitLock());
    win32::detail::ExtraCondition input{&queue->waiters, [&] {
                                            // By default only new arrivals count, so a message
                                            // seen earlier and left in the queue does not end the
                                            // wait.
                                            DWORD kinds = queue->newInput | (anyInput ? queue->Status() : 0);
                                            return (kinds & wakeMask) != 0;
                                        }};
    DWORD result = win32::detail::WaitLocked(lock, objects, waitAll, milliseconds, &input);
    if (result == WAIT_TIMEOUT)
        return WAIT_TIMEOUT;
    return WAIT_OBJECT_0 + result;
}

// ---- Windows ---------------------------------------------------------------------------------

HWND win32::CreateMessageWindow(WNDPROC procedure, LONG_PTR userData)
{
    if (!procedure) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto queue = CurrentQueue();
    uint32_t id = Windows().Add(std::make_shared<Window>(queue->threadId, queue, procedure, userData));
    if (id == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HWND hwnd = HwndOf(id);
    std::unique_lock<std::mutex> lock(WaitLock());
    // The check and the push_back share one lock, so a window either is in the list that
    // CloseQueue takes or is undone here.
    if (queue->closed) {
        // The thread is ending: its windows are already gone.
        lock.unlock();
        RemoveWindow(hwnd);
        SetLastError(ERROR_INVALID_THREAD_ID);
        return nullptr;
    }
    queue->windows.push_back(hwnd);
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd)
{
    auto window = FindWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window->threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A procedure that destroys its window again while handling WM_DESTROY changes nothing.
    if (window->destroying.exchange(true))
        return TRUE;
    // The handle stays valid through both messages, so the procedure can still read its user data
    // or send to itself.
    CallProcedure(*window, hwnd, WM_DESTROY, 0, 0);
    CallProcedure(*window, hwnd, WM_NCDESTROY, 0, 0);
    // The handle dies before the queue is purged, so a PostMessage that starts after this point is
    // refused. Sent messages are not purged; RunSentMessage finds no window for them and answers
    // 0.
    RemoveWindow(hwnd);
    if (auto queue = window->queue.lock()) {
        std::lock_guard<std::mutex> guard(WaitLock());
        std::erase(queue->windows, hwnd);
        std::erase_if(queue->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return FindWindow(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    auto window = FindWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = GetCurrentProcessId();
    return window->threadId;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    auto window = FindWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_USERDATA:
        return window->userData.load();
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->procedure.load());
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto window = FindWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_USERDATA:
        // The exchange is atomic, so of two threads setting a value each gets the one it replaced.
        // A previous value of 0 looks the same as a failure.
        return window->userData.exchange(value);
    case GWLP_WNDPROC:
        // A null procedure is refused, as at creation, and the current one stays in place.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The previous procedure is returned so that the new one can pass messages on to it. A
        // call already in progress finishes in the old one.
        return reinterpret_cast<LONG_PTR>(window->procedure.exchange(reinterpret_cast<WNDPROC>(value)));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}
