// Many threads calling one single-threaded-apartment object through proxies at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/com/tests/ComTestSupport.h"
#include "testing/com/StaThread.h"
#include "platform/com/tests/SampleInterfaces.h"
#include "platform/com/AtlCom.h"

namespace {

// Checks that calls from many threads into one object on a single-threaded apartment are neither
// lost nor doubled. The object is created and entered in the global interface table on the owner
// thread; the workers share only the cookie, and each fetches a proxy of its own. After every
// worker is joined, the merged answers must be exactly 1 to 160000.
TEST(ComProxyStress, EveryCallOfEightThreadsIsAnsweredExactlyOnce)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 20000;
    comtest::RegisterSampleServer();
    testing_support::StaThread owner;
    DWORD cookie = owner.Run([] {
        CComPtr<ISampleObject> object;
        EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        DWORD registered = 0;
        EXPECT_EQ(com::GlobalInterfaceTable()->RegisterInterfaceInGlobal(object, IID_ISampleObject, &registered), S_OK);
        return registered;
    });

    // Sized before the threads start, so no element moves while a worker appends to its own; that
    // is why no lock is needed.
    std::vector<std::vector<LONG>> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Declared before the proxy, so the proxy is released while the apartment still
            // exists.
            comtest::ApartmentScope apartment;
            CComPtr<ISampleObject> proxy;
            ASSERT_EQ(com::GlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, IID_ISampleObject,
                                                                          reinterpret_cast<void**>(&proxy)),
                      S_OK);
            answers[t].reserve(kCalls);
            for (int i = 0; i < kCalls; ++i) {
                LONG count = 0;
                ASSERT_EQ(proxy->Count(&count), S_OK);
                answers[t].push_back(count);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<LONG> all;
    for (const auto& each : answers) {
        // Each thread's calls run in the order it made them.
        EXPECT_TRUE(std::is_sorted(each.begin(), each.end()));
        all.insert(all.end(), each.begin(), each.end());
    }
    std::sort(all.begin(), all.end());
    // A failed ASSERT in a worker ends only that worker's lambda, and the missing answers show up
    // here.
    ASSERT_EQ(all.size(), size_t(kThreads) * kCalls);
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], static_cast<LONG>(i + 1));
    EXPECT_EQ(com::GlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie), S_OK);
}

}  // namespace
