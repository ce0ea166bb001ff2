// CHwZeb8000, CHwCerFlexo and CHwCerzeb: the exposers of the ZEB family (machine types 28 to 32,
// 33 and 34). They keep the multi-beam machine's memory-board output, lens machinery and
// stepper moves, and add the exposure light, the print-head state (with a setup switch that
// makes the head count as ready), their own drum-speed reading, the check of the x-position
// control switches before a lens move forward and the fast stepper ramp flag. The ZEB lens
// counts have four digits: the ZEB controller takes no more than 9999 steps.
//
// CHwCerFlexo (PANVEX) tests its front always with the sensor, sets its screen pressure by the
// drive-control board's focus voltage without a ramp and counts its lens with six digits;
// CHwCerzeb (CERZEB8001) sends no pressure command. One thread: the caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/HwMultibeam.h"

class CHwZeb8000 : public CHwMultibeam {
public:
    CHwZeb8000();
    ~CHwZeb8000() override;

    using CHwMultibeam::GetDrumSpeed;
    // The controller's hundredths of a revolution per minute, as whole revolutions.
    BOOL GetDrumSpeed(WORD* rpm) override;
    void DecodDevReady(const DWORD* status) override;
    BOOL TestSensor(int side) override;
    BOOL TestFront() override;
    BOOL IsAirPressureOn() override;
    BOOL IsFixingClampClosed() override;
    void SetCheckMoveToEngPosPossible(BOOL check) override;
    BOOL EnoughInk() override;
    BOOL HeadReady() override;
    BOOL SetShutterOpen(BOOL open) override;
    void SetFastSMRampPossibleZEB(BOOL possible) override;
    BOOL IsZebFrontPos() override;
    BOOL SetLaserPowerOn(BOOL on) override;
    BOOL SetExpoLight(BOOL on) override;
    BOOL IsScreenMountedForLenseMove() override;
    // Four digits. A move back of more than 9999 steps goes out as 9999 (the full travel, which
    // the lens never exceeds here); a move forward that the controller would cut is refused.
    BOOL MakeStepsForLenseMoveInRange(LONG* steps, char* command) override;
    BOOL MoveToEngPosPossible() override;

    BOOL IsExpoLightOn() const { return m_bExpoLightOn; }
    BOOL HeadStatusEmulation() const { return m_bHeadStatusEmulate; }

protected:
    BOOL m_bFastRampPossible = 0;
    BOOL m_bHeadStatusEmulate = 0;
    BOOL m_bExpoLightOn = 0;
    BOOL m_bCheckMoveToEngPos = 1;
};

class CHwCerFlexo : public CHwZeb8000 {
public:
    CHwCerFlexo();
    ~CHwCerFlexo() override;

    BOOL TestFront() override;
    using CHwZeb8000::SetFixrolScreenPressureOn;
    // 10 V (on) or 0 V on the drive-control board's focus output, then the command.
    BOOL SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on) override;
    BOOL MakeStepsForLenseMoveInRange(LONG* steps, char* command) override;
};

class CHwCerzeb : public CHwCerFlexo {
public:
    CHwCerzeb();
    ~CHwCerzeb() override;

    using CHwCerFlexo::SetFixrolScreenPressureOn;
    BOOL SetFixrolScreenPressureOn(DWORD kommandoIndex, BOOL on) override;
};
