// RTIME32 over the replaceable clock: the virtual clock advances at once, the real one waits.
#include <gtest/gtest.h>

#include <time.h>

#include "testing/clock/VirtualClock.h"
#include "platform/ports/Rtime32.h"
#include "platform/win32/Clock.h"

namespace {

// Reads the system clock directly, so real time can be measured even while a virtual clock is
// installed.
uint64_t MonotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(now.tv_nsec);
}

TEST(Realtime, VirtualClockAdvancesAtOnceOnEveryDelay)
{
    testing_support::ScopedVirtualClock clock;
    const DWORD ticks = REALTIME_GetSystemTickCount();
    const uint64_t realStart = MonotonicNow();
    REALTIME_Delay(4000);
    EXPECT_EQ(ticks + 4000, REALTIME_GetSystemTickCount());
    REALTIME_DelayUS(1500);
    Sleep(10);
    // The sum is 4 011 500 000 ns, which still fits the 32-bit unsigned arithmetic used here (at
    // most 4 294 967 295). Sleep counts too, as it runs on the same clock.
    EXPECT_EQ(4000u * 1'000'000 + 1'500'000 + 10'000'000, clock.DelayedNanoseconds());
    EXPECT_EQ(3u, clock.DelayCount());
    EXPECT_EQ(GetTickCount(), REALTIME_GetSystemTickCount());
    // Four seconds of delay took far less than one of real time.
    EXPECT_LT(MonotonicNow() - realStart, 1'000'000'000ull);
}

TEST(Realtime, RealDelaysLastAtLeastTheirTime)
{
    // The first two delays are below the 2 ms spin limit and busy-wait throughout; 2500 us sleeps
    // for 0.5 ms first and spins the rest.
    for (DWORD us : {10u, 200u, 2500u}) {
        SCOPED_TRACE(us);
        const uint64_t start = MonotonicNow();
        REALTIME_DelayUS(us);
        EXPECT_GE(MonotonicNow() - start, us * 1000ull);
    }
    const uint64_t start = MonotonicNow();
    REALTIME_Delay(3);
    EXPECT_GE(MonotonicNow() - start, 3'000'000ull);
}

TEST(Realtime, InitDelayReturnsTheBaseItKeeps)
{
    const DWORD measured = REALTIME_InitDelay(0);
    EXPECT_GT(measured, 0u);
    EXPECT_EQ(measured, REALTIME_GetDelayBase());
    // Starting from a stored base measures again.
    const DWORD again = REALTIME_InitDelay(measured);
    // Two measurements may differ, so the new base is compared with the kept one and not with the
    // first.
    EXPECT_EQ(again, REALTIME_GetDelayBase());

    // From here on a virtual clock is installed, so the given base is kept unmeasured and no
    // virtual time passes.
    testing_support::ScopedVirtualClock clock;
    EXPECT_EQ(1234u, REALTIME_InitDelay(1234));
    EXPECT_EQ(1234u, REALTIME_GetDelayBase());
    EXPECT_EQ(0u, clock.Elapsed());
}

}  // namespace
