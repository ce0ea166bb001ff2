// The machinery behind every wait of the layer (events, thread handles, message queues).
//
// One process-wide lock guards the state of every waitable object and every message queue.
// A waiting thread registers one Waiter with each object it waits on; whoever changes an
// object's state wakes the waiters registered with it, and each re-checks its whole condition
// under the lock. With one lock, a wait-all acquires its objects atomically and a wait for
// objects-or-messages cannot miss a wake-up between its checks. Internal to PlatformWin32.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/WinTypes.h"

namespace win32::detail {

// The lock of all wait state. Never held while user code (a window procedure, a thread's
// routine) runs.
std::mutex& WaitLock();

struct Waiter {
    std::condition_variable wake;
};

// Waiters registered with one object or queue. Every member needs WaitLock held.
class WaitList {
public:
    void Attach(Waiter* waiter) { waiters_.push_back(waiter); }
    void Detach(Waiter* waiter);
    void WakeAll();

private:
    std::vector<Waiter*> waiters_;
};

// A kernel object a thread can wait on. Signalled and Acquire need WaitLock held.
class Waitable : public KernelObject {
public:
    virtual bool Signalled() const = 0;
    // Called once when a wait is satisfied by this object (an auto-reset event resets here).
    virtual void Acquire() {}
    WaitList& Waiters() { return waiters_; }

private:
    WaitList waiters_;
};

// Besides the objects, a wait may also end on a condition of the caller's message queue.
struct ExtraCondition {
    WaitList* list;              // woken when the condition may have become true
    std::function<bool()> ready; // checked under WaitLock
};

// Waits, with `lock` (on WaitLock) held, until the objects (all of them, or any) are signalled
// or the extra condition holds, or the time-out passes (real monotonic time). Returns the index
// of the object that ended a wait-any, 0 for a wait-all (with an extra condition: all objects
// and the condition at once), objects.size() for the extra condition of a wait-any, or
// WAIT_TIMEOUT. Objects are checked before the extra condition.
DWORD WaitLocked(std::unique_lock<std::mutex>& lock, const std::vector<Waitable*>& objects, bool waitAll,
                 DWORD milliseconds, const ExtraCondition* extra);

// Resolves handles to waitables; false (with the Windows error set) for a bad handle or, in a
// wait-all, a handle given twice. `keep` holds the objects alive for the wait.
bool ResolveWaitHandles(DWORD count, const HANDLE* handles, bool waitAll,
                        std::vector<std::shared_ptr<Waitable>>& keep, std::vector<Waitable*>& objects);

}  // namespace win32::detail
