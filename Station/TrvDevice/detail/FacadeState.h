// The state of the device facade: the library's start, its hardware-information window and the
// application's callback. One instance per process, used from the caller's UI thread.
#pragma once

#include "Station/StationUIBase/LibraryStart.h"
#include "platform/win32/WinTypes.h"

namespace trvdev32 {

// The library's start, entered at the top of every export. The facade has no module state of
// its own to switch, so its exports and its start run under the caller's. The application
// object's file gives it its work at load (the shared library only).
extern station_ui_base::LibraryStart g_libraryStart;

// The facade's hardware-information window: opened once (code 1002) at the first message,
// then messages by id; closing hides it and then closes it (1005), only while it is open.
void ShowHardwareInfo(DWORD messageId);
void CloseHardwareInfo();

// Records the code as the last error (no text, the source position).
void RecordError(DWORD code, const char* sourceFile, unsigned line);

}  // namespace trvdev32

#define TRVDEVIC_ENTER() ::trvdev32::g_libraryStart.Enter()
#define TRVDEVIC_RECORD_ERROR(code) ::trvdev32::RecordError((code), __FILE__, __LINE__)
