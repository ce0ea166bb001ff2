// The memory manager across apartments: consumers are called on their own threads, and a
// consumer that calls back from another thread while the manager waits for it does not block.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Basic/APP/memoryhub/tests/MemMgrFixture.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"
#include "testing/com/StaThread.h"

namespace {

using Names = std::vector<std::string>;

TEST_F(MemMgrTest, ConsumerInAnotherApartmentIsCalledOnItsOwnThread)
{
    DllSetMemMgr(manager);
    testing_support::StaThread other;
    CComPtr<FakeMemObject> consumer;
    other.Run([&] {
        CComPtr<IMemMgr> fetched;
        DllGetMemMgr(&fetched);
        ASSERT_TRUE(fetched);
        consumer = FakeMemObject::Make(PriorityLevel_Medium, 400, 100, 400, &status);
        EXPECT_EQ(fetched->AddMemObject(consumer->Record(7)), S_OK);
    });
    // From the host apartment: a request that trims the consumer.
    EXPECT_EQ(Query(900, PriorityLevel_Low, true), 862u);
    EXPECT_EQ(Changes(consumer), Names{"UpdateMemoryDemand(250)"});
    std::vector<FakeMemObject::Call> calls = consumer->Calls();
    ASSERT_FALSE(calls.empty());
    for (const FakeMemObject::Call& call : calls)
        EXPECT_EQ(call.thread, other.ThreadId()) << call.method;
    EXPECT_EQ(manager->RemoveMemObject(7), S_OK);
    other.Run([&] { consumer.Release(); });
    DllReleaseMemMgr();
}

// The manager in the multi-threaded apartment; the consumer's UpdateMemoryDemand calls
// UpdateMemObject and ChangePriority from another thread and waits for them, as a container
// header's reallocation on a worker would.
TEST_F(MemMgrTest, CallBacksFromAnotherThreadLetTheCallEnd)
{
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    bool calledBack = false;
    HRESULT queried = E_FAIL;
    std::thread mta([&] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            // The store lives in the host apartment, which keeps serving while this runs.
            CComPtr<IMemMgr> shared = MakeMemMgr();
            EXPECT_TRUE(shared);
            CComPtr<FakeMemObject> consumer = FakeMemObject::Make(PriorityLevel_Medium, 400, 100, 400, &status);
            IMemMgr* raw = shared;
            consumer->onChange = [&calledBack, raw] {
                HANDLE back = CreateEvent(nullptr, TRUE, FALSE, nullptr);
                std::thread worker([raw, back] {
                    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                    raw->UpdateMemObject();
                    raw->ChangePriority(7, PriorityLevel_Low);
                    CoUninitialize();
                    SetEvent(back);
                });
                calledBack = WaitForSingleObject(back, 10000) == WAIT_OBJECT_0;
                if (calledBack)
                    worker.join();
                else
                    worker.detach();  // blocked: the test fails, the process ends it
                CloseHandle(back);
            };
            if (shared) {
                EXPECT_EQ(shared->AddMemObject(consumer->Record(7)), S_OK);
                UINT avail = 0, overload = 0;
                queried = shared->QueryMemObject(99, 900, PriorityLevel_Low, 1, &avail, &overload);
                EXPECT_EQ(avail, 862u);
                consumer->onChange = nullptr;
                EXPECT_EQ(shared->RemoveMemObject(7), S_OK);
            }
        }
        CoUninitialize();
        SetEvent(done);
    });
    AtlWaitWithMessageLoop(done);
    mta.join();
    CloseHandle(done);
    EXPECT_TRUE(calledBack);
    EXPECT_EQ(queried, S_OK);
}

// Threads of the multi-threaded apartment that fail at once each leave a whole record in the
// manager (one record, replaced under its lock, never freed twice).
TEST_F(MemMgrTest, FailuresOnSeveralThreadsAtOnceKeepTheRecordWhole)
{
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    int mismatches = 0;
    std::thread mta([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            CComPtr<IMemMgr> shared = MakeMemMgr();
            CComPtr<FakeMemObject> consumer = FakeMemObject::Make(PriorityLevel_Medium, 10, 0, 10, &status);
            if (shared) {
                shared->AddMemObject(consumer->Record(3));
                consumer->failing = "GetPriority";
                std::vector<std::thread> threads;
                std::atomic<int> wrong{0};
                for (int t = 0; t < 4; ++t) {
                    threads.emplace_back([&] {
                        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                        for (int i = 0; i < 100; ++i) {
                            // The consumer's record is handed out once: when two threads fail
                            // in it at once, one finds it taken (12).
                            const HRESULT hr = shared->UpdateMemObject();
                            const int record = RecordOf(shared);
                            if (hr != E_FAIL || (record != 4242 && record != 12))
                                ++wrong;
                        }
                        CoUninitialize();
                    });
                }
                for (std::thread& thread : threads)
                    thread.join();
                mismatches = wrong.load();
                consumer->failing.clear();
                shared->RemoveMemObject(3);
            }
        }
        CoUninitialize();
        SetEvent(done);
    });
    AtlWaitWithMessageLoop(done);
    mta.join();
    CloseHandle(done);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
