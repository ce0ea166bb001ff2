// The worker pool: its records for a given processor count, task dispatch by a caller that
// chooses under its own lock, a task that throws, and the teardown that joins every worker.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Basic/APP/MathKit/detail/SynchPool.h"
#include "Basic/APP/MathKit/tests/PoolCaller.h"
#include "platform/win32/Handle.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/Thread.h"

using mathkit::detail::BuildSynchStruct;
using mathkit::detail::TearDownSynchStruct;
using mktest::PoolCaller;

namespace {

class CountingTask : public CSynchTask {
public:
    void Run() override { runs.fetch_add(1); }
    std::atomic<int> runs{0};
};

class ThrowingTask : public CSynchTask {
public:
    void Run() override { throw std::runtime_error("task failed"); }
};

// Counts worker threads that have ended: each task touches a thread-local object, whose
// destructor runs when its thread ends.
std::atomic<int> g_endedThreads{0};
struct ThreadEnd {
    bool touched = false;
    ~ThreadEnd()
    {
        if (touched)
            g_endedThreads.fetch_add(1);
    }
};
thread_local ThreadEnd t_threadEnd;

class TouchTask : public CSynchTask {
public:
    void Run() override { t_threadEnd.touched = true; }
};

TEST(WorkerPool, FourProcessorsGiveTwelveWorkersAndNineteenEvents)
{
    SynchStruct* pool = BuildSynchStruct(4);
    EXPECT_EQ(pool->reserved, 0);
    EXPECT_EQ(pool->extraWorkers, 8);
    EXPECT_EQ(pool->processors, 4);
    EXPECT_EQ(pool->eventCount, 19);
    ASSERT_NE(pool->workers, nullptr);
    ASSERT_NE(pool->events, nullptr);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(pool->workers[i].idle, 1);
        EXPECT_NE(pool->workers[i].wakeEvent, nullptr);
    }
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(pool->events[i].free, 1);
        EXPECT_NE(pool->events[i].event, nullptr);
    }
    // Every worker has a live thread: each runs a task handed to it directly.
    PoolCaller caller(pool);
    std::vector<PoolCaller::Ticket> tickets;
    TouchTask touch;
    for (int i = 0; i < 12; ++i) {
        tickets.push_back(caller.Start(&touch));
        ASSERT_NE(tickets.back().worker, nullptr);
    }
    for (const auto& t : tickets)
        EXPECT_EQ(caller.Wait(t), WAIT_OBJECT_0);
    const int endedBefore = g_endedThreads.load();
    ASSERT_TRUE(TearDownSynchStruct(pool));
    // The teardown joined every worker before it returned.
    EXPECT_EQ(g_endedThreads.load() - endedBefore, 12);
}

TEST(WorkerPool, OneProcessorHasNoWorkersAndNoEvents)
{
    SynchStruct* pool = BuildSynchStruct(1);
    EXPECT_EQ(pool->processors, 1);
    EXPECT_EQ(pool->extraWorkers, 8);
    EXPECT_EQ(pool->workers, nullptr);
    EXPECT_EQ(pool->events, nullptr);
    EXPECT_EQ(pool->eventCount, 0);
    EXPECT_TRUE(TearDownSynchStruct(pool));
    EXPECT_TRUE(TearDownSynchStruct(nullptr));
}

TEST(WorkerPool, ProcessPoolIsBuiltOnceForTheAffinity)
{
    ASSERT_EQ(ProcessorCountOverride(), 0u);
    SynchStruct* first = GetSynchStruct();
    EXPECT_EQ(GetSynchStruct(), first);
    DWORD_PTR process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
    EXPECT_EQ(first->processors, std::popcount(static_cast<uint64_t>(process)));
    EXPECT_EQ(mathkit::detail::AffinityProcessorCount(), first->processors);
    SetProcessorCountOverride(4);
    EXPECT_EQ(mathkit::detail::AffinityProcessorCount(), 4);
    EXPECT_EQ(GetSynchStruct(), first);  // built already: the override no longer changes it
    SetProcessorCountOverride(0);
}

// One task of the dispatch test: counts its runs.
class CheckedTask : public CSynchTask {
public:
    void Run() override { runs.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> runs{0};
};

TEST(WorkerPool, TenThousandTasksEachSignalOnceAndLeaveTheWorkerIdle)
{
    SynchStruct* pool = BuildSynchStruct(4);
    PoolCaller caller(pool);
    constexpr int kTasks = 10000, kCallers = 3;
    std::vector<CheckedTask> tasks(kTasks);
    std::atomic<int> nextTask{0}, failures{0};
    std::vector<std::atomic<int>> used(12);
    auto run = [&] {
        for (;;) {
            const int k = nextTask.fetch_add(1);
            if (k >= kTasks)
                return;
            PoolCaller::Ticket t;
            while (!(t = caller.Start(&tasks[static_cast<size_t>(k)])).worker)
                std::this_thread::yield();
            used[static_cast<size_t>(t.worker - pool->workers)].fetch_add(1);
            if (WaitForSingleObject(t.record->event, INFINITE) != WAIT_OBJECT_0)
                failures.fetch_add(1);
            // The worker stored idle before it signalled.
            if (!caller.IdleOrRetaken(t, &tasks[static_cast<size_t>(k)]))
                failures.fetch_add(1);
            // Signalled exactly once: no second signal waits on the record.
            if (WaitForSingleObject(t.record->event, 0) != WAIT_TIMEOUT)
                failures.fetch_add(1);
            std::atomic_ref<int32_t>(t.record->free).store(1, std::memory_order_release);
        }
    };
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back(run);
    for (auto& c : callers)
        c.join();
    EXPECT_EQ(failures.load(), 0);
    for (const auto& t : tasks)
        ASSERT_EQ(t.runs.load(), 1);
    for (const auto& u : used)
        EXPECT_GT(u.load(), 0);  // every worker took part
    EXPECT_TRUE(TearDownSynchStruct(pool));
}

TEST(WorkerPool, ThrowingTaskStillSignalsAndTheWorkerGoesOn)
{
    SynchStruct* pool = BuildSynchStruct(2);
    PoolCaller caller(pool);
    ThrowingTask thrower;
    auto t = caller.Start(&thrower);
    ASSERT_NE(t.worker, nullptr);
    EXPECT_EQ(caller.Wait(t), WAIT_OBJECT_0);
    EXPECT_EQ(t.worker->idle, 1);
    CountingTask counting;
    // The same worker (the caller's rotation comes back to it) runs the next tasks.
    for (int i = 0; i < 10; ++i) {
        auto next = caller.Start(&counting);
        ASSERT_NE(next.worker, nullptr);
        EXPECT_EQ(caller.Wait(next), WAIT_OBJECT_0);
    }
    EXPECT_EQ(counting.runs.load(), 10);
    EXPECT_TRUE(TearDownSynchStruct(pool));
}

// Blocks its worker until released.
class BlockingTask : public CSynchTask {
public:
    BlockingTask() : release(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
    ~BlockingTask() override { CloseHandle(release); }
    void Run() override { WaitForSingleObject(release, INFINITE); }
    HANDLE release;
};

TEST(WorkerPool, TeardownLeavesAPoolWithARunningWorkerAllocated)
{
    SynchStruct* pool = BuildSynchStruct(2);
    PoolCaller caller(pool);
    BlockingTask blocking;
    auto t = caller.Start(&blocking);
    ASSERT_NE(t.worker, nullptr);
    // The blocked worker does not stop: the records stay, so it can still signal its record.
    EXPECT_FALSE(TearDownSynchStruct(pool));
    SetEvent(blocking.release);
    EXPECT_EQ(caller.Wait(t), WAIT_OBJECT_0);
    // Once it is free, a second teardown joins it and frees the pool.
    EXPECT_TRUE(TearDownSynchStruct(pool));
}

}  // namespace
