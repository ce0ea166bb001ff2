// The range copy: the first bytes of one file into a new file, through copy_file_range, which
// clones the extents where the file system can and copies in the kernel otherwise (a plain read
// and write loop stands in where the call is not supported). The new file is created exclusively
// (a name that exists fails with ERROR_FILE_EXISTS), with the permissions a new file gets, and is
// flushed to disk before the call returns; after a failure it is removed. FlushFileData flushes
// a named file's data and length. Host paths; safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/win32/WinTypes.h"

namespace win32 {

// Copies bytes [0, length) of `source` into the new file `target`. 0, or the Windows error
// (ERROR_HANDLE_EOF when the source is shorter than `length`).
DWORD CopyFileRange(const std::filesystem::path& source, const std::filesystem::path& target, uint64_t length);

// Flushes the data and the length of the named file to disk; 0 or the Windows error.
DWORD FlushFileData(const std::filesystem::path& path);

}  // namespace win32
