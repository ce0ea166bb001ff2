// The size prefixes of the format language, shared by the formatter and the scanner.
#pragma once

namespace win32::detail {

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

}  // namespace win32::detail
