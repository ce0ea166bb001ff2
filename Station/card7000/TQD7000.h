// The TQD7000_ exports of card7032: the multi-beam memory board (CTQDCard) of the valve-head
// machines and exposers. Whole image blocks are written into one of the board's two memory
// banks; a trigger makes the board play the block out while it divides the drum clock down to
// the head stepper's feed (standard, fractional or TRIM advance). It also carries the channel
// values of the OKS unit and the plot height.
//
// Failures are logged; divider faults record 4004, a trigger the board never takes and a bank
// that never becomes writable 4694 (the trigger wait ends after 5 s, the bank wait after 10 s of
// clock time), a wrong jumper ID 4830, values out of range 2109. Block checks fail before any
// port access. One thread at a time.
#pragma once

#include <cstdint>

#include "Station/card7000/Card7000.h"

// One block, passed by value to TQD7000_WriteBlock and TQD7000_TriggerBlock; the fields the
// board does not read are named for what the job keeps in them.
struct TQDBlockParams {
    DWORD pending;          // not read by the board
    WORD* data;             // the block's words
    DWORD pixelsX;          // pixels a line: a multiple of 16, or 4
    DWORD lines;            // lines of the block
    DWORD byteCount;        // bytes of the block, with pixelsX 4 and countFromPixels not 1
    DWORD steps;            // stepper steps of this block's advance
    DWORD unused6;          // not read by the board
    DWORD unused7;          // not read by the board
    DWORD zeroShift;        // zero shift in pixels
    DWORD plotHeight;       // plot height of a TRIM trigger
    DWORD advanceMode;      // 0 standard, 1 fractional, 2 TRIM
    DWORD rowIndex;         // not read by the board
    DWORD countFromPixels;  // with pixelsX 4: 1 takes the word count from pixelsX x lines
};

// The board's card information, from its jumper ID.
struct TQDCardInfo {
    int32_t jumperId;
    int32_t possiblePixels;
    int32_t advanceType;  // 0 standard, 2 TRIM, -1 none (an unknown jumper ID)
};

extern "C" {

// Clears the scanner interface, reads the card information, direction 0, no carried steps.
// 1 when no error is pending afterwards.
CARD7032_API int TQD7000_InitPowerOn();
// Soft reset, a new job: no zero shift of a last trigger, bank 0 expected, no carried steps.
// Both arguments are ignored. Returns 1.
CARD7032_API int TQD7000_InitAction(unsigned long, unsigned long);
// Logs the two preparation lines, then as TQD7000_InitAction. Returns 1.
CARD7032_API int TQD7000_GravurVorbereiten();
CARD7032_API TQDCardInfo TQD7000_GetCardInfo();
// The plot height (TRIM cards: at most 16 777 215, written to the board).
CARD7032_API int TQD7000_SetPlotHeightPI(DWORD height);
// The twelve OKS channel values from the setup store; mode non-zero sets bit 7 of each index.
CARD7032_API int TQD7000_WriteOKSValues(int mode);
// Checks the block, waits for a writable bank and writes it.
CARD7032_API int TQD7000_WriteBlock(TQDBlockParams params);
// Sets the stepper divider, the zero shift and the trigger command, and waits until the board
// takes it.
CARD7032_API int TQD7000_TriggerBlock(TQDBlockParams params);
CARD7032_API int TQD7000_WriteToBankPossible();
// count words to or from the memory data port; 0 for a null buffer or more words than the
// board holds (1 048 576).
CARD7032_API int TQD7000_WriteMemory(WORD* data, DWORD count);
CARD7032_API int TQD7000_ReadMemory(WORD* data, DWORD count);
CARD7032_API int TQD7000_SetSMDirection(int direction);
CARD7032_API int TQD7000_TrigSoftReset();
CARD7032_API int TQD7000_TrigBankSet();
CARD7032_API int TQD7000_TrigTestMode();
CARD7032_API int TQD7000_IstResetAufgetreten();
// The bank the PC may write, once the status has read the same four times in a row.
CARD7032_API WORD TQD7000_GetAccessibleBank();
CARD7032_API int TQD7000_IsPLLInRange();
// Zero shift 0..255 in segments; above, the operator is told and 0 returned (error 2109).
CARD7032_API int TQD7000_SetNullverschiebungsWert(WORD value);
CARD7032_API WORD TQD7000_GetNullimpulsZaehler();
// 1 when no activity flag of the (stable) status is set.
CARD7032_API int TQD7000_IsTurnOffPossible();
CARD7032_API void TQD7000_SetLaserpulsExplizit(int on);
// Emulation output of the fired blocks ("C:\_Emulate_01.tif" on): from here on every accepted
// trigger plays its block into the file, each 16-bit word high byte first when highByteFirst.
// No-ops without emulation.
CARD7032_API void TQD7000_OpenTIFFFiles(int highByteFirst, double resX, double resY);
// Completes and closes the file; resetNumber non-zero numbers the next file 01 again. Returns 0.
CARD7032_API int TQD7000_CloseTIFFFiles(int resetNumber);

}  // extern "C"
