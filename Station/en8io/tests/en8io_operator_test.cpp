// The operator's keys during a run, pressed through the message pump as the application's
// handlers would call TRVEN8IO_UserAction, and the job-state queries while a job runs.
#include "Station/en8io/tests/en8io_fixture.h"
#include "platform/helpkit/HelpKit32.h"
#include "testing/ports/TiffReader.h"

namespace en8io_test {
namespace {

using trvdev32_test::CountLines;

// The hook runs inside the run's own message pump, so a test reads the live job state there and
// picks the moment to press a key.
class OperatorTest : public En8ioTest {
protected:
    // Calls the hook at every pump of the run.
    static void OnPump(std::function<void()> hook) { helpkit::SetCheckForMessageHookForTests(std::move(hook)); }

    static en8io::JobState JobState() { return en8io::State().jobState; }
    // Rows output so far in the running job.
    static DWORD RowsDone() { return en8io::State().job != nullptr ? en8io::State().job->m_dwRowsDoneInJob : 0; }

    // The calls made from the given position on, by name.
    static std::vector<std::string> OperationsFrom(const RecordingMachine& machine, size_t from)
    {
        std::vector<std::string> names;
        const auto& calls = machine.Calls();
        // With from equal to the number of calls the result is empty, so a position taken just
        // before a key press yields what came after it.
        for (size_t k = from; k < calls.size(); ++k)
            names.push_back(calls[k].operation);
        return names;
    }
    static bool Holds(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Compares whole calls, operation and arguments together, where Holds looks at the operation
    // name alone.
    static size_t CountOf(const RecordingMachine& machine, const RecordingMachine::Call& call)
    {
        return static_cast<size_t>(std::count(machine.Calls().begin(), machine.Calls().end(), call));
    }
};

// The file-index message arrives while the job is still preparing. A pause there has nothing to
// hold, so it ends the run like a stop: state stopped, error 2002 and a return value of 0.
TEST_F(OperatorTest, PauseWhilePreparingStopsTheRunBeforeAnyRow)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 2, 2});
    HTRV h = PatternSeparation("C:\\PREP.SEP");
    CEngraveSetup setup = SetupFor({h});
    bool pressed = false;
    onMessage = [&](const Message& message) {
        if (message.type == en8io::kMsgFileIndex && !pressed) {
            // A failed ASSERT leaves just the lambda, not the test. The flag pressed then stays
            // false and the check after the run fails.
            ASSERT_EQ(en8io::kJobPreparing, JobState());
            EXPECT_EQ(0, TRVEN8IO_IsEngraving());
            TRVEN8IO_UserAction('P');
            pressed = true;
            EXPECT_EQ(en8io::kJobStopped, JobState());
        }
    };
    EXPECT_EQ(0, TRVEN8IO_EngraveAllFiles(&setup, kContext));
    EXPECT_TRUE(pressed);
    EXPECT_EQ(2002u, TRVERROR_GetLastError());
    EXPECT_EQ(en8io::kJobStopped, JobState());
    EXPECT_EQ(1u, CountLines("TRVEN8IO_UserAction 'PAUSE' ; terminated by User "));
    for (const std::string& name : machine.Operations())
        EXPECT_NE("RXA_DoOneRow", name);
}

// Two phases share one hook: the first pump with four rows done presses pause, and the fifth pump
// during the pause presses continue. The flag checked proves that the second phase was reached.
TEST_F(OperatorTest, PauseAndContinueHoldTheRunAndRestartTheDrum)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 2, 2});
    HTRV h = PatternSeparation("C:\\PAUSE.SEP");
    CEngraveSetup setup = SetupFor({h});

    // Also serves as the flag for "not paused yet": 0 lets the hook press the key, and the call
    // position stored there keeps it from pressing again.
    size_t pausedAt = 0;
    size_t continuedAt = 0;
    int pumpsWhilePaused = 0;
    DWORD rowsAtPause = 0;
    bool checked = false;
    OnPump([&] {
        if (pausedAt == 0 && JobState() == en8io::kJobRunning && RowsDone() >= 4) {
            // While the job runs: the queries and the continue key outside a pause.
            EXPECT_EQ(1, TRVEN8IO_IsEngraving());
            // The continue key outside a pause must not touch the machine, so the number of
            // recorded calls has to stay the same.
            const size_t before = machine.Calls().size();
            TRVEN8IO_UserAction('C');
            EXPECT_EQ(before, machine.Calls().size());
            EXPECT_EQ(en8io::kJobRunning, JobState());

            pausedAt = machine.Calls().size();
            // Emptied before the key, so that front() is the first message the pause itself sends.
            messages.clear();
            rowsAtPause = RowsDone();
            TRVEN8IO_UserAction('P');
            EXPECT_EQ(en8io::kJobPaused, JobState());
            EXPECT_EQ(0, TRVEN8IO_IsEngraving());
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ((Message{en8io::kMsgStartControls, 0.0, kContext}), messages.front());
            const auto names = OperationsFrom(machine, pausedAt);
            EXPECT_TRUE(Holds(names, "MotorOff"));
            EXPECT_TRUE(std::find(machine.Calls().begin() + static_cast<long>(pausedAt), machine.Calls().end(),
                                  RecordingMachine::Call{"SetShutterOpen", "0"}) != machine.Calls().end());
            EXPECT_EQ(0.0, en8io::State().lastDrumSpeed);
        } else if (JobState() == en8io::kJobPaused && ++pumpsWhilePaused == 5) {
            // The run stands inside its row meanwhile.
            EXPECT_EQ(rowsAtPause, RowsDone());
            // Counted from the key press, so a row put out at any of the pumps since then would
            // show.
            EXPECT_FALSE(Holds(OperationsFrom(machine, pausedAt), "RXA_DoOneRow"));
            messages.clear();
            EXPECT_EQ(1, TRVEN8IO_PauseEngraving());
            EXPECT_EQ(1, TRVEN8IO_EnableContinue());
            continuedAt = machine.Calls().size();
            TRVEN8IO_UserAction('C');
            EXPECT_EQ(en8io::kJobRunning, JobState());
            const auto& calls = machine.Calls();
            // A copy of the calls from the continue key on. Searching the whole list would also
            // find the start-up and the shutter opening from before the pause.
            std::vector<RecordingMachine::Call> after(calls.begin() + static_cast<long>(continuedAt), calls.end());
            // The pause sets lastDrumSpeed to 0 but leaves currentDrumSpeed, and the restart hands
            // that kept speed to StartingUp.
            const double speed = en8io::State().currentDrumSpeed;
            EXPECT_NE(0.0, speed);
            EXPECT_TRUE(std::find(after.begin(), after.end(),
                                  RecordingMachine::Call{"StartingUp",
                                                         testing_support::FormatArguments(speed, 0.0, 640.0)}) !=
                        after.end());
            EXPECT_TRUE(std::find(after.begin(), after.end(), RecordingMachine::Call{"SetShutterOpen", "1"}) !=
                        after.end());
            // The whole list is compared, so a missing, additional or reordered message fails
            // here.
            EXPECT_EQ((std::vector<Message>{{11, 4914.0, kContext}, {13, 0.0, kContext}, {13, 1.0, kContext},
                                            {12, 0.0, kContext}, {12, 1.0, kContext}}),
                      messages);
            checked = true;
        }
    });
    EXPECT_EQ(1, TRVEN8IO_EngraveAllFiles(&setup, kContext)) << TRVERROR_GetLastError();
    EXPECT_TRUE(checked);
    EXPECT_EQ(1u, CountLines("TRVEN8IO_UserAction 'PAUSE' "));
    EXPECT_EQ(1u, CountLines("CONTINUE "));
    // Rows went on after the continue.
    EXPECT_TRUE(Holds(OperationsFrom(machine, continuedAt), "RXA_DoOneRow"));
}

TEST_F(OperatorTest, APausedAndContinuedRunWritesTheUndisturbedTiff)
{
    record.dwOutputFile = 1;
    StartEngine();
    HTRV h = PatternSeparation("C:\\TIFF.SEP");
    CEngraveSetup setup = SetupFor({h});
    ASSERT_EQ(1, TRVEN8IO_EngraveAllFiles(&setup, kContext)) << TRVERROR_GetLastError();
    // Read before the second run, because that run writes its output under the same file name.
    const auto undisturbed = testing_support::ReadTiff("C:\\_Emulate_01.tif").lines;
    ASSERT_EQ(16u, undisturbed.size());

    // Flag and counter in one: 0 before the key, 1 at the press, then one more at each pump during
    // the pause. Continue is pressed when it reaches 4, on the third such pump.
    int paused = 0;
    OnPump([&] {
        if (paused == 0 && JobState() == en8io::kJobRunning && RowsDone() >= 6) {
            TRVEN8IO_UserAction('P');
            paused = 1;
        } else if (JobState() == en8io::kJobPaused && ++paused == 4) {
            TRVEN8IO_UserAction('C');
        }
    });
    ASSERT_EQ(1, TRVEN8IO_EngraveAllFiles(&setup, kContext)) << TRVERROR_GetLastError();
    EXPECT_GE(paused, 4);
    EXPECT_TRUE(undisturbed == testing_support::ReadTiff("C:\\_Emulate_01.tif").lines);
}

// The next key lets the current file finish and then pauses. The file-index message of the second
// file tells whether the pause and the continue came before it.
TEST_F(OperatorTest, NextPausesAfterTheFileAndTheNextStartsOnlyAfterContinue)
{
    StartOnRecordingMachine({1, 2, 2});
    HTRV first = PatternSeparation("C:\\N1.SEP");
    HTRV second = PatternSeparation("C:\\N2.SEP");
    CEngraveSetup setup = SetupFor({first, second});
    bool nextPressed = false;
    bool continued = false;
    int pumpsWhilePaused = 0;
    bool secondStartedBeforeContinue = false;
    bool pausedBeforeSecond = false;
    onMessage = [&](const Message& message) {
        // File indexes start at 0, so 1.0 is the second file.
        if (message.type == en8io::kMsgFileIndex && message.value == 1.0) {
            secondStartedBeforeContinue = !continued;
            pausedBeforeSecond = pumpsWhilePaused > 0;
        }
    };
    OnPump([&] {
        // Pressed early in the first file, after two of its 16 rows, so that finishing the file is
        // visible as the row count going on to 16 before the pause.
        if (!nextPressed && JobState() == en8io::kJobRunning && en8io::State().job->m_wCurrentFile == 0 && RowsDone() >= 2) {
            TRVEN8IO_UserAction('N');
            EXPECT_EQ(1, en8io::State().job->GetPauseAfterFile());
            nextPressed = true;
        } else if (JobState() == en8io::kJobPaused && ++pumpsWhilePaused == 3) {
            // The first file is out whole.
            EXPECT_EQ(16u, RowsDone());
            TRVEN8IO_UserAction('C');
            continued = true;
        }
    });
    EXPECT_EQ(1, TRVEN8IO_EngraveAllFiles(&setup, kContext)) << TRVERROR_GetLastError();
    EXPECT_TRUE(nextPressed);
    EXPECT_TRUE(continued);
    // This flag turns true only if the second file's message came. The next check would also pass
    // without that message, so the two belong together.
    EXPECT_TRUE(pausedBeforeSecond);
    EXPECT_FALSE(secondStartedBeforeContinue);
    ASSERT_FALSE(ValuesOf(en8io::kMsgRowsDone).empty());
    // Two files of 16 rows each: the reported count runs on across files and ends at 32.
    EXPECT_EQ(32.0, ValuesOf(en8io::kMsgRowsDone).back());
}

TEST_F(OperatorTest, StopEndsTheRunWith2002)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 2, 2});
    HTRV h = PatternSeparation("C:\\STOP.SEP");
    CEngraveSetup setup = SetupFor({h});
    DWORD rowsAtStop = 0;
    OnPump([&] {
        // rowsAtStop also marks that the key was pressed. It is at least 3 from then on, so stop
        // is pressed once.
        if (rowsAtStop == 0 && JobState() == en8io::kJobRunning && RowsDone() >= 3) {
            rowsAtStop = RowsDone();
            TRVEN8IO_UserAction('S');
            EXPECT_EQ(en8io::kJobStopped, JobState());
        }
    });
    EXPECT_EQ(0, TRVEN8IO_EngraveAllFiles(&setup, kContext));
    EXPECT_NE(0u, rowsAtStop);
    EXPECT_EQ(2002u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("TRVEN8IO_UserAction 'STOP' ; terminated by User "));
    ASSERT_FALSE(ValuesOf(en8io::kMsgRowsDone).empty());
    // The row in progress may still be finished and reported: after a stop at 3 rows the last
    // report may be 4, but not 5.
    EXPECT_LE(ValuesOf(en8io::kMsgRowsDone).back(), rowsAtStop + 1.0);
    EXPECT_EQ(en8io::kJobStopped, JobState());
    // The job object has to be gone after a stopped run too, since a job call made while one
    // exists is refused with 2140.
    EXPECT_EQ(nullptr, en8io::State().job);
    EXPECT_GE(CountOf(machine, {"SetShutterOpen", "0"}), 1u);
}

}  // namespace
}  // namespace en8io_test
