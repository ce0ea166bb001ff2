// The scanner of Format.h: the sscanf subset the system's formats use, with Windows widths.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/win32/Format.h"
#include "platform/win32/FormatParser.h"

namespace win32 {
namespace {

// The terminator is not in the set, so a loop that skips white space stops at the end of the
// input. The set is fixed and does not follow the locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// 99 lies above every base used here, so one comparison with the base rejects letters, punctuation
// and the terminator along with digits too high for it: '8' gives 8 and ends an octal number.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// `word` must be in lower case, since only `text` is folded. Fewer characters than the word has
// means no match, so a field of width 2 does not read "inf".
bool StartsWithNoCase(const char* text, size_t available, const char* word)
{
    size_t n = std::strlen(word);
    if (available < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != word[i])
            return false;
    }
    return true;
}

// Reads an integer of at most `width` characters. Returns false when no digit was read.
bool ReadInteger(const char*& s, size_t width, char type, uint64_t& magnitude, bool& negative)
{
    const char* p = s;
    // The sign and a "0x" use up the width like digits do: %3d on "-1234" reads -12 and leaves
    // "34".
    size_t left = width;
    negative = false;
    if (left && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        --left;
    }
    // Base 0 means undecided and comes only from 'i'; the prefix settles it below: "0x1F" reads as
    // 31, "017" as 15 and "17" as 17.
    unsigned base = type == 'o' ? 8 : (type == 'x' || type == 'X') ? 16 : (type == 'i' ? 0 : 10);
    bool digits = false;
    if ((base == 16 || base == 0) && left && *p == '0') {
        // "0x" introduces hex digits; a bare "0" is a digit of its own.
        if (left >= 2 && (p[1] == 'x' || p[1] == 'X')) {
            if (left >= 3 && DigitValue(p[2]) < 16) {
                p += 2;
                left -= 2;
                base = 16;
            } else {
                // "0x" not followed by a digit reads as 0 and leaves the 'x'.
                s = p + 1;
                magnitude = 0;
                return true;
            }
        } else if (base == 0) {
            // The '0' is not consumed here. The digit loop reads it, so a lone "0" still counts as
            // a number.
            base = 8;
        }
    }
    if (base == 0)
        base = 10;
    uint64_t value = 0;
    while (left && *p && static_cast<unsigned>(DigitValue(*p)) < base) {
        // A number too large for 64 bits wraps modulo 2^64; the digits are consumed all the same.
        value = value * base + static_cast<unsigned>(DigitValue(*p));
        digits = true;
        ++p;
        --left;
    }
    // `s` moves only on success, so after "-x" the position is still before the sign.
    if (!digits)
        return false;
    magnitude = value;
    s = p;
    return true;
}

// Reads a floating-point number of at most `width` characters.
bool ReadFloat(const char*& s, size_t width, double& result)
{
    const char* p = s;
    size_t left = width;
    std::string text;
    bool negative = false;
    // The sign stays out of `text`, because from_chars takes no leading '+'. It is applied to the
    // result, so "-inf" and "-0" keep it too.
    if (left && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        --left;
    }
    // `avail` ends at the terminator or at the width, whichever comes first, and so bounds every
    // look ahead that is checked against it.
    size_t avail = strnlen(p, left);
    if (StartsWithNoCase(p, avail, "inf")) {
        // The long word is tried because "inf" is also its beginning. Anything short of it takes
        // three characters: "infix" reads as infinity and leaves "ix".
        size_t n = StartsWithNoCase(p, avail, "infinity") ? 8 : 3;
        result = negative ? -HUGE_VAL : HUGE_VAL;
        s = p + n;
        return true;
    }
    if (StartsWithNoCase(p, avail, "nan")) {
        size_t n = 3;
        // The part in parentheses belongs to the number only when it closes within the field;
        // "nan(12" takes "nan" and leaves "(12".
        if (n < avail && p[n] == '(') {
            size_t close = n + 1;
            while (close < avail && (std::isalnum(static_cast<unsigned char>(p[close])) || p[close] == '_'))
                ++close;
            if (close < avail && p[close] == ')')
                n = close + 1;
        }
        result = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
        s = p + n;
        return true;
    }
    // The prefix counts only with a hex digit behind it, directly or after a point. Otherwise
    // "0xg" reads as decimal 0 and leaves "xg".
    bool hex = avail >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
               (DigitValue(p[2]) < 16 || (p[2] == '.' && avail >= 4 && DigitValue(p[3]) < 16));
    // from_chars expects hex text without "0x", so the prefix is left out of `text`, though it
    // still uses up width.
    if (hex) {
        p += 2;
        left -= 2;
    }
    auto isDigit = [&](char c) { return hex ? DigitValue(c) < 16 : (c >= '0' && c <= '9'); };
    bool digits = false;
    while (left && *p && isDigit(*p)) {
        text += *p++;
        --left;
        digits = true;
    }
    if (left && *p == '.') {
        text += *p++;
        --left;
        while (left && *p && isDigit(*p)) {
            text += *p++;
            --left;
            digits = true;
        }
    }
    // A digit on either side of the point is enough: "5." and ".5" are numbers, "." is not.
    if (!digits)
        return false;
    // 'e' is a digit in hex, so the exponent there is marked by 'p'. Or-ing 0x20 below accepts
    // either case.
    char mark = hex ? 'p' : 'e';
    if (left >= 2 && (*p | 0x20) == mark) {
        // The exponent counts only when digits follow.
        size_t n = 1;
        if (p[1] == '+' || p[1] == '-')
            n = 2;
        // The first exponent digit must also lie within the width: %3f on "1e+5" reads 1 and
        // leaves "e+5".
        if (left > n && p[n] >= '0' && p[n] <= '9') {
            text.append(p, n);
            p += n;
            left -= n;
            while (left && *p >= '0' && *p <= '9') {
                text += *p++;
                --left;
            }
        }
    }
    double value = 0;
    auto format = hex ? std::chars_format::hex : std::chars_format::general;
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, as strtod gives.
        size_t e = text.find_first_of(hex ? "pP" : "eE");
        bool small = e != std::string::npos && text[e + 1] == '-';
        if (!small) {
            size_t firstDigit = text.find_first_not_of("0.");
            small = firstDigit == std::string::npos || text.find('.') < firstDigit;
        }
        value = small ? 0.0 : HUGE_VAL;
    } else if (parsed.ec != std::errc()) {
        return false;
    }
    result = negative ? -value : value;
    s = p;
    return true;
}

// Takes the next argument as a pointer to T and writes through it. The list comes by reference so
// that each store moves on to the following argument. T must match the size of the caller's
// variable.
template <class T>
void Store(va_list& args, T value)
{
    *va_arg(args, T*) = value;
}

// Signed and unsigned targets share one path, as a negative value arrives in two's complement and
// is cut to the target's width: -5 becomes 0xFFFFFFFB in 32 bits. The default covers no prefix, l
// and I32.
void StoreInteger(va_list& args, FormatSize size, uint64_t value)
{
    switch (size) {
    case FormatSize::Char:
        Store<unsigned char>(args, static_cast<unsigned char>(value));
        break;
    case FormatSize::Short:
        Store<uint16_t>(args, static_cast<uint16_t>(value));
        break;
    case FormatSize::LongLong:
    case FormatSize::Pointer:
        Store<uint64_t>(args, value);
        break;
    default:
        // l is 32 bits, as LONG and DWORD.
        Store<uint32_t>(args, static_cast<uint32_t>(value));
        break;
    }
}

// Fills set from the text of a scan set (what stands between '[' and its closing ']').
void FillScanSet(std::string_view text, bool (&set)[256])
{
    size_t i = 0;
    bool negate = false;
    // The caret is looked for before the bracket, so in "^]" the ']' is a member of the set that
    // is then inverted.
    if (i < text.size() && text[i] == '^') {
        negate = true;
        ++i;
    }
    bool member[256] = {};
    if (i < text.size() && text[i] == ']') {
        member[static_cast<unsigned char>(']')] = true;
        ++i;
    }
    while (i < text.size()) {
        unsigned char first = static_cast<unsigned char>(text[i]);
        // A '-' makes a range only between two characters; at the end, as in "a-", it stands for
        // itself. A range written backwards, "z-a", means the same as "a-z".
        if (i + 2 < text.size() && text[i + 1] == '-') {
            unsigned char last = static_cast<unsigned char>(text[i + 2]);
            if (last < first)
                std::swap(first, last);
            // The counter is wider than a char, so a range that ends at 255 can end; an unsigned
            // char would wrap to 0.
            for (unsigned c = first; c <= last; ++c)
                member[c] = true;
            i += 3;
        } else {
            member[first] = true;
            ++i;
        }
    }
    for (int c = 0; c < 256; ++c)
        set[c] = member[c] != negate;
    // The terminator is excluded even from an inverted set, which is what stops the matching loop
    // at the end of the input.
    set[0] = false;
}

// ParseFormat walks the format and calls `text` for literal runs and `directive` for conversions.
// Both advance the one input position `s` and share the count `assigned`. A callback that returns
// false ends the walk, with the return value already set through `stop`. Running out of input and
// meeting a wrong character are kept apart, since only the first can give -1.
int Run(const char* input, const char* format, va_list& args)
{
    if (!input || !format)
        return -1;
    const char* s = input;
    int assigned = 0;
    bool converted = false;  // a conversion completed (for the EOF rule)
    // A suppressed conversion counts as completed: "%*d %d" on "5" returns 0, while "%d" on an
    // empty input returns -1.
    auto inputEnded = [&]() { return converted || assigned ? assigned : -1; };
    // What the scan returns when a callback stops the walk; a format that ends or is malformed
    // returns the count assigned.
    bool stopped = false;
    int result = 0;
    auto stop = [&](int value) {
        stopped = true;
        result = value;
        return false;
    };

    auto text = [&](std::string_view run) {
        for (size_t i = 0; i < run.size();) {
            // White space in the format matches any amount in the input, none included, so it
            // cannot fail, even at the end of the input.
            if (IsSpace(run[i])) {
                while (i < run.size() && IsSpace(run[i]))
                    ++i;
                while (IsSpace(*s))
                    ++s;
                continue;
            }
            if (!*s)
                return stop(inputEnded());
            if (*s != run[i])
                return stop(assigned);
            ++s;
            ++i;
        }
        return true;
    };

    auto directive = [&](const FormatDirective& d) {
        const char type = d.type;
        // A literal percent sign takes no argument and, unlike literal text, skips white space
        // before it. It does not count as a completed conversion.
        if (type == '%') {
            while (IsSpace(*s))
                ++s;
            if (!*s)
                return stop(inputEnded());
            if (*s != '%')
                return stop(assigned);
            ++s;
            return true;
        }
        if (d.width > (1 << 30))
            return stop(assigned);
        const bool suppress = d.suppress;
        // A negative width means that the directive gave none.
        const bool hasWidth = d.width >= 0;
        const size_t width = hasWidth ? static_cast<size_t>(d.width) : 0;
        const FormatSize size = d.size;
        // Wide targets are not read here: no format of the system scans into UTF-16.
        bool wide = size == FormatSize::Long || size == FormatSize::Wide || type == 'C' || type == 'S';
        // The type is tested as well because l is valid on numbers: %ld goes on, %ls ends the scan
        // here.
        if ((type == 'c' || type == 'C' || type == 's' || type == 'S' || type == '[') && wide)
            return stop(assigned);
        // %c and %[ take white space as data, and %n must report the position before any is
        // skipped.
        if (type != 'c' && type != '[' && type != 'n')
            while (IsSpace(*s))
                ++s;
        size_t limit = hasWidth ? width : std::numeric_limits<size_t>::max();

        switch (type) {
        case 'n':
            // Stores the number of characters consumed so far. It needs no input left and does not
            // raise the count: "%d%n" on "12" stores 12 and 2 and returns 1.
            if (!suppress)
                StoreInteger(args, size, static_cast<uint64_t>(s - input));
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            // Tested before reading, so that an exhausted input can give -1 where a wrong
            // character, as in %d on "abc", gives the count so far.
            if (!*s)
                return stop(inputEnded());
            uint64_t magnitude = 0;
            bool negative = false;
            if (!ReadInteger(s, limit, type, magnitude, negative))
                return stop(assigned);
            // Negated in unsigned arithmetic, which is defined for every magnitude; "-5" becomes
            // 2^64 - 5, whose low bits are -5 at any target width.
            uint64_t value = negative ? uint64_t{0} - magnitude : magnitude;
            converted = true;
            if (!suppress) {
                StoreInteger(args, size, value);
                ++assigned;
            }
            break;
        }
        case 'p': {
            if (!*s)
                return stop(inputEnded());
            uint64_t magnitude = 0;
            bool negative = false;
            // Pointers are read as hex with or without "0x", so "1F" and "0x1F" both give 31.
            if (!ReadInteger(s, limit, 'x', magnitude, negative))
                return stop(assigned);
            converted = true;
            if (!suppress) {
                Store<void*>(args, reinterpret_cast<void*>(static_cast<uintptr_t>(negative ? 0 - magnitude : magnitude)));
                ++assigned;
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
            if (!*s)
                return stop(inputEnded());
            double value = 0;
            if (!ReadFloat(s, limit, value))
                return stop(assigned);
            converted = true;
            if (!suppress) {
                // The prefix has to name the caller's type: none is float, l is double. The number
                // is read as a double in each case and converted on storing.
                if (size == FormatSize::Long)
                    Store<double>(args, value);
                else if (size == FormatSize::LongDouble)
                    Store<long double>(args, value);
                else
                    Store<float>(args, static_cast<float>(value));
                ++assigned;
            }
            break;
        }
        case 's':
        case 'S': {
            if (!*s)
                return stop(inputEnded());
            // A suppressed conversion must not take an argument, or later conversions would write
            // to the wrong targets.
            char* target = suppress ? nullptr : va_arg(args, char*);
            size_t n = 0;
            while (n < limit && s[n] && !IsSpace(s[n]))
                ++n;
            if (target) {
                // The width does not include the terminator, so %3s needs a target of 4 bytes.
                std::memcpy(target, s, n);
                target[n] = '\0';
                ++assigned;
            }
            s += n;
            converted = true;
            break;
        }
        case 'c':
        case 'C': {
            size_t count = hasWidth ? width : 1;
            if (!*s)
                return stop(inputEnded());
            // %c needs its full count: %3c on "ab" stores nothing and counts as the end of the
            // input. What it stores gets no terminator.
            size_t n = strnlen(s, count);
            if (n < count)
                return stop(inputEnded());
            if (!suppress) {
                std::memcpy(va_arg(args, char*), s, count);
                ++assigned;
            }
            s += count;
            converted = true;
            break;
        }
        case '[': {
            bool set[256];
            FillScanSet(d.set, set);
            if (!*s)
                return stop(inputEnded());
            size_t n = 0;
            while (n < limit && set[static_cast<unsigned char>(s[n])])
                ++n;
            // An empty match is a failure, unlike an empty white space match in the format, and
            // the target is left untouched.
            if (n == 0)
                return stop(assigned);
            if (!suppress) {
                char* target = va_arg(args, char*);
                std::memcpy(target, s, n);
                target[n] = '\0';
                ++assigned;
            }
            s += n;
            converted = true;
            break;
        }
        default:
            return stop(assigned);
        }
        return true;
    };

    ParseFormat(format, FormatGrammar::Scan, text, directive);
    return stopped ? result : assigned;
}

}  // namespace

int ScanV(const char* input, const char* format, va_list args)
{
    va_list copy;
    // Where va_list is an array type, the parameter `args` is really a pointer and cannot bind to
    // the va_list& that Run takes; the local copy can. It also leaves the caller's list where it
    // was.
    va_copy(copy, args);
    int result = Run(input, format, copy);
    va_end(copy);
    return result;
}

int Scan(const char* input, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = ScanV(input, format, args);
    va_end(args);
    return result;
}

}  // namespace win32
