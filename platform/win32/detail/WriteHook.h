// A seam of the file layer for tests: a hook called before each write of file data (WriteFile,
// AtomicReplace::Write) and each flush (FlushFileBuffers, the flush of AtomicReplace::Commit). A
// hook that returns a Windows error fails that call with it, nothing written or flushed; a hook
// may also stop the process there. Tests use it to make a save fail at a chosen write or to kill a
// writer in the middle of one. No hook is set unless a test sets one; an unset hook costs one
// atomic load per call. Process-wide; safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

namespace win32::detail {

enum class WriteStep { Data, Flush };

using WriteHook = DWORD (*)(WriteStep step);

// Sets the hook; null removes it.
void SetWriteHook(WriteHook hook);

// 0, or the error the hook gives to this call.
DWORD CheckWrite(WriteStep step);

}  // namespace win32::detail
