// The pattern apartment: where Pattern and PatternInAnySTA objects live, the apartment thread's
// start, stop and restart (also racing each other), and the class object's refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/com/Apartment.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"
#include "platform/win32/ThreadFaults.h"
#include "platform/win32/WinError.h"
#include "testing/fwhost/PatternTesting.h"

using patterntest::DesignDocCanUnloadNow;
using patterntest::EndPattern;
using patterntest::MakePattern;
using patterntest::PatternHost;
using patterntest::ProbeIn;
using patterntest::ProcessThreads;
using patterntest::WaitUntil;

namespace {

// Runs each job on a thread of its own (in an apartment of `kind`) while this thread serves its
// messages; false when they do not all end within the time-out.
bool RunThreads(const std::vector<std::function<void()>>& jobs, DWORD kind = COINIT_APARTMENTTHREADED,
                DWORD milliseconds = 20000)
{
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (const auto& job : jobs) {
        threads.emplace_back([&, kind] {
            HRESULT entered = CoInitializeEx(nullptr, kind);
            job();
            if (SUCCEEDED(entered))
                CoUninitialize();
            ++done;
        });
    }
    bool ended = WaitUntil([&] { return done.load() == static_cast<int>(jobs.size()); }, milliseconds);
    for (std::thread& t : threads)
        ended ? t.join() : t.detach();
    return ended;
}

// Waits, with a time-out, until all `count` parties have arrived.
class Gate {
public:
    explicit Gate(int count) : count_(count), event_(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
    ~Gate() { CloseHandle(event_); }
    bool Arrive()
    {
        if (++arrived_ == count_)
            SetEvent(event_);
        return WaitForSingleObject(event_, 10000) == WAIT_OBJECT_0;
    }

private:
    const int count_;
    std::atomic<int> arrived_{0};
    HANDLE event_;
};

DWORD ApartmentThreadOf(IPattern* pattern, DWORD* callThread = nullptr)
{
    CComPtr<IFwThreadProbe> probe = ProbeIn(pattern);
    DWORD created = 0;
    if (!probe)
        return 0;
    probe->GetCreationThread(&created);
    if (callThread)
        probe->GetCallThread(callThread);
    return created;
}

// Waits until every one of the auto-reset events has been set, serving this thread's messages
// meanwhile; false at the time-out.
bool WaitDispatching(HANDLE* events, DWORD count, DWORD milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::vector<HANDLE> pending(events, events + count);
    while (!pending.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        DWORD result = MsgWaitForMultipleObjects(static_cast<DWORD>(pending.size()), pending.data(), FALSE,
                                                 static_cast<DWORD>(left.count()), QS_ALLINPUT);
        if (result < WAIT_OBJECT_0 + pending.size()) {
            pending.erase(pending.begin() + (result - WAIT_OBJECT_0));
        } else if (result == WAIT_OBJECT_0 + pending.size()) {
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&message);
        } else {
            return false;
        }
    }
    return true;
}

bool ApartmentEnded()
{
    return WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; });
}

TEST(DesignDocApartment, PatternsFromEveryApartmentLiveOnOneThread)
{
    PatternHost host;
    const int baseline = ProcessThreads();
    struct Seen {
        DWORD caller = 0, created = 0, call = 0;
    };
    std::vector<Seen> seen(4);
    Gate allMade(4);
    std::vector<std::function<void()>> jobs;
    for (int i = 0; i < 4; ++i) {
        jobs.push_back([&, i] {
            CComPtr<IPattern> pattern = MakePattern(CLSID_Pattern);
            seen[i].caller = GetCurrentThreadId();
            if (pattern)
                seen[i].created = ApartmentThreadOf(pattern, &seen[i].call);
            EXPECT_TRUE(allMade.Arrive());
            if (pattern)
                EndPattern(pattern);
        });
    }
    // Three single-threaded apartments and one thread of the multi-threaded apartment.
    std::vector<std::function<void()>> sta(jobs.begin(), jobs.begin() + 3);
    std::atomic<bool> mtaDone{false};
    std::thread mta([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        jobs[3]();
        CoUninitialize();
        mtaDone = true;
    });
    EXPECT_TRUE(RunThreads(sta));
    // The pattern's end calls this apartment's observer: it is served until the thread is done.
    EXPECT_TRUE(WaitUntil([&] { return mtaDone.load(); }, 20000));
    mta.join();
    const DWORD apartment = seen[0].created;
    EXPECT_NE(apartment, 0u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.created, apartment);
        EXPECT_EQ(s.call, apartment);
        EXPECT_NE(s.caller, apartment);
    }
    EXPECT_NE(apartment, GetCurrentThreadId());
    EXPECT_TRUE(ApartmentEnded());
    EXPECT_TRUE(WaitUntil([&] { return ProcessThreads() <= baseline; }));
}

TEST(DesignDocApartment, CreationInsideTheApartmentIsDirect)
{
    PatternHost host;
    CComPtr<IPattern> outer = MakePattern(CLSID_Pattern);
    ASSERT_TRUE(outer);
    const DWORD apartment = ApartmentThreadOf(outer);
    CLSID clsid = CLSID_Pattern;
    CComPtr<IUnknown> made;
    ASSERT_EQ(outer->CreateObjInPatternSTA(&clsid, &made), S_OK);
    CComPtr<IPattern> inner;
    ASSERT_EQ(made->QueryInterface(IID_IPattern, reinterpret_cast<void**>(&inner)), S_OK);
    made.Release();
    EXPECT_EQ(ApartmentThreadOf(inner), apartment);
    EndPattern(inner);
    EndPattern(outer);

    // A PatternInAnySTA lives here.
    CComPtr<IPattern> local = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(local);
    DWORD call = 0;
    EXPECT_EQ(ApartmentThreadOf(local, &call), GetCurrentThreadId());
    EXPECT_EQ(call, GetCurrentThreadId());
    EndPattern(local);
    EXPECT_TRUE(ApartmentEnded());
}

TEST(DesignDocApartment, EightFirstRequestsAtOnceStartOneThread)
{
    PatternHost host;
    std::vector<DWORD> threads(8);
    Gate start(8), made(8);
    std::vector<std::function<void()>> jobs;
    for (int i = 0; i < 8; ++i)
        jobs.push_back([&, i] {
            EXPECT_TRUE(start.Arrive());
            CComPtr<IPattern> pattern = MakePattern(CLSID_Pattern);
            if (pattern)
                threads[i] = ApartmentThreadOf(pattern);
            EXPECT_TRUE(made.Arrive());
            if (pattern)
                EndPattern(pattern);
        });
    EXPECT_TRUE(RunThreads(jobs, COINIT_MULTITHREADED));
    for (DWORD t : threads) {
        EXPECT_NE(t, 0u);
        EXPECT_EQ(t, threads[0]);
    }
    EXPECT_TRUE(ApartmentEnded());
}

TEST(DesignDocApartment, RefusedRequestsStartNothing)
{
    PatternHost host;
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_Pattern, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    const int baseline = ProcessThreads();
    CComPtr<IPattern> outer = MakePattern(CLSID_PatternInAnySTA);
    ASSERT_TRUE(outer);
    void* object = reinterpret_cast<void*>(0x5A5A);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPattern, nullptr), E_POINTER);
    EXPECT_EQ(ProcessThreads(), baseline);

    CComPtr<IClassFactory> local;
    ASSERT_EQ(CoGetClassObject(CLSID_PatternInAnySTA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&local)),
              S_OK);
    EXPECT_EQ(local->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(local->CreateInstance(outer, IID_IPattern, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(local->CreateInstance(nullptr, IID_IPattern, nullptr), E_POINTER);
    EndPattern(outer);

    // The last unlock of a process whose apartment never ran posts and logs nothing.
    const size_t logged = host.host.logger->Lines().size();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(DesignDocCanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(host.host.logger->Lines().size(), logged);
    factory.Release();
    local.Release();
    EXPECT_EQ(DesignDocCanUnloadNow(), S_OK);
    EXPECT_EQ(ProcessThreads(), baseline);
}

TEST(DesignDocApartment, TheThreadEndsWithTheLastPatternAndStartsAgain)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_Pattern);
    ASSERT_TRUE(pattern);
    const DWORD first = ApartmentThreadOf(pattern);
    // A call through the proxy: the mark colour and the raw data cross apartments.
    EXPECT_EQ(pattern->SetMarkColor(0x00445566u), S_OK);
    UINT mark = 0;
    EXPECT_EQ(pattern->GetMarkColor(&mark), S_OK);
    EXPECT_EQ(mark, 0x00445566u);
    CComPtr<IRawData> rawData;
    ASSERT_EQ(pattern->GetRawData(&rawData), S_OK);
    ASSERT_TRUE(rawData);
    EXPECT_EQ(rawData->SetResX(30.0), S_OK);
    double resX = 0;
    EXPECT_EQ(rawData->GetResX(&resX), S_OK);
    EXPECT_EQ(resX, 30.0);
    rawData.Release();
    EXPECT_EQ(DesignDocCanUnloadNow(), S_FALSE);
    EndPattern(pattern);
    EXPECT_TRUE(ApartmentEnded());

    pattern = MakePattern(CLSID_Pattern);
    ASSERT_TRUE(pattern);
    const DWORD second = ApartmentThreadOf(pattern);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(pattern->GetMarkColor(&mark), S_OK);
    EXPECT_EQ(mark, 0xFF000000u);
    EndPattern(pattern);
    EXPECT_TRUE(ApartmentEnded());
}

// While the apartment thread has not read its quit (here it waits in a call out to this thread,
// which serves no messages meanwhile), the module's lock count goes to 0 again and again, from
// patterns made in this apartment: one quit is posted, not one each time, so its queue does not
// fill up and the next request reaches it.
TEST(DesignDocApartment, AThreadBusyElsewhereGetsOneQuit)
{
    PatternHost host;
    CComPtr<IPattern> pattern = MakePattern(CLSID_Pattern);
    ASSERT_TRUE(pattern);
    CComPtr<IFwThreadProbe> probe = ProbeIn(pattern);
    ASSERT_TRUE(probe);
    probe.Release();
    EndPattern(pattern);
    for (int i = 0; i < 10050; ++i) {
        CComPtr<IPattern> local = MakePattern(CLSID_PatternInAnySTA);
        ASSERT_TRUE(local);
        EndPattern(local);
    }
    HRESULT hr = S_OK;
    pattern = MakePattern(CLSID_Pattern, &hr);
    EXPECT_EQ(hr, S_OK);
    if (pattern)
        EndPattern(pattern);
    EXPECT_TRUE(ApartmentEnded());
}

// The last pattern is ended on one thread while another asks for a new one: every request gets a
// working pattern, whether it meets the running thread, its quit, or its end.
TEST(DesignDocApartment, StopAndStartRaceLosesNoRequest)
{
    PatternHost host;
    const int baseline = ProcessThreads();
    CComPtr<IPattern> current;
    std::atomic<bool> failed{false};

    // Both workers stay in the multi-threaded apartment for all rounds, so the proxies pass between
    // them as they are.
    HANDLE go[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    HANDLE done[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    CComPtr<IPattern> next;
    std::atomic<bool> quit{false};
    std::atomic<int> finished{0};
    std::thread ender([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        while (WaitForSingleObject(go[0], 10000) == WAIT_OBJECT_0 && !quit) {
            EndPattern(current);
            SetEvent(done[0]);
        }
        CoUninitialize();
        ++finished;
    });
    std::thread requester([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        while (WaitForSingleObject(go[1], 10000) == WAIT_OBJECT_0 && !quit) {
            next = MakePattern(CLSID_Pattern);
            UINT mark = 0;
            if (!next || FAILED(next->GetMarkColor(&mark)) || mark != 0xFF000000u)
                failed = true;
            SetEvent(done[1]);
        }
        if (next)
            EndPattern(next);
        CoUninitialize();
        ++finished;
    });
    // The first pattern comes from the requester alone; then each round races an end and a
    // request.
    SetEvent(go[1]);
    ASSERT_TRUE(WaitDispatching(&done[1], 1, 10000));
    current = std::move(next);
    int rounds = 0;
    for (; rounds < 1000 && !failed; ++rounds) {
        SetEvent(go[0]);
        SetEvent(go[1]);
        ASSERT_TRUE(WaitDispatching(done, 2, 10000)) << "round " << rounds;
        current = std::move(next);
    }
    EXPECT_FALSE(failed) << "round " << rounds;
    EXPECT_EQ(rounds, 1000);
    // The last pattern goes with the requester.
    next = std::move(current);
    quit = true;
    SetEvent(go[0]);
    SetEvent(go[1]);
    // The last end calls this apartment's observer: it is served until both workers are done.
    EXPECT_TRUE(WaitUntil([&] { return finished.load() == 2; }, 10000));
    ender.join();
    requester.join();
    for (HANDLE h : {go[0], go[1], done[0], done[1]})
        CloseHandle(h);
    EXPECT_TRUE(ApartmentEnded());
    EXPECT_TRUE(WaitUntil([&] { return ProcessThreads() <= baseline; }));

    // A thread that cannot be made fails the request at once; the next one succeeds.
    win32::FailThreadCreation(0);
    HRESULT hr = S_OK;
    CComPtr<IPattern> refused = MakePattern(CLSID_Pattern, &hr);
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(refused);
    CComPtr<IPattern> accepted = MakePattern(CLSID_Pattern, &hr);
    EXPECT_EQ(hr, S_OK);
    ASSERT_TRUE(accepted);
    EndPattern(accepted);
    EXPECT_TRUE(ApartmentEnded());
}

}  // namespace
