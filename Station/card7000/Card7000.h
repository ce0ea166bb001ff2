// card7032: the board library, the lowest layer of the machine stack. It owns one object per
// electronics board (nine classes), gives every register a port object at its fixed I/O
// address and exports one family of C functions per board; the machine classes call the
// families of the boards their machine has. Results are 1 for success or yes and 0 for failure
// or no; failures are logged and recorded with TRVERROR_SetLastDebugError, never thrown.
//
// This header: the library's own exports. The board families: RXA7000.h (engraving board),
// QDX7000.h (drive-control board), GVL7000.h (I/O board, the controller link), TQD7000.h
// (multi-beam memory board), PZJ7000.h, PZE7000.h and NRV7000.h (scanner interface, scan
// electronics, scan drive unit), BLQ7000.h (exposer optics) and IPG7000.h (pulse generator). A board export called while the board objects do
// not exist logs one line and returns 0 (or nothing).
//
// No locks: call from one thread at a time, as the machine-driver library does; only
// RXA7000_WaitForTurnOffPossible may run beside RXA7000_DoOneRow on another thread, and
// GVL8000_RepReceiveTxt refuses a second call while one runs.
#pragma once

#include "platform/win32/WinTypes.h"

#define CARD7032_API __attribute__((visibility("default")))

extern "C" {

// Logs "CARD7000_CreateCardObjects \n" and creates the nine board objects (objects of an
// earlier call are deleted first). 1 when all exist; else records 2148 and returns 0, keeping
// those that were made.
CARD7032_API int CARD7000_CreateCardObjects();
// Deletes every existing board object; harmless when there are none.
CARD7032_API void CARD7000_DeleteCardObjects();
// Sets the emulation flag of every board object and of the port routines; logs
// "Card7000 SetEmulation TRUE \n" when on.
CARD7032_API void CARD7000_SetEmulation(int on);
// Raw port access through a temporary port object: no board's shadow changes.
CARD7032_API void CARD7000_PortOut(WORD address, WORD value);
CARD7032_API WORD CARD7000_PortIn(WORD address);

}  // extern "C"
