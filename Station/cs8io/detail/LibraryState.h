// The process-wide state of the scanning job engine, shared by the exports, the scanning object
// and the output conversions: the one scanning object, the utilities record, the scan state, the
// message hook flag and the memory of the focus set-up. One instance, used only on the
// application's UI thread.
#pragma once

#include <cmath>

#include "Station/StationUIBase/LibraryStart.h"
#include "Station/StationUIBase/LibraryVisibility.h"
#include "Station/cs8io/TrvCs8io.h"
#include "platform/trvutils/Trvuti32.h"
#include "platform/win32/WinTypes.h"

class CScan;

namespace cs8io {

enum ScanState : WORD {
    kScanning = 1,
    kPreparing = 2,
    kStopped = 3,
    kPaused = 4,
};

// Callback message types the engine sends.
enum AppMessage : WORD {
    kMsgAlignmentBegins = 1,
    kMsgColourSelected = 2,
    kMsgColour = 3,
    kMsgSeparationRow = 6,
    kMsgPalette = 7,
    kMsgRow8 = 8,
    kMsgRow32 = 9,
    kMsgDisplay8 = 11,
    kMsgDisplay32 = 12,
    kMsgRows = 15,
    kMsgRowNumber = 16,
    kMsgJoinedRows = 19,
    kMsgJoiningEnded = 20,
    kMsgNotReady = 23,
    kMsgRowsJoined = 24,
};

struct STATION_LIBRARY_LOCAL FocusMemory {
    bool firstCall = true;  // no focus set-up since the library was loaded
    WORD lastLightSource = 0;
    double lastThickness = 0.0;
};

struct STATION_LIBRARY_LOCAL LibraryState {
    // The one scanning object, from InitCs8ioSoftware to ClearCs8io (null outside).
    CScan* scan = nullptr;
    // Handed to the utilities: emulation flag (initially 1), callback, zero word.
    TRVUtilsRecord utilities;
    WORD scanState = kStopped;
    // Set while TRVCS8IO_PreTranslateMessage runs.
    bool inPreTranslate = false;
    FocusMemory focus;
};

STATION_LIBRARY_LOCAL LibraryState& State();

// The library's start, entered at the top of every export (with its module state).
extern STATION_LIBRARY_LOCAL station_ui_base::LibraryStart g_libraryStart;

// The hardware status window: opened on first use, a status message of the shared message table
// with an optional text, hidden, closed when the scanning object goes.
STATION_LIBRARY_LOCAL void ShowStatus(DWORD messageId, const char* text = nullptr);
STATION_LIBRARY_LOCAL void HideStatus();
STATION_LIBRARY_LOCAL DWORD OpenStatusWindow();
STATION_LIBRARY_LOCAL void CloseStatusWindow();

// Records the code as the last error (no text, the source position).
STATION_LIBRARY_LOCAL void RecordError(DWORD code, const char* sourceFile, unsigned line);
// The same, only while no error is recorded yet, so that the first cause wins.
STATION_LIBRARY_LOCAL void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line);

// Add 0.5 and truncate toward zero, the engine's rounding.
inline double RoundHalfUp(double value) { return std::trunc(value + 0.5); }
inline DWORD RoundToDword(double value) { return value > 0.0 ? static_cast<DWORD>(value + 0.5) : 0u; }

}  // namespace cs8io

#define CS8IO_RECORD_ERROR(code) ::cs8io::RecordError((code), __FILE__, __LINE__)
#define CS8IO_RECORD_ERROR_IF_NONE(code) ::cs8io::RecordErrorIfNone((code), __FILE__, __LINE__)
// The first line of every export: the library's module state and its start.
#define CS8IO_ENTER() STATION_LIBRARY_ENTER(::cs8io::g_libraryStart)
