#include "platform/mfc/detail/Utf8Case.h"

#include "platform/win32/CodePage.h"

namespace mfc::detail {
namespace {

// Upper case of a code point up to U+017F, or the code point itself.
char32_t UpperOf(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // U+0100..U+0137 and U+014A..U+0177: upper case even, lower case odd (U+0130/U+0131 differ).
    if ((c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    // U+0139..U+0148 and U+0179..U+017E: upper case odd, lower case even.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    return c;
}

char32_t LowerOf(char32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    if ((c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c : c + 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    return c;
}

template <class Map>
void MapInPlace(char* text, size_t length, Map map)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            text[i] = static_cast<char>(map(b));
            continue;
        }
        // Code points up to U+017F are two-byte sequences with lead bytes C2..C5.
        win32::Utf8Char c = win32::DecodeUtf8(std::string_view(text, length), i);
        if (c.valid && c.length == 2 && c.code <= 0x17F) {
            char32_t mapped = map(c.code);
            if (mapped >= 0x80 && mapped <= 0x17F) {
                text[i] = static_cast<char>(0xC0 | (mapped >> 6));
                text[i + 1] = static_cast<char>(0x80 | (mapped & 0x3F));
            }
            ++i;
        }
    }
}

}  // namespace

void Utf8ToUpperInPlace(char* text, size_t length)
{
    MapInPlace(text, length, UpperOf);
}

void Utf8ToLowerInPlace(char* text, size_t length)
{
    MapInPlace(text, length, LowerOf);
}

}  // namespace mfc::detail
