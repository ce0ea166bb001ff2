#include "platform/win32/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/win32/LastError.h"
#include "platform/win32/ThreadFaults.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/MessagesQueue.h"
#include "platform/win32/detail/SyncWait.h"

namespace {

using win32::detail::MessageQueue;
using win32::detail::WaitLock;

// The waitable side of a thread: signalled once the thread has ended.
class ThreadObject : public win32::detail::Waitable {
public:
    explicit ThreadObject(DWORD id) : id(id) {}
    bool Signalled() const override { return ended; }

    const DWORD id;
    bool ended = false;           // under WaitLock
    DWORD exitCode = STILL_ACTIVE; // under WaitLock
};

struct ThreadRecord {
    DWORD id;
    std::shared_ptr<MessageQueue> queue;
    std::shared_ptr<ThreadObject> object;
    DWORD result = 0; // the start routine's return value, published when the thread has ended
};

// Running threads by id. Never destroyed: detached threads may still end while the process exits.
struct Registry {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<ThreadRecord>> threads;
};
Registry& Threads()
{
    static auto* registry = new Registry;
    return *registry;
}

std::atomic<DWORD> g_nextThreadId{1};

std::shared_ptr<ThreadRecord> NewRecord()
{
    auto record = std::make_shared<ThreadRecord>();
    do
        record->id = g_nextThreadId.fetch_add(1);
    while (record->id == 0);
    record->queue = std::make_shared<MessageQueue>(record->id);
    record->object = std::make_shared<ThreadObject>(record->id);
    std::lock_guard<std::mutex> guard(Threads().lock);
    Threads().threads[record->id] = record;
    return record;
}

// Ends a thread's presence in the layer: its messaging closes, its id leaves the registry, and
// only then does its handle become signalled, so a thread that waited on the handle finds it gone.
void FinishThread(const std::shared_ptr<ThreadRecord>& record)
{
    win32::detail::CloseQueue(record->queue);
    {
        std::lock_guard<std::mutex> guard(Threads().lock);
        Threads().threads.erase(record->id);
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    record->object->exitCode = record->result;
    record->object->ended = true;
    record->object->Waiters().WakeAll();
}

// The calling thread's record. Its destructor runs when the thread ends; it is the first
// thread-local object of a thread started here, so it is destroyed after all the others. A
// thread not started here may have thread-local objects whose destructors run after it and
// still call into the layer: t_id and t_ended (trivially destructible, valid to the end) let
// them see the thread's id and a closed queue instead of a destroyed record.
struct CurrentThread {
    std::shared_ptr<ThreadRecord> record;
    ~CurrentThread();
};
thread_local CurrentThread t_current;
thread_local DWORD t_id = 0;
thread_local bool t_ended = false;

CurrentThread::~CurrentThread()
{
    if (record)
        FinishThread(record);
    t_ended = true;
}

// Stands in for the record of a thread whose record is gone: its queue is closed.
ThreadRecord& EndedRecord()
{
    static auto* ended = [] {
        auto* record = new ThreadRecord;
        record->id = 0;
        record->queue = std::make_shared<MessageQueue>(0);
        record->queue->closed = true;
        record->object = std::make_shared<ThreadObject>(0);
        record->object->ended = true;
        return record;
    }();
    return *ended;
}

ThreadRecord& Current()
{
    if (t_ended)
        return EndedRecord();
    if (!t_current.record) {
        t_current.record = NewRecord();
        t_id = t_current.record->id;
    }
    return *t_current.record;
}

struct StartInfo {
    std::shared_ptr<ThreadRecord> record;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
};

void* ThreadMain(void* argument)
{
    std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(argument));
    t_current.record = info->record;
    t_id = info->record->id;
    DWORD result = info->start(info->parameter);
    t_current.record->result = result;
    return nullptr;
}

// A process affinity set through SetProcessAffinityMask, reported from then on.
std::mutex g_affinityLock;
std::optional<DWORD_PTR> g_affinity;

DWORD_PTR MaskOf(const cpu_set_t& set)
{
    DWORD_PTR mask = 0;
    for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= DWORD_PTR{1} << cpu;
    return mask;
}

DWORD_PTR SystemMask()
{
    long count = sysconf(_SC_NPROCESSORS_CONF);
    if (count <= 0)
        count = 1;
    return count >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << count) - 1;
}

}  // namespace

namespace win32::detail {

std::shared_ptr<MessageQueue> CurrentQueue()
{
    return Current().queue;
}

std::shared_ptr<MessageQueue> QueueOfThread(DWORD threadId)
{
    std::lock_guard<std::mutex> guard(Threads().lock);
    auto it = Threads().threads.find(threadId);
    return it == Threads().threads.end() ? nullptr : it->second->queue;
}

std::vector<std::shared_ptr<MessageQueue>> AllQueues()
{
    std::lock_guard<std::mutex> guard(Threads().lock);
    std::vector<std::shared_ptr<MessageQueue>> queues;
    queues.reserve(Threads().threads.size());
    for (auto& [id, record] : Threads().threads)
        queues.push_back(record->queue);
    return queues;
}

}  // namespace win32::detail

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (creationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (win32::ThreadCreationFails()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto record = NewRecord();
    HANDLE handle = win32::MakeHandle(record->object);
    if (!handle) {
        FinishThread(record);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&attributes, &defaultSize);
    if (stackSize > defaultSize)
        pthread_attr_setstacksize(&attributes, stackSize);
    auto info = std::make_unique<StartInfo>(StartInfo{record, start, parameter});
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, ThreadMain, info.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        CloseHandle(handle);
        FinishThread(record);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    info.release(); // the thread owns it now
    if (threadId)
        *threadId = record->id;
    return handle;
}

DWORD GetCurrentThreadId()
{
    return t_id != 0 ? t_id : Current().id;
}

DWORD GetThreadId(HANDLE thread)
{
    auto object = win32::FindHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->id;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto object = win32::FindHandleAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!exitCode) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    *exitCode = object->exitCode;
    return TRUE;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask)
{
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!processMask || !systemMask) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    *systemMask = SystemMask();
    std::lock_guard<std::mutex> guard(g_affinityLock);
    if (g_affinity) {
        *processMask = *g_affinity;
        return TRUE;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) {
        *processMask = *systemMask;
        return TRUE;
    }
    *processMask = MaskOf(set) & *systemMask;
    return TRUE;
}

BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask)
{
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (mask == 0 || (mask & ~SystemMask()) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (DWORD_PTR{1} << cpu))
            CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof(set), &set) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_affinityLock);
    g_affinity = mask;
    return TRUE;
}
