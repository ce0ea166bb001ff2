/*
 * Keeps a moment as whole seconds since 1970 UTC and turns it to and from calendar fields,
 * FILETIME and text. The constructors reduce their input to m_time. Reading goes the other way:
 * localtime_r or gmtime_r break m_time down into a struct tm, from which the getters take one
 * field and the two Format methods build their text. Both Format methods share one formatter and
 * differ only in the zone of the broken-down time they pass to it.
 */
#include "platform/mfc/Time.h"

#include <string>

#include "platform/win32/Clock.h"
#include "platform/win32/Format.h"

namespace {

constexpr int64_t kFileTimeUnitsPerSecond = 10000000;
// 369 years with 89 leap days: 134774 days of 86400 seconds.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// Indexed by tm_wday, so Sunday must stay first; %a and %b take the first three letters of these
// names.
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

void AppendNumber(std::string& out, int value, int digits, bool noLeadingZeros)
{
    // digits is a minimum width: 7 with 2 digits gives "07", and a wider value is not cut.
    out += noLeadingZeros ? win32::Format("%d", value) : win32::Format("%0*d", digits, value);
}

// ISO 8601 week-based year and week of a broken-down time.
void IsoWeek(const struct tm& t, int& isoYear, int& isoWeek)
{
    int wday = (t.tm_wday + 6) % 7;  // Monday 0
    int year = t.tm_year + 1900;
    // tm_yday and wday both count from 0, so the two offsets of the usual 1-based formula cancel.
    // Friday 1 January 2021: (0 - 4 + 10) / 7 = 0, a week of the year before.
    int week = (t.tm_yday - wday + 10) / 7;
    auto weeksIn = [](int y) {
        // p(z) is the weekday of 31 December of year z, Sunday 0. A year has 53 weeks when it ends
        // on a Thursday (4) or starts on one, the year before ending on a Wednesday (3).
        auto p = [](int z) { return (z + z / 4 - z / 100 + z / 400) % 7; };
        return (p(y) == 4 || p(y - 1) == 3) ? 53 : 52;
    };
    if (week < 1) {
        --year;
        week = weeksIn(year);
    } else if (week > weeksIn(year)) {
        // Monday 30 December 2024: (364 - 0 + 10) / 7 = 53, but 2024 has 52 weeks, so it is week 1
        // of 2025.
        ++year;
        week = 1;
    }
    isoYear = year;
    isoWeek = week;
}

// strftime of the Windows C runtime in the "C" locale; false for an unknown conversion.
bool FormatTm(const struct tm& t, const char* format, std::string& out)
{
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool alternate = false;
        if (*p == '#') {
            alternate = true;
            ++p;
        }
        // Hours 0 and 12 both show as 12; 13 shows as 1.
        int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        switch (*p) {
        case 'a': out.append(kDayNames[t.tm_wday % 7], 3); break;
        case 'A': out += kDayNames[t.tm_wday % 7]; break;
        case 'b':
        case 'h': out.append(kMonthNames[t.tm_mon % 12], 3); break;
        case 'B': out += kMonthNames[t.tm_mon % 12]; break;
        case 'c':
            // The nested call appends to the same out, so composite conversions need no buffer of
            // their own.
            if (!FormatTm(t, alternate ? "%A, %B %#d, %Y, %H:%M:%S" : "%m/%d/%y %H:%M:%S", out))
                return false;
            break;
        case 'C': AppendNumber(out, (t.tm_year + 1900) / 100, 2, alternate); break;
        case 'd': AppendNumber(out, t.tm_mday, 2, alternate); break;
        case 'D': FormatTm(t, "%m/%d/%y", out); break;
        case 'e': out += win32::Format(alternate ? "%d" : "%2d", t.tm_mday); break;
        case 'F': FormatTm(t, "%Y-%m-%d", out); break;
        case 'g':
        case 'G':
        case 'V': {
            int isoYear, isoWeek;
            IsoWeek(t, isoYear, isoWeek);
            if (*p == 'V')
                AppendNumber(out, isoWeek, 2, alternate);
            else if (*p == 'g')
                AppendNumber(out, isoYear % 100, 2, alternate);
            else
                AppendNumber(out, isoYear, 4, alternate);
            break;
        }
        case 'H': AppendNumber(out, t.tm_hour, 2, alternate); break;
        case 'I': AppendNumber(out, hour12, 2, alternate); break;
        case 'j': AppendNumber(out, t.tm_yday + 1, 3, alternate); break;
        case 'm': AppendNumber(out, t.tm_mon + 1, 2, alternate); break;
        case 'M': AppendNumber(out, t.tm_min, 2, alternate); break;
        case 'n': out += '\n'; break;
        case 'p': out += t.tm_hour < 12 ? "AM" : "PM"; break;
        case 'r': FormatTm(t, "%I:%M:%S %p", out); break;
        case 'R': FormatTm(t, "%H:%M", out); break;
        case 'S': AppendNumber(out, t.tm_sec, 2, alternate); break;
        case 't': out += '\t'; break;
        case 'T': FormatTm(t, "%H:%M:%S", out); break;
        case 'u': AppendNumber(out, t.tm_wday == 0 ? 7 : t.tm_wday, 1, alternate); break;
        // Weeks start on Sunday, and days before the first Sunday are week 0. If 1 January is a
        // Friday: (0 + 7 - 5) / 7 = 0, and Sunday the 3rd gives (2 + 7 - 0) / 7 = 1.
        case 'U': AppendNumber(out, (t.tm_yday + 7 - t.tm_wday) / 7, 2, alternate); break;
        case 'w': AppendNumber(out, t.tm_wday, 1, alternate); break;
        // As %U, with the weekday shifted so that Monday is 0.
        case 'W': AppendNumber(out, (t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, alternate); break;
        case 'x':
            if (!FormatTm(t, alternate ? "%A, %B %#d, %Y" : "%m/%d/%y", out))
                return false;
            break;
        case 'X': FormatTm(t, "%H:%M:%S", out); break;
        case 'y': AppendNumber(out, (t.tm_year + 1900) % 100, 2, alternate); break;
        case 'Y': AppendNumber(out, t.tm_year + 1900, 4, alternate); break;
        case 'z':
        case 'Z':
            if (t.tm_zone)
                out += t.tm_zone;
            break;
        case '%': out += '%'; break;
        // Also reached by a format ending in "%" or "%#": p then stands on the NUL, and returning
        // here keeps the loop from stepping past it.
        default: return false;
        }
    }
    return true;
}

CString FormatWith(const struct tm* t, LPCSTR pFormat)
{
    std::string out;
    // t is null when the C library could not break the time down. Text appended before a bad
    // conversion is dropped, so the caller gets all of it or an empty string.
    if (!t || !pFormat || !FormatTm(*t, pFormat, out))
        return CString();
    return CString(out.c_str(), static_cast<int>(out.size()));
}

}  // namespace

CTime CTime::GetCurrentTime()
{
    return CTime(win32::UnixTimeNow());
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) : m_time(-1)
{
    // Fields outside their ranges give the invalid time -1, as a failed conversion does.
    if (nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 ||
        nSec < 0 || nSec > 59)
        return;
    struct tm t = {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    t.tm_isdst = nDST;
    // mktime reads the fields as local time and normalizes them: 31 April passes the check above
    // and becomes 1 May. A negative nDST lets it decide whether daylight saving applies.
    m_time = static_cast<int64_t>(mktime(&t));
}

// The milliseconds and wDayOfWeek of st are not used.
CTime::CTime(const SYSTEMTIME& st, int nDST) : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)
{
}

CTime::CTime(const FILETIME& ft, int)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    int64_t units = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // The division drops fractions of a second. FILETIME counts in UTC, so no zone correction is
    // applied.
    m_time = units / kFileTimeUnitsPerSecond - kSecondsFrom1601To1970;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    // Used when ptm is null: the result then lasts until this thread's next such call. GetLocalTm
    // has its own buffer, so the two don't overwrite each other.
    static thread_local struct tm s_tm;
    time_t t = static_cast<time_t>(m_time);
    return gmtime_r(&t, ptm ? ptm : &s_tm);
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    static thread_local struct tm s_tm;
    time_t t = static_cast<time_t>(m_time);
    return localtime_r(&t, ptm ? ptm : &s_tm);
}

namespace {
struct tm LocalOf(const CTime& time)
{
    // Zeroed so that the getters read defined values even if the conversion fails.
    struct tm t = {};
    time.GetLocalTm(&t);
    return t;
}
}  // namespace

// Each getter converts m_time afresh, in the local zone. tm_year counts from 1900 and tm_mon from
// 0, hence the offsets.
int CTime::GetYear() const { return LocalOf(*this).tm_year + 1900; }
int CTime::GetMonth() const { return LocalOf(*this).tm_mon + 1; }
int CTime::GetDay() const { return LocalOf(*this).tm_mday; }
int CTime::GetHour() const { return LocalOf(*this).tm_hour; }
int CTime::GetMinute() const { return LocalOf(*this).tm_min; }
int CTime::GetSecond() const { return LocalOf(*this).tm_sec; }
// 1 is Sunday, 7 Saturday.
int CTime::GetDayOfWeek() const { return LocalOf(*this).tm_wday + 1; }

CString CTime::Format(LPCSTR pFormat) const
{
    struct tm t;
    return FormatWith(GetLocalTm(&t), pFormat);
}

CString CTime::FormatGmt(LPCSTR pFormat) const
{
    struct tm t;
    return FormatWith(GetGmtTm(&t), pFormat);
}

BOOL CTime::GetAsFileTime(FILETIME& ft) const
{
    // Times before 1601 would wrap in the unsigned conversion below; ft is left untouched for
    // them.
    if (m_time < -kSecondsFrom1601To1970)
        return FALSE;
    uint64_t units = static_cast<uint64_t>(m_time + kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond;
    ft.dwLowDateTime = static_cast<DWORD>(units & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(units >> 32);
    return TRUE;
}
