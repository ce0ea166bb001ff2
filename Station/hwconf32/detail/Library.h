// What the parts of HWCONF32 share inside the library: the start of every export, the log, the
// bounded copies into callers' buffers and the checked writes of profile entries.
#pragma once

#include "Station/StationUIBase/LibraryStart.h"
#include "Station/hwconf32/detail/Local.h"
#include "platform/mfc/Afx.h"

class CINIData;

namespace hwconf32 {

// The library's start (Hwconf32App.cpp): at the first export call, the application object's
// InitInstance; at every export, the profile key "TarvoTrv" for the process's application
// object when it appeared since the last call and has no key yet (a program makes its
// application object after the library is loaded); at unload after a start, ExitInstance.
extern HWCONF32_LOCAL station_ui_base::LibraryStart g_libraryStart;

// One log line through trverr32 at the level (1 trace, 4 diagnostics, 8 error records).
HWCONF32_LOCAL void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Copies at most length - 1 bytes of the text and a NUL (never cutting a UTF-8 character in
// two); nothing for a null buffer or a length below 1. Returns the whole text's length, cut to
// 16 bits.
HWCONF32_LOCAL WORD CopyText(char* buffer, int length, const char* text);
// strncpy: at most `length` bytes, the rest of the buffer zero-filled, no NUL when the text
// fills it. Nothing for a null buffer or a length below 1.
HWCONF32_LOCAL void CopyFixed(char* buffer, int length, const char* text);

// Writes the entry now; a write the profile refuses is logged at level 8 with the profile,
// section and value name. Returns whether it was written.
HWCONF32_LOCAL bool WriteEntry(CINIData& entry, LPCTSTR profile, LPCTSTR section, LPCTSTR key);

// A double cut towards zero to a whole number; 0 for a value outside the 32-bit range or NaN.
HWCONF32_LOCAL int TruncateToInt(double value);

}  // namespace hwconf32

// The first line of every export.
#define HWCONF32_ENTER() STATION_LIBRARY_ENTER(hwconf32::g_libraryStart)
