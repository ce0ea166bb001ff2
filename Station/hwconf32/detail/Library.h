// What the parts of HWCONF32 share inside the library: the start of every export, the log, the
// bounded copies into callers' buffers and the checked writes of profile entries.
#pragma once

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/mfc/Afx.h"

class CINIData;

namespace hwconf32 {

// Run at the start of every export, under the library's module state: gives the process's
// application object the profile key "TarvoTrv" when it appeared since the last call and has
// no key yet (a program makes its application object after the library is loaded).
STATIONUIBASE_LOCAL void EnsureStarted();

// One log line through trverr32 at the level (1 trace, 4 diagnostics, 8 error records).
STATIONUIBASE_LOCAL void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Copies at most length - 1 bytes of the text and a NUL (never cutting a UTF-8 character in
// two); nothing for a null buffer or a length below 1. Returns the whole text's length, cut to
// 16 bits.
STATIONUIBASE_LOCAL WORD CopyText(char* buffer, int length, const char* text);
// strncpy: at most `length` bytes, the rest of the buffer zero-filled, no NUL when the text
// fills it. Nothing for a null buffer or a length below 1.
STATIONUIBASE_LOCAL void CopyFixed(char* buffer, int length, const char* text);

// Writes the entry now; a write the profile refuses is logged at level 8 with the profile,
// section and value name. Returns whether it was written.
STATIONUIBASE_LOCAL bool WriteEntry(CINIData& entry, LPCTSTR profile, LPCTSTR section, LPCTSTR key);

// A double cut towards zero to a whole number; 0 for a value outside the 32-bit range or NaN.
STATIONUIBASE_LOCAL int TruncateToInt(double value);

}  // namespace hwconf32

// The first line of every export.
#define HWCONF32_ENTER()                            \
    AFX_MANAGE_STATE(AfxGetStaticModuleState()); \
    hwconf32::EnsureStarted()
