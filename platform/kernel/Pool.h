// Pool memory, lookaside lists and system threads of the driver framework.
// A paged allocation at dispatch level or above is a bug check; a system thread is a
// participant of the virtual-time scheduler for its whole life. Safe from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/Dispatcher.h"

namespace kernel {

enum class PoolType : uint8_t { NonPaged, Paged };

// Zeroed memory; null when the pool fault fires.
void* AllocatePool(PoolType type, size_t bytes);
void FreePool(void* memory);

// Fixed-size entries kept for reuse, at most `depth` of them.
class LookasideList {
public:
    LookasideList(size_t entrySize, size_t depth, PoolType type = PoolType::NonPaged);
    ~LookasideList();
    void* Allocate();
    void Free(void* entry);

private:
    size_t entrySize_;
    size_t depth_;
    PoolType type_;
    std::mutex mutex_;
    std::vector<void*> free_;
};

// A system thread; Wait returns once its routine has returned.
class SystemThread {
public:
    // STATUS_INSUFFICIENT_RESOURCES when the thread fault fires.
    static NTSTATUS Create(std::function<void()> routine, std::shared_ptr<SystemThread>* thread);
    ~SystemThread();
    // Waits for the end (a framework wait on the project clock).
    NTSTATUS Wait(Timeout timeout = Timeout::Infinite());

private:
    SystemThread() : done_(EventType::Notification, false, "system thread") {}
    Event done_;
    std::thread thread_;
};

}  // namespace kernel
