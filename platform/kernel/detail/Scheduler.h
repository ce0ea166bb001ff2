// The scheduler behind the dispatcher objects: one lock for every object's state (the
// dispatcher lock), the list of blocked waits, the scheduled events and the virtual-time jump.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>

#include "platform/kernel/Dispatcher.h"

namespace kernel {

class Scheduler {
public:
    static Scheduler& Instance();

    NTSTATUS Wait(DispatcherObject* object, Timeout timeout, const char* what);
    void Changed();
    void Locked(const std::function<void()>& change);
    uint64_t Schedule(uint64_t dueNs, std::function<void()> event);
    void Cancel(uint64_t id);
    void Join();
    void Leave();
    // A deadline the scheduler must know of without a waiter (a timer's due time).
    void NoteDeadline(uint64_t dueNs);
    void DropDeadline(uint64_t dueNs);

    std::mutex& Mutex() { return mutex_; }

    ~Scheduler();

private:
    struct Waiter {
        DispatcherObject* object;
        std::string what;
        bool hasDeadline;
        uint64_t deadline;
        bool deadlocked = false;
    };
    bool Runnable(const Waiter& w, uint64_t now) const;
    // Under the lock, virtual time: jumps when every participant is blocked. Returns false when
    // it reported a deadlock.
    void MaybeJump(std::unique_lock<std::mutex>& lock);
    void RunDueEvents(std::unique_lock<std::mutex>& lock);
    // On the real clock scheduled events run on this thread, started with the first one.
    void ClockThread();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Waiter*> waiters_;
    std::multimap<uint64_t, std::pair<uint64_t, std::function<void()>>> events_;
    std::multiset<uint64_t> deadlines_;
    uint64_t nextEvent_ = 1;
    int participants_ = 0;
    std::thread clock_;
    bool stopping_ = false;
    uint64_t generation_ = 0;
};

// Runs the calling thread's queued DPCs (called when its level falls below dispatch).
void RunQueuedDpcs();

}  // namespace kernel
