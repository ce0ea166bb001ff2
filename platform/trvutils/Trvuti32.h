// Trvuti32: the service utilities the job engines call around a job: a copy of the engine's
// utilities record, stopping a moving head before a job takes the machine, the step correction
// of the engraving start position and the numbered service utilities. It stands in for the
// maker's utility library with exactly the calls and results the engines rely on; the numbered
// utilities are not available yet and say so. Call from the application's UI thread.
#pragma once

#include "Station/TrvDevice/TrvDev32.h"
#include "platform/win32/WinTypes.h"

#define TRVUTILS_API __attribute__((visibility("default")))

// The utilities record a job engine hands over: emulation flag, the application callback, a
// zero word. The library keeps a copy.
struct TRVUtilsRecord {
    DWORD dwEmulation = 1;
    TRVDEVIC_CALLBACK callback = nullptr;
    DWORD dwReserved = 0;
};

extern "C" {

// Keeps a copy of the record; 1, or 0 for a null record.
TRVUTILS_API int TRVUTILS_InitUtils(const TRVUtilsRecord* record);
// Forgets the record and the kept start position.
TRVUTILS_API void TRVUTILS_ClearUtils();
// Stops a moving head (motor stop, then the wait for the move's end); 1.
TRVUTILS_API int TRVUTILS_StopGoHomeNoWait();
// Keeps the step-corrected engraving start position in mm; 1.
TRVUTILS_API int TRVUTILS_StepCorrSetEngrStartPositionMM(double position);
// The numbered service utilities (17: the stepper-motor test). None is available yet: logs
// "TRVUTILS_Utilities code %d not available \n", records 2008 and returns 0.
TRVUTILS_API int TRVUTILS_Utilities(int code, double value, LONG context);

}  // extern "C"

namespace trvutils {

// What the library keeps, for its tests.
struct UtilsState {
    bool initialised = false;
    TRVUtilsRecord record;
    double engraveStartPositionMM = 0.0;
};
TRVUTILS_API const UtilsState& CurrentUtilsState();

}  // namespace trvutils
