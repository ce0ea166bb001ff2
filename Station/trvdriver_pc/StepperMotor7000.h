// The stepper-motor objects that move the head along the drum. CStepperMotor7000 steps the
// motor itself through the machine object, one step a call, with a frequency ramp calibrated
// against the time the host needs per step; CStepperMotor8000 (StepperMotor8000.h) sends
// position commands to the machine controller instead. Both turn the sensors and switches of
// the machine object into move states and error codes. The driver library keeps one stepper
// object beside the machine object, which must outlive it; a stepper made without a machine
// object fails every operation with 0 and one log line. One thread.
#pragma once

#include <vector>

#include "platform/win32/WinTypes.h"

class CDevice;

class CStepperMotor7000 {
public:
    // Why the last move stopped.
    enum MoveState : WORD {
        kNone = 0,
        kLeftSensor = 1,
        kRightSensor = 2,
        kLeftSwitch = 3,
        kRightSensorOrSwitch = 4,
        kAborted = 5,
    };

    explicit CStepperMotor7000(CDevice* device);

    virtual BOOL GoToSensor(int side, int passThrough, int* steps);
    virtual BOOL PassSensor(int side);
    virtual BOOL LinearMove(DWORD steps, int direction);
    virtual BOOL RampMove(DWORD steps, int direction, int checkQuit, int dryRun);
    virtual BOOL CheckSensoren(int direction);
    virtual ~CStepperMotor7000();
    virtual BOOL CalibrateSmRampe();
    virtual BOOL GoHome();
    virtual BOOL GoFront();
    virtual BOOL GoDefinedDirection(int direction, double mm, int wait);
    virtual BOOL SmMove(DWORD steps, int direction, int checkQuit);
    virtual BOOL WaitForMoveReady(int direction, int checkKeyboard);
    virtual WORD GetMoveState();
    virtual BOOL CheckMoveState();
    virtual void SetMoveState(WORD state);
    virtual void ClearMoveState();
    virtual void SetEmulation(int on);
    virtual int MoveToRepeatPosition(int withReference);
    virtual BOOL CheckAllSensors();
    virtual BOOL IsHeadMoving();
    virtual BOOL GoHomeNoWait();
    virtual BOOL MotorStop();

    // The ramp: delay per step in microseconds for each entry.
    const std::vector<WORD>& Ramp() const { return m_ramp; }

protected:
    // True, after one log line naming the operation, when there is no machine object.
    bool NoMachine(const char* operation) const;
    // The command word of the table index followed by the parameter text, through the
    // machine's SendKommando.
    BOOL SendKommandoIndex(WORD index, const char* parameter = "");
    // Fills the ramp for the per-step overhead in microseconds.
    void FillRamp(double overheadUs);
    // The spindle ascent, or 0 after a log line and error 2109 when it cannot divide.
    double UsableAscent(const char* operation);

    CDevice* m_pDevice;
    WORD m_startF = 0;
    WORD m_stopF = 0;
    WORD m_deltaF = 0;
    WORD m_rampLength = 0;
    WORD m_timeStep = 2500;
    std::vector<WORD> m_ramp;
    int m_bEmulation = 1;
    WORD m_moveState = kNone;
};
