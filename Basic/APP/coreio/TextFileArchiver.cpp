/*
 * Writes and reads single numbers, characters and strings as text, using a printf or scanf style
 * format from the caller, on storage that has to be a CStdioFile. A save parses the format,
 * refuses a conversion that does not suit the value, formats into a string and hands that to
 * WriteText. A load checks the format, takes one whole line through LoadLine, scans it into a
 * temporary and stores the result if it fits. No line break is added on saving, so values that are
 * to be loaded again one by one need formats that end the line.
 */
#include "Basic/APP/coreio/TextFileArchiver.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "Basic/APP/coreio/detail/Raise.h"
#include "Basic/APP/coreio/detail/TextFormat.h"
#include "platform/mfc/StdioFile.h"
#include "platform/win32/Format.h"

using coreio::detail::ConversionKind;
using coreio::detail::TextConversion;

namespace {

// Formats one argument; false when the formatter refuses the format.
bool FormatOne(std::string& out, const char* format, ...)
{
    // The arguments are untyped from here on, so the caller must pass exactly the type the
    // conversion names; the save methods parse the format first and cast to match.
    va_list args;
    va_start(args, format);
    const bool ok = win32::TryFormatV(out, format, args);
    va_end(args);
    return ok;
}

// Whether `value` lies in the range of the integer type the conversion names.
bool FitsConversion(int64_t value, const TextConversion& conversion)
{
    // The size is in bytes. A signed 2-byte conversion gives 16 bits and a limit of 32768, so
    // -32768 to 32767 fit; an unsigned 1-byte one takes 0 to 255.
    const int bits = static_cast<int>(conversion.size) * 8;
    if (conversion.isSigned) {
        // Each int64_t fits a signed 64-bit conversion, and the shift by 63 below would overflow
        // the signed type.
        if (bits >= 64)
            return true;
        const int64_t limit = int64_t{1} << (bits - 1);
        return value >= -limit && value < limit;
    }
    // A negative value has no unsigned form: -1 with "%u" is refused rather than written as
    // 4294967295.
    if (value < 0)
        return false;
    // The width is tested first because shifting a 64-bit one by 64 is undefined.
    return bits >= 64 || static_cast<uint64_t>(value) < (uint64_t{1} << bits);
}

bool FitsConversion(uint64_t value, const TextConversion& conversion)
{
    // Values up to the int64_t maximum go to the signed overload, where the cast keeps them
    // unchanged. Larger ones fit nothing but an unsigned 8-byte conversion.
    if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return FitsConversion(static_cast<int64_t>(value), conversion);
    return !conversion.isSigned && conversion.size == 8;
}

// Stores a parsed integer into the target when it fits the target's type.
template <class T, class Parsed>
bool StoreInteger(Parsed parsed, T& value)
{
    // The comparison is made in 64 bits, so neither side is narrowed before the test. A parsed
    // 70000 is refused for a short, whose maximum is 32767, and -1 is refused for an unsigned
    // target, whose minimum is 0.
    if (std::is_signed_v<Parsed>) {
        const auto wide = static_cast<int64_t>(parsed);
        if (wide < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            wide > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return false;
    } else {
        const auto wide = static_cast<uint64_t>(parsed);
        if (wide > static_cast<uint64_t>(std::numeric_limits<T>::max()))
            return false;
    }
    // Reached after the range test has passed, so the cast loses nothing; on a refusal the target
    // keeps its old value.
    value = static_cast<T>(parsed);
    return true;
}

// Scans one integer of the conversion's type from the line; false unless exactly one field
// was assigned.
template <class Parsed>
bool ScanOne(const char* line, const char* format, Parsed* parsed)
{
    return win32::Scan(line, format, parsed) == 1;
}

// The scan stores as many bytes as the format names, whatever the caller's variable is. The
// temporary is therefore chosen by the conversion's size and sign, and StoreInteger then narrows
// it with a check: "%d" into a short fills an int32_t first, so nothing next to the short is
// overwritten.
template <class T>
bool ScanInteger(const char* line, const char* format, const TextConversion& conversion, T& value)
{
    switch (conversion.size) {
    case 1:
        if (conversion.isSigned) {
            int8_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        } else {
            uint8_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        }
    case 2:
        if (conversion.isSigned) {
            int16_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        } else {
            uint16_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        }
    case 4:
        if (conversion.isSigned) {
            int32_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        } else {
            uint32_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        }
    default:
        if (conversion.isSigned) {
            int64_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        } else {
            uint64_t parsed = 0;
            return ScanOne(line, format, &parsed) && StoreInteger(parsed, value);
        }
    }
}

// A floating value fits a float unless it is finite and beyond float's range.
template <class Parsed>
bool StoreFloat(Parsed parsed, float& value)
{
    // A double of 1e39 is refused. Infinity and NaN pass because a float can represent them, and a
    // value too small for a float is rounded rather than refused.
    if (std::isfinite(parsed) && std::fabs(parsed) > static_cast<Parsed>(FLT_MAX))
        return false;
    value = static_cast<float>(parsed);
    return true;
}

// The line without a trailing "\r": the storage hands lines over without their "\n", and a
// file written on Windows has "\r\n".
void StripCarriageReturn(CString& line)
{
    // One "\r" at most is removed. The length test keeps the index valid for an empty line.
    const int length = line.GetLength();
    if (length > 0 && line[length - 1] == '\r')
        line = line.Left(length - 1);
}

}  // namespace

CTextFileArchiver::CTextFileArchiver() = default;

CTextFileArchiver::~CTextFileArchiver() = default;

// Gives null both when there is no storage and when it is another kind of CFile; the runtime class
// check is what makes the downcast valid. Callers turn null into their own read or write error.
CStdioFile* CTextFileArchiver::TextFile() const
{
    CFile* storage = GetMfcStorage();
    if (!storage || !storage->IsKindOf(RUNTIME_CLASS(CStdioFile)))
        return nullptr;
    return static_cast<CStdioFile*>(storage);
}

void CTextFileArchiver::WriteText(const std::string& text)
{
    CStdioFile* file = TextFile();
    if (!file)
        COREIO_RAISE(COREIO_E_WRITE);
    try {
        // Written as it is, so that a NUL from "%c" is kept like every other byte.
        file->Write(text.data(), static_cast<UINT>(text.size()));
    } catch (...) {
        // Marked before the exception is translated, since the failed write may already have put
        // part of the text into the file.
        MarkSaveFailed();
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_WRITE, COREIO_E_WRITE);
    }
}

template <class T>
void CTextFileArchiver::SaveInteger(T value, const char* format, bool allowCharacter)
{
    TextConversion conversion{};
    if (!coreio::detail::ParsePrintConversion(format, &conversion))
        COREIO_RAISE(COREIO_E_WRITE);
    std::string text;
    bool formatted = false;
    try {
        // "%c" is accepted just for the char overload; with the other integer types it leaves
        // `formatted` false and ends in the write error below.
        if (conversion.kind == ConversionKind::Character && allowCharacter) {
            formatted = FormatOne(text, format, static_cast<int>(value));
        } else if (conversion.kind == ConversionKind::Integer) {
            // Through a temporary of the conversion's type: the value must fit it.
            if (std::is_signed_v<T> ? FitsConversion(static_cast<int64_t>(value), conversion)
                                    : FitsConversion(static_cast<uint64_t>(value), conversion)) {
                // Variadic arguments must have the width the formatter will fetch. Conversions
                // below 8 bytes take an int or unsigned int, as smaller types are promoted to that
                // anyway, and the fit test above has ensured that the cast keeps the value.
                if (conversion.size == 8) {
                    formatted = conversion.isSigned ? FormatOne(text, format, static_cast<int64_t>(value))
                                                    : FormatOne(text, format, static_cast<uint64_t>(value));
                } else {
                    formatted = conversion.isSigned ? FormatOne(text, format, static_cast<int>(value))
                                                    : FormatOne(text, format, static_cast<unsigned int>(value));
                }
            }
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_WRITE, COREIO_E_WRITE);
    }
    // Covers an unsuitable conversion, a value out of range and a format the formatter refused.
    // WriteText has not been called yet, so none of the text reaches the file.
    if (!formatted)
        COREIO_RAISE(COREIO_E_WRITE);
    WriteText(text);
}

void CTextFileArchiver::SaveValue(int value, const char* format)
{
    SaveInteger(value, format, false);
}

void CTextFileArchiver::SaveValue(unsigned int value, const char* format)
{
    SaveInteger(value, format, false);
}

void CTextFileArchiver::SaveValue(short value, const char* format)
{
    SaveInteger(value, format, false);
}

void CTextFileArchiver::SaveValue(unsigned short value, const char* format)
{
    SaveInteger(value, format, false);
}

void CTextFileArchiver::SaveValue(char value, const char* format)
{
    SaveInteger(value, format, true);
}

void CTextFileArchiver::SaveValue(float value, const char* format)
{
    TextConversion conversion{};
    if (!coreio::detail::ParsePrintConversion(format, &conversion) || conversion.kind != ConversionKind::Floating)
        COREIO_RAISE(COREIO_E_WRITE);
    std::string text;
    bool formatted = false;
    try {
        // A float travels through variadic arguments as a double; a 16-byte conversion needs a
        // real long double instead.
        formatted = conversion.size == 16 ? FormatOne(text, format, static_cast<long double>(value))
                                          : FormatOne(text, format, static_cast<double>(value));
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_WRITE, COREIO_E_WRITE);
    }
    if (!formatted)
        COREIO_RAISE(COREIO_E_WRITE);
    WriteText(text);
}

void CTextFileArchiver::SaveValue(const char* value, const char* format)
{
    TextConversion conversion{};
    if (!coreio::detail::ParsePrintConversion(format, &conversion) || conversion.kind != ConversionKind::String)
        COREIO_RAISE(COREIO_E_WRITE);
    std::string text;
    bool formatted = false;
    try {
        formatted = FormatOne(text, format, value);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_WRITE, COREIO_E_WRITE, COREIO_E_WRITE);
    }
    if (!formatted)
        COREIO_RAISE(COREIO_E_WRITE);
    WriteText(text);
}

void CTextFileArchiver::LoadLine(CString& line)
{
    CStdioFile* file = TextFile();
    if (!file)
        COREIO_RAISE(COREIO_E_READ);
    BOOL read = FALSE;
    CString text;
    try {
        read = file->ReadString(text);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
    // The end of the file has its own error code, so a caller can tell it from a line that does
    // not parse. An empty line counts as read and fails later in the scan.
    if (!read)
        COREIO_RAISE(COREIO_E_ENDOFFILE, 0, static_cast<const char*>(GetFileName()));
    StripCarriageReturn(text);
    // Assigned last, so the caller's string is unchanged when reading fails.
    line = text;
}

template <class T>
void CTextFileArchiver::LoadInteger(T& value, const char* format, bool allowCharacter)
{
    TextConversion conversion{};
    // Checked before LoadLine, so a refused format uses up no line. A character width above 1 is
    // refused because the scan would store several characters into the single char below.
    const bool usable = coreio::detail::ParseScanConversion(format, &conversion) &&
                        (conversion.kind == ConversionKind::Integer ||
                         (allowCharacter && conversion.kind == ConversionKind::Character && conversion.width <= 1));
    if (!usable)
        COREIO_RAISE(COREIO_E_READ);
    CString line;
    // From here the line is consumed, even if it does not parse; the next load continues with the
    // line after it.
    LoadLine(line);
    bool parsed = false;
    try {
        if (conversion.kind == ConversionKind::Character) {
            char character = 0;
            parsed = win32::Scan(line, format, &character) == 1;
            if (parsed)
                value = static_cast<T>(character);
        } else {
            parsed = ScanInteger(line, format, conversion, value);
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
    if (!parsed)
        COREIO_RAISE(COREIO_E_READ);
}

void CTextFileArchiver::LoadValue(int& value, const char* format)
{
    LoadInteger(value, format, false);
}

void CTextFileArchiver::LoadValue(unsigned int& value, const char* format)
{
    LoadInteger(value, format, false);
}

void CTextFileArchiver::LoadValue(short& value, const char* format)
{
    LoadInteger(value, format, false);
}

void CTextFileArchiver::LoadValue(unsigned short& value, const char* format)
{
    LoadInteger(value, format, false);
}

void CTextFileArchiver::LoadValue(char& value, const char* format)
{
    LoadInteger(value, format, true);
}

void CTextFileArchiver::LoadValue(float& value, const char* format)
{
    TextConversion conversion{};
    if (!coreio::detail::ParseScanConversion(format, &conversion) || conversion.kind != ConversionKind::Floating)
        COREIO_RAISE(COREIO_E_READ);
    CString line;
    LoadLine(line);
    bool parsed = false;
    try {
        // The temporary must have the size the format names: scanning uses "%f" for a float and
        // "%lf" for a double, unlike printing, where "%f" takes a double.
        if (conversion.size == 4) {
            float number = 0;
            parsed = ScanOne(line, format, &number) && StoreFloat(number, value);
        } else if (conversion.size == 8) {
            double number = 0;
            parsed = ScanOne(line, format, &number) && StoreFloat(number, value);
        } else {
            long double number = 0;
            parsed = ScanOne(line, format, &number) && StoreFloat(number, value);
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
    if (!parsed)
        COREIO_RAISE(COREIO_E_READ);
}

void CTextFileArchiver::LoadValue(char*& value, const char* format)
{
    // No buffer size is known here, so the width in the format is the sole limit on what is
    // copied.
    LoadText(value, 0, format);
}

void CTextFileArchiver::LoadValue(char* buffer, size_t bufferSize, const char* format)
{
    // Refused here because LoadText takes size 0 to mean that the size is unchecked; passing it on
    // would allow writes into a buffer with no room.
    if (bufferSize == 0)
        COREIO_RAISE(COREIO_E_READ);
    LoadText(buffer, bufferSize, format);
}

// bufferSize 0: the caller vouches for width + 1 bytes.
void CTextFileArchiver::LoadText(char* buffer, size_t bufferSize, const char* format)
{
    TextConversion conversion{};
    // A width is required, so a plain "%s" is refused. It must be below the buffer size to leave
    // room for the terminator: "%9s" needs at least 10 bytes.
    const bool usable = buffer && coreio::detail::ParseScanConversion(format, &conversion) &&
                        conversion.kind == ConversionKind::String && conversion.width > 0 &&
                        (bufferSize == 0 || static_cast<size_t>(conversion.width) < bufferSize);
    if (!usable)
        COREIO_RAISE(COREIO_E_READ);
    CString line;
    LoadLine(line);
    bool parsed = false;
    try {
        // Parsed into a temporary that holds any field the line can give, then copied, so the
        // caller's buffer changes only on success.
        const size_t room = static_cast<size_t>(line.GetLength()) + 1;
        // A field cannot be longer than its line, so the line's length plus one is enough. The
        // zero fill ensures that the text is terminated.
        std::unique_ptr<char[]> scratch(new char[room]());
        parsed = win32::Scan(line, format, scratch.get()) == 1;
        if (parsed) {
            const size_t length = strnlen(scratch.get(), room - 1);
            // Keeps the copy within width + 1 bytes, the amount checked or vouched for above; a
            // longer field fails the load instead of being cut.
            if (length > static_cast<size_t>(conversion.width)) {
                parsed = false;
            } else {
                std::memcpy(buffer, scratch.get(), length);
                buffer[length] = '\0';
            }
        }
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_READ, COREIO_E_READ, COREIO_E_READ);
    }
    if (!parsed)
        COREIO_RAISE(COREIO_E_READ);
}
