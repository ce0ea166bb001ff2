// Interrupts, deferred procedure calls and callback objects of the driver framework.
//
// A board's shared, level-triggered line (InterruptLine) carries any number of connected
// routines. Delivery comes after the register access or board event that raised the line, on
// that thread: the thread goes to device level and the routines are called in connection order
// until one claims the interrupt, again while the line stays raised. A DPC is queued with two
// arguments and never twice; it runs on the queuing thread once that thread's level falls below
// dispatch. Callback objects are named objects with any number of registrations; Notify calls
// each with the two arguments. All calls are safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/Dispatcher.h"

namespace kernel {

class Dpc {
public:
    using Routine = std::function<void(void* argument1, void* argument2)>;
    explicit Dpc(Routine routine) : routine_(std::move(routine)) {}
    // Queues the call on the calling thread; false when it is queued already.
    bool Queue(void* argument1, void* argument2);
    // Takes it off its queue; false when it was not queued.
    bool Remove();

private:
    friend void RunQueuedDpcs();
    Routine routine_;
    std::atomic<bool> queued_{false};
    void* argument1_ = nullptr;
    void* argument2_ = nullptr;
};

// The board side of an interrupt: whether the line is raised.
class InterruptSource {
public:
    virtual ~InterruptSource() = default;
    virtual bool LineRaised() = 0;
};

class InterruptObject;

// One board's interrupt line with its connected routines.
class InterruptLine {
public:
    explicit InterruptLine(InterruptSource& source) : source_(source) {}
    // Calls the routines while the line is raised (nothing at device level: the caller then is
    // a routine, and the line is looked at again when it returns).
    void Deliver();

private:
    friend class InterruptObject;
    InterruptSource& source_;
    std::mutex mutex_;  // the routines' list
    std::recursive_mutex service_;  // held while a routine runs (SynchronizeExecution)
    std::vector<InterruptObject*> routines_;
};

// A connected service routine; disconnects on destruction.
class InterruptObject {
public:
    using Routine = std::function<bool()>;  // true: the routine claimed the interrupt
    InterruptObject() = default;
    ~InterruptObject() { Disconnect(); }
    InterruptObject(const InterruptObject&) = delete;
    InterruptObject& operator=(const InterruptObject&) = delete;

    // STATUS_INSUFFICIENT_RESOURCES when the connection fault fires, STATUS_INVALID_PARAMETER
    // without a line.
    NTSTATUS Connect(InterruptLine* line, Routine routine);
    void Disconnect();
    bool Connected() const { return line_ != nullptr; }
    // Runs `work` at device level, serialised with the line's routines.
    bool SynchronizeExecution(const std::function<bool()>& work);

private:
    friend class InterruptLine;
    InterruptLine* line_ = nullptr;
    Routine routine_;
};

// A named callback object with its registrations.
class CallbackObject {
public:
    using Function = std::function<void(void* context, void* argument1, void* argument2)>;
    // A registration id (never 0).
    uint64_t Register(Function function, void* context);
    void Unregister(uint64_t registration);
    void Notify(void* argument1, void* argument2);
    size_t Registrations();

private:
    struct Entry {
        uint64_t id;
        Function function;
        void* context;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    uint64_t next_ = 1;
};

}  // namespace kernel
