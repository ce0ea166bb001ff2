/*
 * Carries out waits, timers, scheduled events and thread levels on one shared clock. Objects
 * change and test their state under the scheduler's single mutex: a setter goes through Locked,
 * which bumps generation_ and wakes the sleepers, and a sleeper in Scheduler::Wait then tests its
 * own object again. With virtual time on, a waiter calls MaybeJump, which moves the clock once
 * every participant is blocked. On the real clock the waiter sleeps on the condition variable, and
 * a clock thread runs the events.
 */
#include "platform/kernel/Dispatcher.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/kernel/Faults.h"
#include "platform/kernel/detail/Scheduler.h"
#include "platform/win32/Clock.h"

namespace kernel {
namespace {

thread_local Level tLevel = Level::Passive;
// Counts nested ParticipantScope objects on this thread; only the steps between 0 and 1 reach the
// scheduler.
thread_local int tParticipantDepth = 0;

std::atomic<bool> gVirtual{false};
std::atomic<uint64_t> gRegisterCost{1000};

// Guards both handlers. MaybeJump takes it while holding the scheduler's mutex, so code that holds
// it must not call into the scheduler.
std::mutex gHandlerMutex;
FatalHandler gBugCheckHandler;
FatalHandler gDeadlockHandler;

const char* LevelName(Level level)
{
    switch (level) {
    case Level::Passive: return "PASSIVE_LEVEL";
    case Level::Dispatch: return "DISPATCH_LEVEL";
    case Level::Device: return "DEVICE_LEVEL";
    }
    return "?";
}

// Mutex stores this value as its owner, where 0 means that nobody owns it.
uint64_t ThreadTag()
{
    return static_cast<uint64_t>(pthread_self());
}

}  // namespace

Level CurrentLevel() { return tLevel; }

Level SetLevel(Level level)
{
    const Level previous = tLevel;
    tLevel = level;
    // DPCs run only when the level drops from dispatch or above to below it: Device to Dispatch
    // leaves them queued, Dispatch to Passive runs them. tLevel is already lowered by then.
    if (level < Level::Dispatch && previous >= Level::Dispatch)
        RunQueuedDpcs();
    return previous;
}

void BugCheck(const std::string& text)
{
    // The handler is copied so that it runs without gHandlerMutex; one that installs another
    // handler would otherwise lock the mutex twice.
    FatalHandler handler;
    {
        std::lock_guard lock(gHandlerMutex);
        handler = gBugCheckHandler;
    }
    const std::string message = "BUG CHECK: " + text;
    if (handler)
        handler(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

FatalHandler SetBugCheckHandler(FatalHandler handler)
{
    std::lock_guard lock(gHandlerMutex);
    std::swap(gBugCheckHandler, handler);
    return handler;
}

FatalHandler SetDeadlockHandler(FatalHandler handler)
{
    std::lock_guard lock(gHandlerMutex);
    std::swap(gDeadlockHandler, handler);
    return handler;
}

void RequirePassive(const char* call)
{
    if (tLevel >= Level::Dispatch)
        BugCheck(std::string(call) + " called at " + LevelName(tLevel));
}

ParticipantScope::ParticipantScope()
{
    if (tParticipantDepth++ == 0)
        Scheduler::Instance().Join();
}

ParticipantScope::~ParticipantScope()
{
    if (--tParticipantDepth == 0)
        Scheduler::Instance().Leave();
}

void SetVirtualTime(bool on, uint64_t registerCostNs)
{
    gVirtual = on;
    gRegisterCost = registerCostNs;
}

bool VirtualTime() { return gVirtual.load(std::memory_order_relaxed); }

void ChargeRegisterAccess()
{
    if (gVirtual.load(std::memory_order_relaxed)) {
        const uint64_t cost = gRegisterCost.load(std::memory_order_relaxed);
        if (cost != 0)
            win32::CurrentClock().Delay(cost);
    }
}

uint64_t NowNanoseconds() { return win32::CurrentClock().MonotonicNanoseconds(); }

uint32_t TickCount() { return static_cast<uint32_t>(NowNanoseconds() / 1'000'000); }

// ---- scheduler ----

Scheduler& Scheduler::Instance()
{
    static Scheduler* scheduler = new Scheduler;  // outlives every static that may wait
    return *scheduler;
}

void Scheduler::Join()
{
    std::lock_guard lock(mutex_);
    ++participants_;
}

void Scheduler::Leave()
{
    std::lock_guard lock(mutex_);
    --participants_;
    // The remaining participants may now all be blocked, so a waiter has to check again whether
    // time can jump.
    changed_.notify_all();
}

void Scheduler::Changed()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    changed_.notify_all();
}

// `change` runs with mutex_ held, so it must not call anything that locks it again, such as
// Changed or another Locked.
void Scheduler::Locked(const std::function<void()>& change)
{
    std::lock_guard lock(mutex_);
    change();
    ++generation_;
    changed_.notify_all();
}

// Takes no lock itself: Timer calls this and DropDeadline from inside Locked, where mutex_ is
// already held.
void Scheduler::NoteDeadline(uint64_t dueNs) { deadlines_.insert(dueNs); }

void Scheduler::DropDeadline(uint64_t dueNs)
{
    auto it = deadlines_.find(dueNs);
    if (it != deadlines_.end())
        deadlines_.erase(it);
}

// A deadlocked waiter counts as runnable because its next pass through the loop in Wait returns. A
// delay has no object, so only its deadline or that flag ends it.
bool Scheduler::Runnable(const Waiter& w, uint64_t now) const
{
    return w.deadlocked || (w.object && w.object->Signalled()) || (w.hasDeadline && w.deadline <= now);
}

void Scheduler::RunDueEvents(std::unique_lock<std::mutex>& lock)
{
    while (!events_.empty() && events_.begin()->first <= NowNanoseconds()) {
        // The event is moved out and erased before the mutex is released, so no other thread can
        // run it again and it may itself schedule or signal. The loop then restarts from begin(),
        // as events_ may have changed meanwhile.
        auto event = std::move(events_.begin()->second.second);
        events_.erase(events_.begin());
        lock.unlock();
        event();
        lock.lock();
    }
}

void Scheduler::MaybeJump(std::unique_lock<std::mutex>& lock)
{
    const uint64_t now = NowNanoseconds();
    int blocked = 0;
    for (const Waiter* w : waiters_) {
        // A waiter that can already go on has to run before time moves, so it is woken and the
        // clock stays put.
        if (Runnable(*w, now)) {
            changed_.notify_all();
            return;
        }
        ++blocked;
    }
    // With 3 participants and 2 waiters, one thread is still running and may signal something, so
    // time must not jump.
    if (blocked < participants_)
        return;
    uint64_t earliest = UINT64_MAX;
    for (const Waiter* w : waiters_)
        if (w->hasDeadline && w->deadline < earliest)
            earliest = w->deadline;
    if (!events_.empty() && events_.begin()->first < earliest)
        earliest = events_.begin()->first;
    // An expired timer keeps its entry until it is set again or cancelled; upper_bound skips it,
    // or it would hold the jump at the present.
    auto due = deadlines_.upper_bound(now);
    if (due != deadlines_.end() && *due < earliest)
        earliest = *due;
    if (earliest == UINT64_MAX) {
        std::string text = "deadlock: every thread waits without a deadline:";
        for (Waiter* w : waiters_) {
            text += "\n  " + w->what + " on " + (w->object ? w->object->Name() : std::string("(delay)"));
            w->deadlocked = true;
        }
        changed_.notify_all();
        FatalHandler handler;
        {
            std::lock_guard handlerLock(gHandlerMutex);
            handler = gDeadlockHandler;
        }
        // The mutex is released first, since a handler that calls into the scheduler would need
        // it.
        lock.unlock();
        if (handler)
            handler(text);
        else
            BugCheck(text);
        lock.lock();
        return;
    }
    // With now at 2 ms, waits ending at 7 and 9 ms and a timer due at 5 ms, earliest is 5 ms and
    // the clock advances by 3 ms.
    if (earliest > now)
        win32::CurrentClock().Delay(earliest - now);
    RunDueEvents(lock);
    // The new generation makes the calling Wait test its object again instead of going to sleep.
    ++generation_;
    changed_.notify_all();
}

NTSTATUS Scheduler::Wait(DispatcherObject* object, Timeout timeout, const char* what)
{
    // An object that is signalled already is taken at once: the thread never blocks, so it need
    // not join the participants (a port lock taken for every bus cycle lands here).
    if (object) {
        std::lock_guard lock(mutex_);
        if (object->Signalled()) {
            object->Take();
            return STATUS_SUCCESS;
        }
    }
    // Joining and leaving both lock mutex_, so this scope has to open before the lock below is
    // taken and close after it is released.
    ParticipantScope participant;
    uint64_t now = NowNanoseconds();
    const bool hasDeadline = !timeout.infinite;
    uint64_t deadline = 0;
    if (hasDeadline) {
        if (timeout.interval < 0) {
            // Intervals count 100 ns units: RelativeMs(5) arrives as -50,000 and puts the deadline
            // 5,000,000 ns after now.
            deadline = now + static_cast<uint64_t>(-timeout.interval) * 100;
        } else if (timeout.interval == 0) {
            deadline = now;
        } else {
            // An absolute time is on the FILETIME scale but deadlines are monotonic, so only the
            // distance between the two wall times is carried over.
            const uint64_t wallNow = win32::CurrentClock().SystemFileTime();
            const uint64_t at = static_cast<uint64_t>(timeout.interval);
            deadline = at <= wallNow ? now : now + (at - wallNow) * 100;
        }
    }
    // Running out of time is a failure for an object but the normal end of a delay.
    const NTSTATUS expired = object ? STATUS_TIMEOUT : STATUS_SUCCESS;
    std::unique_lock lock(mutex_);
    if (object && object->Signalled()) {
        object->Take();
        return STATUS_SUCCESS;
    }
    if (hasDeadline && deadline <= now)
        return expired;
    Waiter w{object, what, hasDeadline, deadline};
    waiters_.push_back(&w);
    NTSTATUS result;
    for (;;) {
        if (w.deadlocked) {
            result = STATUS_POSSIBLE_DEADLOCK;
            break;
        }
        // Tested before the deadline, so an object signalled just as time runs out still gives
        // STATUS_SUCCESS.
        if (object && object->Signalled()) {
            object->Take();
            result = STATUS_SUCCESS;
            break;
        }
        now = NowNanoseconds();
        if (hasDeadline && now >= deadline) {
            result = expired;
            break;
        }
        if (VirtualTime()) {
            // MaybeJump may release the mutex to run events. A changed generation means a wake-up
            // could have passed unnoticed, so the state is tested again before any sleep.
            const uint64_t before = generation_;
            MaybeJump(lock);
            if (generation_ != before || w.deadlocked)
                continue;
            // A poll in real time guards against a change that notified nobody; it never moves
            // the virtual clock.
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        } else if (hasDeadline) {
            changed_.wait_for(lock, std::chrono::nanoseconds(deadline - now));
        } else {
            changed_.wait(lock);
        }
    }
    // w is a local variable, so the list must drop its address before the function returns.
    waiters_.remove(&w);
    return result;
}

uint64_t Scheduler::Schedule(uint64_t dueNs, std::function<void()> event)
{
    std::lock_guard lock(mutex_);
    const uint64_t id = nextEvent_++;
    events_.emplace(dueNs, std::make_pair(id, std::move(event)));
    // The first event on the real clock starts the thread; under virtual time MaybeJump runs the
    // events instead.
    if (!VirtualTime() && !clock_.joinable())
        clock_ = std::thread([this] { ClockThread(); });
    changed_.notify_all();
    return id;
}

void Scheduler::ClockThread()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Events belong to MaybeJump while virtual time is on; the thread only polls for a switch
        // back to the real clock.
        if (VirtualTime()) {
            changed_.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        RunDueEvents(lock);
        if (events_.empty()) {
            changed_.wait(lock);
        } else {
            const uint64_t now = NowNanoseconds();
            const uint64_t due = events_.begin()->first;
            if (due > now)
                changed_.wait_for(lock, std::chrono::nanoseconds(due - now));
        }
    }
}

Scheduler::~Scheduler()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // Joined outside the block above, because the clock thread needs mutex_ to come out of its
    // wait.
    if (clock_.joinable())
        clock_.join();
}

// An event that RunDueEvents has already taken out is not found here, so it may still be running
// when this returns.
void Scheduler::Cancel(uint64_t id)
{
    std::lock_guard lock(mutex_);
    for (auto it = events_.begin(); it != events_.end(); ++it)
        if (it->second.first == id) {
            events_.erase(it);
            return;
        }
}

uint64_t ScheduleEvent(uint64_t delayNs, std::function<void()> event)
{
    return Scheduler::Instance().Schedule(NowNanoseconds() + delayNs, std::move(event));
}

void CancelEvent(uint64_t id) { Scheduler::Instance().Cancel(id); }

// ---- objects ----

NTSTATUS DispatcherObject::Wait(Timeout timeout)
{
    // A poll never blocks, so it is allowed at any level.
    if (timeout.infinite || timeout.interval != 0)
        RequirePassive("Wait");
    return Scheduler::Instance().Wait(this, timeout, "Wait");
}

void DispatcherObject::Changed() { Scheduler::Instance().Changed(); }

void DispatcherObject::Locked(const std::function<void()>& change) { Scheduler::Instance().Locked(change); }

Event::Event(EventType type, bool signalled, std::string name)
    : DispatcherObject(std::move(name)), type_(type), state_(signalled)
{
}

bool Event::Set()
{
    bool previous = false;
    Locked([&] {
        previous = state_;
        state_ = true;
    });
    return previous;
}

bool Event::Clear()
{
    bool previous = false;
    Locked([&] {
        previous = state_;
        state_ = false;
    });
    return previous;
}

bool Event::ReadState()
{
    std::lock_guard lock(Scheduler::Instance().Mutex());
    return state_;
}

// A notification event stays set and satisfies every waiter; a synchronization event is cleared by
// the first one that takes it.
void Event::Take()
{
    if (type_ == EventType::Synchronization)
        state_ = false;
}

Semaphore::Semaphore(int32_t count, int32_t limit, std::string name)
    : DispatcherObject(std::move(name)), count_(count), limit_(limit)
{
}

NTSTATUS Semaphore::Release(int32_t adjustment)
{
    NTSTATUS status = STATUS_SUCCESS;
    Locked([&] {
        // Subtracting from the limit avoids overflow in count_ + adjustment. With a limit of 4,
        // releasing 2 fails at count 3 (3 > 2) and succeeds at count 2.
        if (adjustment <= 0 || count_ > limit_ - adjustment)
            status = STATUS_INVALID_PARAMETER;
        else
            count_ += adjustment;
    });
    return status;
}

int32_t Semaphore::Count()
{
    std::lock_guard lock(Scheduler::Instance().Mutex());
    return count_;
}

Mutex::Mutex(std::string name) : DispatcherObject(std::move(name)) {}

// The owner also sees the mutex as free, which lets it take the mutex again without blocking; Take
// then only raises depth_.
bool Mutex::Signalled() const
{
    const uint64_t owner = owner_.load();
    return owner == 0 || owner == ThreadTag();
}

void Mutex::Take()
{
    owner_ = ThreadTag();
    ++depth_;
}

void Mutex::Release()
{
    Locked([&] {
        // The owner test comes first, so a release by another thread leaves depth_ alone. A mutex
        // taken twice is free only after two releases.
        if (owner_.load() == ThreadTag() && --depth_ == 0)
            owner_ = 0;
    });
}

Timer::Timer(std::string name) : DispatcherObject(std::move(name)) {}

// Removes the timer's entry from deadlines_, so virtual time does not stop at the due time of a
// timer that is gone.
Timer::~Timer() { Cancel(); }

bool Timer::Set(Timeout due)
{
    uint64_t at = NowNanoseconds();
    // An infinite or zero interval, or an absolute time already past, leaves `at` at the present,
    // so the timer is due at once.
    if (!due.infinite && due.interval < 0) {
        at += static_cast<uint64_t>(-due.interval) * 100;
    } else if (!due.infinite && due.interval > 0) {
        const uint64_t wallNow = win32::CurrentClock().SystemFileTime();
        const uint64_t when = static_cast<uint64_t>(due.interval);
        if (when > wallNow)
            at += (when - wallNow) * 100;
    }
    bool wasSet = false;
    Locked([&] {
        Scheduler& s = Scheduler::Instance();
        wasSet = armed_;
        // The old entry must be dropped while due_ still holds its time.
        if (armed_)
            s.DropDeadline(due_);
        due_ = at;
        armed_ = true;
        s.NoteDeadline(due_);
    });
    return wasSet;
}

bool Timer::Cancel()
{
    bool wasSet = false;
    Locked([&] {
        wasSet = armed_;
        if (armed_)
            Scheduler::Instance().DropDeadline(due_);
        armed_ = false;
    });
    return wasSet;
}

// Worked out from the clock rather than stored, so it stays true until the timer is cancelled or
// set to a later time. Takes no lock, as the scheduler calls it with the mutex held.
bool Timer::Signalled() const { return armed_ && NowNanoseconds() >= due_; }

bool Timer::Expired()
{
    std::lock_guard lock(Scheduler::Instance().Mutex());
    return Signalled();
}

std::unique_ptr<Event> CreateEvent(EventType type, bool signalled, std::string name)
{
    if (FaultFires(Fault::DispatcherCreation))
        return nullptr;
    return std::make_unique<Event>(type, signalled, std::move(name));
}

std::unique_ptr<Semaphore> CreateSemaphore(int32_t count, int32_t limit, std::string name)
{
    if (FaultFires(Fault::DispatcherCreation))
        return nullptr;
    return std::make_unique<Semaphore>(count, limit, std::move(name));
}

NTSTATUS DelayExecution(Timeout interval)
{
    // No object could ever end an infinite delay, so it returns at once, as a zero one does.
    if (interval.infinite || interval.interval == 0)
        return STATUS_SUCCESS;
    // An absolute time already past returns at once, without joining the scheduler.
    if (interval.interval > 0 &&
        static_cast<uint64_t>(interval.interval) <= win32::CurrentClock().SystemFileTime())
        return STATUS_SUCCESS;
    // Checked only here, so the calls that return early above are allowed at any level.
    RequirePassive("DelayExecution");
    return Scheduler::Instance().Wait(nullptr, interval, "DelayExecution");
}

void StallExecution(uint32_t microseconds)
{
    // The loop below does not move a virtual clock, so the time is added directly.
    if (VirtualTime()) {
        win32::CurrentClock().Delay(uint64_t{microseconds} * 1000);
        return;
    }
    const uint64_t end = NowNanoseconds() + uint64_t{microseconds} * 1000;
    while (NowNanoseconds() < end) {
    }
}

void SpinLock::Lock()
{
    // The level goes up before the spinning starts, and a thread at device level keeps its level.
    // The old level stays in a local until the flag is won, because previous_ belongs to the
    // current holder.
    const Level previous = CurrentLevel() < Level::Dispatch ? SetLevel(Level::Dispatch) : CurrentLevel();
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
    previous_ = previous;
}

void SpinLock::Unlock()
{
    // previous_ is read before the flag is cleared, since the next holder overwrites it. The level
    // drops last: SetLevel may run queued DPCs, and one that takes this lock would spin forever if
    // it were still held.
    const Level previous = previous_;
    flag_.clear(std::memory_order_release);
    SetLevel(previous);
}

}  // namespace kernel
