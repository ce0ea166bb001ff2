/*
 * Converts paths between UTF-16 and UTF-8. The two converters return false for text the strict
 * conversion refuses, leaving `out` as it was, and turn a null path into an empty string with
 * success; PathForMessage has no failure result.
 */
#include "Basic/APP/coreio/detail/PathText.h"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/mfc/Exception.h"
#include "platform/utilities/Utilities.h"
#include "platform/win32/CodePage.h"

namespace coreio::detail {

bool PathToUtf8(const OLECHAR* path, std::string& out)
{
    if (!path) {
        out.clear();
        return true;
    }
    std::u16string_view text(path);
    // Only a check: its result is dropped, and the text comes from uxdup below.
    if (!win32::Utf16ToUtf8Strict(text))
        return false;
    // The framework's own converter, so that paths read the same in every module.
    std::unique_ptr<char, decltype(&std::free)> converted(uxdup(path), &std::free);
    // The text has already passed the check, so null is treated as exhausted memory.
    if (!converted)
        AfxThrowMemoryException();
    out = converted.get();
    return true;
}

bool PathToUtf16(const char* path, std::u16string& out)
{
    if (!path) {
        out.clear();
        return true;
    }
    auto converted = win32::Utf8ToUtf16Strict(path);
    if (!converted)
        return false;
    out = std::move(*converted);
    return true;
}

std::string PathForMessage(const OLECHAR* path)
{
    return path ? win32::Utf16ToUtf8(path) : std::string();
}

}  // namespace coreio::detail
