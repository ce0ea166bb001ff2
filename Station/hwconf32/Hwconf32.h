// HWCONF32: the station programs' system-wide setup store. Every setting is a text in the
// registry under HKEY_CURRENT_USER\Software\TarvoTrv\Settings\<section>, the section being
// "1GlobalSettings" or the current device's name (the global value "Device", at most 31
// characters); the defaults per section live under ...\TarvoTrv\DefaultSettings\<section> and
// are copied into the store by HDWSETUP_InitDefaultList.
//
// Values are reached by setup value index (0..133, the fixed entry table), by fixed global entry
// or by free name in the current device's section. Numbers are read as doubles in the C locale
// (a text that is no number reads 0) and written "%.5lf"; lists hold 50 doubles in one text.
// Indexed reads re-read the registry, so values written by other processes are seen; setters
// write at once. The store object behind the calls is built on first use and deleted by
// HDWSETUP_CleanUpDLL (or at unload); then its own global members are written back when they
// changed and the library's write-back switch is on.
//
// Bounds: an index outside 0..133, a list element outside 0..49 or an exposing index outside
// 0..9 reads 0 or an empty text and writes nothing; a null buffer or name writes nothing and
// gives 0; texts are copied cut to length - 1 characters and a NUL, and the text calls return
// the whole text's length so a caller can see a cut. Nothing here records a last error;
// refusals and failed writes are logged (trverr32, levels 4 and 8).
//
// Every export runs under the library's own module state, with the profile of the calling
// program's application object (or the library's own when the program has none). The state is
// process-wide and unlocked: call the library from the user-interface thread only.
#pragma once

#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#define HWCONF32_API __attribute__((visibility("default")))

extern "C" {

// Library life.
HWCONF32_API BOOL HDWSETUP_InitDLL();     // 1
HWCONF32_API void HDWSETUP_CleanUpDLL();  // deletes the store object
HWCONF32_API BOOL HDWSETUP_PreTranslateMessage(MSG* msg);  // the library's message filter
HWCONF32_API void HDWSETUP_OnIdle();  // idle processing of the library's application object
HWCONF32_API WORD HDWSETUP_GetCurrVersion();  // 500

// Values by setup value index.
HWCONF32_API double HDWSETUP_GetSetupValue(int index);
HWCONF32_API WORD HDWSETUP_GetSetupValueEx(int index, char* buffer, int length);
// An element of the index's list view, as parsed when the store object was built.
HWCONF32_API double HDWSETUP_GetSetupArray(int index, int element);
// The registry value name of the entry.
HWCONF32_API WORD HDWSETUP_GetSetupEntry(int index, char* buffer, int length);
HWCONF32_API void HDWSETUP_SetSetupValue(int index, double value);  // a non-finite value is refused
HWCONF32_API void HDWSETUP_SetSetupValueEx(int index, const char* text);
// Sets the element and writes the whole list of 50 values.
HWCONF32_API void HDWSETUP_SetSetupArray(int index, int element, double value);

// Copies every section of the DefaultSettings tree into the store: values missing there are
// added; a section whose "Overwrite" value starts with '1' replaces every value it holds (and
// "Overwrite" becomes "0"). A value that exists is never replaced otherwise.
HWCONF32_API void HDWSETUP_InitDefaultList();

// Fixed global entries. The three text calls copy with strncpy rules: at most `length`
// characters, zero-filled, no terminator when the text fills the buffer.
HWCONF32_API void HDWSETUP_GetDevice(char* buffer, int length);
HWCONF32_API void HDWSETUP_GetOpticalDrive(char* buffer, int length);
HWCONF32_API void HDWSETUP_GetMOController(char* buffer, int length);
HWCONF32_API WORD HDWSETUP_IsNetwork();
// The emulation bits; 1 for the device "Record Station" when none are set.
HWCONF32_API WORD HDWSETUP_GetEmulationMode();
HWCONF32_API BOOL HDWSETUP_IsEmulation();
HWCONF32_API LONG HDWSETUP_GetRealtimeDelay();
HWCONF32_API void HDWSETUP_SetRealtimeDelay(LONG count);
HWCONF32_API WORD HDWSETUP_GetWarningLevel();
// Elements 0..9 of the current device's exposing lists.
HWCONF32_API double HDWSETUP_GetExposingSpeed(int index);
HWCONF32_API WORD HDWSETUP_GetExposingMoves(int index);
HWCONF32_API WORD HDWSETUP_GetExposingSMFrequence(int index);
// The whole part of setup value 28 plus 90.
HWCONF32_API int HDWSETUP_GetExternalRotationAngle();
HWCONF32_API int HDWSETUP_GetLanguage();  // 0..4
HWCONF32_API BOOL HDWSETUP_IsMeasureMM();
HWCONF32_API BOOL HDWSETUP_IsResolutionMM();
// The default design folder ("Path"), or "C:\" when it does not exist; the buffer is
// zero-filled first.
HWCONF32_API void HDWSETUP_GetDefaultPath(char* buffer, int length);
HWCONF32_API int HDWSETUP_IsCalibrationModeOn();
// The first line of the version file TRVFND*.TXT in the library's folder; 1 when found, else 0
// with the reason in the buffer.
HWCONF32_API int HDWSETUP_GetVersionInfo(char* buffer, int length);
// The operator mode in force, 0..5: a service mode (3..5) falls back to the last confirmed
// operator level 12 hours after the setup was last confirmed.
HWCONF32_API int HDWSETUP_GetOperatorMode();

// The setup sheet: returns 1 when the settings were taken over, 100 when taken over after the
// Install command, 2 when the sheet was cancelled or the operator chose not to go on (also when
// the program shows no windows). The parent is not used. With `startFlag` the copy program
// starts after the settings were taken over.
HWCONF32_API int HDWSETUP_ShowDialog(HWND parent, int startFlag);

// One control of HDWSETUP_ReplaceMeasureItemText and the unit text it gets: kind 0 the
// resolution unit ("p/mm" or "dpi"), kind 1 the length unit ("mm" or "inch").
struct MEASUREITEM {
    DWORD controlId;
    DWORD kind;
};
// Sets the unit texts of the dialog's controls; ids the dialog lacks and other kinds are passed
// over. Nothing for a null or stale window, a null table or a count below 1.
HWCONF32_API void HDWSETUP_ReplaceMeasureItemText(HWND dialog, const MEASUREITEM* items, int count);

// Values by name in the current device's section (default "0"), written at once.
HWCONF32_API double HDWSETUP_GetCustomValue(const char* name);
HWCONF32_API WORD HDWSETUP_GetCustomValueEx(const char* name, char* buffer, int length);
HWCONF32_API double HDWSETUP_GetCustomArray(const char* name, int element);
HWCONF32_API void HDWSETUP_SetCustomValue(const char* name, double value);
HWCONF32_API void HDWSETUP_SetCustomValueEx(const char* name, const char* text);
HWCONF32_API void HDWSETUP_SetCustomArray(const char* name, int element, double value);
// Whole numbers under another profile: HKCU\Software\TarvoTrv\<profile>\<section>, value <key>.
HWCONF32_API WORD HDWSETUP_GetCustomFileValue(const char* profile, const char* section, const char* key,
                                              const char* defaultText);
// Writes the decimal text of the value's low 16 bits.
HWCONF32_API void HDWSETUP_SetCustomFileValue(const char* profile, const char* section, const char* key, int value);

}  // extern "C"
