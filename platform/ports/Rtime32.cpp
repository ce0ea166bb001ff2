// RTIME32 over the replaceable clock.
#include "platform/ports/Rtime32.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/win32/Clock.h"

namespace {

constexpr uint64_t kNanosecondsPerMillisecond = 1'000'000;
// Delays up to this long spin all the way; longer ones sleep until this much is left.
constexpr uint64_t kSpinNanoseconds = 2 * kNanosecondsPerMillisecond;
// The base kept with a test clock when none was stored.
constexpr DWORD kNominalBase = 100'000;

std::atomic<DWORD> g_delayBase{0};

bool RealClockInstalled()
{
    return &win32::CurrentClock() == &win32::RealClock();
}

uint64_t Now()
{
    return win32::RealClock().MonotonicNanoseconds();
}

// One round of the calibrated loop: a volatile counter the compiler cannot drop.
void SpinRounds(uint64_t rounds)
{
    volatile uint64_t counter = 0;
    for (uint64_t i = 0; i < rounds; ++i)
        counter = counter + 1;
}

void DelayNanoseconds(uint64_t nanoseconds)
{
    if (!RealClockInstalled()) {
        win32::CurrentClock().Delay(nanoseconds);
        return;
    }
    const uint64_t deadline = Now() + nanoseconds;
    if (nanoseconds > kSpinNanoseconds)
        win32::RealClock().Delay(nanoseconds - kSpinNanoseconds);
    while (Now() < deadline) {
    }
}

// Rounds of SpinRounds per millisecond, measured over about a millisecond of real time.
DWORD MeasureBase(DWORD start)
{
    // A stored base from a much faster computer must not spin for seconds.
    uint64_t rounds = start != 0 ? std::min<uint64_t>(start, 50'000'000) : 10'000;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const uint64_t begin = Now();
        SpinRounds(rounds);
        const uint64_t elapsed = Now() - begin;
        // Too short to measure well: try again with more rounds.
        if (elapsed < kNanosecondsPerMillisecond / 2 && rounds < (uint64_t{1} << 32)) {
            rounds *= elapsed > 0 ? std::max<uint64_t>(2, kNanosecondsPerMillisecond / elapsed) : 16;
            continue;
        }
        const uint64_t perMillisecond = rounds * kNanosecondsPerMillisecond / std::max<uint64_t>(elapsed, 1);
        return static_cast<DWORD>(std::clamp<uint64_t>(perMillisecond, 1, 0xFFFFFFFFu));
    }
    return static_cast<DWORD>(std::clamp<uint64_t>(rounds, 1, 0xFFFFFFFFu));
}

}  // namespace

extern "C" {

void REALTIME_Delay(DWORD ms)
{
    DelayNanoseconds(static_cast<uint64_t>(ms) * kNanosecondsPerMillisecond);
}

void REALTIME_DelayUS(DWORD us)
{
    DelayNanoseconds(static_cast<uint64_t>(us) * 1000);
}

DWORD REALTIME_GetSystemTickCount()
{
    return GetTickCount();
}

DWORD REALTIME_InitDelay(DWORD base)
{
    const DWORD calibrated = RealClockInstalled() ? MeasureBase(base) : (base != 0 ? base : kNominalBase);
    g_delayBase.store(calibrated, std::memory_order_relaxed);
    return calibrated;
}

DWORD REALTIME_GetDelayBase()
{
    return g_delayBase.load(std::memory_order_relaxed);
}

}  // extern "C"
