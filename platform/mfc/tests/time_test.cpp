/*
 * Checks CTime and CTimeSpan against fixed dates in a fixed time zone, so that the results do not
 * depend on the machine. The fixture sets TZ before each of its tests and puts the old value back
 * after. The one test of the current time installs a clock that stands still.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/mfc/Time.h"
#include "platform/win32/Clock.h"

namespace {

// Runs a test in a fixed time zone and puts the process's zone back after.
class CTimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        // Kept apart from the text, because an unset TZ and an empty one are not the same.
        hadTz_ = tz != nullptr;
        if (tz)
            savedTz_ = tz;
        // A POSIX rule: one hour ahead of UTC in winter, two from the last Sunday of March to the
        // last Sunday of October.
        UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    }
    void TearDown() override
    {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        // The C library keeps the rules it last read, so a new TZ is put to use by this call.
        tzset();
    }

private:
    bool hadTz_ = false;
    std::string savedTz_;
};

class FixedClock : public win32::ClockSource {
public:
    explicit FixedClock(uint64_t fileTime) : fileTime_(fileTime) {}
    uint64_t MonotonicNanoseconds() override { return 0; }
    uint64_t SystemFileTime() override { return fileTime_; }
    void Delay(uint64_t) override {}

private:
    uint64_t fileTime_;
};

TEST_F(CTimeTest, LocalFieldsRoundTrip)
{
    CTime t(2024, 7, 1, 14, 5, 9);
    EXPECT_EQ(t.GetTime(), 1719835509);  // 12:05:09 UTC, summer time
    EXPECT_EQ(t.GetYear(), 2024);
    EXPECT_EQ(t.GetMonth(), 7);
    EXPECT_EQ(t.GetDay(), 1);
    EXPECT_EQ(t.GetHour(), 14);
    EXPECT_EQ(t.GetMinute(), 5);
    EXPECT_EQ(t.GetSecond(), 9);
    EXPECT_EQ(t.GetDayOfWeek(), 2);  // Monday
    // A month or minute out of range gives -1 and is not carried over into the next year or hour.
    EXPECT_EQ(CTime(2024, 13, 1, 0, 0, 0).GetTime(), -1);
    EXPECT_EQ(CTime(2024, 1, 1, 0, 60, 0).GetTime(), -1);
}

TEST_F(CTimeTest, FormatsStrftimePatternsInTheCLocale)
{
    CTime t(2024, 3, 5, 7, 8, 9);  // a Tuesday, winter time
    struct Case {
        const char* pattern;
        const char* want;
    };
    // A "#" drops leading zeros, so 05 becomes 5. The day of the year is 31 + 29 + 5 = 065, 2024
    // being a leap year.
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S", "2024-03-05 07:08:09"},
        {"%d-%b-%Y", "05-Mar-2024"},
        {"%b-%d-%Y %I:%M%p", "Mar-05-2024 07:08AM"},
        {"%I:%M:%S%p", "07:08:09AM"},
        {"%a %A %B %j %w %y", "Tue Tuesday March 065 2 24"},
        {"%#d.%#m.%#H", "5.3.7"},
        {"%c", "03/05/24 07:08:09"},
        {"%x|%X", "03/05/24|07:08:09"},
        {"%U %W %V %G", "09 10 10 2024"},
        {"%Z 100%%", "CET 100%"},
        {"%Q", ""},  // an unknown conversion gives no text
    };
    for (const Case& c : cases)
        EXPECT_STREQ(t.Format(c.pattern), c.want) << c.pattern;
    EXPECT_STREQ(CTime(2024, 3, 5, 19, 0, 0).Format("%I %p"), "07 PM");
    // The twelve-hour clock has no hour 0: half past midnight is 12:30 AM.
    EXPECT_STREQ(CTime(2024, 3, 5, 0, 30, 0).Format("%I:%M %p"), "12:30 AM");
    EXPECT_STREQ(t.FormatGmt("%H:%M"), "06:08");
}

TEST_F(CTimeTest, CurrentTimeReadsThePlatformClock)
{
    // 2001-09-09 01:46:40 UTC as a FILETIME.
    FixedClock clock((1000000000ull + 11644473600ull) * 10000000ull);
    // Declared after the clock, so it is destroyed first and the clock outlives its use.
    win32::ScopedClock scoped(clock);
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 1000000000);
}

TEST_F(CTimeTest, FileTimesConvertBothWays)
{
    FILETIME ft{};
    CTime t(1000000000);
    ASSERT_TRUE(t.GetAsFileTime(ft));
    EXPECT_EQ(CTime(ft).GetTime(), 1000000000);
    // A FILETIME counts steps of 100 nanoseconds from 1601, which lies 11644473600 seconds before
    // 1970.
    EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime,
              (1000000000ull + 11644473600ull) * 10000000ull);
    // One second before 1601, which a FILETIME cannot hold.
    EXPECT_FALSE(CTime(-11644473601).GetAsFileTime(ft));

    // The difference is 90061 seconds. The getters below split it into parts, so GetHours gives 1
    // and not 25.
    CTimeSpan span = CTime(2024, 3, 6, 8, 9, 10) - CTime(2024, 3, 5, 7, 8, 9);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 1);
    EXPECT_EQ(span.GetMinutes(), 1);
    EXPECT_EQ(span.GetSeconds(), 1);
    EXPECT_EQ((t + CTimeSpan(0, 0, 0, 5)).GetTime(), 1000000005);
}

}  // namespace
