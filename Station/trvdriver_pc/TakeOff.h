// CTakeOff: watches whether the film or sheet on the drum of a plotter or scanner lifts off,
// with the light barrier of the drive-control board: switched on every tenth row and queried
// three rows later. Disabled, it leaves the hardware alone. The driver library owns at most
// one object (TRVDRIVER_FilmTakeOff); the row phase counter is library-wide. One thread.
#pragma once

#include "platform/win32/WinTypes.h"

class CTakeOff {
public:
    CTakeOff();
    ~CTakeOff();

    void SetEnabled(int enabled) { m_enabled = enabled; }
    void LightBarrierOn();
    void LightBarrierOff();
    void LightBarrierReset();
    // 0 when the barrier is on and interrupted; else 1.
    BOOL CheckLightBarrier();
    // The row-by-row check; 0 (error 2137) when the barrier was interrupted.
    BOOL FilmTakeOffMode(DWORD row);

    // The library-wide phase (0..3) of the row-by-row check.
    static WORD Phase();
    static void ResetPhase();

private:
    int m_enabled = 0;
    int m_barrierOn = 0;
};
