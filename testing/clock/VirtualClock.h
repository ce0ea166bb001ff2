// VirtualClock: a clock for tests (win32::ClockSource) whose time moves only when something
// waits on it or a test moves it. Every Sleep, REALTIME_Delay, REALTIME_DelayUS and
// DelayMicroseconds through it returns at once and advances monotonic and wall time by the
// asked amount, so code that sleeps for seconds runs in microseconds and a test can check how
// long it would have waited. Wall time starts at 2026-01-01 00:00:00 UTC.
//
// ScopedVirtualClock installs one for its own life. Time, counters and the observer may be used
// from any thread; set the observer before other threads use the clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/win32/Clock.h"

namespace testing_support {

class VirtualClock : public win32::ClockSource {
public:
    // Called for every delay with the time it began and its length, in nanoseconds.
    using DelayObserver = std::function<void(uint64_t start, uint64_t nanoseconds)>;

    VirtualClock();

    uint64_t MonotonicNanoseconds() override;
    uint64_t SystemFileTime() override;
    // Advances by the delay at once and tells the observer; 0 (a yield) advances nothing.
    void Delay(uint64_t nanoseconds) override;

    // Moves time on without counting a delay (the cost of an access, a test's own step).
    void Advance(uint64_t nanoseconds);
    // Nanoseconds since the clock was made.
    uint64_t Elapsed() const;
    // Delays so far and their total length in nanoseconds.
    uint64_t DelayCount() const { return delayCount_.load(); }
    uint64_t DelayedNanoseconds() const { return delayed_.load(); }

    void SetDelayObserver(DelayObserver observer) { observer_ = std::move(observer); }

private:
    static constexpr uint64_t kStart = 1'000'000'000'000ull;  // 1000 s: far from 0, as a booted system
    std::atomic<uint64_t> now_{kStart};
    std::atomic<uint64_t> delayCount_{0};
    std::atomic<uint64_t> delayed_{0};
    DelayObserver observer_;
};

class ScopedVirtualClock : public VirtualClock {
public:
    ScopedVirtualClock() : install_(*this) {}

private:
    win32::ScopedClock install_;
};

}  // namespace testing_support
