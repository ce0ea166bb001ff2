// The facade's life cycle: the time base, the machine object of the type the setup store names,
// switching the machine on with its status lamps, and deleting it again.
#include "Station/TrvDevice/CheckString.h"
#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvDevice/detail/FacadeState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ports/Rtime32.h"

namespace {

constexpr DWORD kMessageInitializingTimeBase = 3011;
constexpr DWORD kErrorInvalidMachineType = 2008;

LONG Elapsed(DWORD since) { return static_cast<LONG>(REALTIME_GetSystemTickCount() - since); }

// Time base, then the machine object of the side's type.
BOOL InitMachineObject(WORD selector, BOOL emulation, const char* invalidLine, const char* needsLine)
{
    TRVDEVIC_InitTimeBase();
    const DWORD start = REALTIME_GetSystemTickCount();
    TRVMachineType type{};
    if (trvdev32::ResolveMachineType(selector, &type) == 0) {
        TRVERROR_WriteToLOGFile(invalidLine);
        TRVDEVIC_RECORD_ERROR(kErrorInvalidMachineType);
        return 0;
    }
    const BOOL result = TRVDRIVER_InitMaschinenType(type.series, type.group, type.type, emulation);
    TRVERROR_WriteToLOGFile(needsLine, Elapsed(start));
    return result;
}

}  // namespace

extern "C" {

TRVDEVIC_API void TRVDEVIC_InitTimeBase()
{
    TRVDEVIC_ENTER();
    trvdev32::ShowHardwareInfo(kMessageInitializingTimeBase);
    HELPER_CheckForMessage();
    const DWORD start = REALTIME_GetSystemTickCount();
    TRVERROR_WriteToLOGFile("REALTIME_InitDelay \n");
    REALTIME_InitDelay(static_cast<DWORD>(HDWSETUP_GetRealtimeDelay()));
    TRVERROR_WriteToLOGFile("HDWSETUP_SetRealtimeDelay \n");
    HDWSETUP_SetRealtimeDelay(static_cast<LONG>(REALTIME_GetDelayBase()));
    TRVERROR_WriteToLOGFile("InitDelay+SetRealtimeDelay needs %ld ms\n", Elapsed(start));
    trvdev32::CloseHardwareInfo();
}

TRVDEVIC_API BOOL TRVDEVIC_InitEngraver(BOOL emulation)
{
    TRVDEVIC_ENTER();
    return InitMachineObject(0, emulation, "TRVDRIVER_InitEngraver this maschine type is not valid \n",
                             "TRVDRIVER_InitEngraver needs %ld ms\n");
}

TRVDEVIC_API BOOL TRVDEVIC_InitScanner(BOOL emulation)
{
    TRVDEVIC_ENTER();
    return InitMachineObject(1, emulation, "TRVDRIVER_InitScanner this maschine type is not valid",
                             "TRVDRIVER_InitScanner needs %ld ms\n\n");
}

TRVDEVIC_API BOOL TRVDEVIC_InitHardware()
{
    TRVDEVIC_ENTER();
    const BOOL on = TRVDRIVER_InitHardware(static_cast<WORD>(TRVDEVIC_GetMaschinenGruppe()));
    if (TRVDEVIC_MaschineIstDEV9000() != 0 || on != 1)
        return on;
    // The lamps are indicators: once the machine is on, their results do not fail the start.
    const BOOL ready = TRVDEVIC_SetStatusLamp(2, 1);
    const BOOL busy = ready == 0 || ready == 1 ? TRVDEVIC_SetStatusLamp(1, 1) : TRVDEVIC_SetStatusLamp(1, 0);
    return ready | 1 | busy;
}

TRVDEVIC_API BOOL TRVDEVIC_ClearMaschinenType()
{
    TRVDEVIC_ENTER();
    trvdev32::CloseHardwareInfo();
    return TRVDRIVER_ClearMaschinenType();
}

}  // extern "C"
