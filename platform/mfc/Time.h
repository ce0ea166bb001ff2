// CTime: an absolute time in seconds since 1970-01-01 00:00 UTC (64-bit), read and formatted in
// local time (the TZ of the process). CTimeSpan: a signed difference in seconds.
// CTime::GetCurrentTime reads the platform's one wall clock, so a test's replaced clock is seen.
// Format takes the C runtime's strftime conversions with the "C" locale's names (a A b B c d H I
// j m M p S U w W x X y Y z Z %% and the '#' flag), independent of the process locale; an unknown
// conversion gives an empty result. Values; safe from any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <ctime>

#include "platform/mfc/String.h"
#include "platform/win32/WinTypes.h"

class CTimeSpan {
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(int64_t time) : m_timeSpan(time) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
        : m_timeSpan(((static_cast<int64_t>(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}

    int64_t GetDays() const { return m_timeSpan / (24 * 3600); }
    int64_t GetTotalHours() const { return m_timeSpan / 3600; }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    int64_t GetTotalMinutes() const { return m_timeSpan / 60; }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    int64_t GetTotalSeconds() const { return m_timeSpan; }
    int GetSeconds() const { return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60); }

    CTimeSpan operator+(CTimeSpan other) const { return CTimeSpan(m_timeSpan + other.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan other) const { return CTimeSpan(m_timeSpan - other.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan other) { m_timeSpan += other.m_timeSpan; return *this; }
    CTimeSpan& operator-=(CTimeSpan other) { m_timeSpan -= other.m_timeSpan; return *this; }
    auto operator<=>(const CTimeSpan&) const = default;

private:
    int64_t m_timeSpan;
};

class CTime {
public:
    // Now, from the platform's wall clock.
    static CTime GetCurrentTime();

    CTime() : m_time(0) {}
    CTime(int64_t time) : m_time(time) {}
    // A local date and time; nDST < 0 lets the time-zone rules decide daylight saving time.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    // A local SYSTEMTIME (as GetLocalTime gives it).
    CTime(const SYSTEMTIME& st, int nDST = -1);
    // A FILETIME (UTC, 100 ns units since 1601), as file times are kept.
    CTime(const FILETIME& ft, int nDST = -1);

    int64_t GetTime() const { return m_time; }

    // Broken-down time; the pointer form fills ptm and returns it (null when the time does not convert).
    struct tm* GetGmtTm(struct tm* ptm) const;
    struct tm* GetLocalTm(struct tm* ptm) const;

    int GetYear() const;
    int GetMonth() const;      // 1..12
    int GetDay() const;        // 1..31
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday .. 7 = Saturday

    // strftime-style text of the local (Format) or UTC (FormatGmt) time.
    CString Format(LPCSTR pFormat) const;
    CString FormatGmt(LPCSTR pFormat) const;

    // The time as a FILETIME (UTC); FALSE for a time before 1601.
    BOOL GetAsFileTime(FILETIME& ft) const;

    CTimeSpan operator-(CTime other) const { return CTimeSpan(m_time - other.m_time); }
    CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
    CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }
    CTime& operator+=(CTimeSpan span) { m_time += span.GetTotalSeconds(); return *this; }
    CTime& operator-=(CTimeSpan span) { m_time -= span.GetTotalSeconds(); return *this; }
    auto operator<=>(const CTime&) const = default;

private:
    int64_t m_time;
};
