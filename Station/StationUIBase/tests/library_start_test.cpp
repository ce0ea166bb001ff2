// The library start: its work once whatever the threads, under the library's module state; its
// end only after a start that asked for it; the profile key for each new application object.
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Station/StationUIBase/LibraryStart.h"
#include "Station/StationUIBase/RegistryKey.h"

namespace {

using station_ui_base::LibraryStart;

// Counts and records what the start and end work do when a LibraryStart is entered and ended.
// Enter runs the start work on the first call only, and the result of that work decides whether
// End runs the end work. Independently of this, each Enter looks at the current application object
// and offers it the library's registry key once. The work functions report through globals, which
// a test resets before it relies on them.
std::atomic<int> g_starts{0};
std::atomic<bool> g_startFinished{false};

bool SlowStart()
{
    ++g_starts;
    // Holds the start open so that the other first calls meet it running.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Set last, after the pause, so a thread that comes back from Enter without waiting still
    // finds it false.
    g_startFinished = true;
    return true;
}

TEST(LibraryStartTest, ConcurrentFirstCallsRunTheStartOnceAndWaitForIt)
{
    static LibraryStart start(nullptr, &SlowStart, nullptr);
    constexpr int kThreads = 8;
    std::latch go(kThreads);
    std::atomic<int> returnedEarly{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // Holds each thread until all eight have arrived, so that their calls to Enter fall
            // together.
            go.arrive_and_wait();
            start.Enter();
            if (!g_startFinished)
                ++returnedEarly;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, g_starts);
    EXPECT_EQ(0, returnedEarly);
    start.Enter();
    EXPECT_EQ(1, g_starts);
}

AFX_MODULE_STATE* g_stateInWork = nullptr;

bool RecordStateAtStart()
{
    g_stateInWork = AfxGetModuleState();
    return true;
}

void RecordStateAtEnd() { g_stateInWork = AfxGetModuleState(); }

TEST(LibraryStartTest, StartAndEndRunUnderTheLibrarysModuleState)
{
    static LibraryStart start(nullptr, &RecordStateAtStart, &RecordStateAtEnd);
    AFX_MODULE_STATE caller("caller");
    // Makes the caller's state current for the rest of the test. The work can then see the
    // library's state only if Enter and End switch to it themselves, and they must switch back.
    AFX_MANAGE_STATE(&caller);

    start.Enter();
    EXPECT_EQ(AfxGetStaticModuleState(), g_stateInWork);
    EXPECT_EQ(&caller, AfxGetModuleState());

    // Cleared so that the next comparison cannot pass on the value the start left.
    g_stateInWork = nullptr;
    start.End();
    EXPECT_EQ(AfxGetStaticModuleState(), g_stateInWork);
    EXPECT_EQ(&caller, AfxGetModuleState());
}

int g_ends = 0;
bool StartSucceeds() { return true; }
bool StartFails() { return false; }
void CountEnd() { ++g_ends; }

TEST(LibraryStartTest, TheEndRunsOnlyAfterAStartThatAskedForIt)
{
    struct Case {
        const char* what;
        LibraryStart::StartWork start;
        LibraryStart::EndWork end;
        bool enter;
        int ends;
    };
    // The true or false returned by the start work is the request for the end. Without start work
    // there is no request, so the end work does not run even after Enter.
    const Case cases[] = {
        {"start asked for the end", &StartSucceeds, &CountEnd, true, 1},
        {"start did not", &StartFails, &CountEnd, true, 0},
        {"never started", &StartSucceeds, &CountEnd, false, 0},
        {"no end work", &StartSucceeds, nullptr, true, 0},
        {"no work at all", nullptr, &CountEnd, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ends = 0;
        // A new object for each row, since one object runs its start work only once.
        auto start = std::make_unique<LibraryStart>(nullptr, c.start, c.end);
        if (c.enter)
            start->Enter();
        start->End();
        EXPECT_EQ(c.ends, g_ends);
    }
}

TEST(LibraryStartTest, WorkSetAtLoadIsTheWorkThatRuns)
{
    g_ends = 0;
    static LibraryStart start;
    // Has to come before the first Enter, which is the call that runs the start work.
    start.SetWork(&StartSucceeds, &CountEnd);
    start.Enter();
    start.End();
    EXPECT_EQ(1, g_ends);
}

TEST(LibraryStartTest, EachNewApplicationObjectGetsTheKeyOnce)
{
    static LibraryStart start("TarvoTrv");
    CWinApp first("First");
    start.Enter();
    EXPECT_STREQ("TarvoTrv", first.m_pszRegistryKey);

    // The same object is not offered the key again.
    DropRegistryKey(&first);
    start.Enter();
    EXPECT_EQ(nullptr, first.m_pszRegistryKey);

    // An object that already has a key keeps it.
    auto second = std::make_unique<CWinApp>("Second");
    second->SetRegistryKey("Own");
    // The start work is long done, but Enter still checks the application object on each call;
    // this one is new and is passed over because it has a key.
    start.Enter();
    EXPECT_STREQ("Own", second->m_pszRegistryKey);

    auto third = std::make_unique<CWinApp>("Third");
    start.Enter();
    EXPECT_STREQ("TarvoTrv", third->m_pszRegistryKey);
}

TEST(LibraryStartTest, AKeyGivenByTheStartIsNotGivenAgain)
{
    static LibraryStart start("TarvoTrv");
    CWinApp app("Keyed");
    // Marks the current application object as served, so the Enter below leaves its key null
    // although the library has one to give.
    start.NoteApplicationKeyed();
    start.Enter();
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);
}

TEST(LibraryStartTest, ALibraryWithoutAKeyGivesNone)
{
    static LibraryStart start;
    CWinApp app("Unkeyed");
    start.Enter();
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);
}

}  // namespace
