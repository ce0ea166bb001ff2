// The QDX7000_ exports of card7032: the drive-control board (CQDXCard) of the 7000-series
// machines: head sensors and limit switches, focus voltages, the head stepper, the drum drive's
// speed voltage, light barrier, ink, head ready, laser diode and two-level scan sensitivity.
// Voltages are limited to 0..10 V (10 V or more, or NaN: 10 V; 0 or less: 0 V).
// One thread at a time.
#pragma once

#include "Station/card7000/Card7000.h"

extern "C" {

// Programs the timing unit. Returns 1.
CARD7032_API int QDX7000_InitPowerOn();
CARD7032_API int QDX7000_TestLeftSensor();
CARD7032_API int QDX7000_TestRightSensor();
CARD7032_API int QDX7000_TestLeftSchalter();
CARD7032_API int QDX7000_TestRightSchalter();
CARD7032_API void QDX7000_SetKOFokusspannung(double volts);
CARD7032_API int QDX7000_TestKOFokstat();
CARD7032_API void QDX7000_SetLDKFokusspannung(double volts);
CARD7032_API void QDX7000_SetSMDirection(int direction);
CARD7032_API void QDX7000_SetSMSpeed(int fast);
CARD7032_API void QDX7000_OneSMStep();
// 0x5700, the address of the stepper step register.
CARD7032_API WORD QDX7000_GetSMStepAdresse();
CARD7032_API void QDX7000_SetLENZESpeedVoltage(double volts);
CARD7032_API void QDX7000_SetFETSpeedVoltage(double volts);
CARD7032_API int QDX7000_TestFETTemperature();
CARD7032_API void QDX7000_TurnLaserdiodeOn(int on);
// percent of full scale (0..100) into the low byte, or the high byte when highByte is non-zero.
CARD7032_API void QDX7000_Set2LevelSensitivity(double percent, int highByte);
CARD7032_API void QDX7000_LichtschrankeEin();
CARD7032_API void QDX7000_LichtschrankeAus();
CARD7032_API void QDX7000_LichtschrankeReset();
CARD7032_API int QDX7000_LichtschrankeAbfragen();
// 0 and error 4503 when the ink is low, also in emulation.
CARD7032_API int QDX7000_EnoughInk();
CARD7032_API int QDX7000_HeadReady();
CARD7032_API int QDX7000_MoveToEngPosPossible();

}  // extern "C"
