// CDateAndTime: the nine formats at a fixed time, the 22-byte record in both byte orders, and
// the rules that keep a loaded or formatted text.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Basic/APP/coreio/DateAndTime.h"
#include "Basic/APP/coreio/tests/tagfile_records.h"
#include "platform/win32/Clock.h"

namespace {

using namespace tagfile_test;

// A wall clock standing still at one local time.
class FixedClock : public win32::ClockSource {
public:
    // GetTime counts seconds from 1970. Adding 11644473600 moves the start to 1601, and the factor
    // 10000000 turns seconds into the 100-nanosecond units of a FILETIME.
    explicit FixedClock(const CTime& time)
        : fileTime_((static_cast<uint64_t>(time.GetTime()) + 11644473600ull) * 10000000ull)
    {
    }
    uint64_t MonotonicNanoseconds() override { return 0; }
    uint64_t SystemFileTime() override { return fileTime_; }
    void Delay(uint64_t) override {}

private:
    uint64_t fileTime_;
};

// Copies the text out, so that EXPECT_EQ compares characters and not pointers.
std::string Text(CDateAndTime& date)
{
    return std::string(static_cast<const char*>(date.GetString()));
}

TEST(DateAndTime, FormatsAtAFixedTime)
{
    DecimalCommaLocale locale;
    FixedClock clock(CTime(2024, 3, 5, 14, 7, 9));
    win32::ScopedClock scoped(clock);
    // The index is the format number. Entry 9 lies past the nine formats and must give an empty
    // text.
    const char* const expected[] = {
        "2024-03-05 14:07:09", "05-03-2024 14:07:09", "05-Mar-2024", "Mar-05-2024 02:07PM", "14:07:09",
        "02:07:09PM",          "14:07",               "02:07PM",     "1407",                "",
    };
    for (int format = 0; format < 10; ++format) {
        CDateAndTime date(static_cast<EDateAndTimeFormat>(format));
        EXPECT_EQ(Text(date), expected[format]) << format;
    }
}

TEST(DateAndTime, SetFormatKeepsTheTextUntilReadTime)
{
    FixedClock clock(CTime(2024, 3, 5, 14, 7, 9));
    win32::ScopedClock scoped(clock);
    CDateAndTime date(DateAndTime_Time);
    EXPECT_EQ(Text(date), "14:07:09");
    // Only the stored format number changes here. The text is made anew by ReadTime, which then
    // gives 1407.
    date.SetFormat(DateAndTime_HourMinuteDigits);
    EXPECT_EQ(date.GetFormat(), DateAndTime_HourMinuteDigits);
    EXPECT_EQ(Text(date), "14:07:09");
    date.ReadTime();
    EXPECT_EQ(Text(date), "1407");

    CDateAndTime copy(date);
    EXPECT_EQ(Text(copy), "1407");
    EXPECT_EQ(copy.GetMainID(), 0x4000);
}

TEST(DateAndTime, RecordBytesInBothOrders)
{
    FixedClock clock(CTime(2024, 3, 5, 14, 7, 9));
    win32::ScopedClock scoped(clock);
    const std::string text = "2024-03-05 14:07:09";
    Bytes field(text.begin(), text.end());
    // The text has 19 characters, so one zero byte fills the field to 20.
    field.resize(20, 0);

    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "Intel" : "Motorola");
        MemoryArchive archive(intel);
        CDateAndTime date;
        date.SaveTagObj(&archive);
        const Bytes bytes = ReadAll(archive);
        // 14 header bytes, 2 for the format and 20 for the text make 36. The length in the header
        // counts only the last two parts: 22, or 0x16.
        ASSERT_EQ(bytes.size(), 36u);
        // The last eight header bytes are the length, so 0x16 comes first in Intel order and last
        // in Motorola order.
        const Bytes header = intel ? Bytes{0x00, 0x40, 0x00, 0x00, 0x64, 0x00, 0x16, 0, 0, 0, 0, 0, 0, 0}
                                   : Bytes{0x40, 0x00, 0x00, 0x00, 0x00, 0x64, 0, 0, 0, 0, 0, 0, 0, 0x16};
        EXPECT_EQ(Slice(bytes, 0, 14), header);
        EXPECT_EQ(Slice(bytes, 14, 2), (Bytes{0, 0}));
        EXPECT_EQ(Slice(bytes, 16, 20), field);
    }
}

TEST(DateAndTime, LoadedTextComesBackUnchanged)
{
    struct Case {
        const char* name;
        uint16_t format;
        std::string field;  // 20 bytes
        std::string text;
    };
    // The second text fills all 20 bytes, so loading must stop at the end of the field and cannot
    // rely on a zero byte.
    const Case cases[] = {
        {"short text", 4, std::string("stored text") + std::string(9, '\0'), "stored text"},
        {"full field without NUL", 0, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"format outside 0 to 8", 77, std::string("odd") + std::string(17, '\0'), "odd"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        MemoryArchive archive;
        // The record is built with low bytes first: format 77 becomes 0x4D, 0x00.
        Bytes record = {0x00, 0x40, 0x00, 0x00, 0x64, 0x00, 0x16, 0, 0, 0, 0, 0, 0, 0,
                        static_cast<uint8_t>(test.format & 0xFF), static_cast<uint8_t>(test.format >> 8)};
        record.insert(record.end(), test.field.begin(), test.field.end());
        Append(archive, record);
        // Append leaves the archive behind the record, so go back to its start before loading.
        archive.Seek(0, 0, false);
        CDateAndTime date;
        date.LoadTagObj(&archive);
        // An unknown format number is kept as loaded: 77 stays 77.
        EXPECT_EQ(static_cast<int>(date.GetFormat()), test.format);
        EXPECT_EQ(Text(date), test.text);
        date.SetFormat(DateAndTime_YearMonthDayTime);
        EXPECT_EQ(Text(date), test.text);
        EXPECT_EQ(date.GetSavedBytes(), 22u);
    }
}

}  // namespace
