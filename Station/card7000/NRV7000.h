// The NRV7000_ exports of card7032: the scan drive unit (CNRVCard) of the drum scanners. It
// moves the scan optic with a stepper driven through the engraving board's general outputs
// (bit 2 direction, 1 = forward; bit 3 step clock, toggled once a half-step; bit 5 chopper
// current, 0 = on) and its optic end sensor (digital input bit 3, 0 = reached), keeps three
// focus tables (xenon scan, laser-diode scan, laser-diode plot focus) and sets the linear
// voltage through the drive-control board. Voltages are limited to 0..10 V (not a number:
// 10 V). One thread at a time.
#pragma once

#include "Station/card7000/Card7000.h"

extern "C" {

// Returns 1.
CARD7032_API int NRV7000_InitPowerOn();
// Each takes n points (x[i], y[i]); a null array with n > 0 or a value that is not a number is
// refused (logged; 2109 for the value) and the table kept.
CARD7032_API void NRV7000_SetXenonScanfokusTable(double* y, double* x, WORD n);
CARD7032_API void NRV7000_SetLDScanfokusTable(double* y, double* x, WORD n);
CARD7032_API void NRV7000_SetLDPlotfokusTable(double* y, double* x, WORD n);
// Linear voltage 10 - volts, then the optic to the xenon table's position at the focus
// (0..1924). A focus that is not a number records 2109 and moves nothing.
CARD7032_API int NRV7000_SetXenonScanfokus(double focus, double volts);
// Linear voltage = the table's value at the focus - offset (offset limited to 0..10 V).
CARD7032_API void NRV7000_SetLDScanfokus(double focus, double offset);
CARD7032_API void NRV7000_SetLDPlotfokus(double focus, double offset);
CARD7032_API void NRV7000_SetLinearspannung(double volts);
// Runs the optic back to its end sensor (at most 1924 steps), then `steps` steps forward.
CARD7032_API int NRV7000_SetOpticPosition(WORD steps);
CARD7032_API int NRV7000_SwitchChopperCurrent(int on);

}  // extern "C"
