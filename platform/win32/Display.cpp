/*
 * A stateless switch answers each metric query with a constant, except the monitor count.
 */
#include "platform/win32/Display.h"

#include "platform/win32/Monitors.h"

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return 1920;
    case SM_CYSCREEN: return 1080;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    // Counted anew on each call, with nothing cached here.
    case SM_CMONITORS: return static_cast<int>(EnumDisplayMonitorRects().size());
    default: return 0;
    }
}
