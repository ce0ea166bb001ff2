// The message queue of one thread and the thread registry it is found through. Internal to
// PlatformWin32: Thread.cpp creates a queue with each thread record and closes it when the
// thread ends; Messages.cpp implements the queue calls over it.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "platform/win32/Messages.h"
#include "platform/win32/detail/SyncWait.h"

namespace win32::detail {

class MessageQueue;

// A message sent from another thread, waiting for (or done by) the queue's thread.
struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<MessageQueue> sender; // its waiters are woken when the message is done
};

// Every member needs WaitLock held.
class MessageQueue {
public:
    explicit MessageQueue(DWORD threadId) : threadId(threadId) {}

    const DWORD threadId;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<HWND> windows;  // windows the thread owns
    bool quitPosted = false;
    int quitCode = 0;
    DWORD newInput = 0;  // QS_* kinds that arrived since the thread last examined the queue
    bool closed = false; // the thread has ended
    WaitList waiters;

    // QS_* kinds now in the queue.
    DWORD Status() const;
};

// The calling thread's queue (the thread is registered on first use).
std::shared_ptr<MessageQueue> CurrentQueue();
// The queue of a running thread, or null.
std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId);
// The queues of all running threads.
std::vector<std::shared_ptr<MessageQueue>> AllQueues();

// Ends the messaging of a thread that is ending: its windows are destroyed (without calling
// their procedures), its posted messages dropped, and the senders waiting on it released with 0.
void CloseQueue(const std::shared_ptr<MessageQueue>& queue);

}  // namespace win32::detail
