// The one clock of the system: monotonic time (tick counts, the performance counter, sleeps
// and delays) and wall time (system and local time, file times, the C runtime's time).
//
// Every reading and every sleep goes through the installed ClockSource, by default the real
// one. A test installs its own (testing/clock/VirtualClock.h, or any ClockSource) to make time
// deterministic: a virtual clock advances on every sleep and delay instead of blocking. Install
// a source before starting threads that read it and restore the previous one after they ended;
// the sources themselves must be safe for concurrent use (the real one is). Waits on events
// with a time-out (Sync.h) do not use this clock.
#pragma once

#include <cstdint>

#include "platform/win32/WinTypes.h"

namespace win32 {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Nanoseconds since an arbitrary fixed start; never goes back.
    virtual uint64_t MonotonicNanoseconds() = 0;
    // Wall time (UTC) in 100-nanosecond units since 1601-01-01, the FILETIME scale.
    virtual uint64_t SystemFileTime() = 0;
    // Blocks (or, for a virtual clock, advances) for at least the given nanoseconds; 0 yields.
    virtual void Delay(uint64_t nanoseconds) = 0;
};

// The real clock: CLOCK_MONOTONIC, the system's wall time, nanosleep.
ClockSource& RealClock();
// The installed source (the real one unless a test installed another).
ClockSource& CurrentClock();
// Installs `source` (null: the real clock) and returns the previous one.
ClockSource* InstallClock(ClockSource* source);

// Installs a source for the life of the object and restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(ClockSource& source) : previous_(InstallClock(&source)) {}
    ~ScopedClock() { InstallClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    ClockSource* previous_;
};

// Seconds since 1970-01-01 UTC from the current clock (the C runtime's `time`).
int64_t UnixTimeNow();

// Busy-wait-grade delay in microseconds through the current clock (for delays shorter than a
// millisecond; returns after at least `microseconds`).
void DelayMicroseconds(uint64_t microseconds);

}  // namespace win32

// Milliseconds since an arbitrary start, wrapping after 2^32 (about 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The counter in ticks of QueryPerformanceFrequency (nanoseconds here). Always TRUE except for
// a null pointer (FALSE, ERROR_NOACCESS).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Sleeps for at least `milliseconds` through the current clock; 0 gives up the rest of the
// time slice, INFINITE never returns on the real clock.
void Sleep(DWORD milliseconds);

// Wall time from the current clock: UTC, local (the TZ of the process), and as a FILETIME.
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);

// Conversions between FILETIME and SYSTEMTIME (years 1601..30827), and between UTC and local
// file times with the process's time zone rules. FALSE with ERROR_INVALID_PARAMETER for a
// null pointer or a value out of range (month 13, day 31 of April, ...).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime);
