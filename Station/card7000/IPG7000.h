// The IPG7000_ exports of card7032: the pulse generator (CIPGCard), which spreads a requested
// number of laser pulses evenly over a fixed period of 640 000 ticks, with up to three
// correction periods for the remainder. Registers are written as pairs: the index to 0x0300,
// then the data to 0x0700. One thread at a time.
#pragma once

#include "Station/card7000/Card7000.h"

extern "C" {

// Returns 1.
CARD7032_API int IPG7000_InitPowerOn();
// Programs the generator for `pulses` pulses a period: 10 to 640 000; outside, error 2109,
// nothing written and 0.
CARD7032_API int IPG7000_SetIPGPulses(DWORD pulses);

}  // extern "C"
