// The registers of the boards: one static port object each, made
// when the library is loaded and kept for its life. Where a register is read and written, or
// written with different meanings, there are separate objects at the same address, so that a
// value read never shows in an output shadow.
#pragma once

#include "Station/card7000/IOPort.h"

namespace card7000 {

// Engraving board (bit layouts in RXACard.h).
extern CIOPort g_rxaData;            // 0x8300 w  row data, idle word 0x0202
extern CIOPort g_rxaStatus;          // 0x8300 r  status
extern CIOPort g_rxaControl;         // 0x8700 w  control bits
extern CIOPort g_rxaInputs;          // 0x8700 r  digital inputs (FINP)
extern CIOPort g_rxaSecondSegment0;  // 0x8B00 w  second segment length, bank 0
extern CIOPort g_rxaSecondSegment1;  // 0x8F00 w  second segment length, bank 1
extern CIOPort g_rxaMemoryCounter0;  // 0x8F00 r  memory counter, bank 0
extern CIOPort g_rxaFirstSegment;    // 0x9300 w  first segment length
extern CIOPort g_rxaMemoryCounter1;  // 0x9300 r  memory counter, bank 1
extern CIOPort g_rxaRowLength;       // 0x9700 w  row length in pixels
extern CIOPort g_rxaRowParameter;    // 0x9B00 w  row parameter
extern CIOPort g_rxaStepperDivider;  // 0x9F00 w  stepper clock divider
extern CIOPort g_rxaStartOffset;     // 0xA300 w  start offset
extern CIOPort g_rxaStepStrobe;      // 0xA700 w  one step per write
extern CIOPort g_rxaOKOutputs;       // 0xAB00 w  general outputs
extern CIOPort g_rxaDAC0;            // 0xAF00 w  analog output 0
extern CIOPort g_rxaDAC1;            // 0xB300 w  analog output 1
extern CIOPort g_rxaSpiralRate;      // 0xB700 w  spiral rate
extern CIOPort g_rxaLaserPulse;      // 0xBB00 w  laser pulse register
extern CIOPort g_rxaSimmer;          // 0xBF00 w  simmer register queue

// Timing unit, shared by the engraving and the drive-control board.
extern CIOPort g_timingIndex;  // 0xC700 w
extern CIOPort g_timingData;   // 0xCB00 w

// Drive-control board (bit layouts in QDXCard.h).
extern CIOPort g_qdxSensors;          // 0x5300 r  sensors, switches, head, ink, light barrier
extern CIOPort g_qdxLaserDiode;       // 0x5300 w  laser diode
extern CIOPort g_qdxKOFocus;          // 0x4300 w  focus voltage of the head (low byte)
extern CIOPort g_qdxFetTemperature;   // 0x4300 r  FET drive temperature
extern CIOPort g_qdxSensitivity;      // 0x4700 w  two-level sensitivity
extern CIOPort g_qdxSpeedAndLDKFocus; // 0x4B00 w  LENZE speed (low byte), laser-diode focus (high)
extern CIOPort g_qdxFetSpeed;         // 0x4F00 w  FET drum speed (high byte)
extern CIOPort g_qdxStepAndReset;     // 0x5700 w  stepper step (bit 0), light-barrier reset (bit 4)
extern CIOPort g_qdxDirectionSpeed;   // 0x5F00 w  stepper direction (bit 0), slow / barrier off (bit 4)

// I/O board (bit layouts in GVLCard.h).
extern CIOPort g_gvlOutput;  // 0xC300 w  data byte and handshake lines to the controller
extern CIOPort g_gvlInput;   // 0xC300 r  data byte, handshake lines, machine inputs

// Multi-beam memory board (bit layouts in TQDCard.h), in the engraving board's address range:
// a machine drives one of the two, and each keeps its own shadows.
extern CIOPort g_tqdMemory;          // 0xA300 r  memory data port (blocks are written directly)
extern CIOPort g_tqdStatus;          // 0xA700 r  status
extern CIOPort g_tqdPlotHeightHigh;  // 0xA700 w  plot height bits 16..23
extern CIOPort g_tqdZeroShift;       // 0xAB00 w  zero shift
extern CIOPort g_tqdCommand;         // 0xAF00 w  command code
extern CIOPort g_tqdZeroPulses;      // 0xAF00 r  zero-pulse counter (bits 8..10)
extern CIOPort g_tqdStepperDivider;  // 0xB300 w  divider bits 0..12, direction bit 15
extern CIOPort g_tqdChannelIndex;    // 0xB700 w  channel value index, bit 7 mode
extern CIOPort g_tqdPlotHeightLow;   // 0xB700 w  plot height bits 0..7
extern CIOPort g_tqdChannelValue;    // 0xBB00 w  channel value
extern CIOPort g_tqdPlotHeightMid;   // 0xBB00 w  plot height bits 8..15
extern CIOPort g_tqdDividerHigh;     // 0xBF00 w  divider bits 13..15 (TRIM)

// Scanner interface and scan electronics (bit layouts in PZECard.h).
extern CIOPort g_pzjInterface;       // 0x0302 w  cleared at power-on
extern CIOPort g_pzeBlue;            // 0x2300 w  blue offset or gain
extern CIOPort g_pzeGreen;           // 0x2700 w  green offset or gain
extern CIOPort g_pzeRed;             // 0x2B00 w  red offset or gain
extern CIOPort g_pzeControl;         // 0x2F00 w  control
extern CIOPort g_pzeReady;           // 0x3300 r  device ready, xenon on
extern CIOPort g_pzeBlueValue;       // 0x3700 r  blue value
extern CIOPort g_pzeRedGreenValue;   // 0x3B00 r  red (low) and green (high) values
extern CIOPort g_pzeSequence;        // 0x3F00 w  sequence control, software status, line work
extern CIOPort g_pzeSequenceStatus;  // 0x3F00 r  sequence status

// Clears every shadow above and the library-wide board state (the timing-unit shadow of the
// engraving board, its random-offset index, the busy flag of the controller link), so that
// tests start alike.
void ResetPortShadows();

}  // namespace card7000
