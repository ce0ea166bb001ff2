/*
 * Tests the time functions mostly on a fake clock, so that exact values can be expected and no
 * test has to wait. ScopedClock installs a FakeClock for a scope; the tick counts, the performance
 * counter, the wall time and Sleep then all go through it, and a sleep just moves it on. Local
 * time also depends on the process-wide TZ variable, which ScopedTimeZone sets and puts back.
 * Conversions between FILETIME and SYSTEMTIME need no clock and run on tables of dates.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/win32/Clock.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// A clock that stands still until slept on.
class FakeClock : public win32::ClockSource {
public:
    uint64_t MonotonicNanoseconds() override { return monotonic.load(); }
    uint64_t SystemFileTime() override { return wall.load(); }
    // Moves both clocks on by the same time. The wall clock counts units of 100 ns, so a remainder
    // below that is dropped from it on each call.
    void Delay(uint64_t nanoseconds) override
    {
        monotonic += nanoseconds;
        wall += nanoseconds / 100;
        ++delays;
    }
    std::atomic<uint64_t> monotonic{0};
    std::atomic<uint64_t> wall{0};
    std::atomic<int> delays{0};
};

// Sets TZ for the life of the object.
class ScopedTimeZone {
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. tzset
    // makes the C library take up the new zone. The environment belongs to the whole process, so
    // no other thread may use it meanwhile.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set, which the destructor must restore by unsetting it: an empty TZ is
    // not the same as none.
    std::optional<std::string> previous_;
};

// FILETIME ticks of 100 ns between 1601-01-01 and 1970-01-01, which are 11,644,473,600 seconds.
constexpr uint64_t kUnixEpoch = 116444736000000000ull;

TEST(Clock, TickCountsAndCounterFollowTheInstalledSource)
{
    FakeClock fake;
    fake.monotonic = 5'000'000'000ull; // 5 s
    {
        win32::ScopedClock scoped(fake);
        EXPECT_EQ(GetTickCount(), 5000u);
        EXPECT_EQ(GetTickCount64(), 5000u);
        LARGE_INTEGER count, frequency;
        ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
        ASSERT_TRUE(QueryPerformanceCounter(&count));
        // Dividing by the frequency gives whole seconds, so the test does not depend on which
        // frequency the layer reports.
        EXPECT_EQ(count.QuadPart / frequency.QuadPart, 5);

        // Sleep goes through the source, so a virtual clock advances instead of blocking.
        Sleep(250);
        EXPECT_EQ(GetTickCount(), 5250u);
        win32::DelayMicroseconds(1466);
        // 5250 ms and 1466 microseconds are 5,251,466,000 ns: the delay is passed on without
        // rounding to milliseconds.
        EXPECT_EQ(fake.monotonic.load(), 5'251'466'000ull);
        Sleep(0);
        // Sleep(250), the microsecond delay and Sleep(0): even a sleep of zero reaches the source.
        EXPECT_EQ(fake.delays.load(), 3);

        // The 32-bit tick count wraps after 2^32 ms; the 64-bit one does not.
        fake.monotonic = ((1ull << 32) + 7) * 1'000'000ull;
        EXPECT_EQ(GetTickCount(), 7u);
        EXPECT_EQ(GetTickCount64(), (1ull << 32) + 7);
    }
    // The end of the scope has put the real clock back.
    EXPECT_EQ(&win32::CurrentClock(), &win32::RealClock());
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(Clock, RealClockMovesForward)
{
    ULONGLONG before = GetTickCount64();
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    // Puts a real pause between the two readings, so the counter must have grown strictly; the
    // coarser tick count is only required not to go back.
    Sleep(2);
    QueryPerformanceCounter(&b);
    EXPECT_GT(b.QuadPart, a.QuadPart);
    EXPECT_GE(GetTickCount64(), before);
    // Wall time is after 2020.
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // 1,577,836,800 is 2020-01-01 in Unix seconds, brought to FILETIME by ten million ticks a
    // second and the epoch offset.
    EXPECT_GT(ticks, kUnixEpoch + 1'577'836'800ull * 10'000'000ull);
}

TEST(Clock, WallTimeInUtcAndLocal)
{
    FakeClock fake;
    // 2024-07-15 13:45:30.250 UTC (a Monday).
    fake.wall = kUnixEpoch + 1'721'051'130ull * 10'000'000ull + 2'500'000ull;
    win32::ScopedClock scoped(fake);
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wYear, 2024);
    EXPECT_EQ(utc.wMonth, 7);
    EXPECT_EQ(utc.wDay, 15);
    EXPECT_EQ(utc.wDayOfWeek, 1);
    EXPECT_EQ(utc.wHour, 13);
    EXPECT_EQ(utc.wMinute, 45);
    EXPECT_EQ(utc.wSecond, 30);
    EXPECT_EQ(utc.wMilliseconds, 250);
    // Whole seconds only; the 250 ms are dropped.
    EXPECT_EQ(win32::UnixTimeNow(), 1'721'051'130);

    {
        // Central European summer time: two hours ahead in July.
        ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        // Offsets in TZ count westwards, so CET-1 is one hour ahead of UTC, and summer time adds
        // the second: 13:45 becomes 15:45.
        SYSTEMTIME local;
        GetLocalTime(&local);
        EXPECT_EQ(local.wHour, 15);
        EXPECT_EQ(local.wMinute, 45);
        FILETIME utcFile, localFile, back;
        // The fake clock stands still, so this is the same instant as above and the way back must
        // meet it to the tick.
        GetSystemTimeAsFileTime(&utcFile);
        ASSERT_TRUE(FileTimeToLocalFileTime(&utcFile, &localFile));
        SYSTEMTIME converted;
        ASSERT_TRUE(FileTimeToSystemTime(&localFile, &converted));
        EXPECT_EQ(converted.wHour, 15);
        ASSERT_TRUE(LocalFileTimeToFileTime(&localFile, &back));
        EXPECT_EQ(back.dwLowDateTime, utcFile.dwLowDateTime);
        EXPECT_EQ(back.dwHighDateTime, utcFile.dwHighDateTime);
    }
    {
        // Past midnight in a zone behind UTC the local date is the previous day.
        fake.wall = kUnixEpoch + 1'721'001'600ull * 10'000'000ull; // 2024-07-15 00:00:00 UTC
        ScopedTimeZone zone("EST5");
        SYSTEMTIME local;
        GetLocalTime(&local);
        // Five hours before midnight on Monday the 15th is 19:00 on Sunday the 14th, so the day of
        // the week has to move along with the date.
        EXPECT_EQ(local.wDay, 14);
        EXPECT_EQ(local.wHour, 19);
        EXPECT_EQ(local.wDayOfWeek, 0);
    }
}

TEST(Clock, FileTimeAndSystemTimeConvertBothWays)
{
    // The dates sit on the edges of the calendar: the start of each epoch, 29 February in 2000, a
    // leap year because 400 divides it, the last millisecond of 2024, and 1 March 2100, a year
    // without a leap day.
    struct Case {
        uint64_t ticks;
        SYSTEMTIME time; // year, month, day of week, day, hour, minute, second, ms
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {kUnixEpoch, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {kUnixEpoch + 951'782'400ull * 10'000'000ull, {2000, 2, 2, 29, 0, 0, 0, 0}},
        {kUnixEpoch + 1'735'689'599ull * 10'000'000ull + 9'990'000ull, {2024, 12, 2, 31, 23, 59, 59, 999}},
        {kUnixEpoch + 4'107'542'400ull * 10'000'000ull, {2100, 3, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.wYear);
        // The first field is the low half, to which the cast cuts the ticks; the shift gives the
        // high half.
        FILETIME file{static_cast<DWORD>(c.ticks), static_cast<DWORD>(c.ticks >> 32)};
        SYSTEMTIME got;
        ASSERT_TRUE(FileTimeToSystemTime(&file, &got));
        // SYSTEMTIME is eight 16-bit fields without padding, so comparing memory compares every
        // field, the day of the week included.
        EXPECT_EQ(std::memcmp(&got, &c.time, sizeof(got)), 0)
            << got.wYear << "-" << got.wMonth << "-" << got.wDay << " dow " << got.wDayOfWeek << " " << got.wHour
            << ":" << got.wMinute << ":" << got.wSecond << "." << got.wMilliseconds;
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
        EXPECT_EQ(back.dwLowDateTime, file.dwLowDateTime);
        EXPECT_EQ(back.dwHighDateTime, file.dwHighDateTime);
    }

    SYSTEMTIME bad[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0},  // not a leap year
        {1900, 2, 0, 29, 0, 0, 0, 0},  // nor is 1900
        {2024, 4, 0, 31, 0, 0, 0, 0},  // April has 30 days
        {2024, 13, 0, 1, 0, 0, 0, 0},  // month 13
        {1600, 12, 0, 31, 0, 0, 0, 0}, // before FILETIME begins
        {2024, 1, 0, 1, 24, 0, 0, 0},  // hour 24
        {2024, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const SYSTEMTIME& t : bad) {
        FILETIME out;
        // Clears the error of the previous entry, so the code checked below was set by this very
        // call.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&t, &out)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // This sets bit 63 of the tick count; a FILETIME from there on is out of range for the
    // conversion.
    FILETIME topBit{0, 0x80000000u};
    SYSTEMTIME out;
    EXPECT_FALSE(FileTimeToSystemTime(&topBit, &out));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &out));
}

}  // namespace
