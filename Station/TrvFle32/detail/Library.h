// What the parts of TrvFle32 share inside the library: the start at the first export call, the
// handle table of the open design files, error recording and the machine the parameter
// computations ask about.
#pragma once

#include <cstdint>
#include <memory>

#include "Station/StationUIBase/LibraryStart.h"
#include "Station/TrvFle32/TrvFle32Types.h"

class CFileIO;

namespace trvfle {

// The library's start, entered at the top of every export. The
// application object's file gives it its work at load.
extern station_ui_base::LibraryStart g_libraryStart;

// The handle table: the owning pointers of the file objects by their 32-bit handle number.
// Register returns 0 when the table is full; a deleted handle is a miss from then on.
HTRV RegisterFile(std::unique_ptr<CFileIO> file);
CFileIO* FindFile(HTRV handle);
std::shared_ptr<CFileIO> UnregisterFile(HTRV handle);
// Deletes every file object still registered (each destructor closes its file) and frees the
// table: the library's end, after which no handle given out before may be used.
void DeleteAllFiles();
size_t OpenHandleCount();

// Records the code as the last error (no text, this source position).
void RecordError(DWORD code, const char* sourceFile, unsigned line);

// The machine the parameter computations branch on, from the device facade's answer: group,
// type number and whether it is a KOR93xx engraver.
int MachineGroup();
int MachineType();
bool MachineIsKOR93xxEL8000();

// The number in the library's profile entry "Settings\MaxCutSpeed_WarantyVoidIfChanged".
double MaxCutSpeed();

}  // namespace trvfle

#define TRVFLE_RECORD_ERROR(code) ::trvfle::RecordError((code), __FILE__, __LINE__)
