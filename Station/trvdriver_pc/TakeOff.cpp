// CTakeOff and the driver's film take-off functions.
#include "Station/trvdriver_pc/TakeOff.h"

#include <memory>
#include <new>

#include "Station/card7000/QDX7000.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"

namespace {

// Switches the light barrier and samples it while rows are processed. TRVDRIVER_FilmTakeOff
// creates, deletes and drives the object by code, and FilmTakeOffMode runs the periodic check, one
// step per call. A new object starts disabled, so code 7 must follow code 1 before the barrier or
// the row check does anything. The phase outlives the object.
WORD g_phase = 0;

}  // namespace

CTakeOff::CTakeOff()
{
    TRVERROR_WriteToLOGFile("Konstruktor CTakeOff \n");
    // Enabled for a moment because LightBarrierOff does nothing otherwise; this way the barrier is
    // switched off whatever state an earlier user left it in.
    m_enabled = 1;
    LightBarrierOff();
    m_enabled = 0;
}

CTakeOff::~CTakeOff()
{
    m_enabled = 1;
    LightBarrierOff();
    m_enabled = 0;
    TRVERROR_WriteToLOGFile("Destruktor CTakeOff \n");
}

void CTakeOff::LightBarrierOn()
{
    if (!m_enabled)
        return;
    QDX7000_LichtschrankeEin();
    LightBarrierReset();
    m_barrierOn = 1;
}

void CTakeOff::LightBarrierOff()
{
    if (!m_enabled)
        return;
    QDX7000_LichtschrankeAus();
    m_barrierOn = 0;
}

void CTakeOff::LightBarrierReset()
{
    if (m_enabled)
        QDX7000_LichtschrankeReset();
}

BOOL CTakeOff::CheckLightBarrier()
{
    if (m_enabled && m_barrierOn)
        return QDX7000_LichtschrankeAbfragen();
    return 1;
}

BOOL CTakeOff::FilmTakeOffMode(DWORD row)
{
    if (!m_enabled)
        return 1;
    switch (g_phase) {
    case 0:
        if (row % 10 == 0) {
            LightBarrierOn();
            g_phase = 1;
        }
        return 1;
    // The phase counts calls, not row numbers: with one call per row, row 10 switches on, rows 11
    // and 12 raise the phase to 2 and 3, row 13 queries, and row 20 starts again.
    case 1:
    case 2:
        ++g_phase;
        return 1;
    default:
        if (m_barrierOn == 0) {
            g_phase = 0;
            return 1;
        }
        if (CheckLightBarrier() == 1) {
            LightBarrierOff();
            g_phase = 0;
            return 1;
        }
        // With the phase at 3 and the barrier off, the next call only goes back to phase 0 and
        // returns 1, so one interruption is reported once.
        g_phase = 3;
        LightBarrierOff();
        TRVDRIVER_RECORD_ERROR(2137);
        TRVERROR_WriteToLOGFile("light barrier interrupted \n");
        return 0;
    }
}

WORD CTakeOff::Phase() { return g_phase; }
void CTakeOff::ResetPhase() { g_phase = 0; }

extern "C" {

TRVDRIVER_API BOOL TRVDRIVER_FilmTakeOff(WORD code)
{
    TRVDRIVER_ENTER();
    trvdriver::DriverState& state = trvdriver::State();
    if (!state.device) {
        TRVERROR_WriteToLOGFile("TRVDRIVER_FilmTakeOff but device pointer is zero \n");
        TRVDRIVER_RECORD_ERROR(1061);
        return 0;
    }
    if (code == 1) {
        if (state.takeOff) {
            TRVERROR_WriteToLOGFile("pTakeOff already exist \n");
            return 0;
        }
        state.takeOff.reset(new (std::nothrow) CTakeOff);
        if (!state.takeOff) {
            TRVDRIVER_RECORD_ERROR(2138);
            return 0;
        }
        return 1;
    }
    if (code < 2 || code > 8) {
        TRVERROR_WriteToLOGFile("wrong function for TRVDRIVER_TakeOff \n");
        return 1;
    }
    CTakeOff* takeOff = state.takeOff.get();
    // Codes 2 to 8 count as done when there is no object, so callers such as WaitForMoveReady need
    // not know whether one exists.
    if (takeOff == nullptr)
        return 1;
    switch (code) {
    case 2:
        state.takeOff.reset();
        return 1;
    case 3:
        takeOff->LightBarrierOn();
        return 1;
    case 4:
        takeOff->LightBarrierOff();
        return 1;
    case 5:
        takeOff->LightBarrierReset();
        return 1;
    case 6:
        return takeOff->CheckLightBarrier();
    case 7:
        takeOff->SetEnabled(1);
        return 1;
    default:
        takeOff->SetEnabled(0);
        return 1;
    }
}

TRVDRIVER_API BOOL TRVDRIVER_FilmTakeOffMode(DWORD row)
{
    TRVDRIVER_ENTER();
    CTakeOff* takeOff = trvdriver::State().takeOff.get();
    return takeOff == nullptr ? 1 : takeOff->FilmTakeOffMode(row);
}

}  // extern "C"
