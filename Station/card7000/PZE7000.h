// The PZE7000_ exports of card7032: the scan electronics board (CPZECard) of the drum scanners:
// light source and scan mode, the sequence handshake with the board, black and white balance of
// the three colour channels, colour values, row scanning through trvasm32's ASM_PollVorschub,
// the xenon lamp, line work and the software status. One thread at a time.
#pragma once

#include "Station/card7000/Card7000.h"

extern "C" {

// Control 0, sequence register 0x1000, stop request. Returns 1.
CARD7032_API int PZE7000_InitPowerOn();
// scanMode 0 (two-level), 1, 2 or 3; lightSource 0 or 1; separatorType 0 or 1 (the balance
// targets). Illegal values are logged and leave their part. Returns 1.
CARD7032_API int PZE7000_SetScanmode(WORD scanMode, WORD lightSource, WORD separatorType);
CARD7032_API int PZE7000_StartScanSequence();
CARD7032_API int PZE7000_StopScanSequence();
// One row of `samples` samples into `buffer` (the layout of ASM_PollVorschub for the scan
// mode), feeding the stepper at `stepPort` `spiralSteps` times. 1 for no samples. Emulated,
// the row is the next one of the test chart (EmulationScanChart.h) in the board's scan mode,
// counted from the last StartScanSequence, and no port is polled.
CARD7032_API int PZE7000_ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, DWORD stepPort);
// red | green << 8 | blue << 16 of the current colour values.
CARD7032_API void PZE7000_GetRGBValue(DWORD* rgb);
// Black balance on the offset registers; presetOffsets 1 sets them to 100 first. Returns 1.
CARD7032_API int PZE7000_DoSchwarzAbgleich(int presetOffsets);
// White balance on the gain registers. Returns 1.
CARD7032_API int PZE7000_DoWeissAbgleich();
CARD7032_API int PZE7000_TurnXenonOn(int on);
CARD7032_API int PZE7000_IsXenonOn();
CARD7032_API int PZE7000_GetDeviceReady();
// Line work off (bit 11) when on is 0.
CARD7032_API void PZE7000_SetLinework(int on);
// Software status 0..3 into bits 9 and 10; other values change no bit.
CARD7032_API void PZE7000_SetSWStatus(WORD status);
CARD7032_API int PZE7000_GetColorselect();
CARD7032_API int PZE7000_GetBWAlignementValid();

}  // extern "C"
