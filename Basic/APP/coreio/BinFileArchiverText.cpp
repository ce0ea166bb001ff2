// The fixed-length text fields of CBinFileArchiver. 8-bit fields are Windows-1252 on disk and
// UTF-8 in memory; UTF-16 fields are little-endian in both byte orders.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/detail/Raise.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CodePage.h"

namespace {

// The length of a text up to its first zero unit, looking at no more than `limit` units.
size_t BoundedLength(const OLECHAR* text, size_t limit)
{
    size_t length = 0;
    // The limit is tested first, so a text that fills its field without a zero unit is never read
    // past its end.
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

// The units of a UTF-16 field between the host's order and the file's little-endian order.
void SwapUnitsToLittleEndian(OLECHAR* units, size_t count)
{
    // Source and destination are the same buffer. Save and load share this call, because swapping
    // the bytes of a unit twice restores it.
    win32::CopyHostToOrder(units, units, sizeof(OLECHAR), count, true);
}

}  // namespace

#define COREIO_TRANSLATE_TEXT() COREIO_TRANSLATE(COREIO_E_EXCEPTION, COREIO_E_OUTOFMEMORY, COREIO_E_EXCEPTION)

void CBinFileArchiver::SaveString(const CString& text, UINT n)
{
    // An empty field takes no bytes in the file, so nothing is converted and no conversion error
    // can arise.
    if (n == 0)
        return;
    std::unique_ptr<char[]> field;
    bool converted = false;
    try {
        // The zeros matter: they pad a short text, and they are what gets written if the
        // conversion fails.
        field.reset(new char[n]());
        // The first n characters, up to the text's end, in the file's code page.
        auto wide = win32::Utf8ToUtf16Strict(std::string_view(static_cast<LPCSTR>(text)));
        if (wide) {
            // The cut is counted in UTF-16 units, not UTF-8 bytes. An accented letter that takes
            // two bytes in memory is one unit here and uses one byte of the field.
            size_t take = std::min<size_t>(wide->size(), n);
            auto cp1252 = win32::Utf16ToCp1252(std::u16string_view(wide->data(), take));
            if (cp1252) {
                std::memcpy(field.get(), cp1252->data(), cp1252->size());
                converted = true;
            }
        }
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    // The field is written before a failed conversion is raised, so the file still advances by n
    // bytes and whatever follows keeps its offset.
    SaveBufferBytes(field.get(), n);
    if (!converted)
        COREIO_RAISE(COREIO_E_CONVERSION);
}

void CBinFileArchiver::LoadStringA(CString& text, UINT n)
{
    // Asked before the allocation, so a count larger than the remaining data does not first
    // reserve memory.
    RequireBytesLeft(n);
    std::unique_ptr<char[]> field;
    try {
        // The extra zero byte ends a text that fills the field: with n = 4 and the bytes "ABCD",
        // the view below stops after 4 characters. Widening n first keeps the sum from wrapping to
        // 0 at the largest UINT.
        field.reset(new char[static_cast<size_t>(n) + 1]());
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    LoadBufferBytes(field.get(), n);
    try {
        // Built completely before the assignment, so a failed conversion leaves the caller's text
        // as it was.
        CString loaded(win32::Cp1252ToUtf8(std::string_view(field.get())).c_str());
        text = std::move(loaded);
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
}

void CBinFileArchiver::SaveString_U(const OLECHAR* text, UINT n)
{
    if (n == 0)
        return;
    std::unique_ptr<OLECHAR[]> field;
    try {
        field.reset(new OLECHAR[n]());
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    // A null text is saved as n zero units. Units behind the first zero are not copied, so stray
    // memory contents never reach the file.
    if (text)
        std::memcpy(field.get(), text, BoundedLength(text, n) * sizeof(OLECHAR));
    SwapUnitsToLittleEndian(field.get(), n);
    SaveBufferBytes(field.get(), static_cast<ULONGLONG>(n) * sizeof(OLECHAR));
}

void CBinFileArchiver::LoadString_U(OLECHAR** text, UINT n)
{
    if (!text)
        COREIO_RAISE(OMBRA_E_NULLPOINTER);
    const ULONGLONG bytes = static_cast<ULONGLONG>(n) * sizeof(OLECHAR);
    RequireBytesLeft(bytes);
    OLECHAR* units = nullptr;
    try {
        // Raw storage from ::operator new passes to the caller on success, so it must be released
        // with ::operator delete, not delete[].
        units = static_cast<OLECHAR*>(::operator new((static_cast<size_t>(n) + 1) * sizeof(OLECHAR)));
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    std::memset(units, 0, (static_cast<size_t>(n) + 1) * sizeof(OLECHAR));
    // Nothing else owns the block yet, so a failed read has to free it here before the exception
    // goes on.
    try {
        LoadBufferBytes(units, bytes);
    } catch (...) {
        ::operator delete(units);
        throw;
    }
    SwapUnitsToLittleEndian(units, n);
    *text = units;
}

void CBinFileArchiver::SaveBSTRAsUNICODE(BSTR text, UINT n)
{
    if (n == 0)
        return;
    SaveString_U(text, n);
}

void CBinFileArchiver::LoadString_U_AsBSTR(BSTR* text, UINT n)
{
    if (!text)
        COREIO_RAISE(OMBRA_E_NULLPOINTER);
    const ULONGLONG bytes = static_cast<ULONGLONG>(n) * sizeof(OLECHAR);
    RequireBytesLeft(bytes);
    std::unique_ptr<OLECHAR[]> units;
    try {
        units.reset(new OLECHAR[static_cast<size_t>(n) + 1]());
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    LoadBufferBytes(units.get(), bytes);
    SwapUnitsToLittleEndian(units.get(), n);
    // Copies up to the first zero unit, so the padding of a short field does not become part of
    // the BSTR.
    BSTR loaded = SysAllocString(units.get());
    // Null counts as out of memory only when the field held text.
    if (!loaded && units[0] != 0)
        COREIO_RAISE(COREIO_E_OUTOFMEMORY);
    *text = loaded;
}

void CBinFileArchiver::SaveBSTRAsCharStr(BSTR text, UINT n)
{
    if (n == 0)
        return;
    std::unique_ptr<char[]> field;
    bool converted = true;
    try {
        field.reset(new char[static_cast<size_t>(n) + 1]());
        if (text) {
            // Stops at the first zero unit even if the BSTR is longer, so "AB" in a field of 5 is
            // saved as two characters and three zero bytes.
            size_t length = BoundedLength(text, n);
            auto cp1252 = win32::Utf16ToCp1252(std::u16string_view(text, length));
            if (cp1252)
                std::memcpy(field.get(), cp1252->data(), cp1252->size());
            else
                converted = false;  // the field stays all zeros
        }
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    SaveBufferBytes(field.get(), n);
    if (!converted)
        COREIO_RAISE(COREIO_E_CONVERSION);
}

void CBinFileArchiver::LoadCharStrAsBSTR(BSTR* text, UINT n)
{
    // Tested before the pointer, so a zero count accepts a null pointer and leaves *text
    // untouched.
    if (n == 0)
        return;
    if (!text)
        COREIO_RAISE(OMBRA_E_NULLPOINTER);
    RequireBytesLeft(n);
    std::unique_ptr<char[]> field;
    try {
        field.reset(new char[static_cast<size_t>(n) + 1]());
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    LoadBufferBytes(field.get(), n);
    BSTR loaded = nullptr;
    bool empty = field[0] == 0;
    try {
        std::u16string wide = win32::Cp1252ToUtf16(std::string_view(field.get()));
        // The length is passed explicitly, and it already ends at the field's first zero byte.
        loaded = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    } catch (...) {
        COREIO_TRANSLATE_TEXT();
    }
    // A text that cannot be held is an error, not a silent null.
    if (!loaded && !empty)
        COREIO_RAISE(COREIO_E_OUTOFMEMORY);
    *text = loaded;
}
