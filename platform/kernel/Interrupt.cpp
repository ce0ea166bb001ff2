/*
 * Runs interrupt routines, deferred calls and callbacks on the calling thread, using its level to
 * decide what may run now. Deliver raises the thread to device level and offers the interrupt to
 * the connected routines. A Dpc queued at dispatch level or above waits in a per-thread queue
 * until RunQueuedDpcs drains it. On a line, service_ serialises the routines and mutex_ guards
 * only their list; where both are held, service_ is taken first.
 */
#include "platform/kernel/Interrupt.h"

#include <deque>

#include "platform/kernel/Faults.h"
#include "platform/kernel/detail/Scheduler.h"

namespace kernel {
namespace {

thread_local std::deque<Dpc*> tDpcQueue;
thread_local bool tRunningDpcs = false;

}  // namespace

bool Dpc::Queue(void* argument1, void* argument2)
{
    // The exchange lets one caller win, so the arguments of a call already waiting are not
    // overwritten.
    if (queued_.exchange(true))
        return false;
    argument1_ = argument1;
    argument2_ = argument2;
    tDpcQueue.push_back(this);
    if (CurrentLevel() < Level::Dispatch)
        RunQueuedDpcs();
    return true;
}

// Searches the calling thread's queue only, so it must run on the thread that queued the call.
bool Dpc::Remove()
{
    for (auto it = tDpcQueue.begin(); it != tDpcQueue.end(); ++it)
        if (*it == this) {
            tDpcQueue.erase(it);
            queued_ = false;
            return true;
        }
    return false;
}

void RunQueuedDpcs()
{
    // A routine that queues another Dpc can get back here; the outer loop will run that one, which
    // avoids recursion.
    if (tRunningDpcs)
        return;
    tRunningDpcs = true;
    while (!tDpcQueue.empty()) {
        Dpc* dpc = tDpcQueue.front();
        tDpcQueue.pop_front();
        void* a1 = dpc->argument1_;
        void* a2 = dpc->argument2_;
        // Cleared before the routine runs so that it can queue itself again. The arguments were
        // copied first because that would overwrite them.
        dpc->queued_ = false;
        const Level previous = SetLevel(Level::Dispatch);
        dpc->routine_(a1, a2);
        SetLevel(previous);
    }
    tRunningDpcs = false;
}

void InterruptLine::Deliver()
{
    if (CurrentLevel() >= Level::Device)
        return;
    // A routine that never claims a raised line would spin here for ever; a line that no
    // routine owns is left raised after one round.
    for (int round = 0; round < 64 && source_.LineRaised(); ++round) {
        std::vector<InterruptObject*> routines;
        {
            std::lock_guard lock(mutex_);
            // Routines run from a copy, so mutex_ is not held while they do.
            routines = routines_;
        }
        bool claimed = false;
        {
            std::lock_guard service(service_);
            const Level previous = SetLevel(Level::Device);
            for (InterruptObject* routine : routines)
                if (routine->routine_()) {
                    claimed = true;
                    break;
                }
            SetLevel(previous);
        }
        if (!claimed)
            break;
    }
}

NTSTATUS InterruptObject::Connect(InterruptLine* line, Routine routine)
{
    if (!line)
        return STATUS_INVALID_PARAMETER;
    if (FaultFires(Fault::InterruptConnection))
        return STATUS_INSUFFICIENT_RESOURCES;
    // Leaves any earlier line first, so an object is in at most one line's list.
    Disconnect();
    routine_ = std::move(routine);
    line_ = line;
    std::lock_guard lock(line->mutex_);
    line->routines_.push_back(this);
    return STATUS_SUCCESS;
}

void InterruptObject::Disconnect()
{
    if (!line_)
        return;
    {
        // Waits for a routine running on another thread to finish. The mutex is recursive, so a
        // routine can also disconnect itself.
        std::lock_guard service(line_->service_);
        std::lock_guard lock(line_->mutex_);
        std::erase(line_->routines_, this);
    }
    line_ = nullptr;
}

bool InterruptObject::SynchronizeExecution(const std::function<bool()>& work)
{
    if (!line_) {
        const Level previous = SetLevel(Level::Device);
        const bool result = work();
        SetLevel(previous);
        return result;
    }
    bool result;
    {
        std::lock_guard service(line_->service_);
        const Level previous = SetLevel(Level::Device);
        result = work();
        SetLevel(previous);
    }
    // Picks up an interrupt that the work raised. It must follow the level's restoration, since
    // Deliver does nothing at device level.
    line_->Deliver();
    return result;
}

uint64_t CallbackObject::Register(Function function, void* context)
{
    std::lock_guard lock(mutex_);
    const uint64_t id = next_++;
    entries_.push_back({id, std::move(function), context});
    return id;
}

void CallbackObject::Unregister(uint64_t registration)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.id == registration; });
}

void CallbackObject::Notify(void* argument1, void* argument2)
{
    std::vector<Entry> entries;
    {
        std::lock_guard lock(mutex_);
        // Calling from a copy lets a callback register or unregister without deadlock; such
        // changes take effect from the next Notify.
        entries = entries_;
    }
    for (Entry& e : entries)
        e.function(e.context, argument1, argument2);
}

size_t CallbackObject::Registrations()
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kernel
