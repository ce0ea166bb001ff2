// TrvDev32: the device facade, the one entry to the machine for the job engines, the design
// file library and the stations. It works out the machine type (from the machine object while
// one exists, else from the device name of the setup store), initialises time base, machine and
// hardware, keeps the application's hardware-message callback and passes everything else on to
// the machine driver library (TRVDRIVER_ functions of the same name). This header: the
// functions with a step of their own; the one-to-one forwards are declared in
// TrvDev32Exports.h, which the build writes from the driver's export table and this header
// includes.
//
// Every export starts the library at its first call (the application object "TRVDEV32.DLL");
// loading the library touches nothing. Everything runs on the caller's thread; no locks.
#pragma once

#include "Station/trvdriver_pc/TrvDriver.h"
#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#define TRVDEVIC_API __attribute__((visibility("default")))

// The application's hardware-message callback: (message type, value, context) -> its result.
// The job engines' init records carry this type.
typedef int (*TRVDEVIC_CALLBACK)(WORD type, double value, LONG context);

extern "C" {

// Life cycle. The time base: shows message 3011, calibrates the delays from the stored base and
// stores the result back.
TRVDEVIC_API void TRVDEVIC_InitTimeBase();
// Time base, then the machine object of the type found in the engraving-side (scanning-side)
// table; a name that is in neither: error 2008 and 0.
TRVDEVIC_API BOOL TRVDEVIC_InitEngraver(BOOL emulation);
TRVDEVIC_API BOOL TRVDEVIC_InitScanner(BOOL emulation);
// Switches the machine on; once it is on, the status lamps 2 and 1 are lit and the result is
// never 0.
TRVDEVIC_API BOOL TRVDEVIC_InitHardware();
// Closes the facade's hardware-information window and deletes the machine objects; 1.
TRVDEVIC_API BOOL TRVDEVIC_ClearMaschinenType();

// The machine type and the predicates: from the machine object while one exists, else from the
// device name of the setup store.
TRVDEVIC_API WORD TRVDEVIC_GetMaschinenType();
TRVDEVIC_API LONG TRVDEVIC_GetMaschinenGruppe();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstScanner();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstPlotter();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstStandardKOX();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstBelichter();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstMultiBeam();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstZEB();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstMultiBeamKOX();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstFlexoZEB();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstCerZEB();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstFlexoKOR();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR91xx_EL8000();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR93xx_EL8000();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR91xxR_EL8000();
TRVDEVIC_API BOOL TRVDEVIC_MaschineIstKOR7000R8000Upgr();
TRVDEVIC_API BOOL TRVDEVIC_Is8000();
TRVDEVIC_API BOOL TRVDEVIC_IsGalvanoScreenPossible();
// 0 for types 6 and 8, else 1 (also when nothing is found).
TRVDEVIC_API BOOL TRVDEVIC_IstSpindelVorne();
// 0 for type 4, else 1 (also when nothing is found).
TRVDEVIC_API BOOL TRVDEVIC_DevReadyValidWhenDrumStand();

// The application callback: stored until replaced (null allowed); returns the callback given.
TRVDEVIC_API TRVDEVIC_CALLBACK TRVDEVIC_SetHDWCallback(TRVDEVIC_CALLBACK callback);
TRVDEVIC_API TRVDEVIC_CALLBACK TRVDEVIC_GetHDWCallback();
// Calls the callback with the value as a double (addresses of the caller pass exactly, they lie
// below 2^53); 0 without a callback.
TRVDEVIC_API int TRVDEVIC_MsgToGUI(LONG type, ULONG_PTR value, LONG context);

// Functions with a step of their own around the driver's function.
// Their log line first.
TRVDEVIC_API BOOL TRVDEVIC_GoHome();
TRVDEVIC_API BOOL TRVDEVIC_MotorStop();
TRVDEVIC_API BOOL TRVDEVIC_GoFront();
// TRVDEVIC_MotorStop first.
TRVDEVIC_API BOOL TRVDEVIC_SetGegenlagerOben(BOOL up);
TRVDEVIC_API BOOL TRVDEVIC_SetSpannklammernAuf(BOOL open);
TRVDEVIC_API BOOL TRVDEVIC_SetRapportPos(DWORD position);
// Clears the last error, then TRVDEVIC_SetRapportPos; the second value is not used.
TRVDEVIC_API BOOL TRVDEVIC_SetRapportPosEx(DWORD position, DWORD unused);
// The shutter, then status lamp 0 on only for open = 1.
TRVDEVIC_API BOOL TRVDEVIC_SetShutterOpen(BOOL open);
// Pumps the caller's messages once; 0 (with a log line) when an error is recorded, else 1.
TRVDEVIC_API BOOL TRVDEVIC_CheckKeyboard();
// The rpm form of the drum start, both speeds cut to 16 bits.
TRVDEVIC_API BOOL TRVDEVIC_StartingUp1(DWORD rpm, DWORD previousRpm);
// Packs the eleven values, in this order, into an engraving parameter record for the driver.
TRVDEVIC_API BOOL TRVDEVIC_GravurVorbereiten(WORD outputKind, WORD rowCoding, WORD spiral, WORD negative,
                                             DWORD outputRowLength, DWORD repeatRowLength, double pulseParameter,
                                             double speed, DWORD rowParameter, WORD startOffset, DWORD lastValue);
TRVDEVIC_API TQDCardInfo TRVDEVIC_GetCardInfo();
// Whether a fixing roller is mounted.
TRVDEVIC_API BOOL TRVDEVIC_IsFixrol();
TRVDEVIC_API BOOL TRVDEVIC_BLQ_ZEB_SetCalibParamNotForGUI(double circumference, double calibCircumference,
                                                          LONG steps);
// On the flexo machines the plate's share of the circumference (2 pi thickness) is added first;
// a thickness that is not finite is refused there (0, with a log line).
TRVDEVIC_API BOOL TRVDEVIC_BLQ_ZEB_SetCalibParamOnlyForGUI(double circumference, double calibCircumference,
                                                           LONG steps, double thickness);
// The nearest speed in m/s the machine allows on the circumference in mm; 0.0 (with a log line)
// for a circumference not above 0 or a speed below 0, and for values that are not finite.
TRVDEVIC_API double TRVDEVIC_GetPossibleSpeedMS(double speed, double circumference);
// On the KOR91xx and upgrade engravers the pulse voltage from the power percentages first (a
// percentage out of range shows message 4870 and switches nothing); then the driver's pulse.
TRVDEVIC_API void TRVDEVIC_SetLaserpulsExplizit(BOOL on, DWORD duration);

// The host hooks: the library application object's message filter and idle loop.
TRVDEVIC_API BOOL TRVDEVIC_PreTranslateMessage(MSG* message);
TRVDEVIC_API BOOL TRVDEVIC_OnIdle();

}  // extern "C"

// The one-to-one forwards the export table makes.
#include "TrvDev32Exports.h"
