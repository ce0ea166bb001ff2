// The timed laser pulse of the machine driver library: the one place that switches the laser
// pulse for a duration. The laser fires only when it is asked to be on (exactly 1).
#pragma once

#include "platform/win32/WinTypes.h"

class CDevice;

namespace trvdriver {

// on = 1 with ms != 0: pulse on, wait ms on the one clock, pulse off; on = 1 with ms = 0: pulse
// on; any other on: pulse off, whatever the duration.
void LaserPulseTimed(CDevice& device, BOOL on, DWORD ms);

}  // namespace trvdriver
