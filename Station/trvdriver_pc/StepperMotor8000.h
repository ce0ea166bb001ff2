// CStepperMotor8000: the stepper object of the machines whose controller moves the head: a
// move is sent as "Hp" (home), "Fp" or "Fs" (front) with six digits of steps, in pieces of at
// most 999 999 steps, and the head's moving signal (the repeat-position input) is watched until
// it stops. A head that does not start within 2 s, a head that does not stop within 60 s after
// "Hs", and the film take-off's light barrier end a move with an error. One thread.
#pragma once

#include "Station/trvdriver_pc/StepperMotor7000.h"

class CStepperMotor8000 : public CStepperMotor7000 {
public:
    explicit CStepperMotor8000(CDevice* device);
    ~CStepperMotor8000() override;

    BOOL CalibrateSmRampe() override;
    BOOL SmMove(DWORD steps, int direction, int checkQuit) override;
    BOOL WaitForMoveReady(int direction, int checkKeyboard) override;
    BOOL IsHeadMoving() override;
    BOOL GoHomeNoWait() override;
    BOOL MotorStop() override;

private:
    // One controller move of at most 999 999 steps; waits for the head to start.
    BOOL MovePiece(DWORD steps, int direction);
    // Sends "Hs" and waits up to 60 s for the head to stop; false when it does not.
    bool StopHead();
};
