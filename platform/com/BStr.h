// BSTR: the automation string. A BSTR points at UTF-16 characters (char16_t) that end with a
// NUL; the 32-bit byte length is stored just before the first character, so a BSTR may hold
// embedded NULs and its length is known without scanning. A null BSTR is the empty string to
// every function here. BSTRs come from the one allocator below and may be freed on any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/WinTypes.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

// A copy of a NUL-terminated text; null for a null text or when memory is out.
BSTR SysAllocString(const OLECHAR* text);
// A string of `length` characters copied from `text` (embedded NULs kept); with a null text
// the characters are zero. Null when memory is out or the length is too large.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A string of `byteLength` bytes copied from `bytes` (zero when null), followed by a NUL
// character; its SysStringLen is byteLength / 2. Used for 8-bit data carried in a BSTR.
BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteLength);
// Replaces *target by a copy of the text (the old string is freed). FALSE when memory is out,
// and *target is then left as it was.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Length in characters (bytes / 2) and in bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

namespace com {

// A new BSTR from UTF-8 text (malformed bytes become U+FFFD); null only when memory is out.
BSTR BstrFromUtf8(std::string_view utf8);
// The UTF-8 form of a BSTR (lone surrogates become U+FFFD); "" for null.
std::string BstrToUtf8(BSTR text);
// The characters of a BSTR as a view (empty for null).
inline std::u16string_view BstrView(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

}  // namespace com
