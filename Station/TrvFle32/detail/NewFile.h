// WriteNewFile: the design file library's one way to create a whole new file. The writer fills
// a temporary beside the target through the sink; only when it succeeds is the temporary
// flushed and renamed over the name (platform/win32's AtomicReplace), so a failed create leaves
// an old file of that name whole and no temporary behind. A target that exists and is
// read-only is refused with ERROR_ACCESS_DENIED, as a Windows create would be; a file open with
// a share mode that forbids it gives ERROR_SHARING_VIOLATION.
#pragma once

#include <cstddef>
#include <functional>

#include "Station/TrvFle32/TrvFle32Types.h"

namespace trvfle::detail {

class TRVFLE32_LOCAL NewFileSink {
public:
    virtual ~NewFileSink() = default;
    // Appends bytes; false when the write failed (the create then fails whole).
    virtual bool Write(const void* bytes, size_t count) = 0;
};

// Creates the file `name` (a Windows path) from what the writer puts into the sink. Returns 0,
// or the Windows error that ended the create (ERROR_WRITE_FAULT when the writer gave up).
TRVFLE32_LOCAL DWORD WriteNewFile(const char* name, const std::function<bool(NewFileSink&)>& writer);

// For tests: the sink's writes fail from the given byte count on (0 = never).
TRVFLE32_LOCAL void FailNewFileWritesAfterForTests(size_t bytes);

}  // namespace trvfle::detail
