/*
 * Hands out zeroed heap memory, recycles fixed-size entries and runs threads that take part in
 * virtual time. A lookaside list falls back on the pool when it has no spare entry, so the pool
 * fault can only hit it then.
 */
#include "platform/kernel/Pool.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/Faults.h"

namespace kernel {

void* AllocatePool(PoolType type, size_t bytes)
{
    if (type == PoolType::Paged)
        RequirePassive("AllocatePool(Paged)");
    if (FaultFires(Fault::PoolAllocation))
        return nullptr;
    // calloc may return null for 0 bytes, which callers would take for a failed allocation, so at
    // least 1 byte is asked for.
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void FreePool(void* memory) { std::free(memory); }

LookasideList::LookasideList(size_t entrySize, size_t depth, PoolType type)
    : entrySize_(entrySize), depth_(depth), type_(type)
{
}

LookasideList::~LookasideList()
{
    // Only entries handed back are released here; those still in use must be freed by their
    // holders.
    for (void* entry : free_)
        FreePool(entry);
}

void* LookasideList::Allocate()
{
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            void* entry = free_.back();
            free_.pop_back();
            // A recycled entry holds its last user's bytes and must look like a fresh, zeroed one.
            std::memset(entry, 0, entrySize_);
            return entry;
        }
    }
    return AllocatePool(type_, entrySize_);
}

void LookasideList::Free(void* entry)
{
    if (!entry)
        return;
    {
        std::lock_guard lock(mutex_);
        if (free_.size() < depth_) {
            free_.push_back(entry);
            return;
        }
    }
    FreePool(entry);
}

NTSTATUS SystemThread::Create(std::function<void()> routine, std::shared_ptr<SystemThread>* thread)
{
    if (FaultFires(Fault::ThreadCreation))
        return STATUS_INSUFFICIENT_RESOURCES;
    std::shared_ptr<SystemThread> made(new SystemThread);
    // The new thread joins the scheduler before this call returns, so virtual time cannot jump
    // past its start.
    auto started = std::make_shared<std::atomic<bool>>(false);
    // The thread gets a plain pointer: a shared one could make the thread drop the last reference
    // and join itself. The destructor's join keeps the object alive until the routine has ended.
    made->thread_ = std::thread([self = made.get(), routine = std::move(routine), started] {
        ParticipantScope participant;
        started->store(true);
        routine();
        self->done_.Set();
    });
    while (!started->load())
        std::this_thread::yield();
    *thread = std::move(made);
    return STATUS_SUCCESS;
}

SystemThread::~SystemThread()
{
    if (thread_.joinable())
        thread_.join();
}

NTSTATUS SystemThread::Wait(Timeout timeout)
{
    const NTSTATUS status = done_.Wait(timeout);
    // After a time-out the thread stays joinable, so Wait can be called again.
    if (status == STATUS_SUCCESS && thread_.joinable())
        thread_.join();
    return status;
}

}  // namespace kernel
