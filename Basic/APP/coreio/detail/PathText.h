// Path text between the archivers' UTF-16 and 8-bit forms. 8-bit paths are UTF-8 (the
// platform's CP_ACP). A path that does not convert (a lone surrogate, malformed UTF-8) is
// refused, so that it can never open a file of another name.
#pragma once

#include <string>

#include "platform/win32/WinTypes.h"

namespace coreio::detail {

// The 8-bit form of a UTF-16 path (null gives ""). False when it does not convert; throws
// CMemoryException* when memory is out.
bool PathToUtf8(const OLECHAR* path, std::string& out);
// The UTF-16 form of an 8-bit path (null gives ""). False when it does not convert.
bool PathToUtf16(const char* path, std::u16string& out);
// The path as text for an error record, whatever it holds (bad sequences become U+FFFD).
std::string PathForMessage(const OLECHAR* path);

}  // namespace coreio::detail
