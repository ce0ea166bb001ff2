// The calling thread's last error number, as GetLastError reports it.
#pragma once

#include "platform/win32/WinTypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
