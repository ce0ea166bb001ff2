#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Includes/OmbraException.h"
#include "platform/mfc/String.h"
#include "platform/win32/CodePage.h"

namespace {

// The next name of a series (see IncrementTailNumber), on UTF-16 or UTF-8 text alike: the
// digits are ASCII in both.
template <class String>
String NextInSeries(String name)
{
    size_t digits = 0;
    while (digits < name.size() && name[name.size() - 1 - digits] >= '0' && name[name.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0) {
        name.push_back('1');
        return name;
    }
    // Add one from the last digit; a carry out of the first digit adds a leading "1".
    size_t at = name.size();
    const size_t first = name.size() - digits;
    while (at > first) {
        --at;
        if (name[at] != '9') {
            ++name[at];
            return name;
        }
        name[at] = '0';
    }
    name.insert(name.begin() + static_cast<std::ptrdiff_t>(first), '1');
    return name;
}

}  // namespace

char* uxdup(const OLECHAR* text)
{
    std::string utf8 = text ? win32::Utf16ToUtf8(std::u16string_view(text)) : std::string();
    auto* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

void IncrementTailNumber(BSTR* name)
{
    if (!name)
        throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
    std::u16string next = NextInSeries(std::u16string(com::BstrView(*name)));
    BSTR replaced = SysAllocStringLen(next.data(), static_cast<UINT>(next.size()));
    if (!replaced)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, StripSourcePath(__FILE__), __LINE__);
    SysFreeString(*name);
    *name = replaced;
}

void IncrementTailNumber(CString& name)
{
    std::string next = NextInSeries(std::string(static_cast<LPCSTR>(name), static_cast<size_t>(name.GetLength())));
    name = CString(next.data(), static_cast<int>(next.size()));
}
