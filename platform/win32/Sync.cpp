/*
 * Implements events, waits on one or several handles, and critical sections on top of the C++
 * standard library. One process-wide mutex guards the state of the waitable objects: a wait
 * resolves its handles to shared pointers, takes that mutex, tests the objects, and if need be
 * attaches itself to their lists and sleeps. Setting an event changes its state and wakes the
 * attached waiters under the same mutex, and each of them tests again for itself. A separate mutex
 * guards the table of event names. Critical sections use neither; each is a recursive mutex built
 * inside the caller's structure.
 */
#include "platform/win32/Sync.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <new>
#include <string>

#include "platform/win32/LastError.h"
#include "platform/win32/Thread.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/SyncWait.h"

namespace win32::detail {

// A single mutex for all waitable objects lets a wait test and acquire several of them in one
// step, with no order of locks to keep.
std::mutex& WaitLock()
{
    // Never destroyed: detached threads may still wait while the process exits.
    static auto* lock = new std::mutex;
    return *lock;
}

// Removes one entry per call, matching the one Attach per object in WaitLocked, and ignores a
// waiter that is not listed.
void WaitList::Detach(Waiter* waiter)
{
    auto it = std::find(waiters_.begin(), waiters_.end(), waiter);
    if (it != waiters_.end())
        waiters_.erase(it);
}

// Call with WaitLock held, which keeps the listed waiters alive and the list unchanged. An
// auto-reset event wakes them all too: the first to get the lock takes the signal, and the others
// find nothing and sleep again.
void WaitList::WakeAll()
{
    for (Waiter* waiter : waiters_)
        waiter->wake.notify_one();
}

// The lock must be held on entry and is held again on return; only the sleep releases it. Results
// are an index, 0 for a wait-all, or WAIT_TIMEOUT, which at 0x102 (258) lies above the indexes of
// the at most 64 handles that ResolveWaitHandles accepts.
DWORD WaitLocked(std::unique_lock<std::mutex>& lock, const std::vector<Waitable*>& objects, bool waitAll,
                 DWORD milliseconds, const ExtraCondition* extra)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so wake-ups that lead to nothing do not lengthen the wait. It is not used for
    // INFINITE.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

    auto check = [&]() -> DWORD {
        if (waitAll) {
            // Everything is tested before anything is acquired, so a wait-all that cannot finish
            // yet consumes no auto-reset event. An empty list counts as all signalled.
            bool all = std::all_of(objects.begin(), objects.end(), [](Waitable* o) { return o->Signalled(); });
            if (!all)
                return WAIT_TIMEOUT;
            if (extra) {
                if (!extra->ready())
                    return WAIT_TIMEOUT;
                for (Waitable* o : objects)
                    o->Acquire();
                return 0;
            }
            for (Waitable* o : objects)
                o->Acquire();
            return 0;
        }
        // The lowest index wins and only that object is acquired. With objects 1 and 2 of three
        // signalled the result is 1, and 2 stays signalled for a later wait.
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->Signalled()) {
                objects[i]->Acquire();
                return static_cast<DWORD>(i);
            }
        }
        // The extra condition comes after the objects and is reported as the index past the last
        // one: 3 for three objects.
        if (extra && extra->ready())
            return static_cast<DWORD>(objects.size());
        return WAIT_TIMEOUT;
    };

    DWORD result = check();
    if (result != WAIT_TIMEOUT || milliseconds == 0)
        return result;

    Waiter self;
    // The lock has been held since the test above, so no SetEvent can fall between the test and
    // the attaching and go unnoticed.
    for (Waitable* o : objects)
        o->Waiters().Attach(&self);
    if (extra)
        extra->list->Attach(&self);
    for (;;) {
        if (milliseconds == INFINITE) {
            // Waking proves nothing: it may be spurious, or another thread may have taken the
            // signal, hence the new test below.
            self.wake.wait(lock);
        } else if (self.wake.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last test, so a signal that arrived just as the time ran out still counts.
            result = check();
            break;
        }
        result = check();
        if (result != WAIT_TIMEOUT)
            break;
    }
    // self lives on this stack frame, so it must leave every list before the return, or a later
    // WakeAll would reach a dead object.
    for (Waitable* o : objects)
        o->Waiters().Detach(&self);
    if (extra)
        extra->list->Detach(&self);
    return result;
}

bool ResolveWaitHandles(DWORD count, const HANDLE* handles, bool waitAll,
                        std::vector<std::shared_ptr<Waitable>>& keep, std::vector<Waitable*>& objects)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    keep.reserve(count);
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        // The shared pointer goes into keep, so the object outlives a CloseHandle made during the
        // wait. The caller must hold keep until the wait is over. Both vectors follow the order of
        // the handles, so an index in one is the index of the handle.
        auto object = FindHandleAs<Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Compares objects, not handle values: two different handles to the same named event also
        // count as a duplicate.
        if (waitAll && std::find(objects.begin(), objects.end(), object.get()) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        objects.push_back(object.get());
        keep.push_back(std::move(object));
    }
    return true;
}

}  // namespace win32::detail

namespace {

using win32::detail::WaitLock;

// signalled_ is a plain bool, so once the event is shared, its methods are to be called with
// WaitLock held.
class Event : public win32::detail::Waitable {
public:
    Event(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    bool Signalled() const override { return signalled_; }
    void Acquire() override
    {
        // A manual-reset event stays signalled and lets all waiters through; an auto-reset one is
        // used up by the first.
        if (!manualReset_)
            signalled_ = false;
    }
    void Set()
    {
        // Signals are not counted: two calls before a wait let one waiter through an auto-reset
        // event, not two.
        signalled_ = true;
        Waiters().WakeAll();
    }
    void Reset() { signalled_ = false; }

private:
    bool manualReset_;
    bool signalled_;
};

// Named events of this process. Entries of events that no longer exist are dropped when the
// name is used again.
std::mutex& NamesLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
// Use only with NamesLock held. The pointers are weak, so a name alone does not keep its event
// alive.
std::map<std::string, std::weak_ptr<Event>>& Names()
{
    static auto* names = new std::map<std::string, std::weak_ptr<Event>>;
    return *names;
}

// The returned pointer keeps the event alive for the caller even if another thread closes the
// handle meanwhile.
std::shared_ptr<Event> EventOf(HANDLE handle)
{
    auto event = win32::FindHandleAs<Event>(handle);
    if (!event)
        SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

HANDLE IssueHandle(std::shared_ptr<Event> event)
{
    HANDLE handle = win32::MakeHandle(std::move(event));
    if (!handle)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

}  // namespace

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_SUCCESS);
        return IssueHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
    }
    // Held from the lookup until the new event is stored, so two threads creating the same name
    // cannot each make their own.
    std::lock_guard<std::mutex> guard(NamesLock());
    // A new name gets an empty weak pointer, which fails to lock just like that of a dead event,
    // so both cases go on to create one.
    auto& entry = Names()[name];
    if (auto existing = entry.lock()) {
        HANDLE handle = IssueHandle(existing);
        // Set only when a handle was made, so that the out-of-memory error from IssueHandle is not
        // overwritten.
        if (handle)
            SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    auto event = std::make_shared<Event>(manualReset != FALSE, initialState != FALSE);
    entry = event;
    // Set before the handle is made, so a failure in IssueHandle can still replace it.
    SetLastError(ERROR_SUCCESS);
    return IssueHandle(std::move(event));
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(NamesLock());
    auto it = Names().find(name);
    // A name whose event has died is treated like an unknown one.
    std::shared_ptr<Event> event = it == Names().end() ? nullptr : it->second.lock();
    if (!event) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return IssueHandle(std::move(event));
}

BOOL SetEvent(HANDLE handle)
{
    auto event = EventOf(handle);
    if (!event)
        return FALSE;
    // Declared after event, so the lock is released before what may be the last reference to the
    // event is dropped.
    std::lock_guard<std::mutex> guard(WaitLock());
    event->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle)
{
    auto event = EventOf(handle);
    if (!event)
        return FALSE;
    // Nobody is woken, since clearing a signal cannot complete a wait.
    std::lock_guard<std::mutex> guard(WaitLock());
    event->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<win32::detail::Waitable>> keep;
    std::vector<win32::detail::Waitable*> objects;
    if (!win32::detail::ResolveWaitHandles(count, handles, waitAll != FALSE, keep, objects))
        return WAIT_FAILED;
    // Declared after keep, so it is released first and no object is destroyed while WaitLock is
    // held.
    std::unique_lock<std::mutex> lock(WaitLock());
    return win32::detail::WaitLocked(lock, objects, waitAll != FALSE, milliseconds, nullptr);
}

// ---- Critical sections -----------------------------------------------------------------------

namespace {

// The mutex is built in a 64-byte array aligned to 16; a library whose mutex does not fit stops
// the build here.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::Storage));
static_assert(alignof(std::recursive_mutex) <= 16);

// Valid only between InitializeCriticalSection and DeleteCriticalSection, while a mutex lives in
// the storage.
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION section)
{
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->Storage));
}

// Call only with the mutex held, which keeps two threads from writing these fields at once.
void NoteEntered(LPCRITICAL_SECTION section)
{
    section->OwningThread = GetCurrentThreadId();
    ++section->RecursionCount;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    new (section->Storage) std::recursive_mutex;
    section->OwningThread = 0;
    section->RecursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD)
{
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    MutexOf(section).lock();
    NoteEntered(section);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    if (!MutexOf(section).try_lock())
        return FALSE;
    NoteEntered(section);
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    // Updated before the unlock, because afterwards another thread may own the section and write
    // them. After two enters the first leave takes the count from 2 to 1 and keeps the owner; the
    // second clears it.
    if (--section->RecursionCount == 0)
        section->OwningThread = 0;
    MutexOf(section).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    // No thread may own the section at this point: destroying a locked mutex is undefined.
    MutexOf(section).~recursive_mutex();
}
