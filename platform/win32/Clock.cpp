/*
 * Implements the Win32 tick, counter, sleep and file time functions on top of one replaceable
 * clock source. Each reading or delay goes through CurrentClock, which picks the source set by
 * InstallClock or else the real clock built on POSIX calls, so an installed source steers them all
 * together. File times are 64-bit counts of 100 ns; they become calendar fields by way of a signed
 * day number relative to 1970, and return the same way. Local times are UTC ticks shifted by an
 * offset that the C library supplies.
 */
#include "platform/win32/Clock.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "platform/win32/LastError.h"
#include "platform/win32/Sync.h"
#include "platform/win32/WinError.h"

namespace {

// FILETIME counts 100 ns from 1601-01-01; Unix time counts seconds from 1970-01-01.
constexpr uint64_t kTicksPerSecond = 10'000'000;
// 1601-01-01 lies 134,774 days before 1970-01-01: 134,774 * 86,400 s * 10,000,000 ticks.
constexpr uint64_t kUnixEpochTicks = 116'444'736'000'000'000ull;
// Windows refuses file times with the top bit set.
constexpr uint64_t kMaxFileTime = 0x7FFF'FFFF'FFFF'FFFFull;

class RealClockSource : public win32::ClockSource {
public:
    uint64_t MonotonicNanoseconds() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(now.tv_nsec);
    }

    uint64_t SystemFileTime() override
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return kUnixEpochTicks + static_cast<uint64_t>(now.tv_sec) * kTicksPerSecond +
               static_cast<uint64_t>(now.tv_nsec) / 100;
    }

    void Delay(uint64_t nanoseconds) override
    {
        if (nanoseconds == 0) {
            sched_yield();
            return;
        }
        // Sleep to an absolute deadline, so signals that interrupt the sleep do not shorten it.
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // The nanosecond parts are added first and their carry goes into the seconds, because
        // tv_nsec must stay below 1,000,000,000. With tv_nsec at 900,000,000 and a delay of
        // 1,300,000,000, total is 1,200,000,000: tv_sec grows by 1 + 1 and tv_nsec becomes
        // 200,000,000.
        uint64_t total = static_cast<uint64_t>(deadline.tv_nsec) + nanoseconds % 1'000'000'000ull;
        deadline.tv_sec += static_cast<time_t>(nanoseconds / 1'000'000'000ull + total / 1'000'000'000ull);
        deadline.tv_nsec = static_cast<long>(total % 1'000'000'000ull);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        }
    }
};

// Null stands for the real clock. The pointer does not own its source, so an installed source must
// outlive its use by any thread.
std::atomic<win32::ClockSource*> g_clock{nullptr};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before. 2000-03-01 gives era 5 and doe 0, so 5 * 146097 - 719468 = 11017.
    year -= month <= 2;
    // Division truncates toward zero, so negative years are moved down by 399 first to land in the
    // right 400-year era.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(year - era * 400);
    // From March on, month lengths repeat in groups of five that total 153 days, and (153 * m + 2)
    // / 5 is the number of days before month m. April is m = 1: 155 / 5 = 31.
    const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // The terms take out the leap days before dividing by 365. On an era's last day, doe 146096,
    // this is 146096 - 100 + 4 - 1 = 145999, giving year 399; without the last term it would be
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

bool IsLeap(int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month indexes the table, so it must already be known to be 1 to 12.
unsigned DaysInMonth(int64_t year, unsigned month)
{
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

uint64_t Join(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME Split(uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// FILETIME ticks to SYSTEMTIME; the caller has checked the range.
SYSTEMTIME ToSystemTime(uint64_t ticks)
{
    const int64_t unixTicks = static_cast<int64_t>(ticks) - static_cast<int64_t>(kUnixEpochTicks);
    int64_t days = unixTicks / static_cast<int64_t>(kTicksPerSecond * 86400);
    int64_t rest = unixTicks % static_cast<int64_t>(kTicksPerSecond * 86400);
    // Before 1970 the division leaves a negative remainder, which is borrowed from the previous
    // day. One tick before the epoch gives days 0 and rest -1, corrected to day -1 at
    // 23:59:59.999.
    if (rest < 0) {
        rest += static_cast<int64_t>(kTicksPerSecond * 86400);
        --days;
    }
    int64_t year;
    unsigned month, day;
    CivilFromDays(days, year, month, day);
    SYSTEMTIME result{};
    result.wYear = static_cast<WORD>(year);
    result.wMonth = static_cast<WORD>(month);
    result.wDay = static_cast<WORD>(day);
    // 1970-01-01 was a Thursday (4).
    result.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
    const uint64_t secondsOfDay = static_cast<uint64_t>(rest) / kTicksPerSecond;
    result.wHour = static_cast<WORD>(secondsOfDay / 3600);
    result.wMinute = static_cast<WORD>(secondsOfDay / 60 % 60);
    result.wSecond = static_cast<WORD>(secondsOfDay % 60);
    result.wMilliseconds = static_cast<WORD>(static_cast<uint64_t>(rest) % kTicksPerSecond / 10'000);
    return result;
}

// The offset of local time from UTC, in seconds, now (the current time zone rules of the
// process, from TZ or the system setting), read at the given Unix time.
int64_t LocalOffsetAt(int64_t unixSeconds)
{
    time_t t = static_cast<time_t>(unixSeconds);
    tm local{};
    // A time the C library cannot convert is treated as UTC.
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

}  // namespace

namespace win32 {

ClockSource& RealClock()
{
    // Never deleted, so the clock stays usable while static objects are being destroyed.
    static auto* real = new RealClockSource;
    return *real;
}

ClockSource& CurrentClock()
{
    ClockSource* source = g_clock.load(std::memory_order_acquire);
    return source ? *source : RealClock();
}

// Passing null brings back the real clock. The result is never null, so handing it to a later call
// restores the earlier state.
ClockSource* InstallClock(ClockSource* source)
{
    ClockSource* previous = g_clock.exchange(source, std::memory_order_acq_rel);
    return previous ? previous : &RealClock();
}

int64_t UnixTimeNow()
{
    const uint64_t ticks = CurrentClock().SystemFileTime();
    return (static_cast<int64_t>(ticks) - static_cast<int64_t>(kUnixEpochTicks)) / static_cast<int64_t>(kTicksPerSecond);
}

void DelayMicroseconds(uint64_t microseconds)
{
    CurrentClock().Delay(microseconds * 1000);
}

}  // namespace win32

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned differences stay
    // right across one wrap.
    return static_cast<DWORD>(GetTickCount64());
}

ULONGLONG GetTickCount64()
{
    return win32::CurrentClock().MonotonicNanoseconds() / 1'000'000;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    count->QuadPart = static_cast<LONGLONG>(win32::CurrentClock().MonotonicNanoseconds());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    // Must match QueryPerformanceCounter, whose counts are nanoseconds.
    frequency->QuadPart = 1'000'000'000;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    // INFINITE never returns; it is served by hour-long delays, one after another.
    if (milliseconds == INFINITE) {
        for (;;)
            win32::CurrentClock().Delay(3600ull * 1'000'000'000ull);
    }
    win32::CurrentClock().Delay(static_cast<uint64_t>(milliseconds) * 1'000'000ull);
}

void GetSystemTimeAsFileTime(FILETIME* time)
{
    if (time)
        *time = Split(win32::CurrentClock().SystemFileTime() & kMaxFileTime);
}

void GetSystemTime(SYSTEMTIME* time)
{
    if (time)
        *time = ToSystemTime(win32::CurrentClock().SystemFileTime() & kMaxFileTime);
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    // The mask keeps the ticks in the range ToSystemTime needs. The shifted ticks are then broken
    // down as if they were UTC.
    const uint64_t ticks = win32::CurrentClock().SystemFileTime() & kMaxFileTime;
    const int64_t unixSeconds =
        (static_cast<int64_t>(ticks) - static_cast<int64_t>(kUnixEpochTicks)) / static_cast<int64_t>(kTicksPerSecond);
    const int64_t offset = LocalOffsetAt(unixSeconds) * static_cast<int64_t>(kTicksPerSecond);
    *time = ToSystemTime(static_cast<uint64_t>(static_cast<int64_t>(ticks) + offset));
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (!fileTime || !systemTime || Join(*fileTime) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = ToSystemTime(Join(*fileTime));
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime)
{
    if (!systemTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& t = *systemTime;
    // The order matters: the month is checked before DaysInMonth uses it. Year 30827 is the last
    // that fits whole below kMaxFileTime, which falls in 30828. wDayOfWeek is ignored.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
        t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
        t.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Days before 1970 are negative and the epoch ticks bring the sum back up: 1601-01-01 is day
    // -134,774 and ends at 0 ticks.
    const int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    const int64_t seconds = days * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
    const int64_t ticks = seconds * static_cast<int64_t>(kTicksPerSecond) + t.wMilliseconds * 10'000 +
                          static_cast<int64_t>(kUnixEpochTicks);
    *fileTime = Split(static_cast<uint64_t>(ticks));
    return TRUE;
}

// As on Windows, both directions use the offset in force now, not the one of the converted date.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime)
{
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t offset = LocalOffsetAt(win32::UnixTimeNow()) * static_cast<int64_t>(kTicksPerSecond);
    const int64_t local = static_cast<int64_t>(Join(*fileTime)) + offset;
    // A shift can leave the valid range: 02:00 on 1601-01-01 with an offset of -5 hours would be
    // three hours below zero and is refused.
    if (local < 0 || static_cast<uint64_t>(local) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = Split(static_cast<uint64_t>(local));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime)
{
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t offset = LocalOffsetAt(win32::UnixTimeNow()) * static_cast<int64_t>(kTicksPerSecond);
    // Subtracts what FileTimeToLocalFileTime adds, so a round trip restores the time only if the
    // offset did not change between the two calls.
    const int64_t utc = static_cast<int64_t>(Join(*localFileTime)) - offset;
    if (utc < 0 || static_cast<uint64_t>(utc) > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = Split(static_cast<uint64_t>(utc));
    return TRUE;
}
