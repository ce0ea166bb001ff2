// TrvDriver: the machine driver library. It holds the one machine object of the process (a
// CDevice subclass), its stepper-motor object and the film take-off object, and exports C
// functions named TRVDRIVER_*; its caller is the device facade. This header: the functions
// that the machine classes call back and the controller command table.
//
// Every export starts the library at its first call (the application object "TRVDRIVER.DLL"
// with its registry profile under Software\TarvoTrv); loading the library touches nothing.
// Everything runs on the caller's thread; no locks.
#pragma once

#include "Station/card7000/RXA7000.h"
#include "Station/card7000/TQD7000.h"
#include "Station/trvdriver_pc/TrvMachineType.h"
#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#define TRVDRIVER_API __attribute__((visibility("default")))

// One record of the command list: the command word (zero-terminated, 5 bytes), then its
// description (zero-terminated, 41 bytes). Unused bytes are zero.
struct TRVKommandoListEntry {
    char kommando[5];
    char description[41];
};

extern "C" {

// Controller command table: 84 words, handed out by index.
// Copies the word of `index` into the buffer and returns it; an index of 84 or more (or a null
// buffer) gives null and leaves the buffer untouched.
TRVDRIVER_API char* TRVDRIVER_GetKommando(char* buffer, WORD index);
// Writes the 84 records into the buffer when there is one; returns 84.
TRVDRIVER_API WORD TRVDRIVER_InitKommando(TRVKommandoListEntry* buffer);
// Whether the command expects an answer. A leading '@' is removed from the caller's text and
// means yes; otherwise the command's first two characters are looked up. Null: 0.
TRVDRIVER_API BOOL TRVDRIVER_GetReceiveNecessary(char* command);

// Stepper moves on the one stepper object; 0 with a log line when there is none.
TRVDRIVER_API BOOL TRVDRIVER_SmMove(int steps, int direction, int checkQuit);
TRVDRIVER_API BOOL TRVDRIVER_WaitForMoveReady(int direction, int checkKeyboard);
// SmMove, then WaitForMoveReady and the stepper's move state; the board's smMove callback.
TRVDRIVER_API int TRVDRIVER_SmMoveUntilReady(int steps, int direction, int flag);

// The stepper's search for a sensor; 1 without a machine or stepper object.
TRVDRIVER_API BOOL TRVDRIVER_GoToSensor(int side, int passThrough, int* steps);
// The stepper's motions; without the machine or stepper object a line naming the function
// and 0.
TRVDRIVER_API BOOL TRVDRIVER_IsHeadMoving();
TRVDRIVER_API BOOL TRVDRIVER_GoHome();
// Home without waiting where an 8000-series controller is; else GoHome, waiting.
TRVDRIVER_API BOOL TRVDRIVER_GoHomeNoWait();
// The stepper's stop where an 8000-series controller is; a machine without one: 1.
TRVDRIVER_API BOOL TRVDRIVER_MotorStop();
TRVDRIVER_API BOOL TRVDRIVER_GoFront();
TRVDRIVER_API BOOL TRVDRIVER_GoDefinedDirection(WORD direction, double mm, int wait);
TRVDRIVER_API BOOL TRVDRIVER_CheckAllSensors();
TRVDRIVER_API BOOL TRVDRIVER_MoveToRepeatPosition(int withReference);
// The machine's frequency move (the frequency cut to 16 bits); 1 without a machine object.
TRVDRIVER_API BOOL TRVDRIVER_SmMoveFrequence(DWORD steps, BOOL untilSensor, DWORD frequency, DWORD direction);

// Texts of the 8000-series controller object, cut to the size; without one "--", "12.3" and
// "123". Without a machine object (or a buffer): a line naming the function and 0.
TRVDRIVER_API BOOL TRVDRIVER_GetDrumSpeedString(char* text, int size);
TRVDRIVER_API BOOL TRVDRIVER_GetCutSpeedString(char* text, int size);
TRVDRIVER_API BOOL TRVDRIVER_GetHour(char* text, int size);
// The panel's button lamps from the controller; without one random states 0 or 1.
TRVDRIVER_API BOOL TRVDRIVER_GetButtonLED(DWORD* states, WORD count);
// The controller's suction; 1 without a controller.
TRVDRIVER_API BOOL TRVDRIVER_SetAbsaugOn(BOOL on);

// Film take-off: code 1 create, 2 delete, 3 barrier on, 4 off, 5 reset, 6 check, 7 enable, 8
// disable. Without a machine object: error 1061 and 0.
TRVDRIVER_API BOOL TRVDRIVER_FilmTakeOff(WORD code);
// The row-by-row check; 1 without a take-off object.
TRVDRIVER_API BOOL TRVDRIVER_FilmTakeOffMode(DWORD row);
// Quits a pending controller error (the 8000-series controller object); 1 without one.
TRVDRIVER_API BOOL TRVDRIVER_SetQuit();
// Setup value 44 when above 0; else the machine's distance (50 without a machine), stored there.
TRVDRIVER_API WORD TRVDRIVER_GetKoxFokusRowsStepDistance();

// The machine factory: creates the machine object of the type number's class and its stepper
// (deleting the objects of an earlier call first) and stores the record as given. A type
// without a class: error 2008 and 0.
TRVDRIVER_API BOOL TRVDRIVER_InitMaschinenType(DWORD series, LONG group, LONG type, BOOL emulation);
// Switches the machine on and calibrates the stepper; plotters and scanners (group 0, 1) get
// their film take-off. Without a machine object: error 1061 and 0.
TRVDRIVER_API BOOL TRVDRIVER_InitHardware(WORD group);
// Deletes take-off, stepper and machine, in this order; 1, also when there is none.
TRVDRIVER_API BOOL TRVDRIVER_ClearMaschinenType();
// Does nothing; 1.
TRVDRIVER_API BOOL TRVDRIVER_InitMachine();
// The machine object's record and 1; without one (or a null record) 0 and nothing written.
TRVDRIVER_API BOOL TRVDRIVER_GetMaschinenType(TRVMachineType* type);
// Always 0.
TRVDRIVER_API BOOL TRVDRIVER_MaschineIstDEV9000();
// Pumps the caller's messages through the machine object; 1 without one.
TRVDRIVER_API BOOL TRVDRIVER_CheckKeyboard();
// The machine object's operation; without one a log line and 0.
TRVDRIVER_API BOOL TRVDRIVER_SetFixrolScreenPressureOn(BOOL on);

// A line of the machine's display: 0 drum speed, 1 cutting speed, 2 repeat height, 3 operating
// hours, 4 the display focus as "%03u"; other lines 0. Without a controller "123" when the size
// leaves room for it (else the text stays untouched), 1.
TRVDRIVER_API BOOL TRVDRIVER_GetDisplayString(WORD line, char* text, WORD size);
// The controller's counter bearing; lowering it first releases the fixing roller's pressure.
// 1 without a controller.
TRVDRIVER_API BOOL TRVDRIVER_SetGegenlagerOben(BOOL up);
// The controller's clamps; opened clamps move to the repeat position. 1 without a controller.
TRVDRIVER_API BOOL TRVDRIVER_SetSpannklammernAuf(BOOL open);
// Stores the display focus in the controller object; 1 without a controller.
TRVDRIVER_API BOOL TRVDRIVER_SetDisplayFokus(DWORD focus);
// The controller's screen and fixing-roller pressure; switching on a machine that is not ready
// gives its 0. 1 without a controller.
TRVDRIVER_API BOOL TRVDRIVER_SetScreenPressureOn(BOOL on);
TRVDRIVER_API BOOL TRVDRIVER_SetFixrolPressureOn(BOOL on);
// The machine's laser diode; 1.
TRVDRIVER_API BOOL TRVDRIVER_TurnLaserdiodeOn(BOOL on);
// The nearest rpm the machine and its fixing roller allow; the rpm unchanged without a machine.
TRVDRIVER_API WORD TRVDRIVER_GetPossibleSpeedRPM(WORD rpm);
// Not for these machines: error 1061 and 1.
TRVDRIVER_API BOOL TRVDRIVER_IsScreenMounted();
// The text made `length` characters long; valid until the calling thread's next call.
TRVDRIVER_API const char* TRVDRIVER_pMakeConstlenString(WORD length, char fill, const char* text);
// `size` zero bytes.
TRVDRIVER_API void TRVDRIVER_DelStr(char* buffer, WORD size);
// Cooling water temperature and flow; when both are good the laser power goes on (its lowest
// bit is the result), else the cooling fault is handled when asked. 1 without a machine.
TRVDRIVER_API BOOL TRVDRIVER_CheckSystemStatus(BOOL handleFault, BOOL report);
// A laser pulse of `duration` ms (0: switched and left); only on = 1 fires the laser.
TRVDRIVER_API void TRVDRIVER_SetLaserpulsExplizit(BOOL on, DWORD duration);

// The TOOL functions of the service programs: the drum speed read and set (0 stops the drum),
// the head to a side (0 home), by steps or millimetres (the lowest bit of the move's result),
// and stopped.
TRVDRIVER_API BOOL TRVDRIVER_TOOLGetCurrentDrumSpeed(DWORD* rpm);
TRVDRIVER_API BOOL TRVDRIVER_TOOLSetDrumSpeed(DWORD rpm);
TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisMoveToReference(DWORD side, DWORD unused);
TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisMoveToPositionSteps(DWORD direction, DWORD steps, DWORD unused);
TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisMoveToPositionMM(DWORD direction, double mm, DWORD unused);
TRVDRIVER_API BOOL TRVDRIVER_TOOLXAxisStop();

// The host hooks: the library application object's message filter and idle loop (the shared
// library only).
TRVDRIVER_API BOOL TRVDRIVER_PreTranslateMessage(MSG* message);
TRVDRIVER_API BOOL TRVDRIVER_OnIdle();

}  // extern "C"

// The functions the export table makes.
#include "TrvDriverExports.h"
