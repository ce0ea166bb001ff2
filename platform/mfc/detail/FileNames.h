// Path helpers shared by the file classes.
#pragma once

#include "platform/mfc/String.h"

namespace mfc::detail {

// The full Windows form of a path (GetFullPathName), or the path itself when it does not convert.
CString FullPathOf(LPCSTR lpszFileName);
// The part behind the last '\', '/' or ':'.
CString FileNameOf(const CString& path);
// A file name without its extension (the part from its last '.', unless that is the first character).
CString TitleOf(const CString& fileName);

}  // namespace mfc::detail
