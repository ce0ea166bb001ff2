// RTIME32: the real-time delays and the millisecond tick count of the machine layers, over the
// one clock of platform/win32 (Clock.h), the same that GetTickCount and Sleep use.
//
// With the real clock, short delays busy-wait on CLOCK_MONOTONIC and long ones sleep to just
// before their end and spin the rest, so a delay is never shorter than asked and rarely much
// longer. With any other installed clock (testing/clock/VirtualClock.h) every delay goes to that
// clock, which advances at once. The delay base is the count of spin-loop rounds per millisecond
// of this computer; the delays themselves always measure time by the clock, never by the count.
// Safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

#define RTIME32_API __attribute__((visibility("default")))

extern "C" {

// Return after at least ms milliseconds or us microseconds.
RTIME32_API void REALTIME_Delay(DWORD ms);
RTIME32_API void REALTIME_DelayUS(DWORD us);
// Milliseconds since an arbitrary start (the clock's tick count, wrapping after 2^32).
RTIME32_API DWORD REALTIME_GetSystemTickCount();
// Calibrates the spin loop, starting from a stored base (0: none), and returns the base, which
// REALTIME_GetDelayBase then gives. With a test clock nothing is measured: the stored base
// (or a nominal one for 0) is kept.
RTIME32_API DWORD REALTIME_InitDelay(DWORD base);
RTIME32_API DWORD REALTIME_GetDelayBase();

}  // extern "C"
