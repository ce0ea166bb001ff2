// The one parser of the format language of Format.h. It walks a format text once and hands each
// run of plain text and each directive to the caller, so the formatter, the scanner and the checks
// that look at a caller's format before it reaches them (the text archiver's) read a directive
// alike. The parser knows the syntax, the conversion types and which size prefix may stand before
// which type; what a caller does with a directive (refuse %n, read a '*' argument, bound a width)
// is the caller's.
//
// Two grammars:
//   Print  %[flags][width][.precision][size]type   flags - + space # 0; width and precision are
//          digits or '*'; type d i u o x X c C s S e E f F g G a A p n
//   Scan   %[*][width][size]type   the '*' suppresses the store; a width is digits above 0; type
//          d i u o x X c C s S e E f F g G a A p n [set], the set running to the next ']' (a ']'
//          first in it, or first behind '^', belongs to it)
// In both, size is hh h l ll I64 I32 I z t j L w, and "%%" is a directive of type '%'.
//
// Header-only: the formatter runs it on hot paths and its callbacks inline. Reentrant.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace win32 {

enum class FormatSize {
    None,
    Char,        // hh
    Short,       // h
    Long,        // l: 32 bits for integers, double for scanned floats, wide for c/s
    LongLong,    // ll, I64
    Int32,       // I32
    Pointer,     // I, z, t, j: 64 bits here
    LongDouble,  // L
    Wide,        // w
};

enum class FormatGrammar { Print, Scan };

// One directive as written. Fields a grammar does not have keep their defaults.
struct FormatDirective {
    bool left = false;       // '-'
    bool plus = false;       // '+'
    bool space = false;      // ' '
    bool alternate = false;  // '#'
    bool zero = false;       // '0'
    bool suppress = false;   // scanning '*': read the field, store nothing
    bool widthArgument = false;      // printing '*': the width is the next int argument
    bool precisionArgument = false;  // printing ".*": the precision is the next int argument
    int width = -1;                  // -1: none written
    int precision = -1;              // -1: none written; a '.' without digits is 0
    FormatSize size = FormatSize::None;
    char type = 0;                   // '%' for "%%"
    std::string_view set;            // type '[': the text between '[' and its closing ']'
};

// Reads a size prefix at p into size and returns the position behind it.
inline const char* ParseFormatSize(const char* p, FormatSize& size)
{
    size = FormatSize::None;
    switch (*p) {
    case 'h':
        if (p[1] == 'h') {
            size = FormatSize::Char;
            return p + 2;
        }
        size = FormatSize::Short;
        return p + 1;
    case 'l':
        if (p[1] == 'l') {
            size = FormatSize::LongLong;
            return p + 2;
        }
        size = FormatSize::Long;
        return p + 1;
    case 'I':
        if (p[1] == '6' && p[2] == '4') {
            size = FormatSize::LongLong;
            return p + 3;
        }
        if (p[1] == '3' && p[2] == '2') {
            size = FormatSize::Int32;
            return p + 3;
        }
        size = FormatSize::Pointer;
        return p + 1;
    case 'z':
    case 't':
    case 'j':
        size = FormatSize::Pointer;
        return p + 1;
    case 'L':
        size = FormatSize::LongDouble;
        return p + 1;
    case 'w':
        size = FormatSize::Wide;
        return p + 1;
    default:
        return p;
    }
}

// Whether a size prefix may stand before a conversion type.
inline bool FormatSizeFits(FormatSize size, char type, bool scanning)
{
    switch (type) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'n':
        return size != FormatSize::LongDouble && size != FormatSize::Wide;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return size == FormatSize::None || size == FormatSize::Long || size == FormatSize::LongDouble;
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case '[':
        return size == FormatSize::None || size == FormatSize::Short || size == FormatSize::Long ||
               size == FormatSize::Wide;
    case 'p':
        return size == FormatSize::None || (scanning && size == FormatSize::Long);
    default:
        return true;
    }
}

// Whether type is a conversion of the grammar.
inline bool FormatTypeKnown(char type, FormatGrammar grammar)
{
    switch (type) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'c':
    case 'C':
    case 's':
    case 'S':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
    case 'p':
    case 'n':
        return true;
    case '[':
        return grammar == FormatGrammar::Scan;
    default:
        return false;
    }
}

namespace detail {

// Reads the decimal digits at p; false when the number would not fit an int.
inline bool ReadFormatNumber(const char*& p, int& value)
{
    long long number = 0;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + (*p - '0');
        if (number > INT_MAX)
            return false;
        ++p;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace detail

// Walks format: onText(std::string_view) for each run of plain text, onDirective(const
// FormatDirective&) for each directive, in order; each returns false to stop the walk. Returns
// true when the whole format was walked; false for a null format, when a callback stopped it, or
// at a malformed directive (one cut short by the end of the text, an unknown type, a size the
// type cannot take, a number beyond int, a scanning width of 0, a set without its ']'), which
// reaches no callback.
template <class OnText, class OnDirective>
inline bool ParseFormat(const char* format, FormatGrammar grammar, OnText&& onText, OnDirective&& onDirective)
{
    if (!format)
        return false;
    const bool scanning = grammar == FormatGrammar::Scan;
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            size_t n = next ? static_cast<size_t>(next - p) : std::strlen(p);
            if (!onText(std::string_view(p, n)))
                return false;
            p += n;
            continue;
        }
        ++p;
        FormatDirective d;
        if (*p == '%') {
            ++p;
            d.type = '%';
            if (!onDirective(static_cast<const FormatDirective&>(d)))
                return false;
            continue;
        }
        if (scanning) {
            if (*p == '*') {
                d.suppress = true;
                ++p;
            }
        } else {
            for (;; ++p) {
                if (*p == '-')
                    d.left = true;
                else if (*p == '+')
                    d.plus = true;
                else if (*p == ' ')
                    d.space = true;
                else if (*p == '#')
                    d.alternate = true;
                else if (*p == '0')
                    d.zero = true;
                else
                    break;
            }
        }
        if (!scanning && *p == '*') {
            d.widthArgument = true;
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            if (!detail::ReadFormatNumber(p, d.width) || (scanning && d.width == 0))
                return false;
        }
        if (!scanning && *p == '.') {
            ++p;
            d.precision = 0;
            if (*p == '*') {
                d.precisionArgument = true;
                ++p;
            } else if (!detail::ReadFormatNumber(p, d.precision)) {
                return false;
            }
        }
        p = ParseFormatSize(p, d.size);
        d.type = *p;
        if (!FormatTypeKnown(d.type, grammar) || !FormatSizeFits(d.size, d.type, scanning))
            return false;
        ++p;
        if (d.type == '[') {
            const char* end = p;
            if (*end == '^')
                ++end;
            if (*end == ']')
                ++end;
            while (*end && *end != ']')
                ++end;
            if (*end != ']')
                return false;
            d.set = std::string_view(p, static_cast<size_t>(end - p));
            p = end + 1;
        }
        if (!onDirective(static_cast<const FormatDirective&>(d)))
            return false;
    }
    return true;
}

}  // namespace win32
