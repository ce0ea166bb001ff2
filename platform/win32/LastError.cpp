/*
 * Plain per-thread storage, so no lock is needed.
 */
#include "platform/win32/LastError.h"

namespace {
// Starts at 0 in each thread; reading never clears it.
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}
