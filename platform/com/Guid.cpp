/*
 * Converts GUIDs to and from their text form, for C++ callers and for the platform's C-style
 * functions. Both text parsers go through the template in Guid.h, and the writers build on
 * GuidToString, so the upper-case braced layout is decided in one place. No state is shared
 * between calls.
 */
#include "platform/com/Guid.h"

#include <cstring>

#include "platform/com/HResult.h"
#include "platform/com/TaskMem.h"

namespace com {

std::optional<GUID> ParseGuid(std::string_view text)
{
    GUID guid{};
    if (!detail::ParseGuid(text.data(), text.size(), guid))
        return std::nullopt;
    return guid;
}

std::optional<GUID> ParseGuid(std::u16string_view text)
{
    GUID guid{};
    if (!detail::ParseGuid(text.data(), text.size(), guid))
        return std::nullopt;
    return guid;
}

std::string GuidToString(REFGUID guid)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(38);
    // Emits the highest hex digit first and keeps leading zeros: put(0x1F, 4) shifts by 12, 8, 4
    // and 0 and gives "001F".
    auto put = [&](uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text.push_back(kDigits[(value >> shift) & 0xF]);
    };
    text.push_back('{');
    put(guid.Data1, 8);
    text.push_back('-');
    put(guid.Data2, 4);
    text.push_back('-');
    put(guid.Data3, 4);
    text.push_back('-');
    put(guid.Data4[0], 2);
    put(guid.Data4[1], 2);
    text.push_back('-');
    for (int i = 2; i < 8; ++i)
        put(guid.Data4[i], 2);
    text.push_back('}');
    return text;
}

std::u16string GuidToU16String(REFGUID guid)
{
    std::string narrow = GuidToString(guid);
    return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace com

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferLength)
{
    // 39 is the 38 characters of the braced form plus the NUL; a shorter buffer is left untouched.
    if (!buffer || bufferLength < 39)
        return 0;
    std::u16string text = com::GuidToU16String(guid);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    return 39;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text)
{
    if (!text)
        return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*text)
        return E_OUTOFMEMORY;
    StringFromGUID2(iid, *text, 39);
    return S_OK;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text)
{
    return StringFromIID(clsid, text);
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid)
{
    if (!iid)
        return E_INVALIDARG;
    if (!text) {
        *iid = IID_NULL;
        return S_OK;
    }
    // The length is found by scanning to the NUL. It must be tested before parsing, because the
    // parser would also accept the 36-character form without braces.
    std::u16string_view view(text);
    // Only the braced form is an interface id's text.
    if (view.size() != 38)
        return E_INVALIDARG;
    std::optional<GUID> guid = com::ParseGuid(view);
    if (!guid)
        return E_INVALIDARG;
    *iid = *guid;
    return S_OK;
}
