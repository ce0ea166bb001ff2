// The library's shared helpers: log lines, bounded copies, checked entry writes.
#include "Station/hwconf32/detail/Library.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "Station/StationUIBase/INIData.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Format.h"

namespace hwconf32 {

// Turns printf-style arguments into log lines, copies text into callers' buffers under two
// different ending rules, and cuts doubles to integers. The checked entry write reports a refusal
// through the log function; the helpers otherwise work independently and keep no state here.
void Log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = win32::FormatV(format, args);
    va_end(args);
    // The finished line goes in as an argument to "%s", so a percent sign inside a logged value is
    // not read as a format again.
    TRVERROR_WriteToLOGFileEx(level, "%s", line.c_str());
}

WORD CopyText(char* buffer, int length, const char* text)
{
    const size_t whole = text != nullptr ? std::strlen(text) : 0;
    if (buffer != nullptr && length > 0) {
        // One byte is kept back for the NUL: with length 5, "abc" followed by a three-byte
        // character copies 3 bytes, yet the result is 6.
        const size_t copied = win32::CutUtf8(std::string_view(text != nullptr ? text : "", whole),
                                             static_cast<size_t>(length) - 1).size();
        if (copied > 0)
            std::memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    return static_cast<WORD>(whole);
}

void CopyFixed(char* buffer, int length, const char* text)
{
    if (buffer == nullptr || length <= 0)
        return;
    const size_t size = static_cast<size_t>(length);
    // The bounded scan never reads past length bytes, so the text may lack a NUL; "abcd" with
    // length 4 fills the buffer.
    const size_t copied = text != nullptr ? strnlen(text, size) : 0;
    if (copied > 0)
        std::memcpy(buffer, text, copied);
    std::memset(buffer + copied, 0, size - copied);
}

bool WriteEntry(CINIData& entry, LPCTSTR profile, LPCTSTR section, LPCTSTR key)
{
    if (entry.Write())
        return true;
    Log(8, "HWCONF32: the registry refused the value %s\\%s\\%s\n", profile, section, key);
    return false;
}

int TruncateToInt(double value)
{
    // The open bounds lie one beyond the int range because the cast drops the fraction:
    // 2147483647.9 still gives 2147483647. NaN fails both comparisons, so the negated test catches
    // it.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<int>(value);
}

}  // namespace hwconf32
