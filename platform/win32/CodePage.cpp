/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, both through the two Win32 calls and
 * through the string helpers in win32. Each conversion decodes one character at a time to a code
 * point and encodes that again, so the rules for malformed input sit in DecodeUtf8 and
 * DecodeUtf16, and the callers choose between replacing and failing. The Win32 calls check
 * arguments, convert the whole input into a temporary string, and only then compare its size with
 * the caller's buffer. The code keeps no state of its own between calls; the Win32 calls report
 * failures through the last error.
 */
#include "platform/win32/CodePage.h"

#include <climits>
#include <cstring>

#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

using win32::AppendUtf8;

constexpr char32_t kReplacement = 0xFFFD;

// Bytes 0x80..0x9F of Windows-1252. The five bytes Windows leaves undefined keep their own value,
// so that every byte converts to one character and back.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// Only 0x80..0x9F needs the table, since the other bytes equal their code points: 0x80 gives
// U+20AC, while 0xE9 gives U+00E9.
char16_t Cp1252ToChar(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

// The 1252 byte of a character, or -1 when the code page lacks it.
int CharToCp1252(char32_t c)
{
    // U+0080..U+009F must go through the table search, because most of those bytes stand for other
    // characters. U+0081 is found there and gives 0x81, but U+0080 is absent and gives -1, as byte
    // 0x80 belongs to U+20AC.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

// Decodes one UTF-16 character at text[pos]: a pair, a single unit, or -1 for a lone surrogate.
long DecodeUtf16(std::u16string_view text, size_t& pos)
{
    char16_t unit = text[pos++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    // A high surrogate takes the next unit only if that is a low one. Otherwise just the high unit
    // is consumed, and the following unit is decoded on its own in the next call, so no good
    // character is lost.
    if (unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
        char16_t low = text[pos++];
        // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600.
        return 0x10000 + ((static_cast<long>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return -1;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // Removing the offset leaves at most twenty bits to split: 0x1F600 becomes 0xF600, whose
        // upper part 0x3D gives D83D and lower part 0x200 gives DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// UTF-8 -> UTF-16; false for malformed input when strict.
bool Utf8To16(std::string_view in, bool strict, std::u16string& out)
{
    out.clear();
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes, and a
    // malformed part of one or more bytes yields one unit.
    out.reserve(in.size());
    size_t pos = 0;
    while (pos < in.size()) {
        win32::Utf8Char c = win32::DecodeUtf8(in, pos);
        // The length is at least 1 even for malformed input, so the loop always ends.
        pos += c.length;
        if (!c.valid) {
            // In strict mode the function stops here with the text converted so far still in out,
            // so callers must discard it on false.
            if (strict)
                return false;
            c.code = kReplacement;
        }
        AppendUtf16(out, c.code);
    }
    return true;
}

// The reverse of Utf8To16, with the same contract for strict and out. The reserve is only a
// starting size, as one unit can need three bytes.
bool Utf16To8(std::u16string_view in, bool strict, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    size_t pos = 0;
    while (pos < in.size()) {
        long c = DecodeUtf16(in, pos);
        if (c < 0) {
            if (strict)
                return false;
            c = kReplacement;
        }
        AppendUtf8(out, static_cast<char32_t>(c));
    }
    return true;
}

enum class Page { Utf8, Cp1252, Unknown };

// The aliases are resolved here once, so the converters see only the encoding. CP_OEMCP and
// CP_MACCP fall to Unknown and are refused.
Page PageOf(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_UTF8:
        return Page::Utf8;
    case CP_WINDOWS_1252:
        return Page::Cp1252;
    default:
        return Page::Unknown;
    }
}

// Returns the 0 that means failure, so a caller can set the error and leave in one statement.
// Successful conversions don't touch the last error.
int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Treats both as half-open byte ranges, so buffers that merely touch don't overlap: 10 bytes at
// 100 and a buffer at 110 pass. Comparing integers avoids ordering pointers into unrelated
// objects.
bool Overlaps(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    auto pa = reinterpret_cast<uintptr_t>(a);
    auto pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bBytes && pb < pa + aBytes;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte, LPWSTR wideChar,
                        int cchWideChar)
{
    Page page = PageOf(codePage);
    // An empty input is refused because its result would be 0, which callers read as failure. A
    // null output is accepted only together with size 0, the request for the count.
    if (page == Page::Unknown || !multiByte || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && !wideChar))
        return Fail(ERROR_INVALID_PARAMETER);
    if (page == Page::Utf8 && (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)))
        return Fail(ERROR_INVALID_FLAGS);
    // Composition is not done here; precomposed text is what every caller has.
    if (page == Page::Cp1252 &&
        (flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)))
        return Fail(ERROR_INVALID_FLAGS);

    // With -1 the terminator is part of the input and of the count: "ab" gives 3. With an explicit
    // length of 2 it gives 2, and no terminator is added.
    size_t inLength = cbMultiByte == -1 ? std::strlen(multiByte) + 1 : static_cast<size_t>(cbMultiByte);
    // Checked against the full capacity in bytes, two per unit, since the converted size isn't
    // known yet. A count request writes nothing and skips this.
    if (cchWideChar > 0 && Overlaps(multiByte, inLength, wideChar, static_cast<size_t>(cchWideChar) * 2))
        return Fail(ERROR_INVALID_PARAMETER);
    std::string_view in(multiByte, inLength);

    // Converting into a temporary means that malformed input or a short buffer leaves the caller's
    // buffer untouched, never partly filled.
    std::u16string out;
    if (page == Page::Utf8) {
        if (!Utf8To16(in, (flags & MB_ERR_INVALID_CHARS) != 0, out))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        out.reserve(in.size());
        for (char byte : in)
            out.push_back(Cp1252ToChar(static_cast<unsigned char>(byte)));
    }
    // The count is returned as an int, so a larger size must be refused before the cast.
    if (out.size() > static_cast<size_t>(INT_MAX))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    int needed = static_cast<int>(out.size());
    if (cchWideChar == 0)
        return needed;
    if (needed > cchWideChar)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(wideChar, out.data(), out.size() * sizeof(char16_t));
    return needed;
}

// Follows the same sequence as MultiByteToWideChar: arguments, flags, overlap, conversion into a
// temporary, then size check and copy.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar, LPSTR multiByte,
                        int cbMultiByte, LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    Page page = PageOf(codePage);
    if (page == Page::Unknown || !wideChar || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && !multiByte))
        return Fail(ERROR_INVALID_PARAMETER);
    if (page == Page::Utf8) {
        if (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS))
            return Fail(ERROR_INVALID_FLAGS);
        if (defaultChar || usedDefaultChar)
            return Fail(ERROR_INVALID_PARAMETER);
    } else if (flags & ~static_cast<DWORD>(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                             WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS)) {
        return Fail(ERROR_INVALID_FLAGS);
    }

    size_t inLength = cchWideChar == -1 ? std::char_traits<char16_t>::length(wideChar) + 1
                                        : static_cast<size_t>(cchWideChar);
    if (cbMultiByte > 0 && Overlaps(wideChar, inLength * 2, multiByte, static_cast<size_t>(cbMultiByte)))
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string_view in(wideChar, inLength);

    std::string out;
    if (page == Page::Utf8) {
        if (!Utf16To8(in, (flags & WC_ERR_INVALID_CHARS) != 0, out))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        // A character 1252 lacks is never written silently: it fails unless the caller asked to be
        // told through usedDefaultChar (and did not ask for failure with WC_ERR_INVALID_CHARS).
        bool mayDefault = usedDefaultChar && !(flags & WC_ERR_INVALID_CHARS);
        // Only the first byte of defaultChar is used; a null or empty string gives '?'.
        char fallback = defaultChar && *defaultChar ? *defaultChar : '?';
        bool used = false;
        out.reserve(in.size());
        size_t pos = 0;
        while (pos < in.size()) {
            // A surrogate pair is read as one character, so U+1F600 costs one fallback byte, while
            // two lone surrogates cost two.
            long c = DecodeUtf16(in, pos);
            int byte = c < 0 ? -1 : CharToCp1252(static_cast<char32_t>(c));
            if (byte < 0) {
                if (!mayDefault)
                    return Fail(ERROR_NO_UNICODE_TRANSLATION);
                used = true;
                out.push_back(fallback);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
        // Set before the buffer size is looked at, so a count request or a too small buffer also
        // tells the caller whether characters were replaced.
        if (usedDefaultChar)
            *usedDefaultChar = used ? TRUE : FALSE;
    }
    if (out.size() > static_cast<size_t>(INT_MAX))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    int needed = static_cast<int>(out.size());
    if (cbMultiByte == 0)
        return needed;
    if (needed > cbMultiByte)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(multiByte, out.data(), out.size());
    return needed;
}

UINT GetACP()
{
    return CP_UTF8;
}

// Stricter than the converters: CP_ACP and CP_THREAD_ACP are accepted by them as aliases but
// aren't reported as valid here.
BOOL IsValidCodePage(UINT codePage)
{
    return PageOf(codePage) != Page::Unknown && codePage != CP_ACP && codePage != CP_THREAD_ACP ? TRUE : FALSE;
}

namespace win32 {

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // The result can be ignored, because the non-strict form replaces malformed parts and always
    // returns true.
    Utf8To16(utf8, false, out);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    Utf16To8(utf16, false, out);
    return out;
}

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view utf8)
{
    std::u16string out;
    if (!Utf8To16(utf8, true, out))
        return std::nullopt;
    return out;
}

std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view utf16)
{
    std::string out;
    if (!Utf16To8(utf16, true, out))
        return std::nullopt;
    return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252)
{
    std::string out;
    out.reserve(cp1252.size());
    for (char byte : cp1252)
        AppendUtf8(out, Cp1252ToChar(static_cast<unsigned char>(byte)));
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        Utf8Char c = DecodeUtf8(utf8, pos);
        pos += c.length;
        // Validity is tested first because a malformed sequence carries code 0, which would
        // otherwise be written as a NUL byte.
        int byte = c.valid ? CharToCp1252(c.code) : -1;
        if (byte < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view cp1252)
{
    std::u16string out;
    out.reserve(cp1252.size());
    for (char byte : cp1252)
        out.push_back(Cp1252ToChar(static_cast<unsigned char>(byte)));
    return out;
}

std::optional<std::string> Utf16ToCp1252(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    size_t pos = 0;
    while (pos < utf16.size()) {
        long c = DecodeUtf16(utf16, pos);
        int byte = c < 0 ? -1 : CharToCp1252(static_cast<char32_t>(c));
        if (byte < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

// The lead byte fixes the length and, for four special leads, a narrower range for the second
// byte. That range check is what rejects overlong forms, surrogates and values above the Unicode
// limit, so the finished code point needs no further test.
Utf8Char DecodeUtf8(std::string_view text, size_t pos)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    size_t length = Utf8SequenceLength(lead);
    if (length == 1)
        return {lead, 1, true};
    if (length == 0)
        return {0, 1, false};
    // The shift keeps just the payload bits of the lead. For E2 82 AC the mask is 0x0F, leaving 2;
    // the loop then makes 0x82 and finally 0x20AC.
    char32_t c = lead & (0x7F >> length);
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead == 0xE0)
        low = 0xA0;  // no overlong forms
    else if (lead == 0xED)
        high = 0x9F;  // no surrogates
    else if (lead == 0xF0)
        low = 0x90;  // no overlong forms
    else if (lead == 0xF4)
        high = 0x8F;  // nothing above U+10FFFF
    for (size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size())
            return {0, i, false};
        unsigned char next = byte(pos + i);
        // On a wrong byte the length excludes that byte: E2 82 41 reports 2, so the 41 is read
        // next as the letter A.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return {0, i, false};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length, true};
}

// Picks the shortest form by range and doesn't check c, so callers must pass a valid code point.
// U+00E9 becomes C3 A9, and U+1F600 becomes F0 9F 98 80.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string_view CutUtf8(std::string_view text, size_t limit)
{
    // Besides returning short text whole, this guarantees that text[end] below is a readable byte.
    if (limit >= text.size())
        return text;
    size_t end = limit;
    // Looks at the first byte that would be cut off. For 61 E2 82 AC with limit 3 it steps back
    // from AC over 82 to E2, so only the 61 remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool IsValidUtf8(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size()) {
        // ASCII bytes are passed over without a full decode.
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        Utf8Char c = DecodeUtf8(bytes, pos);
        if (!c.valid)
            return false;
        pos += c.length;
    }
    return true;
}

// The choice is made for the whole line: a single malformed byte makes every byte be read as 1252,
// so valid UTF-8 sequences in the same line turn into several characters each. C3 A9 alone stays
// as it is, while a lone E9 becomes C3 A9.
std::string DecodeTextLine(std::string_view line)
{
    if (IsValidUtf8(line))
        return std::string(line);
    return Cp1252ToUtf8(line);
}

}  // namespace win32
