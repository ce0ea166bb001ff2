#include "platform/trvutils/Trvuti32.h"

#include "Station/trverr32/Trverr32.h"

namespace trvutils {
namespace {

UtilsState g_state;

}  // namespace

const UtilsState& CurrentUtilsState() { return g_state; }

}  // namespace trvutils

extern "C" {

TRVUTILS_API int TRVUTILS_InitUtils(const TRVUtilsRecord* record)
{
    if (record == nullptr)
        return 0;
    trvutils::g_state.record = *record;
    trvutils::g_state.initialised = true;
    return 1;
}

TRVUTILS_API void TRVUTILS_ClearUtils() { trvutils::g_state = trvutils::UtilsState{}; }

TRVUTILS_API int TRVUTILS_StopGoHomeNoWait()
{
    // A head still moving from a service utility must stand before a job takes the machine.
    TRVDEVIC_MotorStop();
    TRVDEVIC_WaitForMoveReady(0, 0);
    return 1;
}

TRVUTILS_API int TRVUTILS_StepCorrSetEngrStartPositionMM(double position)
{
    trvutils::g_state.engraveStartPositionMM = position;
    return 1;
}

TRVUTILS_API int TRVUTILS_Utilities(int code, double /*value*/, LONG /*context*/)
{
    TRVERROR_WriteToLOGFile("TRVUTILS_Utilities code %d not available \n", code);
    TRVERROR_SetLastDebugError(2008, nullptr, __FILE__, __LINE__);
    return 0;
}

}  // extern "C"
