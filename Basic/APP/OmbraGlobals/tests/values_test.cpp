// The process-wide values: counters from their start values, the rendering intents and the
// thread-affine host application object.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Includes/OmbraGlobals.h"

namespace {

// The absolute start values hold only while nothing else in the process has used these counters,
// so this test must run before others that step them.
TEST(ProcessValues, CountersStartAndStepAsCallersRelyOn)
{
    EXPECT_EQ(GetPrintDocCount(), 1);
    EXPECT_EQ(GetPrintDocCount(), 2);
    EXPECT_EQ(GetPrintDocCount(), 3);
    EXPECT_EQ(GetNewFileCount(), 0);
    EXPECT_EQ(GetNewFileCount(), 1);
    // Cancelling returns the counter as it stood and then steps back: after 0 and 1 were handed
    // out it stands at 2, returns 2, and the next call hands out 1 again.
    EXPECT_EQ(CancelNewFileCount(), 2);
    EXPECT_EQ(GetNewFileCount(), 1);
}

TEST(ProcessValues, CountersHandOutEachValueOnceAcrossThreads)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 1000;
    // Measured from the current value, so the test does not depend on earlier calls.
    const int first = GetPrintDocCount() + 1;
    // Sized before the threads start; each thread appends to its own vector, so no lock is needed.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kCalls; ++i) {
                seen[t].push_back(GetPrintDocCount());
                IncrementPatternSTAInsideDispatch();
                DecrementPatternSTAInsideDispatch();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int> all;
    for (const std::vector<int>& values : seen)
        all.insert(all.end(), values.begin(), values.end());
    std::sort(all.begin(), all.end());
    // The 8000 sorted values must run without gap or repeat. A lost update would hand out one
    // value twice and shift the rest.
    for (int i = 0; i < kThreads * kCalls; ++i)
        ASSERT_EQ(all[i], first + i);
}

TEST(ProcessValues, IntentsKeepTheLastValueUnchecked)
{
    EXPECT_EQ(DllGetRenderingIntent(), 0);
    EXPECT_EQ(DllGetProofRenderingIntent(), 0);
    DllSetRenderingIntent(-5);
    EXPECT_EQ(DllGetRenderingIntent(), -5);
    EXPECT_EQ(DllGetProofRenderingIntent(), 0);
    DllSetProofRenderingIntent(1 << 30);
    EXPECT_EQ(DllGetProofRenderingIntent(), 1 << 30);
    EXPECT_EQ(DllGetRenderingIntent(), -5);
}

TEST(ProcessValues, HostApplicationObjectIsThreadAffine)
{
    int host = 0;
    // The address serves as a token for comparison; nothing here reads through it.
    auto* app = reinterpret_cast<COmbraAppItf*>(&host);
    EXPECT_EQ(DllGetOmbraAppItf(), nullptr);
    DllSetOmbraAppItf(app);
    EXPECT_EQ(DllGetOmbraAppItf(), app);
    // Starts as app, so a null afterwards must come from the call on the other thread.
    COmbraAppItf* elsewhere = app;
    std::thread([&elsewhere] { elsewhere = DllGetOmbraAppItf(); }).join();
    EXPECT_EQ(elsewhere, nullptr);
    // Stored from another thread, it belongs to that thread.
    std::thread([app] { DllSetOmbraAppItf(app); }).join();
    EXPECT_EQ(DllGetOmbraAppItf(), nullptr);
}

}  // namespace
