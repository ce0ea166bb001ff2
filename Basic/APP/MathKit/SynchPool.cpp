// The process-wide worker pool: its builder, the worker loop and the teardown at unload.
//
// Each pool is one allocation that holds the public SynchStruct, the stop flag and the
// threads; the worker and event record arrays are allocated beside it, so their addresses stay
// fixed for the callers that hold them.
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>

#include "Basic/APP/MathKit/MathKitRepeat.h"
#include "Basic/APP/MathKit/detail/SynchPool.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/Thread.h"

namespace mathkit::detail {

namespace {

struct PoolImpl;

struct WorkerStart {
    PoolImpl* pool;
    SynchWorker* record;
};

struct PoolImpl {
    SynchStruct pub{};
    std::atomic<bool> stop{false};
    WorkerStart* starts = nullptr;
    HANDLE* threads = nullptr;  // one per worker; null where none was started
};

PoolImpl* ImplOf(SynchStruct* pool)
{
    // pub is the first member of a standard-layout pool.
    return reinterpret_cast<PoolImpl*>(pool);
}

DWORD WINAPI WorkerLoop(LPVOID parameter)
{
    const auto* start = static_cast<WorkerStart*>(parameter);
    SynchWorker* worker = start->record;
    for (;;) {
        WaitForSingleObject(worker->wakeEvent, INFINITE);
        // A caller marks the worker busy before it signals: a task handed over is run even
        // when the stop comes with the same wake-up, so its caller is never left waiting.
        if (std::atomic_ref<int32_t>(worker->idle).load(std::memory_order_acquire) == 0) {
            CSynchTask* task = worker->task;
            // Kept before idle is set: once the worker is idle a caller may hand it the next
            // task and record.
            SynchEventRecord* done = worker->event;
            try {
                if (task)
                    task->Run();
            } catch (...) {
                // A failing task must not end the worker, and its caller still waits for the signal.
                OutputDebugString("MathKit worker: a task ended with an exception");
            }
            std::atomic_ref<int32_t>(worker->idle).store(1, std::memory_order_release);
            if (done && done->event)
                SetEvent(done->event);
        }
        if (start->pool->stop.load(std::memory_order_acquire))
            return 0;
    }
}

}  // namespace

SynchStruct* BuildSynchStruct(int processors)
{
    auto* impl = new PoolImpl;
    SynchStruct& s = impl->pub;
    s.reserved = 0;
    s.extraWorkers = 8;
    s.processors = processors;
    if (processors <= 1)
        return &s;
    const int workers = processors + 8;
    s.workers = new (std::nothrow) SynchWorker[static_cast<size_t>(workers)]();
    impl->starts = new (std::nothrow) WorkerStart[static_cast<size_t>(workers)]();
    impl->threads = new (std::nothrow) HANDLE[static_cast<size_t>(workers)]();
    if (!s.workers || !impl->starts || !impl->threads) {
        delete[] s.workers;
        delete[] impl->starts;
        delete[] impl->threads;
        s.workers = nullptr;
        impl->starts = nullptr;
        impl->threads = nullptr;
        s.processors = 0;
        return &s;
    }
    for (int i = 0; i < workers; ++i) {
        SynchWorker& w = s.workers[i];
        w.idle = 1;
        w.wakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
        if (!w.wakeEvent) {
            w.idle = 0;
            continue;
        }
        impl->starts[i] = {impl, &w};
        impl->threads[i] = CreateThread(nullptr, 0, WorkerLoop, &impl->starts[i], 0, nullptr);
        if (!impl->threads[i]) {
            CloseHandle(w.wakeEvent);
            w.wakeEvent = nullptr;
            w.idle = 0;
        }
    }
    s.eventCount = processors + 15;
    s.events = new (std::nothrow) SynchEventRecord[static_cast<size_t>(s.eventCount)]();
    if (s.events) {
        for (int i = 0; i < s.eventCount; ++i) {
            SynchEventRecord& e = s.events[i];
            e.event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
            e.free = e.event ? 1 : 0;
        }
    }
    return &s;
}

bool TearDownSynchStruct(SynchStruct* pool)
{
    if (!pool)
        return true;
    PoolImpl* impl = ImplOf(pool);
    SynchStruct& s = impl->pub;
    const int workers = s.workers ? s.processors + 8 : 0;
    impl->stop.store(true, std::memory_order_release);
    for (int i = 0; i < workers; ++i) {
        if (impl->threads[i])
            SetEvent(s.workers[i].wakeEvent);
    }
    // One budget of 2 s for all workers: a task that never returns must not hang the unload.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool allStopped = true;
    for (int i = 0; i < workers; ++i) {
        if (!impl->threads[i])
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
        if (WaitForSingleObject(impl->threads[i], wait) != WAIT_OBJECT_0)
            allStopped = false;
    }
    if (!allStopped) {
        // A worker still runs and may touch its record: leave the pool allocated.
        OutputDebugString("MathKit worker pool: a worker did not stop; its records stay allocated");
        return false;
    }
    for (int i = 0; i < workers; ++i) {
        if (impl->threads[i]) {
            CloseHandle(impl->threads[i]);
            CloseHandle(s.workers[i].wakeEvent);
        }
    }
    if (s.events) {
        for (int i = 0; i < s.eventCount; ++i) {
            if (s.events[i].event)
                CloseHandle(s.events[i].event);
        }
    }
    delete[] s.workers;
    delete[] s.events;
    delete[] impl->starts;
    delete[] impl->threads;
    delete impl;
    return true;
}

int AffinityProcessorCount()
{
    if (const DWORD forced = ProcessorCountOverride())
        return static_cast<int>(forced);
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 1;
    // Every bit of the 64-bit mask counts, not only the first 32.
    return std::popcount(static_cast<uint64_t>(process));
}

namespace {

std::once_flag g_poolOnce;
SynchStruct* g_pool = nullptr;

}  // namespace

void PreparePoolPlatform()
{
    CloseHandle(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    DWORD_PTR process = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
}

void TearDownProcessPool()
{
    if (g_pool)
        TearDownSynchStruct(g_pool);
    g_pool = nullptr;
}

}  // namespace mathkit::detail

SynchStruct* GetSynchStruct()
{
    // Built once even when several threads make the first call together.
    std::call_once(mathkit::detail::g_poolOnce, [] {
        mathkit::detail::g_pool = mathkit::detail::BuildSynchStruct(mathkit::detail::AffinityProcessorCount());
    });
    return mathkit::detail::g_pool;
}
