// ClockBound: a bound in clock time for the waits on the head that have no delay of their own
// between polls. It polls continuously at first and then rests a millisecond between polls: a
// head that has not changed for a thousand polls is slow, and the rest keeps the wait from
// burning the processor (and a virtual clock from crawling a microsecond at a time).
#pragma once

#include "platform/ports/Rtime32.h"
#include "platform/win32/WinTypes.h"

namespace trvdriver {

class ClockBound {
public:
    explicit ClockBound(DWORD limitMs) : start_(REALTIME_GetSystemTickCount()), limitMs_(limitMs) {}

    // Called after each poll that did not see what it waits for; false once the bound is over.
    bool KeepWaiting()
    {
        if (REALTIME_GetSystemTickCount() - start_ >= limitMs_)
            return false;
        if (++polls_ > 1000)
            REALTIME_Delay(1);
        return true;
    }

private:
    DWORD start_;
    DWORD limitMs_;
    DWORD polls_ = 0;
};

}  // namespace trvdriver
