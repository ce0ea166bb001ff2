// The package's line-release condition and its recursive lock under threads. Readers wait for
// their own line in the way a model's ReadLines does: register, look once more under the
// package lock, leave it, sleep until the release counter moves. Every wait is bounded by a
// 10 s deadline; the tests synchronise on the waiter count, never on sleeps.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "Basic/APP/FileData/model/ModelContainerRoot.h"
#include "Basic/APP/FileData/model/tests/Deadline.h"

namespace {

using modeltest::Await;
using modeltest::AwaitFuture;

template <size_t N>
struct Lines {
    CModelContainerRoot root;
    std::array<bool, N> held{};  // guarded by the package lock

    // Takes line i, waiting while another holder has it.
    void Take(size_t i)
    {
        for (;;) {
            CModelLock lock(&root);
            if (!held[i]) {
                held[i] = true;
                return;
            }
            const uint64_t seen = root.BeginWaitForRelease();
            if (!held[i]) {  // released between the first look and the registration
                held[i] = true;
                root.EndWaitForRelease();
                return;
            }
            lock.Unlock();
            root.WaitForRelease(seen);
            root.EndWaitForRelease();
        }
    }

    void Give(size_t i)
    {
        {
            CModelLock lock(&root);
            held[i] = false;
        }
        root.NotifyLineReleased();
    }

    bool IsHeld(size_t i)
    {
        CModelLock lock(&root);
        return held[i];
    }
};

// Waits for a condition that other threads bring about, or ends the process: a hung thread
// cannot be joined.
TEST(ModelReleaseCondition, EveryWaiterWakesForItsOwnLine)
{
    // Four readers, each waiting for a different held line; the lines come back one by one in
    // reverse order. With a single wake-up per release the reader of one line could take the
    // wake-up meant for another, and that one's reader would sleep for ever.
    Lines<4> lines;
    for (size_t i = 0; i < 4; ++i) {
        lines.held[i] = true;
    }
    std::vector<std::future<void>> readers;
    for (size_t i = 0; i < 4; ++i) {
        readers.push_back(std::async(std::launch::async, [&lines, i] { lines.Take(i); }));
    }
    Await([&] { return lines.root.GetWaiterCount() == 4; }, "four waiters");
    for (size_t k = 4; k-- > 0;) {
        lines.Give(k);
        AwaitFuture(readers[k], "the reader of the released line");
        EXPECT_TRUE(lines.IsHeld(k));  // now the reader's
    }
    EXPECT_EQ(lines.root.GetWaiterCount(), 0);
}

TEST(ModelReleaseCondition, ReleasesWithoutWaitersWakeNobodyAndAdvanceTheCounter)
{
    CModelContainerRoot root;
    const uint64_t before = root.GetReleaseCounter();
    root.NotifyLineReleased();
    root.NotifyLineReleased();
    EXPECT_EQ(root.GetReleaseCounter(), before + 2);
    // A waiter that read an old counter value does not sleep at all.
    EXPECT_EQ(root.WaitForRelease(before), before + 2);
}

TEST(ModelReleaseCondition, PingPongOverTwoLinesNeverLosesAWakeUp)
{
    // Two threads hand two lines back and forth for many rounds; a lost wake-up would hang one.
    Lines<2> lines;
    constexpr int kRounds = 2000;
    auto player = [&lines](size_t mine, size_t other) {
        for (int round = 0; round < kRounds; ++round) {
            lines.Take(mine);
            lines.Give(mine);
            lines.Take(other);
            lines.Give(other);
        }
    };
    auto a = std::async(std::launch::async, player, size_t{0}, size_t{1});
    auto b = std::async(std::launch::async, player, size_t{1}, size_t{0});
    AwaitFuture(a, "the first player");
    AwaitFuture(b, "the second player");
    EXPECT_FALSE(lines.IsHeld(0));
    EXPECT_FALSE(lines.IsHeld(1));
    EXPECT_EQ(lines.root.GetWaiterCount(), 0);
}

TEST(ModelRecursiveLock, NestedHoldsOnManyThreadsExcludeEachOther)
{
    CRecursiveLock lock;
    long counter = 0;  // guarded by the lock
    constexpr int kThreads = 8;
    constexpr int kRounds = 5000;
    std::vector<std::future<void>> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.push_back(std::async(std::launch::async, [&] {
            for (int i = 0; i < kRounds; ++i) {
                CRecursiveLockGuard outer(&lock);
                CRecursiveLockGuard inner(&lock);
                EXPECT_EQ(lock.DepthOfThisThread(), 2u);
                ++counter;
            }
            EXPECT_FALSE(lock.HeldByThisThread());
        }));
    }
    for (auto& w : workers) {
        AwaitFuture(w, "a worker");
    }
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

}  // namespace
