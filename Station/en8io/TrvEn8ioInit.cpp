// Start-up and clean-up of the engine, and the exports that pass straight to the device facade
// or the utilities.
#include <new>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/trvutils/Trvuti32.h"

using en8io::State;

extern "C" {

// The steps build on each other and the first failure returns 0. What earlier steps stored, such
// as the record pointer and the callback, is not taken back.
TRVEN8IO_API int TRVEN8IO_InitEn8ioSoftware(TRVJobInitRecord* record)
{
    EN8IO_ENTER();
    TRVERROR_WriteToLOGFile("TRVEN8IO_InitEn8ioSoftware begin \n");
    if (record == nullptr) {
        TRVERROR_WriteToLOGFile("InitEn8io() zero pointer !! ");
        EN8IO_RECORD_ERROR(2110);
        return 0;
    }
    en8io::LibraryState& state = State();
    state.initRecord = record;
    state.callback = record->callback;
    // A second start-up keeps the setup copy it already has.
    if (state.setup == nullptr)
        state.setup = new (std::nothrow) CEngraveSetup();
    // The nothrow form of new returns null instead of throwing, so lack of memory leaves this C
    // export as error 5 and a 0.
    if (state.setup == nullptr) {
        TRVERROR_WriteToLOGFile("could not create object CEngraveSetup \n");
        EN8IO_RECORD_ERROR(5);
        return 0;
    }
    if (TRVDEVIC_InitEngraver(record->dwEmulation != 0 ? TRUE : FALSE) == 0)
        return 0;
    // Drops errors recorded during a successful machine start, so they are not taken for failures
    // later.
    TRVERROR_ClearError();

    // This structure is part of the library state, so the address given to InitUtils stays valid
    // after the call returns.
    state.utilities.dwEmulation = record->dwEmulation;
    state.utilities.callback = record->callback;
    state.utilities.dwReserved = 0;
    TRVDEVIC_SetHDWCallback(record->callback);
    if (TRVUTILS_InitUtils(&state.utilities) == 0)
        return 0;
    TRVERROR_WriteToLOGFile("TRVEN8IO_InitEn8ioSoftware correct finished \n");
    return 1;
}

TRVEN8IO_API int TRVEN8IO_InitEn8ioHardware()
{
    EN8IO_ENTER();
    if (TRVDEVIC_InitHardware() == 0)
        return 0;
    if (TRVDEVIC_MaschineIstPlotter())
        TRVDEVIC_TurnXenonOn(0);
    // A FlexoKOR that also reports as ZEB has its exposure light switched off but gets no repeat
    // position.
    if (TRVDEVIC_MaschineIstZEB()) {
        TRVDEVIC_SetExpoLight(0);
        if (!TRVDEVIC_MaschineIstFlexoKOR())
            TRVDEVIC_SetRapportPos(1);
    }
    return 1;
}

// The setup copy is not deleted here. It lasts until ExitInstance, and a later software start-up
// uses it again.
TRVEN8IO_API int TRVEN8IO_ClearEn8io()
{
    EN8IO_ENTER();
    TRVERROR_WriteToLOGFile("TRVEN8IO_ClearEn8io \n");
    TRVUTILS_ClearUtils();
    return TRVDEVIC_ClearMaschinenType();
}

TRVEN8IO_API int TRVEN8IO_SmTest(LONG /*unused*/)
{
    EN8IO_ENTER();
    return TRVUTILS_Utilities(17, 0.0, 0);
}

TRVEN8IO_API int TRVEN8IO_ClearStatusLamp()
{
    EN8IO_ENTER();
    return TRVDEVIC_SetStatusLamp(1, 1);
}

TRVEN8IO_API int TRVEN8IO_CheckSystemStatus(LONG show, LONG flag)
{
    EN8IO_ENTER();
    return TRVDEVIC_CheckSystemStatus(show, flag);
}

TRVEN8IO_API int TRVEN8IO_CheckSystemStatusForPause()
{
    EN8IO_ENTER();
    return TRVDEVIC_CheckForPauseBecauseOfWaterORTemperature();
}

TRVEN8IO_API int TRVEN8IO_MaschineIstDEV9000()
{
    EN8IO_ENTER();
    return TRVDEVIC_MaschineIstDEV9000();
}

TRVEN8IO_API int TRVEN8IO_InitMachine()
{
    EN8IO_ENTER();
    return TRVDEVIC_InitMachine();
}

}  // extern "C"
