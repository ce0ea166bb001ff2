// CHwKor91xx and CHwKor93xx: the 8000-series laser engravers of the KOR91xx (machine type 38)
// and KOR93xx (type 40) models. Their own: the reading of the status word, the shutter
// supervision while it closes, the check of the AOM's 28 V supply, the cooling water of laser
// and AOM (temperature and flow read from the controller through calibration tables, checked
// against setup limits with a hysteresis, the limits written into the controller, the pause
// decision and the reaction to a cooling fault) and the laser power switch. They have no
// clamps, repeat position, fixing roller or engraving focus drive.
//
// CHwKor93xx reads a flow switch instead of the flow, has no AOM supply check and no flow limit,
// passes the eco duty cycle to the engraving board and reads the head sensors inverted. One
// thread: the caller's UI thread.
#pragma once

#include "Station/trvdriver_pc/HwKo8000.h"

class CHwKor91xx : public CHwKo8000 {
public:
    CHwKor91xx();
    ~CHwKor91xx() override;

    BOOL StopAfterInit() override;
    BOOL GetCoolingWaterTemperature(double* value) override;
    BOOL GetCoolingWaterFlow(double* value) override;
    BOOL CheckCoolingWaterTemperature(double* value, DWORD report) override;
    BOOL CheckCoolingWaterFlow(double* value, DWORD report) override;
    BOOL HandleCoolingFault() override;
    BOOL CheckForPauseBecauseOfWaterORTemperature() override;
    BOOL SetRapportPos(DWORD position) override;
    void DecodDevReady(const DWORD* status) override;
    BOOL TestFokstat() override;
    BOOL IsFixingClampClosed() override;
    BOOL SetModenblende(DWORD on) override;
    BOOL SetShutterOpen(BOOL open) override;
    BOOL IsAOMVoltageValid() override;
    BOOL IsFixrolMounted() override;
    BOOL RechtesStuetzRadHinten() override;
    BOOL SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n) override;
    void SetSMSpeedHigh(BOOL high) override;
    BOOL SetLaserPowerOn(BOOL on) override;

    // Writes both temperature limits into the controller; 1 only when both were taken.
    virtual BOOL SetCoolingWaterTemperature();
    // Writes the flow limit into the controller.
    virtual BOOL SetCoolingWaterFlow();

protected:
    // Shows message 4870 naming the setup entry the operator must set.
    static void ShowSetupEntryError(int entry);
    // Low air pressure and an open laser security cover (or key switch off) stop moves.
    bool BlocksMove(DWORD error) const override;
    // The flow minimum (setup entry 91), raised to the floor and stored; when it is unset the
    // laser power goes off, 4870 names the entry and the result is false.
    bool FlowMinimum(double& min);

    DWORD m_bTemperatureLimitsSent = 0;
    DWORD m_bFlowLimitSent = 0;
    DWORD m_bTemperatureAlarm = 0;
    DWORD m_bFlowAlarm = 0;
};

class CHwKor93xx : public CHwKor91xx {
public:
    BOOL GetCoolingWaterFlow(double* value) override;
    BOOL SetEcoDutyCycle(double duty) override;
    BOOL TestSensor(int side) override;
    BOOL IsAOMVoltageValid() override;
    BOOL SetCoolingWaterFlow() override;
};
