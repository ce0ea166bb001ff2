// trverr32: the station programs' error library. It keeps the process-wide last-error record,
// shows the numbered error, warning and question boxes over the message table, filtered by the
// process-wide error level, and writes the stamped, level-filtered log to the target named in
// the profile (a file rolled over above 100000 bytes, a serial port "COMn", the debugger output
// "TRACE" or the trace viewer "TRACEWINDOW").
//
// Error codes: bits 0..29 the message number (1..4916, 65000 = system error without text),
// bit 30 and bit 31 display classes the error level can suppress, bit 29 the cleared mark of
// the stored last error.
//
// Log settings, read anew on every line from the calling application's profile (profile name
// "TraceScope", section "LOGData"): "File" (default "C:\TEMP\TRVSERV.TSC") and "Level" (default
// "0": nothing). A line of level v is written when Level and v share one of the bits 0x01..0x10
// and Level has 0x20 (0x40 instead for a v with 0x40).
//
// Every export runs under the library's own module state. The state is process-wide and
// unlocked: call the library from the user-interface thread, as the station programs do.
// Format texts follow the Windows C runtime (l = 32 bits, %s of null prints "(null)").
#pragma once

#include "platform/win32/WinTypes.h"

#define TRVERR32_API __attribute__((visibility("default")))

extern "C" {

// Boxes. Each announces itself in the log ("Show Error: %lu\n", level 16), then returns 2
// without a box when the error level suppresses the code. The argument replaces the message's
// one placeholder (null = empty).
TRVERR32_API int TRVERROR_ShowError();  // the last error with its stored text, OK
TRVERR32_API int TRVERROR_ShowErrorEx(DWORD code, const char* argument);
TRVERR32_API int TRVERROR_ShowWarning();  // the last error, empty argument, OK
TRVERR32_API int TRVERROR_ShowWarningEx(DWORD code, const char* argument);
TRVERR32_API int TRVERROR_ShowQuestion();  // the last error, Yes and No: IDYES or IDNO
TRVERR32_API int TRVERROR_ShowQuestionEx(DWORD code, const char* argument);
// A question box with the caller's MB_ button and default-button bits.
TRVERR32_API int TRVERROR_ShowMessage(DWORD code, const char* argument, UINT buttons);

// Stores the display filter (0 = show everything) and returns the level in force;
// 0x20000001 only queries.
TRVERR32_API DWORD TRVERROR_SetErrorLevel(DWORD level);
// Copies the text of message `id` (or "ERROR-Message <id> not defined, contact your system
// administrator") into the buffer, cut to length - 1 characters and a NUL. Always 1; a null
// buffer or a length below 1 writes nothing.
TRVERR32_API int TRVERROR_GetMessage(UINT id, char* buffer, int length);

// Last error. SetLastDebugError logs "Error: %lu (%s),    File: %s Line: %u\n" at level 8 and
// stores code and text (null = empty).
TRVERR32_API void TRVERROR_SetLastDebugError(DWORD code, const char* text, const char* sourceFile, UINT line);
TRVERR32_API DWORD TRVERROR_GetLastError();  // without the cleared mark
TRVERR32_API void TRVERROR_ClearError();     // sets the cleared mark, empties the text
TRVERR32_API int TRVERROR_IsError();         // 1 when a code is stored and not cleared
// Logs the record at `level`; with noStore 0 also records it as the last error.
TRVERR32_API void TRVERROR_LogMessage(BOOL noStore, int level, DWORD code, const char* text, const char* sourceFile,
                                      LONG line);
TRVERR32_API void TRVERROR_LogMessageEx(DWORD value);  // does nothing
TRVERR32_API void TRVERROR_DebugCheck(DWORD value);    // does nothing

TRVERR32_API int TRVERROR_SetLanguage(int language);  // returns 1; texts are always English
TRVERR32_API int TRVERROR_GetLanguage();              // 0

// Idle processing of the library's application object; CleanUpDLL runs it and is run when the
// library unloads.
TRVERR32_API void TRVERROR_OnIdle();
TRVERR32_API void TRVERROR_CleanUpDLL();

// Log lines: the format with its arguments, cut to 1023 characters, stamped
// "MM/DD/YY - HH:MM:SS: " (local time); WriteToLOGFile writes at level 1.
TRVERR32_API void TRVERROR_WriteToLOGFile(const char* format, ...);
TRVERR32_API void TRVERROR_WriteToLOGFileEx(int level, const char* format, ...);
// Switches the "TRACEWINDOW" target on or off (the low byte counts; on at load).
TRVERR32_API void TRVERROR_EnableWriteToTraceScope(int flag);

}  // extern "C"
