/*
 * Implements the BSTR functions over a single malloc block layout. Every allocation ends in
 * AllocateBytes, which stores the byte length ahead of the characters and returns a pointer past
 * the header. Freeing and measuring step back from that pointer with BlockOf, so they accept only
 * pointers made here, or null. The UTF-8 helpers convert through UTF-16 and use the same path.
 */
#include "platform/com/BStr.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/CodePage.h"

namespace {

// Layout of one allocation: 4 bytes of padding, the 32-bit byte length, the characters, then a
// NUL character (two zero bytes). The padding keeps the characters 8-byte aligned.
constexpr size_t kHeader = 8;
// Leaves room for the header and terminator: 0x7FFFFFF0 + 8 + 3 is 0x7FFFFFFB, so the size passed
// to malloc cannot wrap.
constexpr UINT kMaxBytes = 0x7FFFFFF0u;

BSTR AllocateBytes(const void* source, UINT byteLength)
{
    if (byteLength > kMaxBytes)
        return nullptr;
    // Two characters take 8 + 4 + 2 + 1 = 15 bytes.
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + byteLength + sizeof(OLECHAR) + 1));
    if (!block)
        return nullptr;
    DWORD length = byteLength;
    std::memcpy(block + 4, &length, sizeof(length));
    unsigned char* characters = block + kHeader;
    if (source)
        std::memcpy(characters, source, byteLength);
    else
        std::memset(characters, 0, byteLength);
    // Two zero bytes after an even length make the NUL character; one more covers an odd length.
    std::memset(characters + byteLength, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(characters);
}

unsigned char* BlockOf(BSTR text)
{
    return reinterpret_cast<unsigned char*>(text) - kHeader;
}

size_t TextLength(const OLECHAR* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    size_t length = TextLength(text);
    if (length > kMaxBytes / sizeof(OLECHAR))
        return nullptr;
    return AllocateBytes(text, static_cast<UINT>(length * sizeof(OLECHAR)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // Checked by division before multiplying, so the byte count cannot wrap in a UINT.
    if (length > kMaxBytes / sizeof(OLECHAR))
        return nullptr;
    return AllocateBytes(text, length * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT byteLength)
{
    return AllocateBytes(bytes, byteLength);
}

INT SysReAllocString(BSTR* target, const OLECHAR* text)
{
    if (!target)
        return FALSE;
    // The copy is made before the old string is freed, so text may point into *target. A null text
    // sets *target to null and still succeeds.
    BSTR copy = SysAllocString(text);
    if (!copy && text)
        return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length)
{
    if (!target)
        return FALSE;
    BSTR copy = SysAllocStringLen(text, length);
    if (!copy)
        return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    if (!text)
        return 0;
    DWORD length;
    std::memcpy(&length, BlockOf(text) + 4, sizeof(length));
    return length;
}

UINT SysStringLen(BSTR text)
{
    // An odd byte is dropped: 5 bytes count as 2 characters.
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

namespace com {

BSTR BstrFromUtf8(std::string_view utf8)
{
    std::u16string wide = win32::Utf8ToUtf16(utf8);
    // Checked before the cast to UINT, which could otherwise cut off a large size.
    if (wide.size() > kMaxBytes / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string BstrToUtf8(BSTR text)
{
    return win32::Utf16ToUtf8(BstrView(text));
}

}  // namespace com
