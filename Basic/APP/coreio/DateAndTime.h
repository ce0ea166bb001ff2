// CDateAndTime: a point in time with one of nine text formats, kept as a small tagged record
// (main ID 0x4000, sub ID 0, version 100). The file header carries one in format 0, and the
// annotations keep their dates in it.
//
// Body, 22 bytes: uint16 format, then the text as a fixed 20-byte 8-bit field (NUL-padded, no
// terminator when full). The time itself is not stored: a loaded object keeps the stored text,
// which GetString hands back unchanged.
//
// Texts use the "C" locale's month names and AM/PM whatever the process locale is; times are
// local times in the process time zone. The current time comes from the platform's wall clock,
// so a test sets it by installing a clock (win32::ScopedClock). An object belongs to one thread
// at a time.
#pragma once

#include <cstdint>

#include "Basic/APP/coreio/CoreIOApi.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"

// The text formats of CDateAndTime (the patterns are strftime's); any other value formats to "".
enum EDateAndTimeFormat : int32_t {
    DateAndTime_YearMonthDayTime = 0,     // "%Y-%m-%d %H:%M:%S"
    DateAndTime_DayMonthYearTime = 1,     // "%d-%m-%Y %H:%M:%S"
    DateAndTime_DayMonthNameYear = 2,     // "%d-%b-%Y"
    DateAndTime_MonthNameDayYear12 = 3,   // "%b-%d-%Y %I:%M%p"
    DateAndTime_Time = 4,                 // "%H:%M:%S"
    DateAndTime_Time12 = 5,               // "%I:%M:%S%p"
    DateAndTime_HourMinute = 6,           // "%H:%M"
    DateAndTime_HourMinute12 = 7,         // "%I:%M%p"
    DateAndTime_HourMinuteDigits = 8,     // "%H%M"
};

class COREIO_API CDateAndTime : public CTagFileObject {
public:
    static constexpr int16_t kMainID = 0x4000;
    static constexpr int16_t kSubID = 0;
    static constexpr int16_t kVersion = 100;
    // The fixed text field of the body, and the body's size.
    static constexpr unsigned int kTextField = 20;
    static constexpr uint64_t kBodyBytes = 2 + kTextField;

    // Reads the current time; the text is made on first use.
    explicit CDateAndTime(EDateAndTimeFormat format = DateAndTime_YearMonthDayTime);
    // Copies format, time, formatted flag and text; the record fields are the class's own.
    CDateAndTime(const CDateAndTime& other);
    // Copies the record fields too.
    CDateAndTime& operator=(const CDateAndTime& other);
    ~CDateAndTime() override;

    // Changes only the format: a text already made or loaded stays until ReadTime.
    void SetFormat(EDateAndTimeFormat format) { m_eFormat = format; }
    EDateAndTimeFormat GetFormat() const { return m_eFormat; }
    // Takes the current time and drops the text.
    void ReadTime();
    // Makes the text from the time unless it is already made or loaded. A format outside 0 to
    // 8 gives "". Raises 1 when the text cannot be made.
    void FormatString();
    // FormatString, then the text.
    const CString& GetString();

    // FormatString, then the format as uint16 and the text as a 20-byte field.
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    // The format and the text; the text counts as made, the time stays.
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    // 22, also stored as the length.
    uint64_t GetSavedBytes() override;

private:
    EDateAndTimeFormat m_eFormat;
    CTime m_time;
    bool m_bFormatted;
    CString m_strText;
};
