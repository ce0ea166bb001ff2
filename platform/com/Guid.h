// GUIDs, IIDs and CLSIDs: the 16-byte identifiers of interfaces and classes, their "{...}"
// text form, equality and hashing. GUIDs written in headers are parsed at compile time
// (DEFINE_GUID_TEXT), so a malformed constant does not build. Everything here is stateless and
// safe from any thread; the text functions that touch the registry (CLSIDFromString of a
// ProgID) are declared in Activation.h.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
inline BOOL InlineIsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
inline BOOL IsEqualIID(REFIID a, REFIID b) { return a == b ? TRUE : FALSE; }
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b ? TRUE : FALSE; }

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

namespace com {

namespace detail {

constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", with or without the braces. Returns false for
// anything else (wrong length, a missing hyphen, a non-hex digit).
template <class Char>
constexpr bool ParseGuid(const Char* text, size_t length, GUID& out)
{
    size_t start = 0;
    if (length == 38) {
        if (text[0] != '{' || text[37] != '}')
            return false;
        start = 1;
    } else if (length != 36) {
        return false;
    }
    // Offsets of the 32 hex digits within the 36-character body.
    constexpr int kDigitAt[32] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 17,
                                  19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    constexpr int kHyphenAt[4] = {8, 13, 18, 23};
    for (int at : kHyphenAt)
        if (text[start + at] != '-')
            return false;
    uint8_t nibbles[32] = {};
    for (int i = 0; i < 32; ++i) {
        Char c = text[start + kDigitAt[i]];
        if (c > 0x7F)
            return false;
        int value = HexDigit(static_cast<char>(c));
        if (value < 0)
            return false;
        nibbles[i] = static_cast<uint8_t>(value);
    }
    auto number = [&](int first, int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 4) | nibbles[first + i];
        return value;
    };
    out.Data1 = number(0, 8);
    out.Data2 = static_cast<WORD>(number(8, 4));
    out.Data3 = static_cast<WORD>(number(12, 4));
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = static_cast<BYTE>(number(16 + 2 * i, 2));
    return true;
}

}  // namespace detail

// A GUID from its text, checked when the program is built: a malformed text fails to compile.
consteval GUID GuidFromText(std::string_view text)
{
    GUID guid{};
    if (!detail::ParseGuid(text.data(), text.size(), guid))
        throw "malformed GUID text";  // not a constant expression: stops the build
    return guid;
}

// The GUID of a text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional); nullopt when
// the text is not one.
std::optional<GUID> ParseGuid(std::string_view text);
std::optional<GUID> ParseGuid(std::u16string_view text);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry keys are written.
std::string GuidToString(REFGUID guid);
std::u16string GuidToU16String(REFGUID guid);

struct GuidHash {
    size_t operator()(const GUID& guid) const noexcept
    {
        uint64_t words[2];
        std::memcpy(words, &guid, sizeof(words));
        return std::hash<uint64_t>()(words[0] * 0x9E3779B97F4A7C15ull ^ words[1]);
    }
};

}  // namespace com

template <>
struct std::hash<GUID> : com::GuidHash {};

// Writes the "{...}" form with its NUL into the buffer; returns the count of characters
// written including the NUL (39), or 0 when the buffer holds fewer than 39.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferLength);

// The "{...}" form of an interface id, in memory from CoTaskMemAlloc that the caller frees.
// E_INVALIDARG for a null out pointer, E_OUTOFMEMORY.
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

// The IID of its "{...}" text; E_INVALIDARG for any other text (a null text gives IID_NULL).
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

// A GUID written out as its parts, as the platform's DEFINE_GUID does: an inline constant.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name { l, w1, w2, { b1, b2, b3, b4, b5, b6, b7, b8 } }

// A GUID from its text form: DEFINE_GUID_TEXT(CLSID_Foo, "6DE391C2-DC7D-44F7-938D-C3F4A85D4A1E").
#define DEFINE_GUID_TEXT(name, text) inline constexpr GUID name = ::com::GuidFromText(text)
