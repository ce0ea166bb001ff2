// The screen as the system sees it. There is no display attached to the process, so the
// metrics are fixed: a 1920 x 1080 screen with the frame sizes of the classic window style.
// The count of monitors (SM_CMONITORS) is that of the monitor list of Monitors.h, which tests
// can drive.
// GetSystemMetrics answers 0 for an index it does not know, as Windows does. Safe from any
// thread.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/WinTypes.h"

int GetSystemMetrics(int index);
