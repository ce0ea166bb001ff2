// RecordingStepper: a stepper-motor object for the job engines' tests beside the recording
// machine. Its moves record themselves into the machine's call list (with their arguments as
// text, as the machine's own calls) and answer with the machine's scripted result for the
// operation's name, so a test sees moves and machine calls in one order. Nothing moves and no
// time passes. Install it through the driver state (trvdriver::State().stepper) after the
// machine. One thread.
#pragma once

#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "testing/machines/RecordingMachine.h"

namespace testing_support {

class RecordingStepper : public CStepperMotor7000 {
public:
    explicit RecordingStepper(RecordingMachine& machine);

    BOOL GoHome() override;
    BOOL GoFront() override;
    BOOL GoDefinedDirection(int direction, double mm, int wait) override;
    BOOL SmMove(DWORD steps, int direction, int checkQuit) override;
    BOOL WaitForMoveReady(int direction, int checkKeyboard) override;
    BOOL CheckAllSensors() override;
    BOOL IsHeadMoving() override;
    BOOL GoHomeNoWait() override;
    BOOL MotorStop() override;
    int MoveToRepeatPosition(int withReference) override;

private:
    template <class... T>
    BOOL Move(const char* operation, const T&... arguments)
    {
        machine_.Note(operation, FormatArguments(arguments...));
        return static_cast<BOOL>(machine_.ScriptedWhole(operation));
    }

    RecordingMachine& machine_;
};

}  // namespace testing_support
