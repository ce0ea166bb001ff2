/*
 * Formats printf-style text in the manner of the Windows C runtime. ParseFormat splits the format
 * into literal runs and directives, and Run appends the result of each to one output string. A
 * directive takes its '*' arguments and then its value, which becomes a body and a prefix that
 * Emit joins with the padding. The entry points all go through TryFormatV: some return the string,
 * others copy it into a buffer, cut to fit. Nothing checks the arguments against the format, so
 * the types passed have to match the directives.
 */
#include "platform/win32/Format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/win32/CodePage.h"
#include "platform/win32/FormatParser.h"

namespace win32 {
namespace {

// Width and precision beyond this are refused: no format of the system comes near, and a
// made-up '*' argument must not make us allocate gigabytes.
constexpr int kMaxField = 1 << 20;

// A directive with its '*' width and precision resolved (width -1 or 0: none).
using Directive = FormatDirective;

// Writes `body` with the sign/prefix and the padding the directive asks for. Zero padding goes
// between the prefix and the body.
void Emit(std::string& out, const Directive& d, std::string_view prefix, std::string_view body, bool zeroPad)
{
    // Width 6 with prefix "-" and body "42" gives "-42   " when left-aligned, "-00042" with zero
    // padding and "   -42" otherwise. A width no greater than the length adds nothing and does not
    // cut.
    size_t length = prefix.size() + body.size();
    size_t pad = d.width > 0 && static_cast<size_t>(d.width) > length ? static_cast<size_t>(d.width) - length : 0;
    if (d.left) {
        out.append(prefix);
        out.append(body);
        out.append(pad, ' ');
    } else if (zeroPad) {
        out.append(prefix);
        out.append(pad, '0');
        out.append(body);
    } else {
        out.append(pad, ' ');
        out.append(prefix);
        out.append(body);
    }
}

void FormatInteger(std::string& out, const Directive& d, uint64_t magnitude, bool negative, bool isSigned)
{
    unsigned base = 10;
    const char* digits = "0123456789abcdef";
    switch (d.type) {
    case 'o':
        base = 8;
        break;
    case 'x':
        base = 16;
        break;
    case 'X':
    case 'p':
        base = 16;
        digits = "0123456789ABCDEF";
        break;
    default:
        break;
    }
    // 64 bits take at most 22 octal digits, so the buffer suffices for each base. Digits are
    // stored from the end backwards; a magnitude of 0 stores none and leaves the result to the
    // precision.
    char buffer[32];
    char* end = buffer + sizeof(buffer);
    char* begin = end;
    for (uint64_t v = magnitude; v != 0; v /= base)
        *--begin = digits[v % base];
    std::string body;
    size_t count = static_cast<size_t>(end - begin);
    // Without a precision at least one digit appears, so 0 prints "0". Precision 0 prints no digit
    // for 0, and precision 5 turns 42 into "00042".
    int precision = d.precision < 0 ? 1 : d.precision;
    if (count < static_cast<size_t>(precision))
        body.append(static_cast<size_t>(precision) - count, '0');
    body.append(begin, count);
    // The alternate octal form adds a leading 0 unless the precision has already put one there: 8
    // gives "010", and 0 with precision 0 gives "0".
    if (d.type == 'o' && d.alternate && (body.empty() || body[0] != '0'))
        body.insert(body.begin(), '0');

    std::string_view prefix;
    if (isSigned) {
        if (negative)
            prefix = "-";
        else if (d.plus)
            prefix = "+";
        else if (d.space)
            prefix = " ";
    }
    if (d.alternate && magnitude != 0 && (d.type == 'x' || d.type == 'X'))
        prefix = d.type == 'x' ? "0x" : "0X";
    // A given precision turns zero padding off: width 8, precision 3 and value 5 give five spaces
    // and "005".
    Emit(out, d, prefix, body, d.zero && !d.left && d.precision < 0);
}

// The text of an infinity or NaN, without sign (the caller adds it).
std::string_view NonFiniteText(double value, bool upper, bool& negative)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    negative = (bits >> 63) != 0;
    if (std::isinf(value))
        return upper ? "INF" : "inf";
    // The top mantissa bit tells a quiet NaN from a signaling one, which has it clear.
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    bool quiet = (mantissa >> 51) & 1;
    if (!quiet)
        return upper ? "NAN(SNAN)" : "nan(snan)";
    // The indeterminate NaN (what 0/0 gives): sign set, only the quiet bit in the mantissa.
    if (negative && mantissa == (uint64_t{1} << 51))
        return upper ? "NAN(IND)" : "nan(ind)";
    return upper ? "NAN" : "nan";
}

// The precision must not be negative, as it goes into the buffer size. The string is then
// shortened to what to_chars wrote.
std::string ToChars(double value, std::chars_format format, int precision)
{
    // Large enough for 1e308 in fixed form plus the precision.
    std::string text(static_cast<size_t>(precision) + 400, '\0');
    auto result = std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
    text.resize(static_cast<size_t>(result.ptr - text.data()));
    return text;
}

void StripTrailingZeros(std::string& text)
{
    // Shortens the fraction alone and keeps an exponent: "1.500e+10" becomes "1.5e+10", "2.000"
    // loses its point too and becomes "2", and "100" has no point and stays as it is.
    size_t point = text.find('.');
    if (point == std::string::npos)
        return;
    size_t exponent = text.find_first_of("eE", point);
    size_t end = exponent == std::string::npos ? text.size() : exponent;
    size_t last = end;
    while (last > point + 1 && text[last - 1] == '0')
        --last;
    if (last == point + 1)
        last = point;
    text.erase(last, end - last);
}

// The decimal exponent of value when printed with `digits` significant digits.
int DecimalExponent(double value, int digits)
{
    if (value == 0)
        return 0;
    // The exponent is read from the rounded text because rounding can carry into a new digit:
    // 9.9996 with 4 digits prints as "1.000e+01", so the result is 1, not 0. from_chars accepts a
    // '-' but not a '+', which is why the plus is skipped.
    std::string text = ToChars(value, std::chars_format::scientific, digits - 1);
    size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    return exponent;
}

std::string HexFloat(double value, int precision, bool upper)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    // Normal numbers have an implied leading 1. Subnormals have 0 there and the fixed exponent
    // -1022, while zero is shown with exponent 0.
    uint64_t lead = biased == 0 ? 0 : 1;
    int exponent = value == 0 ? 0 : (biased == 0 ? -1022 : biased - 1023);
    int digits = precision < 0 ? 13 : precision;
    if (digits < 13) {
        // Round the 52-bit fraction to `digits` hex digits, ties to even.
        int drop = (13 - digits) * 4;
        // The leading digit takes part in the rounding, so a carry lands there and the exponent
        // stays. With one digit, 1.96875 (0x1.f8) is a tie on the odd 0x1f, goes up to 0x20 and
        // prints "0x2.0p+0"; 1.03125 (0x1.08) is a tie on the even 0x10 and prints "0x1.0p+0".
        uint64_t full = (lead << 52) | mantissa;
        uint64_t half = uint64_t{1} << (drop - 1);
        uint64_t rest = full & ((uint64_t{1} << drop) - 1);
        full >>= drop;
        if (rest > half || (rest == half && (full & 1)))
            ++full;
        lead = full >> (digits * 4);
        mantissa = full & ((digits * 4 >= 64) ? ~uint64_t{0} : ((uint64_t{1} << (digits * 4)) - 1));
    }
    const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text = upper ? "0X" : "0x";
    text += hex[lead];
    if (digits > 0) {
        text += '.';
        int shown = digits < 13 ? digits : 13;
        for (int i = shown - 1; i >= 0; --i)
            text += hex[(mantissa >> (i * 4)) & 0xF];
        if (digits > 13)
            text.append(static_cast<size_t>(digits - 13), '0');
    }
    text += upper ? 'P' : 'p';
    text += exponent < 0 ? '-' : '+';
    text += std::to_string(exponent < 0 ? -exponent : exponent);
    return text;
}

void FormatFloat(std::string& out, const Directive& d, double value)
{
    bool upper = d.type == 'E' || d.type == 'F' || d.type == 'G' || d.type == 'A';
    // signbit also catches -0.0, which prints as "-0.000000" and which a comparison with 0 would
    // miss.
    bool negative = std::signbit(value);
    std::string body;
    bool finite = std::isfinite(value);
    if (!finite) {
        body = NonFiniteText(value, upper, negative);
    } else {
        double magnitude = std::fabs(value);
        char type = static_cast<char>(d.type | 0x20);  // lower case
        int precision = d.precision;
        if (type == 'f') {
            body = ToChars(magnitude, std::chars_format::fixed, precision < 0 ? 6 : precision);
            if (d.alternate && body.find('.') == std::string::npos)
                body += '.';
        } else if (type == 'e') {
            body = ToChars(magnitude, std::chars_format::scientific, precision < 0 ? 6 : precision);
            if (d.alternate && body.find('.') == std::string::npos)
                body.insert(1, ".");
        } else if (type == 'g') {
            // p counts significant digits, so the fixed form gets p - 1 - x decimals. With p 6,
            // 123.456 has x 2 and gets 3; 0.0001 has x -4 and gets 9, later stripped to "0.0001";
            // 1234567 has x 6 and becomes "1.23457e+06".
            int p = precision < 0 ? 6 : (precision == 0 ? 1 : precision);
            int x = DecimalExponent(magnitude, p);
            if (p > x && x >= -4)
                body = ToChars(magnitude, std::chars_format::fixed, p - 1 - x);
            else
                body = ToChars(magnitude, std::chars_format::scientific, p - 1);
            if (!d.alternate)
                StripTrailingZeros(body);
            else if (body.find('.') == std::string::npos) {
                // The alternate form keeps its zeros and must show a point, which belongs before
                // the exponent: "5e+05" becomes "5.e+05".
                size_t e = body.find('e');
                body.insert(e == std::string::npos ? body.size() : e, ".");
            }
        } else {
            body = HexFloat(magnitude, precision, upper);
        }
        if (upper)
            for (char& c : body)
                if (c == 'e')
                    c = 'E';
    }
    // At most a sign and, for a zero-padded hexadecimal float, its "0x".
    char prefixBuffer[3];
    size_t prefixLength = 0;
    if (negative)
        prefixBuffer[prefixLength++] = '-';
    else if (d.plus)
        prefixBuffer[prefixLength++] = '+';
    else if (d.space)
        prefixBuffer[prefixLength++] = ' ';
    // Width 12, precision 1 and value 1.5 start from the body "0x1.8p+0" and end as
    // "0x00001.8p+0".
    if (finite && (d.type | 0x20) == 'a' && d.zero && !d.left && body.size() >= 2) {
        // Zero padding of a hexadecimal float goes behind its "0x".
        prefixBuffer[prefixLength++] = body[0];
        prefixBuffer[prefixLength++] = body[1];
        body.erase(0, 2);
    }
    std::string_view prefix(prefixBuffer, prefixLength);
    // Infinities and NaNs are padded with spaces even where the directive asks for zeros.
    Emit(out, d, prefix, body, finite && d.zero && !d.left);
}

bool IsWide(const Directive& d)
{
    // An explicit size decides before the type does: 'S' with Short is narrow and 's' with Long is
    // wide. With none of these sizes, the capital types take UTF-16.
    if (d.size == FormatSize::Long || d.size == FormatSize::Wide)
        return true;
    if (d.size == FormatSize::Short || d.size == FormatSize::Char)
        return false;
    return d.type == 'C' || d.type == 'S';
}

bool Run(std::string& out, const char* format, va_list args)
{
    out.clear();
    auto text = [&](std::string_view run) {
        out.append(run);
        return true;
    };
    // args is captured by reference, so each call goes on where the previous one stopped. Width,
    // precision and value are read in that order, the one in which the caller passes them.
    auto directive = [&](const FormatDirective& written) {
        if (written.type == '%') {
            out += '%';
            return true;
        }
        Directive d = written;
        if (d.widthArgument) {
            int width = va_arg(args, int);
            if (width < 0) {
                d.left = true;
                // A negative width means left alignment in its absolute value. The smallest int
                // has no positive counterpart, so it is mapped to a width that the next check
                // refuses.
                width = width == std::numeric_limits<int>::min() ? kMaxField + 1 : -width;
            }
            d.width = width;
        }
        if (d.width > kMaxField)
            return false;
        if (d.precisionArgument) {
            int precision = va_arg(args, int);
            d.precision = precision < 0 ? -1 : precision;
        }
        if (d.precision > kMaxField)
            return false;

        switch (d.type) {
        case 'd':
        case 'i': {
            int64_t value;
            // Small types arrive promoted to int and are cut back here: 300 read as Char becomes
            // 44. Long falls to the default branch and has 32 bits, as on Windows.
            switch (d.size) {
            case FormatSize::Char:
                value = static_cast<signed char>(va_arg(args, int));
                break;
            case FormatSize::Short:
                value = static_cast<short>(va_arg(args, int));
                break;
            case FormatSize::LongLong:
            case FormatSize::Pointer:
                value = va_arg(args, long long);
                break;
            default:
                value = static_cast<int32_t>(va_arg(args, int));
                break;
            }
            // Subtracting in unsigned arithmetic also gives the magnitude of INT64_MIN, where
            // negating the signed value would overflow.
            uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            FormatInteger(out, d, magnitude, value < 0, true);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            uint64_t value;
            switch (d.size) {
            case FormatSize::Char:
                value = static_cast<unsigned char>(va_arg(args, unsigned));
                break;
            case FormatSize::Short:
                value = static_cast<unsigned short>(va_arg(args, unsigned));
                break;
            case FormatSize::LongLong:
            case FormatSize::Pointer:
                value = va_arg(args, unsigned long long);
                break;
            default:
                value = static_cast<uint32_t>(va_arg(args, unsigned));
                break;
            }
            FormatInteger(out, d, value, false, false);
            break;
        }
        case 'p': {
            Directive pd = d;
            // Pointers show their full width, 16 digits when they have 8 bytes, in capitals and
            // without "0x".
            pd.precision = 2 * static_cast<int>(sizeof(void*));
            pd.alternate = false;
            FormatInteger(out, pd, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, false);
            break;
        }
        case 'c':
        case 'C': {
            std::string body;
            if (IsWide(d)) {
                char16_t unit = static_cast<char16_t>(va_arg(args, int));
                body = Utf16ToUtf8(std::u16string_view(&unit, 1));
            } else {
                body.assign(1, static_cast<char>(va_arg(args, int)));
            }
            Emit(out, d, {}, body, d.zero && !d.left);
            break;
        }
        case 's':
        case 'S': {
            if (IsWide(d)) {
                const char16_t* text = va_arg(args, const char16_t*);
                std::string body = text ? Utf16ToUtf8(text) : std::string("(null)");
                // A precision cuts the text to that many bytes, never inside a character.
                std::string_view cut = d.precision < 0 ? body : CutUtf8(body, static_cast<size_t>(d.precision));
                Emit(out, d, {}, cut, d.zero && !d.left);
            } else {
                const char* text = va_arg(args, const char*);
                if (!text)
                    text = "(null)";
                // strnlen stops at the precision, so a text passed with one need not be terminated
                // within that range.
                size_t length = d.precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(d.precision));
                Emit(out, d, {}, std::string_view(text, length), d.zero && !d.left);
            }
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            // The argument has to be read with the type it was passed as, even though it is then
            // formatted as a double.
            double value = d.size == FormatSize::LongDouble ? static_cast<double>(va_arg(args, long double))
                                                            : va_arg(args, double);
            FormatFloat(out, d, value);
            break;
        }
        default:
            // %n (writing through a pointer argument) is refused; the parser refuses unknown types.
            return false;
        }
        return true;
    };
    return ParseFormat(format, FormatGrammar::Print, text, directive);
}

}  // namespace

bool TryFormatV(std::string& out, const char* format, va_list args)
{
    va_list copy;
    // Run uses up the copy, so the caller can still read its own args afterwards.
    va_copy(copy, args);
    bool ok = Run(out, format, copy);
    va_end(copy);
    return ok;
}

std::string FormatV(const char* format, va_list args)
{
    std::string out;
    // The success flag is dropped here; a caller that must notice a refused format needs
    // TryFormatV.
    TryFormatV(out, format, args);
    return out;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = FormatV(format, args);
    va_end(args);
    return out;
}

int FormatToBufferV(char* buffer, size_t size, const char* format, va_list args)
{
    std::string out;
    bool ok = TryFormatV(out, format, args);
    if (!ok) {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return -1;
    }
    if (buffer && size > 0) {
        // With size 4, "hello" is stored as "hel" and a terminator while the result is 5, the full
        // length, so a caller can detect the cut. The check for size > 0 keeps size - 1 from
        // wrapping.
        size_t n = out.size() < size - 1 ? out.size() : size - 1;
        std::memcpy(buffer, out.data(), n);
        buffer[n] = '\0';
    }
    // A length that int cannot hold is reported as -1, although the buffer has been filled by
    // then.
    return out.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ? -1 : static_cast<int>(out.size());
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatToBufferV(buffer, size, format, args);
    va_end(args);
    return n;
}

}  // namespace win32
