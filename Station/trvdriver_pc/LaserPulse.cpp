// The timed laser pulse.
#include "Station/trvdriver_pc/LaserPulse.h"

#include "Station/trvdriver_pc/Device.h"
#include "platform/ports/Rtime32.h"

namespace trvdriver {

void LaserPulseTimed(CDevice& device, BOOL on, DWORD ms)
{
    // An off request must never fire the laser, not even for a moment.
    if (on != 1) {
        device.SetLaserpulsExplizit(0);
        return;
    }
    device.SetLaserpulsExplizit(1);
    if (ms == 0)
        return;
    REALTIME_Delay(ms);
    device.SetLaserpulsExplizit(0);
}

}  // namespace trvdriver
