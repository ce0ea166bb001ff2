// The BLQ7000_ exports of card7032: the exposer optics board (CBLQCard), which moves the
// focusing lens with a stepper driven through the engraving board's general outputs (bit 1 step
// as a 200 us low pulse, bit 2 direction, 1 = away from the sensor; bit 4 hardware shutter) and
// its reference sensor (digital input bit 0, 0 = lens at the sensor). It finds the reference
// position, moves to the engraving position computed from the drum circumference and sets a
// defocus position from a focus table, always approaching the target forward over its last 150
// steps.
//
// Failures record 2003 (position missed), 4525 (target behind the sensor), 2155 (not
// calibrated) or 2109 (a value that is not a number) and return 0; the position then counts as
// unknown, so the next defocus move starts with a reference run. One thread at a time.
#pragma once

#include "Station/card7000/Card7000.h"

extern "C" {

// Position 0, unknown. Returns 1.
CARD7032_API int BLQ7000_InitPowerOn();
// Stores the calibration and computes the engraving position (200 steps a millimetre of
// radius). 0 with 2155 for a circumference of 0 or less or not a number.
CARD7032_API int BLQ7000_SetCalibParam(double calibCircumference, double circumference, int calibratedSteps);
// Marks the position unknown, then moves the lens; the steps done.
CARD7032_API int BLQ7000_LenseMove(int steps, int forward, int towardSensor);
// Runs to the reference sensor and off it again; the steps between the two (7777 in emulation).
CARD7032_API int BLQ7000_GotoRepeatPosition();
CARD7032_API int BLQ7000_GotoEngravingPosition();
CARD7032_API int BLQ7000_SetDefokusPosition(int defocusSteps);
CARD7032_API int BLQ7000_SetHWShutterOpen(int open);
// The defocus position of a focus in um, from the focus table.
CARD7032_API int BLQ7000_SetFokus(double focusUm);
// Takes n points (x = focusUm[i], y = steps[i]).
CARD7032_API void BLQ7000_SetFokusTable(double* steps, double* focusUm, WORD n);

}  // extern "C"
