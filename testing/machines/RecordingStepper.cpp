/*
 * Each override hands its own name and arguments to Move, which notes the call in the machine's
 * list and answers with the machine's scripted number; the base class's motor code is not reached.
 */
#include "testing/machines/RecordingStepper.h"

namespace testing_support {

RecordingStepper::RecordingStepper(RecordingMachine& machine) : CStepperMotor7000(&machine), machine_(machine) {}

BOOL RecordingStepper::GoHome() { return Move("GoHome"); }
BOOL RecordingStepper::GoFront() { return Move("GoFront"); }
BOOL RecordingStepper::GoDefinedDirection(int direction, double mm, int wait)
{
    return Move("GoDefinedDirection", direction, mm, wait);
}
BOOL RecordingStepper::SmMove(DWORD steps, int direction, int checkQuit)
{
    return Move("SmMove", steps, direction, checkQuit);
}
BOOL RecordingStepper::WaitForMoveReady(int direction, int checkKeyboard)
{
    return Move("WaitForMoveReady", direction, checkKeyboard);
}
BOOL RecordingStepper::CheckAllSensors() { return Move("CheckAllSensors"); }
// Answers the machine's default of 1 unless scripted, so a test of a loop that waits for 0 here
// must script it first.
BOOL RecordingStepper::IsHeadMoving() { return Move("IsHeadMoving"); }
BOOL RecordingStepper::GoHomeNoWait() { return Move("GoHomeNoWait"); }
BOOL RecordingStepper::MotorStop() { return Move("MotorStop"); }
int RecordingStepper::MoveToRepeatPosition(int withReference) { return Move("MoveToRepeatPosition", withReference); }

}  // namespace testing_support
