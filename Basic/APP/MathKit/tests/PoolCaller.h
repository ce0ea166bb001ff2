// The caller's side of the worker pool, as a host writes it: choose an idle worker and a free
// event record under the caller's own lock, hand over the task, signal, wait, release.
#pragma once

#include <atomic>
#include <mutex>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "platform/win32/Sync.h"

namespace mktest {

class PoolCaller {
public:
    explicit PoolCaller(SynchStruct* pool) : pool_(pool) {}

    struct Ticket {
        SynchWorker* worker = nullptr;
        SynchEventRecord* record = nullptr;
    };

    // Starts the task on an idle worker; an empty ticket when none is idle or no record free.
    Ticket Start(CSynchTask* task)
    {
        std::lock_guard<std::mutex> guard(lock_);
        Ticket t;
        const int workers = pool_->workers ? pool_->processors + pool_->extraWorkers : 0;
        for (int i = 0; i < workers && !t.worker; ++i) {
            SynchWorker& w = pool_->workers[(next_ + i) % workers];
            if (std::atomic_ref<int32_t>(w.idle).load(std::memory_order_acquire) == 1)
                t.worker = &w;
        }
        for (int i = 0; pool_->events && i < pool_->eventCount && !t.record; ++i) {
            SynchEventRecord& r = pool_->events[i];
            if (std::atomic_ref<int32_t>(r.free).load(std::memory_order_acquire) == 1)
                t.record = &r;
        }
        if (!t.worker || !t.record)
            return {};
        next_ = static_cast<int>((t.worker - pool_->workers) + 1);
        std::atomic_ref<int32_t>(t.worker->idle).store(0, std::memory_order_relaxed);
        std::atomic_ref<int32_t>(t.record->free).store(0, std::memory_order_relaxed);
        t.worker->task = task;
        t.worker->event = t.record;
        SetEvent(t.worker->wakeEvent);
        return t;
    }

    // After the task's signal: true when its worker is idle, or already runs another task that
    // a caller handed it under the lock.
    bool IdleOrRetaken(const Ticket& t, const CSynchTask* task)
    {
        std::lock_guard<std::mutex> guard(lock_);
        return std::atomic_ref<int32_t>(t.worker->idle).load(std::memory_order_acquire) == 1 || t.worker->task != task;
    }

    // Waits for the task's signal; the record is free again afterwards.
    DWORD Wait(const Ticket& t)
    {
        const DWORD result = WaitForSingleObject(t.record->event, INFINITE);
        std::atomic_ref<int32_t>(t.record->free).store(1, std::memory_order_release);
        return result;
    }

private:
    SynchStruct* pool_;
    std::mutex lock_;
    int next_ = 0;
};

}  // namespace mktest
