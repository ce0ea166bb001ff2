// The PZJ7000_ export of card7032: the scanner interface board (CPZJCard), one register
// (0x0302) cleared at power-on. The multi-beam memory board clears it too.
#pragma once

#include "Station/card7000/Card7000.h"

extern "C" {

// Writes 0 to 0x0302. Returns 1.
CARD7032_API int PZJ7000_InitPowerOn();

}  // extern "C"
