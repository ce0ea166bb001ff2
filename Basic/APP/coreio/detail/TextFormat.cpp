#include "Basic/APP/coreio/detail/TextFormat.h"

#include <cstring>

namespace coreio::detail {

namespace {

enum class Size { None, hh, h, l, ll, I32, I64, PointerSized, L, w };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a decimal field width; false when it would not fit an int.
bool ReadNumber(const char*& p, int* value)
{
    long long number = 0;
    while (IsDigit(*p)) {
        number = number * 10 + (*p - '0');
        if (number > 0x7FFFFFFF)
            return false;
        ++p;
    }
    *value = static_cast<int>(number);
    return true;
}

Size ReadSize(const char*& p, bool scanning)
{
    if (p[0] == 'h' && p[1] == 'h') { p += 2; return Size::hh; }
    if (p[0] == 'h') { p += 1; return Size::h; }
    if (p[0] == 'l' && p[1] == 'l') { p += 2; return Size::ll; }
    if (p[0] == 'l') { p += 1; return Size::l; }
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') { p += 3; return Size::I64; }
    if (p[0] == 'I' && p[1] == '3' && p[2] == '2') { p += 3; return Size::I32; }
    if (p[0] == 'L') { p += 1; return Size::L; }
    if (!scanning) {
        if (p[0] == 'I' || p[0] == 'z' || p[0] == 't' || p[0] == 'j') { p += 1; return Size::PointerSized; }
        if (p[0] == 'w') { p += 1; return Size::w; }
    }
    return Size::None;
}

bool IntegerSize(Size size, bool scanning, size_t* bytes)
{
    switch (size) {
    case Size::None: case Size::l: case Size::I32: *bytes = 4; return true;
    case Size::hh: *bytes = 1; return true;
    case Size::h: *bytes = 2; return true;
    case Size::ll: case Size::I64: *bytes = 8; return true;
    case Size::PointerSized: *bytes = 8; return !scanning;
    default: return false;
    }
}

// Floating values: printf takes every float as a double (l changes nothing), scanf stores a
// float unless l or L asks for more.
bool FloatingSize(Size size, bool scanning, size_t* bytes)
{
    switch (size) {
    case Size::None: *bytes = scanning ? 4 : 8; return true;
    case Size::l: *bytes = 8; return true;
    case Size::L: *bytes = 16; return true;
    default: return false;
    }
}

// Only the 8-bit forms: a wide character or string would read or write 16-bit units.
bool NarrowSize(Size size)
{
    return size == Size::None || size == Size::h;
}

bool Classify(char type, Size size, bool scanning, TextConversion* conversion)
{
    if (std::strchr("diuoxX", type)) {
        conversion->kind = ConversionKind::Integer;
        conversion->isSigned = type == 'd' || type == 'i';
        return IntegerSize(size, scanning, &conversion->size);
    }
    if (std::strchr(scanning ? "feEgGa" : "eEfFgGaA", type)) {
        conversion->kind = ConversionKind::Floating;
        return FloatingSize(size, scanning, &conversion->size);
    }
    conversion->size = 1;
    if (type == 's' || (scanning && type == '[')) {
        conversion->kind = ConversionKind::String;
        return NarrowSize(size);
    }
    if (type == 'c') {
        conversion->kind = ConversionKind::Character;
        return NarrowSize(size);
    }
    return false;  // n, p, C, S and every unknown type
}

bool ParseConversion(const char* format, bool scanning, TextConversion* result)
{
    if (!format || !result)
        return false;
    int found = 0;
    TextConversion conversion{};
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        if (*p == '\0')
            return false;  // a lone '%' at the end
        if (++found > 1)
            return false;
        if (!scanning) {
            while (*p && std::strchr("-+ #0", *p))
                ++p;
        }
        conversion.width = -1;
        if (*p == '*')
            return false;
        if (IsDigit(*p) && !ReadNumber(p, &conversion.width))
            return false;
        if (scanning && conversion.width == 0)
            return false;
        if (!scanning && *p == '.') {
            ++p;
            if (*p == '*')
                return false;
            int precision = 0;
            if (!ReadNumber(p, &precision))
                return false;
        }
        const Size size = ReadSize(p, scanning);
        const char type = *p;
        if (type == '\0' || !Classify(type, size, scanning, &conversion))
            return false;
        if (type == '[') {
            // The set runs to the next ']'; a ']' first in the set (or behind '^') belongs to it.
            ++p;
            if (*p == '^')
                ++p;
            if (*p == ']')
                ++p;
            while (*p && *p != ']')
                ++p;
            if (*p != ']')
                return false;
        }
    }
    if (found != 1)
        return false;
    *result = conversion;
    return true;
}

}  // namespace

bool ParsePrintConversion(const char* format, TextConversion* conversion)
{
    return ParseConversion(format, false, conversion);
}

bool ParseScanConversion(const char* format, TextConversion* conversion)
{
    return ParseConversion(format, true, conversion);
}

}  // namespace coreio::detail
