// The RXA7000_ exports of card7032: the engraving board (CRXACard). It loads one raster row at a
// time into one of the board's two row memories, which the board plays out with the drum
// encoder; sets up the laser pulse and simmer timing; drives the head stepper itself or through
// the caller's smMove callback; measures encoder and laser pulses; and carries the general
// outputs and inputs. In emulation it writes every row it would engrave into a TIFF file
// ("C:\_Emulate_01.tif", ...; RXA7000_OpenTIFFFiles).
//
// Waits on the board give up after 10 s of clock time; a row then fails with error 4868.
// RXA7000_DoOneRow marks the board busy while it runs; RXA7000_WaitForTurnOffPossible may be
// called from another thread and returns at once when called from inside the row (the smMove
// callback). Everything else: one thread at a time.
#pragma once

#include "Station/card7000/Card7000.h"

// The head stepper callback of the machine classes: (steps, direction, flag) -> non-zero on
// success. The board calls it as (steps, 1, 0).
typedef int (*SmMoveCallback)(int steps, int direction, int flag);

// The argument block of RXA7000_GravurVorbereiten, passed by value, fields in this order.
struct RXAEngraveParams {
    WORD outputKind;       // non-zero: control bit 10, new random start offset every third row;
                           // exactly 1: spiral rate 0 and StartposY forced to 0
    WORD rowCoding;        // 0: bit rows (16 pixels a word, MSB first, bytes swapped on output);
                           // else run lengths, one per byte
    WORD spiral;           // non-zero: the board feeds the stepper itself
    WORD negative;         // copied to control bit 7
    DWORD outputRowLength; // F: clock pulses (output pixels) per drum revolution
    DWORD repeatRowLength; // low 16 bits: pixels of the row data
    double pulseParameter; // laser pulse = min(255, trunc(pulseParameter / speed x 1 500 000))
    double speed;          // drum surface speed, m/s
    DWORD rowParameter;    // low 16 bits to register 0x9B00
    DWORD StartposY;       // low 16 bits: start offset added to every row's offset
    DWORD lastValue;       // not read by the board
};

extern "C" {

// Control 0, row logic reset, laser pulse 0, idle data, software shutter closed, the simmer
// registers from setup value 119 when withEco, and the timing unit. Returns 1.
CARD7032_API int RXA7000_InitPowerOn(BYTE withEco);
// Prepares an engraving. 0 (error 2006) when the board does not get ready.
CARD7032_API int RXA7000_GravurVorbereiten(RXAEngraveParams params);
// Outputs one row: count 16-bit words of data in rowMode 0 (one row), 1 or 2 (cylindrical and
// spiral part) or 3 (advance by steps only); position is the row's start position.
CARD7032_API int RXA7000_DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position, SmMoveCallback smMove);
CARD7032_API void RXA7000_SetFirstRow();
// Waits until no row is in output and the board is idle; 1, or 0 after the time-out.
CARD7032_API int RXA7000_WaitForTurnOffPossible();
// Emulation output: opens the next file for rows lines of copies x pixelsPerCopy pixels at
// resX/resY pixels per millimetre. Bad sizes or resolutions open nothing.
CARD7032_API void RXA7000_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY);
// Closes the emulation file (missing lines are padded as unengraved); resetNumber non-zero
// restarts the file numbering at 1. Returns 0.
CARD7032_API int RXA7000_CloseTIFFFiles(int resetNumber);
CARD7032_API void RXA7000_SetSWShutterOpen(int open);
CARD7032_API void RXA7000_SetLaserpulsExplizit(int on);
CARD7032_API void RXA7000_TurnLaserdiodeOn(int on);
CARD7032_API void RXA7000_SetSMDirection(int direction);
CARD7032_API void RXA7000_SetSMAutoMan(int automatic);
CARD7032_API void RXA7000_SetSMSpeed(int fast);
CARD7032_API void RXA7000_OneSMStep();
// 0xA700, the address of the step strobe register.
CARD7032_API WORD RXA7000_GetSMStepAdresse();
CARD7032_API void RXA7000_SetOKOutput(WORD value);
// The general outputs' shadow (no read).
CARD7032_API WORD RXA7000_GetOKOutput();
// Reads the digital inputs.
CARD7032_API WORD RXA7000_GetFINP();
CARD7032_API int RXA7000_IsPLLInRange();
CARD7032_API int RXA7000_TestEncoder();
// Encoder and laser pulses per drum revolution; 5555 and 7777 in emulation, 0 after a time-out.
CARD7032_API WORD RXA7000_GetEncoderPulses();
CARD7032_API WORD RXA7000_GetIPGPulses();
// Analog outputs, 0 to 10 V (NaN: 0 V), 409.5 counts a volt. Return 1.
CARD7032_API int RXA7000_SetDAC0(double volts);
CARD7032_API int RXA7000_SetDAC1(double volts);
CARD7032_API void RXA7000_SetErrorLED(int on);
// Simmer registers from setup values 118 and 120 to 123 with the given duty. Returns 1.
CARD7032_API int RXA7000_SetEcoDutyCycle(double duty);

}  // extern "C"
