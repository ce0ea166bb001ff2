/*
 * Derives both clocks from one atomic nanosecond counter, so monotonic and wall time move
 * together. Delay and Advance both add to it, but only Delay counts and reports.
 */
#include "testing/clock/VirtualClock.h"

namespace testing_support {
namespace {

// 2026-01-01 00:00:00 UTC in 100-ns units since 1601-01-01.
constexpr uint64_t kWallStart = (11'644'473'600ull + 1'767'225'600ull) * 10'000'000ull;

}  // namespace

VirtualClock::VirtualClock() = default;

uint64_t VirtualClock::MonotonicNanoseconds()
{
    return now_.load(std::memory_order_acquire);
}

uint64_t VirtualClock::SystemFileTime()
{
    // Wall time ticks in 100 ns units: 250 ns elapsed adds 2.
    return kWallStart + Elapsed() / 100;
}

void VirtualClock::Delay(uint64_t nanoseconds)
{
    const uint64_t start = now_.fetch_add(nanoseconds, std::memory_order_acq_rel);
    delayCount_.fetch_add(1, std::memory_order_relaxed);
    delayed_.fetch_add(nanoseconds, std::memory_order_relaxed);
    // Runs on the delaying thread, after time has already moved on.
    if (observer_)
        observer_(start, nanoseconds);
}

void VirtualClock::Advance(uint64_t nanoseconds)
{
    now_.fetch_add(nanoseconds, std::memory_order_acq_rel);
}

uint64_t VirtualClock::Elapsed() const
{
    return now_.load(std::memory_order_acquire) - kStart;
}

}  // namespace testing_support
