// Kernel time under the virtual clock: waits that end by their time-out after the virtual time
// they asked for, deadlocks reported with the waits they name, waits at raised level as bug
// checks, and the objects' wake-up rules across threads.
#include <gtest/gtest.h>

#include <thread>

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Interrupt.h"
#include "platform/kernel/Pool.h"
#include "testing/kernel/KernelTestBed.h"

namespace {

using namespace kernel;

// Runs waits, threads, timers and deferred calls on a test bed built anew for each test, with a
// clock that counts virtual nanoseconds. Time moves on only when the participating threads are
// blocked, so elapsed times can be compared exactly and long waits cost no real time. That holds
// only if blocking goes through the framework's own waits, which is why threads are ended with
// SystemThread's Wait. The last test stands outside the fixture and uses the real clock.
class KernelTime : public ::testing::Test {
protected:
    testing_support::KernelTestBed bed_{{}};
};

TEST_F(KernelTime, A600SecondWaitTimesOutAfter600VirtualSeconds)
{
    Event event(EventType::Notification, false, "never set");
    const uint64_t start = bed_.Clock().Elapsed();
    EXPECT_EQ(event.Wait(Timeout::RelativeMs(600'000)), STATUS_TIMEOUT);
    // 600,000 ms times 1,000,000 ns.
    EXPECT_EQ(bed_.Clock().Elapsed() - start, 600'000'000'000u);
}

TEST_F(KernelTime, TimeoutsOfEachForm)
{
    struct Case {
        const char* name;
        Timeout timeout;
        uint64_t elapsed;
    };
    // Relative100ns counts units of 100 ns, so 25 of them are 2,500 ns. A zero wait and an
    // absolute time already past both time out without moving the clock.
    const Case cases[] = {
        {"poll", Timeout::RelativeMs(0), 0},
        {"relative", Timeout::Relative100ns(25), 2500},
        {"absolute in the past", Timeout::Absolute(0x00000000FFFFFFFFll), 0},
    };
    for (const Case& c : cases) {
        // The count starts at 0 and nothing releases it, so the time-out is the only way out of
        // the wait.
        Semaphore semaphore(0, 1, "empty");
        const uint64_t start = bed_.Clock().Elapsed();
        EXPECT_EQ(semaphore.Wait(c.timeout), STATUS_TIMEOUT) << c.name;
        EXPECT_EQ(bed_.Clock().Elapsed() - start, c.elapsed) << c.name;
    }
    const uint64_t start = bed_.Clock().Elapsed();
    // Running its full time is success for a delay, unlike a wait, which reports STATUS_TIMEOUT.
    EXPECT_EQ(DelayExecution(Timeout::RelativeMs(5)), STATUS_SUCCESS);
    StallExecution(7);
    // 5 ms of delay and 7 microseconds of stall: 5,000,000 + 7,000 ns.
    EXPECT_EQ(bed_.Clock().Elapsed() - start, 5'007'000u);
}

TEST_F(KernelTime, TwoThreadsWaitingOnEachOtherAreReportedAsADeadlock)
{
    // The names matter: the report is searched for them below. Each says which thread would have
    // set the event.
    Event a(EventType::Synchronization, false, "event set by the second thread");
    Event b(EventType::Synchronization, false, "event set by the first thread");
    NTSTATUS first = STATUS_SUCCESS;
    NTSTATUS second = STATUS_SUCCESS;
    std::shared_ptr<SystemThread> t1, t2;
    ASSERT_EQ(SystemThread::Create(
                  [&] {
                      // Waits without a deadline, and the Set that would free the other thread
                      // comes only after it. Neither thread can get there until the scheduler ends
                      // the waits with STATUS_POSSIBLE_DEADLOCK.
                      first = a.Wait();
                      b.Set();
                  },
                  &t1),
              STATUS_SUCCESS);
    ASSERT_EQ(SystemThread::Create(
                  [&] {
                      second = b.Wait();
                      a.Set();
                  },
                  &t2),
              STATUS_SUCCESS);
    // The test thread waits for their end inside the framework, so the scheduler sees every
    // participant blocked without a deadline.
    t1->Wait();
    // Both threads write to locals of this test by reference, so both must have ended before the
    // results are read.
    t2->Wait();
    t1.reset();
    t2.reset();
    EXPECT_EQ(first, STATUS_POSSIBLE_DEADLOCK);
    EXPECT_EQ(second, STATUS_POSSIBLE_DEADLOCK);
    const auto reports = bed_.Deadlocks();
    ASSERT_FALSE(reports.empty());
    // One report has to name both waits, so both searches use the first entry.
    EXPECT_NE(reports[0].find("Wait on event set by the second thread"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("Wait on event set by the first thread"), std::string::npos) << reports[0];
}

TEST_F(KernelTime, AWaitUnderASpinLockIsABugCheckNamingTheCall)
{
    SpinLock lock;
    // Already set, so the wait could succeed at once; the bug check must come from the level
    // alone, not from having to block.
    Event event(EventType::Notification, true, "set");
    lock.Lock();
    try {
        event.Wait();
        FAIL() << "no bug check";
    } catch (const BugCheckError& e) {
        EXPECT_NE(e.text.find("Wait called at DISPATCH_LEVEL"), std::string::npos) << e.text;
    }
    // The exception left the lock held. Unlocking must also bring the level back to passive, which
    // the next check confirms and the following block relies on.
    lock.Unlock();
    EXPECT_EQ(CurrentLevel(), Level::Passive);
    // Paged memory may not be allocated at dispatch level. The guard releases the lock as the
    // exception unwinds.
    EXPECT_THROW(
        {
            SpinLockGuard guard(lock);
            AllocatePool(PoolType::Paged, 16);
        },
        BugCheckError);
}

TEST_F(KernelTime, NotificationWakesEveryWaiterSynchronizationOne)
{
    for (EventType type : {EventType::Notification, EventType::Synchronization}) {
        Event event(type, false, "gate");
        std::atomic<int> woke{0};
        std::vector<std::shared_ptr<SystemThread>> waiters(3);
        // System threads join the scheduler before Create returns, so this thread's delay cannot
        // let time move before all three block.
        for (auto& t : waiters)
            ASSERT_EQ(SystemThread::Create(
                          [&] {
                              // The long time-out lets the waiters that are not woken finish by
                              // themselves; with no deadline they would be stuck and the joins
                              // below could not end normally.
                              if (event.Wait(Timeout::RelativeMs(10'000)) == STATUS_SUCCESS)
                                  ++woke;
                          },
                          &t),
                      STATUS_SUCCESS);
        // The delay can end only after all three waiters have blocked, so Set finds them all
        // waiting.
        DelayExecution(Timeout::RelativeMs(1));
        event.Set();
        for (auto& t : waiters)
            t->Wait();
        // A notification event stays set and frees all three. A synchronization event resets as it
        // frees one, and the other two time out.
        EXPECT_EQ(woke.load(), type == EventType::Notification ? 3 : 1);
    }
}

TEST_F(KernelTime, TimerExpiresAtItsDueTimeAndScheduledEventsFire)
{
    Timer timer("one shot");
    timer.Set(Timeout::RelativeMs(250));
    EXPECT_FALSE(timer.Expired());
    const uint64_t start = bed_.Clock().Elapsed();
    // This wait has no time-out of its own, yet it is no deadlock, since the timer's due time lies
    // ahead.
    EXPECT_EQ(timer.Wait(), STATUS_SUCCESS);
    EXPECT_EQ(bed_.Clock().Elapsed() - start, 250'000'000u);
    EXPECT_TRUE(timer.Expired());

    Event done(EventType::Notification, false, "scheduled");
    ScheduleEvent(3'000'000, [&] { done.Set(); });
    EXPECT_EQ(done.Wait(Timeout::RelativeMs(10)), STATUS_SUCCESS);
    // Counted from before the timer wait: 250 ms + 3 ms. It shows that the event ended the wait,
    // not the 10 ms limit.
    EXPECT_EQ(bed_.Clock().Elapsed() - start, 253'000'000u);
}

TEST_F(KernelTime, ASystemThreadIsAParticipantUntilItsEnd)
{
    Semaphore s(0, 1, "handed over");
    std::shared_ptr<SystemThread> thread;
    ASSERT_EQ(SystemThread::Create(
                  [&] {
                      // With both threads blocked, the clock goes to the nearer deadline, 40 ms,
                      // so the release comes well before the 1,000 ms limit.
                      DelayExecution(Timeout::RelativeMs(40));
                      s.Release();
                  },
                  &thread),
              STATUS_SUCCESS);
    EXPECT_EQ(s.Wait(Timeout::RelativeMs(1000)), STATUS_SUCCESS);
    // The thread uses the semaphore by reference, so it must end before this scope does.
    EXPECT_EQ(thread->Wait(), STATUS_SUCCESS);
}

TEST_F(KernelTime, ADpcRunsOnceTheLevelFallsAndIsNeverQueuedTwice)
{
    int runs = 0;
    Dpc dpc([&](void*, void*) { ++runs; });
    // Raising the level holds the queued call back, which makes the checks between here and the
    // restore predictable.
    const Level previous = SetLevel(Level::Dispatch);
    EXPECT_TRUE(dpc.Queue(nullptr, nullptr));
    // The first request is still pending, so the second is refused and adds no further run.
    EXPECT_FALSE(dpc.Queue(nullptr, nullptr));
    EXPECT_EQ(runs, 0);
    // Lowering the level runs the pending call before SetLevel returns, so the count can be
    // checked straight away.
    SetLevel(previous);
    EXPECT_EQ(runs, 1);
}

}  // namespace

namespace {

// Without the test bed the scheduled callback has to arrive by real time, from another thread.
TEST(KernelRealTime, ScheduledEventsRunOnTheClockThread)
{
    kernel::Event done(kernel::EventType::Notification, false, "real-clock event");
    kernel::ScheduleEvent(1'000'000, [&] { done.Set(); });
    // The event is due after 1 ms; the 10 s is only an upper bound that gives a slow machine room.
    EXPECT_EQ(done.Wait(kernel::Timeout::RelativeMs(10'000)), kernel::STATUS_SUCCESS);
}

}  // namespace
