// What the parts of trverr32 share inside the library: its start-up, the log writer the boxes
// and the last-error functions announce themselves through, and the trace window sender.
#pragma once

#include <cstdarg>
#include <string>

#include "Station/StationUIBase/LibraryStart.h"
#include "platform/win32/WinTypes.h"

namespace trverr32 {

// The library's start (Trverr32App.cpp): at the first export call, the application object's
// InitInstance; at every export, the profile key "TarvoTrv" for the process's application object when it
// appeared since the last call and has none yet (the program's application object is made
// after the library is loaded); at unload after a start, ExitInstance.
extern station_ui_base::LibraryStart g_libraryStart;

// Writes one log line of level `level` from a format and its arguments.
void WriteLogV(int level, const char* format, va_list args);
void WriteLog(int level, const char* format, ...);

// Copies the line into the "TRACEINFO" section and announces it to every trace viewer of the
// data root; the line is lost silently when the section cannot be made.
void SendToTraceWindow(const std::string& line);

// True when a line of level v is written under the configured level mask.
inline bool LineAdmitted(LONG configured, int v)
{
    const DWORD mask = static_cast<DWORD>(configured);
    const DWORD level = static_cast<DWORD>(v);
    if (mask == 0 || (mask & level & 0x1Fu) == 0)
        return false;
    return (level & 0x40u) != 0 ? (mask & 0x40u) != 0 : (mask & 0x20u) != 0;
}

// True when a box of the code is shown under the error level.
inline bool ErrorLevelShows(DWORD errorLevel, DWORD code)
{
    if (errorLevel == 0)
        return true;
    if ((code & 0x80000000u) != 0 && (errorLevel & 0x80000000u) == 0)
        return false;
    if ((code & 0x40000000u) != 0 && (errorLevel & 0x40000000u) == 0)
        return false;
    return true;
}

}  // namespace trverr32

// The first line of an export: the library's module state for the whole export, then the
// library's start.
#define TRVERR32_ENTER() STATION_LIBRARY_ENTER(trverr32::g_libraryStart)
