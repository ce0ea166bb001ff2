// CStepperMotor8000 with the 8000-protocol test machine on the controller model: moves in
// pieces, the head's start and stop, the light barrier while waiting, and the stop command.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include "Station/trvdriver_pc/StepperMotor8000.h"
#include "Station/trvdriver_pc/TakeOff.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/tests/Machine8000.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/HeadModel.h"

namespace trvdriver_test {
namespace {

using testing_support::ControllerModel;
using testing_support::HeadModel;

// Runs CStepperMotor8000 against simulated ports and checks the commands the controller received,
// the last error, the log lines and the simulated time. The fixture puts the machine and the
// stepper into the driver's global state, so direct calls and TRVDRIVER_ functions act on the same
// objects. No real head exists: a test or a write hook raises the moving input, and a message pump
// hook or the stop command lowers it. A test that arranges no such reaction sees the stepper's
// time limits instead.
constexpr WORD kHeadMoving = 1u << 12;  // the repeat-position input, set while the head moves

// The global state owns the machine and the stepper; the two raw pointers only borrow them and
// must not be used once the state lets go of the objects. The controller and head models are
// members, so they are attached to the simulator before the constructor body switches emulation
// off.
class Stepper8000Test : public DriverTest {
protected:
    Stepper8000Test()
    {
        // The raw pointer has to be taken before the move, because the unique_ptr is null
        // afterwards.
        auto owned = std::make_unique<Machine8000>();
        machine = owned.get();
        trvdriver::State().device = std::move(owned);
        machine->SetMaschinenType({2, 2, 14});
        machine->SetEmulation(0);
        auto motor = std::make_unique<CStepperMotor8000>(machine);
        stepper = motor.get();
        trvdriver::State().stepper = std::move(motor);
        stepper->SetEmulation(0);
        sim.ClearEvents();
    }

    // The head starts moving at every move command and stops at the next message pump.
    void HeadFollowsCommands()
    {
        // The hook runs after port writes, not once per command, so growth of the received list is
        // what marks a new command. Without seen_ the same command would be recorded again at the
        // next write.
        controller.SetAfterWrite([this](WORD) {
            const auto received = controller.Received();
            if (received.size() > seen_) {
                seen_ = received.size();
                const std::string& last = received.back();
                events.push_back(last);
                // rfind with position 0 matches only at the start of the string, so this is a
                // prefix test. Other commands, such as Hs, leave the inputs as they are.
                if (last.rfind("Fp", 0) == 0 || last.rfind("Fs", 0) == 0 || last.rfind("Hp", 0) == 0)
                    controller.SetInputs(kHeadMoving);
            }
        });
        // Pumps go into the same list as the commands, which lets a test check the order of both
        // together.
        helpkit::SetCheckForMessageHookForTests([this] {
            events.push_back("pump");
            controller.SetInputs(0);
        });
    }

    ControllerModel controller{sim, ControllerModel::Frames::k8000};
    HeadModel head{sim};
    Machine8000* machine = nullptr;
    CStepperMotor8000* stepper = nullptr;
    std::vector<std::string> events;
    size_t seen_ = 0;
};

TEST_F(Stepper8000Test, ALongMoveGoesInPiecesWithAWaitBetween)
{
    HeadFollowsCommands();
    // A command carries six digits, so one piece is at most 999999 steps: 2500000 - 2 * 999999
    // leaves 500002 for the last one.
    EXPECT_EQ(1, stepper->SmMove(2'500'000, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"Fp999999", "Fp999999", "Fp500002"}), controller.Received());
    // A wait (one message pump: the head stops there) after each piece but the last.
    EXPECT_EQ((std::vector<std::string>{"Fp999999", "pump", "Fp999999", "pump", "Fp500002"}), events);
}

TEST_F(Stepper8000Test, TheCommandWordFollowsDirectionAndFrontPosition)
{
    HeadFollowsCommands();
    // Direction 0 gives Hp whatever the front position is. Direction 1 gives Fp, or Fs when zeb is
    // set. The count is padded to six digits: 1000 steps at factor 2.0 become 000500.
    struct Case {
        int direction;
        BOOL zeb;
        double factor;
        DWORD steps;
        const char* sent;
    } cases[] = {
        {0, 0, 1.0, 1234, "Hp001234"},
        {1, 0, 1.0, 1234, "Fp001234"},
        {1, 1, 1.0, 1234, "Fs001234"},
        {0, 1, 1.0, 7, "Hp000007"},
        {1, 0, 2.0, 1000, "Fp000500"},  // steps divided by the speed factor
    };
    for (const Case& c : cases) {
        machine->zebFrontPos = c.zeb;
        machine->SetSpeedFactor(c.factor);
        machine->SetSMSpeedHigh(1);
        EXPECT_EQ(1, stepper->SmMove(c.steps, c.direction, 0));
        // The wait lets the pump hook lower the moving input that this row's command raised,
        // before the next row sends its own.
        EXPECT_EQ(1, TRVDRIVER_WaitForMoveReady(c.direction, 1));
        EXPECT_EQ(c.sent, controller.Received().back());
    }
    machine->SetSpeedFactor(2.0);
    machine->SetSMSpeedHigh(1);
    EXPECT_EQ(1, stepper->SmMove(1, 1, 0));  // half a step is no step
    // The call succeeded without sending anything, so the last command is still the one from the
    // 1000-step row.
    EXPECT_EQ("Fp000500", controller.Received().back());
}

TEST_F(Stepper8000Test, AHeadThatNeverStartsIsStoppedAfterTwoSeconds)
{
    // The clock belongs to the simulator and counts nanoseconds. HeadFollowsCommands() is not
    // called here, so the moving input never rises and the start check has to run into its limit.
    const uint64_t before = sim.Clock().Elapsed();
    EXPECT_EQ(0, stepper->SmMove(100, 1, 1));
    const uint64_t took = sim.Clock().Elapsed() - before;
    EXPECT_LE(2'000'000'000u, took);
    EXPECT_GT(3'000'000'000u, took);
    EXPECT_EQ(1u, CountLines("CStepperMotor8000::SmMove() head not started "));
    EXPECT_EQ((std::vector<std::string>{"Fp000100", "Hs"}), controller.Received());
    // This error is deliberately left uncleared, since the second move below depends on it still
    // being pending.
    EXPECT_EQ(2141u, TRVERROR_GetLastError());
    // A pending error refuses the next move before anything is sent.
    EXPECT_EQ(0, stepper->SmMove(100, 1, 1));
    EXPECT_EQ(2u, controller.Received().size());
}

TEST_F(Stepper8000Test, AnInterruptedLightBarrierEndsTheWait)
{
    // Code 1 creates the take-off object, 7 enables it and 3 switches the barrier on. The order
    // matters: a disabled object ignores code 3 and reports the barrier as free.
    ASSERT_EQ(1, TRVDRIVER_FilmTakeOff(1));
    ASSERT_EQ(1, TRVDRIVER_FilmTakeOff(7));
    ASSERT_EQ(1, TRVDRIVER_FilmTakeOff(3));
    head.SetLightBarrierInterrupted(true);
    controller.SetInputs(kHeadMoving);
    // Counted after the take-off calls, so the difference below holds only the resets made during
    // the wait.
    const size_t resetsBefore = sim.WritesTo(0x5700).size();
    // The head keeps moving until the stop command.
    controller.SetAfterWrite([this](WORD) {
        const auto received = controller.Received();
        if (!received.empty() && received.back() == "Hs")
            controller.SetInputs(0);
    });
    // No move was sent in this test; the input was raised by hand, which is why Hs is the only
    // command received.
    EXPECT_EQ(0, stepper->WaitForMoveReady(1, 1));
    EXPECT_EQ(2137u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("WaitForMoveReady( light barrier interrupted "));
    EXPECT_EQ(resetsBefore + 5, sim.WritesTo(0x5700).size());  // code 5: the barrier's reset pulses
    EXPECT_EQ((std::vector<std::string>{"Hs"}), controller.Received());
    EXPECT_EQ(1u, CountLines("send comand to stop the head "));
}

TEST_F(Stepper8000Test, AnAbortEndsTheWaitAndStopsTheHead)
{
    controller.SetInputs(kHeadMoving);
    // Each pump records error 2002, which is how an abort by the user reaches the waiting loop.
    // The head itself stops only once Hs arrives.
    helpkit::SetCheckForMessageHookForTests([] { TRVERROR_SetLastDebugError(2002, nullptr, "test", 1); });
    controller.SetAfterWrite([this](WORD) {
        const auto received = controller.Received();
        if (!received.empty() && received.back() == "Hs")
            controller.SetInputs(0);
    });
    EXPECT_EQ(0, stepper->WaitForMoveReady(0, 1));
    EXPECT_EQ(2002u, TRVERROR_GetLastError());  // no time-out error over the abort
    EXPECT_EQ(1u, CountLines("in WaitForReady abortet with CheckKeyboard() "));
    EXPECT_EQ(0u, CountLines("timeout without setted ErrorNr "));
}

TEST_F(Stepper8000Test, MotorStopWaitsForTheHeadWithABound)
{
    controller.SetInputs(kHeadMoving);
    int pumps = 0;
    // The input falls at the third pump, and the count of exactly 3 shows that MotorStop() pumps
    // while it waits and returns without pumping again.
    helpkit::SetCheckForMessageHookForTests([&] {
        if (++pumps == 3)
            controller.SetInputs(0);
    });
    EXPECT_EQ(1, stepper->MotorStop());
    EXPECT_EQ(1u, CountLines("CStepperMotor8000::MotorStop() head has stopped "));
    EXPECT_EQ(3, pumps);

    // With no hook nothing lowers the moving input, so only the time limit of at least 60
    // simulated seconds can end the second stop. Removing the hook also drops its reference to the
    // local counter.
    helpkit::SetCheckForMessageHookForTests(nullptr);
    controller.SetInputs(kHeadMoving);
    const uint64_t before = sim.Clock().Elapsed();
    EXPECT_EQ(0, stepper->MotorStop());
    EXPECT_LE(60'000'000'000u, sim.Clock().Elapsed() - before);
    EXPECT_EQ(1u, CountLines("CStepperMotor8000::MotorStop() head does not stop "));
    EXPECT_EQ(2114u, TRVERROR_GetLastError());
    // One Hs for each call: the stop that times out does not repeat its command.
    EXPECT_EQ((std::vector<std::string>{"Hs", "Hs"}), controller.Received());
}

TEST_F(Stepper8000Test, GoHomeWithoutWaitingSendsOneHomeMove)
{
    HeadFollowsCommands();
    machine->SetSpeedFactor(2.0);
    EXPECT_EQ(1, stepper->GoHomeNoWait());
    EXPECT_EQ((std::vector<std::string>{"Hp999999"}), controller.Received());
    EXPECT_EQ(1, stepper->CalibrateSmRampe());
    // The home command raised the moving input and a pump would have lowered it, so a head still
    // moving here shows that the call did not wait.
    EXPECT_EQ(1, stepper->IsHeadMoving());
}

}  // namespace
}  // namespace trvdriver_test
