// Dispatcher objects and time of the driver framework: levels, spin locks, events, semaphores,
// mutexes, one-shot timers, waits, delays, stalls and the tick count.
//
// Kernel time is the project's clock (platform/win32/Clock.h). On the real clock a wait blocks
// for real. Under a virtual clock (Kernel::Options::virtualTime) the scheduler moves the clock:
// it knows every participant (system threads, each thread inside a framework call, and threads
// that joined through ParticipantScope); when every participant is blocked in a framework wait,
// time jumps to the earliest deadline (a wait, a timer, a scheduled event) and that deadline
// fires; when all are blocked with no deadline, the deadlock handler gets a text that lists the
// waits and each of them returns STATUS_POSSIBLE_DEADLOCK.
//
// Every thread has a level (passive, dispatch, device). A wait, a delay, a paged allocation, a
// file or a registry call at dispatch or above is a bug check (BugCheck): a fatal failure that
// names the call. All functions are safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/kernel/Status.h"

namespace kernel {

enum class Level : uint8_t { Passive = 0, Dispatch = 2, Device = 12 };

// The calling thread's level.
Level CurrentLevel();
// Raises (or lowers) the calling thread's level and returns the previous one. Lowering below
// dispatch runs the thread's queued DPCs.
Level SetLevel(Level level);

// A fatal failure that names `call`: the installed handler gets "BUG CHECK: <call> ...".
// The default handler writes the text to standard error and aborts; a test may install one that
// throws BugCheckError instead.
[[noreturn]] void BugCheck(const std::string& text);
struct BugCheckError : std::exception {
    explicit BugCheckError(std::string t) : text(std::move(t)) {}
    const char* what() const noexcept override { return text.c_str(); }
    std::string text;
};
using FatalHandler = std::function<void(const std::string& text)>;
// Installs the handler of bug checks (null: the default); returns the previous one. A handler
// that returns makes BugCheck abort after it.
FatalHandler SetBugCheckHandler(FatalHandler handler);
// Installs the handler of virtual-time deadlocks (null: the default, which bug-checks).
FatalHandler SetDeadlockHandler(FatalHandler handler);

// Bug-checks when the calling thread is at dispatch level or above; `call` names the caller.
void RequirePassive(const char* call);

// The thread counts as a participant of the virtual-time scheduler for the object's life.
// Nested scopes count once.
class ParticipantScope {
public:
    ParticipantScope();
    ~ParticipantScope();
    ParticipantScope(const ParticipantScope&) = delete;
    ParticipantScope& operator=(const ParticipantScope&) = delete;
};

// Interval of a wait in 100-ns units, as the kernel's: negative = relative, positive = an
// absolute time on the clock's FILETIME scale (one in the past returns at once), 0 = poll.
struct Timeout {
    bool infinite = true;
    int64_t interval = 0;
    static Timeout Infinite() { return {}; }
    static Timeout Relative100ns(int64_t units) { return {false, -units}; }
    static Timeout RelativeMs(int64_t ms) { return {false, -ms * 10'000}; }
    static Timeout Absolute(int64_t time) { return {false, time}; }
};

class DispatcherObject {
public:
    explicit DispatcherObject(std::string name) : name_(std::move(name)) {}
    virtual ~DispatcherObject() = default;
    DispatcherObject(const DispatcherObject&) = delete;
    DispatcherObject& operator=(const DispatcherObject&) = delete;
    const std::string& Name() const { return name_; }

    // Waits until the object is signalled (and takes it, for synchronisation objects).
    // STATUS_SUCCESS, STATUS_TIMEOUT, or STATUS_POSSIBLE_DEADLOCK after a reported deadlock.
    NTSTATUS Wait(Timeout timeout = Timeout::Infinite());

protected:
    friend class Scheduler;
    // Under the scheduler's lock: whether a wait would be satisfied, and taking it.
    virtual bool Signalled() const = 0;
    virtual void Take() {}
    // Wakes waiters after a change (takes the scheduler's lock itself).
    void Changed();
    // Runs `change` under the scheduler's lock.
    void Locked(const std::function<void()>& change);

private:
    std::string name_;
};

enum class EventType : uint8_t { Notification, Synchronization };

class Event : public DispatcherObject {
public:
    Event(EventType type, bool signalled, std::string name = "event");
    // Returns the previous state.
    bool Set();
    bool Clear();
    bool ReadState();
    EventType Type() const { return type_; }

private:
    bool Signalled() const override { return state_; }
    void Take() override;
    EventType type_;
    bool state_;
};

class Semaphore : public DispatcherObject {
public:
    Semaphore(int32_t count, int32_t limit, std::string name = "semaphore");
    // Adds `adjustment`; STATUS_INVALID_PARAMETER (count unchanged) past the limit.
    NTSTATUS Release(int32_t adjustment = 1);
    int32_t Count();

private:
    bool Signalled() const override { return count_ > 0; }
    void Take() override { --count_; }
    int32_t count_;
    int32_t limit_;
};

// A mutex owned by one thread at a time; recursive for its owner.
class Mutex : public DispatcherObject {
public:
    explicit Mutex(std::string name = "mutex");
    void Release();

private:
    bool Signalled() const override;
    void Take() override;
    std::atomic<uint64_t> owner_{0};
    int depth_ = 0;
};

// A one-shot timer: a notification object signalled at its due time.
class Timer : public DispatcherObject {
public:
    explicit Timer(std::string name = "timer");
    ~Timer() override;
    // Due time as a Timeout interval (relative or absolute); returns whether it was set before.
    bool Set(Timeout due);
    bool Cancel();
    bool Expired();

private:
    bool Signalled() const override;
    uint64_t due_ = 0;   // project-clock nanoseconds; 0 = not set
    bool armed_ = false;
};

// Dispatcher objects that may fail to be made (the creation fault): null then.
std::unique_ptr<Event> CreateEvent(EventType type, bool signalled, std::string name);
std::unique_ptr<Semaphore> CreateSemaphore(int32_t count, int32_t limit, std::string name);

// Waits for the interval without an object (the kernel's delay). STATUS_SUCCESS.
NTSTATUS DelayExecution(Timeout interval);
// Busy-waits `microseconds` on the project clock (advances it directly under a virtual clock).
void StallExecution(uint32_t microseconds);
// Milliseconds of the project clock since an arbitrary start (32-bit, wrapping).
uint32_t TickCount();
// Nanoseconds of the project clock.
uint64_t NowNanoseconds();

// Runs `event` on the project clock once `delayNs` have passed: under a virtual clock on the
// thread whose wait lets time jump, on the real clock from a clock thread. Returns its id.
uint64_t ScheduleEvent(uint64_t delayNs, std::function<void()> event);
void CancelEvent(uint64_t id);

// A spin lock: acquiring raises the thread to dispatch level, releasing restores the level.
class SpinLock {
public:
    void Lock();
    void Unlock();

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
    Level previous_ = Level::Passive;
};

class SpinLockGuard {
public:
    explicit SpinLockGuard(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
    ~SpinLockGuard() { lock_.Unlock(); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    SpinLock& lock_;
};

// Under a virtual clock each register access of the simulated board costs this much time.
void SetVirtualTime(bool on, uint64_t registerCostNs = 1000);
bool VirtualTime();
// Charges one register access (nothing on the real clock).
void ChargeRegisterAccess();

// Interlocked helpers over 32-bit values.
inline int32_t InterlockedIncrement(std::atomic<int32_t>& v) { return ++v; }
inline int32_t InterlockedDecrement(std::atomic<int32_t>& v) { return --v; }
inline int32_t InterlockedExchange(std::atomic<int32_t>& v, int32_t n) { return v.exchange(n); }
inline int32_t InterlockedCompareExchange(std::atomic<int32_t>& v, int32_t n, int32_t cmp)
{
    v.compare_exchange_strong(cmp, n);
    return cmp;
}

}  // namespace kernel
