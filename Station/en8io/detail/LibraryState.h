// The process-wide state of the engraving job engine, shared by the exports and the job
// classes: the caller's init record, the library's setup copy, the one job object with its two
// row buffers, the application callback with the job's context, the job state and the drum
// speeds. The run's totals and the pause-after-file flag belong to the job object. One instance, used only on the application's UI thread.
//
// The job state changes only through SetJobState, which also tells the application whether its
// start controls are usable (message 12).
#pragma once

#include "Station/StationUIBase/LibraryStart.h"
#include "Station/StationUIBase/LibraryVisibility.h"
#include "Station/en8io/TrvEn8io.h"
#include "platform/trvutils/Trvuti32.h"
#include "platform/win32/WinTypes.h"

class CBuffer;
class CEngTheFiles;

namespace en8io {

// Bytes of each of the job's two row buffers.
constexpr DWORD kRowBufferSize = 128000;

enum JobState : int {
    kJobRunning = 0,    // the drive is up and rows are output
    kJobPreparing = 1,  // a run starts, the head is being prepared, a continue is carried out
    kJobStopped = 2,    // a run, test or stop command has ended
    kJobPaused = 3,     // 'P' during running
};

// Callback message types the engine sends.
enum AppMessage : WORD {
    kMsgFileIndex = 2,      // index of the file now output (0-based)
    kMsgHeadPosition = 7,   // head position in mm, always with 8
    kMsgRowsDone = 8,       // rows output so far in the job
    kMsgTotalRows = 9,      // total rows of the job, once before the first file
    kMsgShowMessage = 11,   // an error or status message id to show
    kMsgStartControls = 12, // 1.0 enables, 0.0 disables the start controls
    kMsgContinue = 13,      // 1.0 enables, 0.0 disables the continue control
};

struct STATION_LIBRARY_LOCAL LibraryState {
    // The caller's record, kept by pointer from TRVEN8IO_InitEn8ioSoftware on (null before).
    TRVJobInitRecord* initRecord = nullptr;
    // The library's own job record: overwritten whole at the start of every job call; the job
    // reads only this copy. Deleted when the library unloads.
    CEngraveSetup* setup = nullptr;
    // The job's output row buffer and work row buffer (kRowBufferSize bytes each) while a job
    // object exists.
    CBuffer* outputRow = nullptr;
    CBuffer* workRow = nullptr;
    // The application callback (from the init record) and the current job call's context,
    // handed back unchanged with every message.
    TRVDEVIC_CALLBACK callback = nullptr;
    LONG context = 0;
    // The one live job object, or null.
    CEngTheFiles* job = nullptr;
    // Only through SetJobState.
    JobState jobState = kJobRunning;
    // m/s: the speed wanted for the current file, and the one the drum was last started with.
    double currentDrumSpeed = 0.0;
    double lastDrumSpeed = 0.0;
    // The calibration value saved at the start of a calibration run.
    DWORD savedCalibValue = 0;
    // The record handed to the utilities: emulation flag (initially 1), callback, zero word.
    TRVUtilsRecord utilities;
};

// The one instance.
STATION_LIBRARY_LOCAL LibraryState& State();

// The library's start, entered at the top of every export (with its module state).
extern STATION_LIBRARY_LOCAL station_ui_base::LibraryStart g_libraryStart;

// The one setter of the job state: stores it and sends message 12 (0.0 for preparing and
// paused, 1.0 for running and stopped).
STATION_LIBRARY_LOCAL void SetJobState(JobState state);

// Sends a callback message with the job's context; 0 without a callback.
STATION_LIBRARY_LOCAL int SendToApplication(WORD type, double value);

// The emulation and output-file flags of the init record (emulation 1 and output 0 without one).
STATION_LIBRARY_LOCAL bool IsEmulation();
STATION_LIBRARY_LOCAL bool IsOutputFileWanted();

// The hardware status window: opened on first use, a status message of the shared message table
// with an optional text, hidden, closed when the engine is done with it.
STATION_LIBRARY_LOCAL void ShowStatus(DWORD messageId, const char* text = nullptr);
STATION_LIBRARY_LOCAL void HideStatus();
STATION_LIBRARY_LOCAL void CloseStatusWindow();

// The timed notice: formats at most 119 characters, logs them, shows them as message 3019 in
// the status window for 4 s and closes the window.
STATION_LIBRARY_LOCAL void ShowTimedNotice(const char* format, ...);

// Records the code as the last error (no text, the source position).
STATION_LIBRARY_LOCAL void RecordError(DWORD code, const char* sourceFile, unsigned line);
// The same, only while no error is recorded yet, so that the first cause wins.
STATION_LIBRARY_LOCAL void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line);

}  // namespace en8io

#define EN8IO_RECORD_ERROR(code) ::en8io::RecordError((code), __FILE__, __LINE__)
#define EN8IO_RECORD_ERROR_IF_NONE(code) ::en8io::RecordErrorIfNone((code), __FILE__, __LINE__)
// The first line of every export: the library's module state and its start.
#define EN8IO_ENTER() STATION_LIBRARY_ENTER(::en8io::g_libraryStart)
