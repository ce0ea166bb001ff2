// Empty rows jumped as one axis move, by distance and time on the virtual clock; the steps of a
// file; the right stop; a grey row too long for the row buffers.
#include "Station/en8io/tests/engthefiles_fixture.h"

#include "platform/helpkit/HelpKit32.h"

namespace engthefiles_test {
namespace {

struct Row {
    int count;
    int mode;
    int steps;
};

// The rows after the hardware counter's three dummy rows.
std::vector<Row> RowsAfterCounter(const RecordingMachine& machine)
{
    std::vector<Row> rows;
    for (const std::string& text : ArgumentsOf(machine, "RXA_DoOneRow")) {
        Row row{};
        std::sscanf(text.c_str(), "%*[^,], %d, %d, %d", &row.count, &row.mode, &row.steps);
        rows.push_back(row);
    }
    return rows.size() >= 3 ? std::vector<Row>(rows.begin() + 3, rows.end()) : rows;
}

std::vector<int> JumpSteps(const RecordingMachine& machine)
{
    std::vector<int> jumps;
    for (const Row& row : RowsAfterCounter(machine))
        if (row.mode == 3)
            jumps.push_back(row.steps);
    return jumps;
}

class JumpsTest : public EngTheFilesTest {
protected:
    // 400 rows at 10 p/mm, rows 10 to 389 empty: 380 empty rows of 10 steps (0.1 mm) each.
    void AddLongEmptyRun()
    {
        DesignSpec spec;
        spec.path = "C:\\RUN.SEP";
        for (int r = 0; r < 400; ++r)
            spec.rows.push_back(r >= 10 && r < 390 ? std::vector<uint8_t>() : PackRow(32, [](DWORD p) { return p < 8; }));
        spec.repeatWidth = 40.0;
        spec.width = 40.0;
        AddFile(spec);
    }
};

TEST_F(JumpsTest, EmptyRowsJumpByDistanceOrOnlyBeforeTheNextRowBySetupValue32)
{
    struct Case {
        double atOnce;
        std::vector<int> jumps;
    };
    // 25 mm are passed after 251 rows (2510 steps); the other 129 rows go before row 390.
    for (const Case& c : {Case{1, {3800}}, Case{0, {2510, 1290}}}) {
        SCOPED_TRACE(c.atOnce);
        HDWSETUP_SetSetupValue(32, c.atOnce);
        RecordingMachine& machine = StartRecording();
        setup.wFileCount = 0;
        AddLongEmptyRun();
        ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
        EXPECT_EQ(c.jumps, JumpSteps(machine));
        TRVEN8IO_ClearEn8io();
        for (HTRV h : handles)
            TRVFILE_DeleteHandle(h);
        handles.clear();
    }
}

TEST_F(JumpsTest, EmptyRowsJumpAfterTenSecondsOnTheVirtualClock)
{
    HDWSETUP_SetSetupValue(32, 0);
    RecordingMachine& machine = StartRecording();
    AddLongEmptyRun();
    // Every pump of the row loop takes a second.
    bool running = false;
    helpkit::SetCheckForMessageHookForTests([&] {
        if (running)
            sim.Clock().Advance(1'000'000'000ull);
    });
    machine.OnCall([&](const RecordingMachine::Call& call) {
        if (call.operation == "SetShutterOpen" && call.arguments == "1")
            running = true;
    });
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    machine.OnCall(nullptr);
    helpkit::SetCheckForMessageHookForTests(nullptr);
    const std::vector<int> jumps = JumpSteps(machine);
    ASSERT_FALSE(jumps.empty());
    // The run starts at output row 11 and the time is read every tenth row: at row 30 more
    // than 10 s have passed, with 20 rows pending.
    EXPECT_EQ(200, jumps[0]);
    int total = 0;
    for (int steps : jumps)
        total += steps;
    EXPECT_EQ(3800, total);
}

TEST_F(JumpsTest, TheLimitsAreTighterOnExposers)
{
    struct Case {
        TRVMachineType type;
        DWORD steps;
        double seconds;
        int due;
    };
    const Case cases[] = {
        // An engraver, and a machine the facade reports as exposer (group 3).
        {{1, 2, 2}, 2500, 10.0, 0}, {{1, 2, 2}, 2501, 0.0, 1}, {{1, 2, 2}, 0, 10.01, 1},
        {{1, 3, 2}, 500, 3.0, 0},  {{1, 3, 2}, 501, 0.0, 1}, {{1, 3, 2}, 0, 3.01, 1},
    };
    for (const Case& c : cases) {
        StartRecording(c.type);
        en8io::State().setup = en8io::State().setup ? en8io::State().setup : &setup;
        class Probe : public CEngTheFiles {
        public:
            int Due(DWORD steps, double seconds)
            {
                m_dbSpindleAscent = 0.01;
                return IsJumpOverDue(steps, seconds);
            }
        } probe;
        EXPECT_EQ(c.due, probe.Due(c.steps, c.seconds))
            << "group " << c.type.group << " " << c.steps << " steps " << c.seconds << " s";
        TRVEN8IO_ClearEn8io();
    }
}

TEST_F(JumpsTest, TheStepsOfAllRowsAddUpToTheWidth)
{
    RecordingMachine& machine = StartRecording();
    machine.SetSpindleAscent(0.03);  // 3 1/3 steps a row
    DesignSpec spec;
    spec.rows.assign(16, PackRow(32, [](DWORD p) { return p % 5 == 0; }));
    spec.rows[3].clear();
    spec.rows[4].clear();
    spec.width = 30.0;  // 300 rows
    AddFile(spec);
    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    int total = 0;
    for (const Row& row : RowsAfterCounter(machine))
        total += row.steps;
    EXPECT_EQ(1000, total) << "300 rows of 0.1 mm at 0.03 mm a step";
}

TEST_F(JumpsTest, TheRightStopEndsAFileAfter68mm)
{
    RecordingMachine& machine = StartRecording();
    machine.Script("RechtesStuetzRadHinten", 1);
    DesignSpec spec;
    spec.rows.assign(16, PackRow(32, [](DWORD p) { return p < 3; }));
    spec.width = 100.0;
    AddFile(spec);
    EXPECT_EQ(0, Engrave());
    EXPECT_EQ(2000u, TRVERROR_GetLastError());
    EXPECT_EQ(680u, RowsAfterCounter(machine).size()) << "68 mm of rows at 10 p/mm";
}

TEST_F(JumpsTest, AGreyRowTooLongForTheRowBuffersIsRefusedBeforeAnyMotion)
{
    RecordingMachine& machine = StartRecording();
    DesignSpec spec;
    spec.path = "C:\\WIDE.GRT";
    spec.pixels = 64001;
    spec.rows.assign(4, std::vector<uint8_t>(64001, 100));
    spec.repeatWidth = 0.4;
    spec.width = 0.4;
    spec.repeats = 2;
    AddFile(spec);
    ASSERT_NE(0, TRVFILE_GetFiletype(handles.back())) << "a grey file";
    EXPECT_EQ(0, Engrave());
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    EXPECT_EQ(0u, CountOf(machine, "RXA_DoOneRow"));
    EXPECT_EQ(0u, CountOf(machine, "StartingUp"));
    EXPECT_EQ(0u, CountOf(machine, "GravurVorbereiten"));
}

}  // namespace
}  // namespace engthefiles_test
