// The Windows error number for an errno of a file call, and the one rule Windows applies to a
// missing name: ERROR_PATH_NOT_FOUND when its folder is missing too, else ERROR_FILE_NOT_FOUND.
#pragma once

#include <filesystem>

#include "platform/win32/WinTypes.h"

namespace win32::detail {

DWORD WindowsErrorOf(int error);
// As WindowsErrorOf, with ENOENT told apart by whether the parent folder of `path` exists.
DWORD WindowsErrorOf(int error, const std::filesystem::path& path);
// Sets the last error from errno (optionally for `path`) and returns FALSE.
BOOL FailWithErrno(const std::filesystem::path& path = {});
BOOL Fail(DWORD error);

}  // namespace win32::detail
