// The operator's keys during a run, pressed from inside the job's message pump (the pump hook
// of HELPER_CheckForMessage), as the application's own handlers would call them.
#include "Station/en8io/tests/engthefiles_fixture.h"

#include "platform/helpkit/HelpKit32.h"

namespace engthefiles_test {
namespace {

using en8io::State;

// Presses keys from inside the pump: `key` once the job is in `state` at output row `row` or
// later, then `then` after `wait` more pumps while paused.
struct KeyScript {
    DWORD key = 0;
    en8io::JobState state = en8io::kJobRunning;
    DWORD row = 0;
    DWORD then = 0;
    int wait = 5;

    // Both flags latch, so each key goes out at most once per script. The tests read them after
    // the run to prove that the script really fired.
    bool pressed = false;
    bool pressedThen = false;
    int pausedPumps = 0;

    void Install()
    {
        // The hook keeps a pointer to this script, so it has to be cleared before the script goes
        // out of scope.
        helpkit::SetCheckForMessageHookForTests([this] { Pump(); });
    }
    void Pump()
    {
        en8io::LibraryState& library = State();
        if (library.job == nullptr)
            return;
        // The flag is set before the action, so a pump reached from inside the action cannot press
        // the key again. The return leaves the second key for a later pump.
        if (!pressed && library.jobState == state && library.run.rowsDone >= row) {
            pressed = true;
            TRVEN8IO_UserAction(key);
            return;
        }
        // The counter stands last in the condition, so it moves only on pumps that find the job
        // paused after the first key. With wait 5 the second key goes out on the sixth such pump.
        if (pressed && !pressedThen && then != 0 && library.jobState == en8io::kJobPaused && ++pausedPumps > wait) {
            pressedThen = true;
            TRVEN8IO_UserAction(then);
        }
    }
};

class KeysTest : public EngTheFilesTest {
protected:
    // An ASSERT leaves a test body early and skips its own reset. Clearing the hook here keeps it
    // from reaching the next test with a pointer to a dead script.
    ~KeysTest() override { helpkit::SetCheckForMessageHookForTests(nullptr); }

    void AddTwoFiles()
    {
        for (const char* path : {"C:\\K1.SEP", "C:\\K2.SEP"}) {
            DesignSpec spec;
            spec.path = path;
            // The pattern shifts by one pixel per row: row 0 sets pixels 0, 4, 8 and row 1 sets 3,
            // 7, 11. Neighbouring rows differ, so a row lost or doubled around a pause changes the
            // picture.
            for (int r = 0; r < 16; ++r)
                spec.rows.push_back(PackRow(32, [r](DWORD p) { return (p + static_cast<DWORD>(r)) % 4 == 0; }));
            AddFile(spec);
        }
    }
};

TEST_F(KeysTest, KeysDuringARun)
{
    struct Case {
        const char* name;
        KeyScript script;
        int result;
        DWORD error;
        // Compared exactly only for the runs that end without an error, and counted over both
        // files.
        size_t rows;  // rows out after the hardware counter's three
    };
    const Case cases[] = {
        {"P while preparing", {'P', en8io::kJobPreparing, 0}, 0, 2002, 0},
        {"P while running, then C", {'P', en8io::kJobRunning, 10, 'C'}, 1, 0, 64},
        {"S while running", {'S', en8io::kJobRunning, 10}, 0, 2002, 0},
        {"C outside a pause", {'C', en8io::kJobRunning, 10}, 1, 0, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMachine& machine = StartRecording();
        // The fixture's setup outlives a case, so the count goes back to zero before the two files
        // are added again.
        setup.wFileCount = 0;
        AddTwoFiles();
        // A fresh copy per case, because the table is const and the script changes its flags while
        // it runs.
        KeyScript script = c.script;
        script.Install();
        const int result = Engrave();
        helpkit::SetCheckForMessageHookForTests(nullptr);
        EXPECT_TRUE(script.pressed);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.error, c.result == 1 ? 0u : TRVERROR_GetLastError());
        size_t rows = 0;
        // The counter's dummy rows end in three zeros and are left out, which leaves the rows of
        // the files.
        for (const std::string& text : ArgumentsOf(machine, "RXA_DoOneRow"))
            if (text.find(", 0, 0, 0") == std::string::npos)
                ++rows;
        if (c.error == 0) {
            EXPECT_EQ(c.rows, rows);
        } else if (c.script.state == en8io::kJobPreparing) {
            EXPECT_EQ(0u, rows);
            EXPECT_EQ(en8io::kJobStopped, State().jobState);
        } else {
            EXPECT_LT(rows, 64u);
            EXPECT_TRUE(trvdriver_test::LogHoldsInOrder({"TRVEN8IO_UserAction 'STOP' ; terminated by User "}));
        }
        if (c.script.then == 'C') {
            // Paused: start controls off, shutter closed, motor off; continued: the drum starts
            // with the file's speed, the shutter opens, the controls come back.
            EXPECT_TRUE(script.pressedThen);
            const std::vector<std::string> ops = machine.Operations();
            // The restart is searched from MotorOff onwards, so the drum start at the beginning of
            // the job does not count for it.
            const auto motorOff = std::find(ops.begin(), ops.end(), "MotorOff");
            ASSERT_NE(ops.end(), motorOff);
            const auto restart = std::find(motorOff, ops.end(), "StartingUp");
            ASSERT_NE(ops.end(), restart);
            const std::vector<std::string> starts = ArgumentsOf(machine, "StartingUp");
            EXPECT_EQ(FormatArguments(2.0, 0.0, 640.0), starts.back());
            std::vector<double> controls;
            // Repeats of the same value are folded into one, so the size counts changes of state
            // and not messages.
            for (double value : ValuesOf(en8io::kMsgStartControls))
                if (controls.empty() || controls.back() != value)
                    controls.push_back(value);
            EXPECT_GE(controls.size(), 6u) << "preparing, running, paused, preparing, running ...";
        }
        if (c.script.key == 'C') {
            // One drum start serves both files, so a second one could only come from the key.
            EXPECT_EQ(1u, CountOf(machine, "StartingUp")) << "a C outside a pause starts nothing";
        }
        TRVEN8IO_ClearEn8io();
        for (HTRV h : handles)
            TRVFILE_DeleteHandle(h);
        handles.clear();
    }
}

TEST_F(KeysTest, APausedAndContinuedRunGivesTheSameTiff)
{
    StartEmulated();
    AddTwoFiles();
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    // The lines are kept in memory because the second run writes to the same path.
    const auto undisturbed = testing_support::ReadTiff("C:\\_Emulate_01.tif").lines;
    ASSERT_FALSE(undisturbed.empty());

    KeyScript script{'P', en8io::kJobRunning, 12, 'C'};
    script.Install();
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    helpkit::SetCheckForMessageHookForTests(nullptr);
    EXPECT_TRUE(script.pressedThen);
    EXPECT_TRUE(undisturbed == testing_support::ReadTiff("C:\\_Emulate_01.tif").lines);
}

TEST_F(KeysTest, NPausesAfterTheFileAndTheNextStartsOnlyAfterC)
{
    RecordingMachine& machine = StartRecording();
    AddTwoFiles();
    // Row 5 lies in the first file, so the pause falls between the two files. C follows on the
    // 21st paused pump, which the check for more than 20 pumps relies on.
    KeyScript script{'N', en8io::kJobRunning, 5, 'C', 20};
    script.Install();
    bool secondBeforeContinue = false;
    OnMessage() = [&](WORD type, double value) {
        // The index counts from zero, so 1 announces the second file. Seen before C was pressed,
        // it means the job did not wait.
        if (type == en8io::kMsgFileIndex && value == 1.0 && !script.pressedThen)
            secondBeforeContinue = true;
    };
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    helpkit::SetCheckForMessageHookForTests(nullptr);
    EXPECT_TRUE(script.pressedThen);
    EXPECT_FALSE(secondBeforeContinue);
    EXPECT_GT(script.pausedPumps, 20);
    EXPECT_GE(CountOf(machine, "StartingUp"), 2u) << "the drum starts again after the pause";
}

}  // namespace
}  // namespace engthefiles_test
