// Setting the machine up for a file and moving it: the focus from the focus table, the speed
// check, the laser power of the KOR machines, the final move, the calibration repetitions and the
// focus rings, each on the recording machine and its stepper behind the real facade.
#include "Station/en8io/tests/engthefiles_fixture.h"

#include "testing/ScriptedMessageBoxes.h"

namespace engthefiles_test {
namespace {

using testing_support::HwViewCall;

// The job class with the per-file values a test sets.
class MachineProbe : public CEngTheFiles {
public:
    using CEngTheFiles::m_dbLaserPower;
    using CEngTheFiles::m_dbSpeed;
};

class MachineTest : public EngTheFilesTest {
protected:
    // The recording machine of the type, the library's setup copy and row buffers in place.
    RecordingMachine& Start(TRVMachineType type = {1, 2, 2})
    {
        // The recording machine has to be started first, since the next two lines write into the
        // library state that it sets up.
        RecordingMachine& machine = StartRecording(type);
        *en8io::State().setup = setup;
        en8io::State().outputRow = &output;
        return machine;
    }
    ~MachineTest() override
    {
        // The buffer is a member of this class and is destroyed before the base class destructor
        // runs, so the library's pointer to it has to go first.
        en8io::State().outputRow = nullptr;
    }

    std::vector<HwViewCall> Shown(DWORD id) const
    {
        std::vector<HwViewCall> shown;
        for (const HwViewCall& call : window.Calls())
            if (call.kind == HwViewCall::Kind::kShow && call.messageId == id)
                shown.push_back(call);
        return shown;
    }

    CBuffer output{en8io::kRowBufferSize};
};

TEST_F(MachineTest, TheFocusPicksTheApertureAndItsColumnOfTheTable)
{
    RecordingMachine& machine = Start();
    struct Case {
        double focus;
        DWORD aperture;
    };
    // The two values lie on either side of the switch: 99 takes aperture 1 and 100 takes aperture
    // 0.
    for (const Case& c : {Case{99.0, 1}, Case{100.0, 0}}) {
        SCOPED_TRACE(c.focus);
        machine.ClearCalls();
        std::vector<double> table;
        // The recorded arguments hold the table as an address only. The values are copied inside
        // the callback, while SetFokus is still running and the table still exists.
        machine.OnCall([&](const RecordingMachine::Call& call) {
            if (call.operation != "SetEngrFokus")
                return;
            unsigned long long address = 0;
            // The format skips everything up to the @ and reads the hexadecimal address behind it.
            std::sscanf(call.arguments.c_str(), "%*[^@]@%llx", &address);
            const double* values = reinterpret_cast<const double*>(address);
            table.assign(values, values + kFokusSteps);
        });
        MachineProbe job;
        EXPECT_EQ(1, job.SetFokus(c.focus));
        machine.OnCall(nullptr);
        EXPECT_EQ(std::vector<std::string>{FormatArguments(c.aperture)}, ArgumentsOf(machine, "SetModenblende"));
        ASSERT_EQ(static_cast<size_t>(kFokusSteps), table.size());
        // The table is indexed by step and then by aperture, so the machine must get one column of
        // it, not one row.
        for (int i = 0; i < kFokusSteps; ++i)
            EXPECT_EQ(setup.FokusTab[i][c.aperture], table[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(MachineTest, AnInvalidSetupRefusesTheFocus)
{
    Start();
    // NaN is a case of its own because every ordering comparison with it is false, so a plain test
    // for zero or less would let it through.
    for (double circumference : {0.0, -1.0, std::nan("")}) {
        // The job reads the library's copy of the setup, so the bad value goes there and not into
        // the fixture's own setup.
        en8io::State().setup->dbUmfang = circumference;
        TRVERROR_ClearError();
        MachineProbe job;
        EXPECT_EQ(0, job.SetFokus(100.0));
        EXPECT_EQ(2003u, TRVERROR_GetLastError());
    }
}

TEST_F(MachineTest, TheSpeedCheckTellsOfAReducedSpeedAndRefusesOneStillOutOfRange)
{
    struct Case {
        std::vector<WORD> rpms;  // the machine's answers in turn
        int result;
        double current;
        bool notice;
    };
    // 2.0 m/s on 640 mm asks for 187 rpm.
    const Case cases[] = {
        {{187}, 1, 2.0, false},
        {{150}, 1, 1.6, true},
        {{150, 150, 150, 120}, 0, 1.6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpms.back());
        RecordingMachine& machine = Start();
        machine.ScriptPossibleRpms(c.rpms);
        TRVERROR_ClearError();
        // The window keeps the calls of earlier cases, so the search for the notice starts at this
        // mark.
        const size_t before = window.Calls().size();
        MachineProbe job;
        job.m_dbSpeed = 2.0;
        EXPECT_EQ(c.result, job.CheckSpeed(640.0, 12800));
        EXPECT_NEAR(c.current, en8io::State().currentDrumSpeed, 1e-12);
        std::vector<HwViewCall> notices;
        const auto calls = window.Calls();
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i].kind == HwViewCall::Kind::kShow && calls[i].messageId == 3016)
                notices.push_back(calls[i]);
        // The notice also appears in the refused case, since the speed had already been reduced
        // before the refusal.
        EXPECT_EQ(c.notice, !notices.empty());
        if (c.notice) {
            EXPECT_EQ("1.6 - 1.6 m/s ", notices[0].text);
            EXPECT_TRUE(trvdriver_test::LogHoldsInOrder({"Speed reduced from 2.00 to 1.60 m/s "}));
        }
        if (c.result == 0) {
            EXPECT_EQ(2109u, TRVERROR_GetLastError());
        }
        TRVEN8IO_ClearEn8io();
    }
}

TEST_F(MachineTest, LaserPowerGoesThroughTheOneRuleAndActsOnItsRefusal)
{
    struct Case {
        WORD type;
        double maximum, rated, days, fullDays, filePower;
        const char* operation;  // what is switched, or null
        double output;
        DWORD error;
    };
    // The cases cover a voltage, a duty cycle and two refusals: a maximum of 0 gives 4870 and a
    // file power of 0 gives 2109. On type 40 full power gives 60, and 11.4 % gives 10 where a
    // plain share of 60 would be 6.84.
    const Case cases[] = {
        {42, 100, 80, 150, 300, 50, "SetPlotPowerVoltage", 4.5, 0},
        {42, 0, 80, 150, 300, 50, nullptr, 0, 4870},
        {40, 100, 100, 0, 300, 100, "SetEcoDutyCycle", 60, 0},
        {40, 100, 100, 0, 300, 11.4, "SetEcoDutyCycle", 10, 0},
        {42, 100, 80, 150, 300, 0, nullptr, 0, 2109},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.maximum << " " << c.filePower);
        RecordingMachine& machine = Start({2, 2, c.type});
        HDWSETUP_SetSetupValue(111, c.maximum);
        HDWSETUP_SetSetupValue(112, 0);
        HDWSETUP_SetSetupValue(113, c.rated);
        HDWSETUP_SetSetupValue(115, c.days);
        HDWSETUP_SetSetupValue(130, c.fullDays);
        TRVERROR_ClearError();
        testing_support::ScriptedMessageBoxes boxes;
        // Only the refusal with 4870 brings up a message box, so only that case has an answer
        // ready.
        if (c.error == 4870)
            boxes.Answer(IDOK);
        MachineProbe job;
        job.m_dbLaserPower = c.filePower;
        EXPECT_EQ(c.error == 0 ? 1 : 0, job.SetLaserPower());
        const size_t volts = CountOf(machine, "SetPlotPowerVoltage");
        const size_t duty = CountOf(machine, "SetEcoDutyCycle");
        if (c.operation == nullptr) {
            // Both counts are added so that neither kind of output can slip through on a refusal.
            EXPECT_EQ(0u, volts + duty) << "nothing is switched on a refusal";
            EXPECT_EQ(c.error, TRVERROR_GetLastError());
        } else {
            const std::vector<std::string> switched = ArgumentsOf(machine, c.operation);
            ASSERT_EQ(1u, switched.size());
            double value = 0.0;
            unsigned long long bits = 0;
            // The recorder writes a double as its bit pattern in hexadecimal. The bits are copied
            // back into a double so that the result can be compared with a tolerance and not as
            // text.
            std::sscanf(switched[0].c_str(), "%llx", &bits);
            std::memcpy(&value, &bits, sizeof value);
            EXPECT_NEAR(c.output, value, 1e-9);
        }
        if (c.error == 4870) {
            ASSERT_EQ(1u, boxes.Boxes().size());
            // The box has to name the setup entry at fault, so that the operator knows what to
            // fill in.
            EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("PowerMaximalPercent"));
        }
        TRVEN8IO_ClearEn8io();
    }
}

TEST_F(MachineTest, UnsetFullPowerDaysAreStoredAs300)
{
    Start({2, 2, 42});
    HDWSETUP_SetSetupValue(111, 100);
    HDWSETUP_SetSetupValue(113, 80);
    HDWSETUP_SetSetupValue(115, 150);
    // With zero days stored the job must still succeed, and it writes 300 back into the setup,
    // where the last check reads it.
    HDWSETUP_SetSetupValue(130, 0);
    MachineProbe job;
    job.m_dbLaserPower = 50;
    EXPECT_EQ(1, job.SetLaserPower());
    EXPECT_EQ(300.0, HDWSETUP_GetSetupValue(130));
}

TEST_F(MachineTest, TheFinalMoveFollowsSetupValue43)
{
    struct Case {
        double value;
        double head;
        double headMoveDistance;
        std::vector<std::string> moves;  // GoDefinedDirection arguments and GoHome, in order
        double stored;
    };
    const auto left = [](double mm) { return "GoDefinedDirection(" + FormatArguments(0, mm, 1) + ")"; };
    // Values below 1 are a share of the head position: 0.5 of 300 gives 150 mm. 0.5 of 1200 gives
    // 600 mm, split into 500 and 100, and when setup value 18 is also 600 the second part becomes
    // GoHome. 0.33 of 300 is 99, yet the move is 100. 40 is taken as millimetres, and -1 is
    // replaced by 100, which is also stored.
    const Case cases[] = {
        {0.5, 300, 700, {left(150)}, 0.5},
        {0.5, 600, 700, {left(300)}, 0.5},
        {0.5, 1200, 700, {left(500), left(100)}, 0.5},
        {0.5, 1200, 600, {left(500), "GoHome()"}, 0.5},
        {0.33, 300, 700, {left(100)}, 0.33},
        {40, 300, 700, {left(40)}, 40},
        {-1, 300, 700, {left(100)}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " after " << c.head);
        RecordingMachine& machine = Start();
        HDWSETUP_SetSetupValue(43, c.value);
        HDWSETUP_SetSetupValue(18, c.headMoveDistance);
        // The wait is measured on the simulation's clock, which counts nanoseconds, as a
        // difference because the clock runs on from case to case.
        const uint64_t start = sim.Clock().Elapsed();
        MachineProbe job;
        en8io::State().run.headPosition = c.head;
        EXPECT_EQ(1, job.MoveAfterEngraving());
        std::vector<std::string> moves;
        for (const auto& call : machine.Calls())
            if (call.operation == "GoDefinedDirection" || call.operation == "GoHome")
                moves.push_back(call.operation + "(" + call.arguments + ")");
        EXPECT_EQ(c.moves, moves);
        // Read back after the move, because the job itself replaces an invalid value in the setup.
        EXPECT_EQ(c.stored, HDWSETUP_GetSetupValue(43));
        if (c.moves.size() == 2) {
            EXPECT_GE(sim.Clock().Elapsed() - start, 1'000'000'000ull) << "a second between the two moves";
        }
        TRVEN8IO_ClearEn8io();
    }
}

TEST_F(MachineTest, AFinalMoveOfZeroShowsTheEntryAndFails)
{
    RecordingMachine& machine = Start();
    HDWSETUP_SetSetupValue(43, 0);
    testing_support::ScriptedMessageBoxes boxes;
    // The answer has to be queued before the move, because the box comes up inside
    // MoveAfterEngraving.
    boxes.Answer(IDOK);
    MachineProbe job;
    EXPECT_EQ(0, job.MoveAfterEngraving());
    EXPECT_EQ(4870u, TRVERROR_GetLastError());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("MoveLeftAfterEngraving"));
    // The refusal comes before any motion, so the head stays where the engraving ended.
    EXPECT_EQ(0u, CountOf(machine, "GoDefinedDirection"));
}

TEST_F(MachineTest, CalibrationRepetitionsStepTheValueAndRestoreIt)
{
    Start();
    HDWSETUP_SetSetupValue(34, 3);
    // The fraction is dropped at each step: 5.7 adds 5, so 100 goes to 105 and 110. Adding up the
    // full 5.7 would end at 111.
    HDWSETUP_SetSetupValue(35, 5.7);
    CEngraveSetup& copy = *en8io::State().setup;
    copy.dwCalibValue = 100;
    MachineProbe job;
    // Saving comes before the first step, since RestoreCalibrationValue brings back the value held
    // at this point.
    job.SaveCalibrationValue(1);
    std::vector<DWORD> values{copy.dwCalibValue};
    // Three repetitions need two steps, because the first one runs with the unchanged value.
    for (int i = 0; i < 2; ++i) {
        job.NextRepetition();
        values.push_back(copy.dwCalibValue);
    }
    job.RestoreCalibrationValue();
    EXPECT_EQ((std::vector<DWORD>{100, 105, 110}), values);
    EXPECT_EQ(100u, copy.dwCalibValue);

    HDWSETUP_SetSetupValue(34, 1);
    job.NextRepetition();
    EXPECT_EQ(100u, copy.dwCalibValue) << "one repetition changes nothing";
}

TEST_F(MachineTest, FocusRingsAreElevenFullRowsAMillimetreApartPerAperture)
{
    RecordingMachine& machine = Start();
    TRVRingTestRecord ring{};
    ring.wRPM = 187;
    ring.dbUmfang = 640.0;
    ring.dwCalibValue = 3;
    MachineProbe job;
    EXPECT_EQ(1, job.ShotFokusringe(&ring));

    std::vector<std::string> expected;
    // Each aperture gets eleven rings, with focus voltages from 0 to 10. The head moves 1 mm after
    // every ring and 5 mm more after the last, so one aperture takes 16 mm.
    for (int d = 0; d < 2; ++d) {
        expected.push_back("SetModenblende(" + FormatArguments(d) + ")");
        for (int i = 0; i < 11; ++i) {
            expected.push_back("SetFokusSpannung(" + FormatArguments(static_cast<double>(i)) + ")");
            expected.push_back("RXA_DoOneRow(1250, 0, 1, 0)");
            expected.push_back("GoDefinedDirection(" + FormatArguments(1, 1.0, 1) + ")");
        }
        expected.push_back("GoDefinedDirection(" + FormatArguments(1, 5.0, 1) + ")");
    }
    std::vector<std::string> seen;
    // Dummy rows are skipped only until the first other row. A row of that shape later on would be
    // recorded and make the comparison fail.
    bool counter = true;
    for (const auto& call : machine.Calls()) {
        if (call.operation == "RXA_DoOneRow") {
            // The counter's dummy rows (10 words, no steps) come first.
            const std::string rest = call.arguments.substr(call.arguments.find(',') + 2);
            if (counter && rest == "10, 0, 0, 0")
                continue;
            counter = false;
            seen.push_back("RXA_DoOneRow(" + rest + ")");
        } else if (call.operation == "SetModenblende" || call.operation == "SetFokusSpannung" ||
                   call.operation == "GoDefinedDirection") {
            seen.push_back(call.operation + "(" + call.arguments + ")");
        }
    }
    EXPECT_EQ(expected, seen);
    // The 1250 words of a ring row are 2500 bytes. The fixture's buffer still holds the last row,
    // so every one of these bytes must have all bits set.
    for (DWORD i = 0; i < 2500; ++i)
        ASSERT_EQ(255, output.GetByte(i)) << "a full row";
}

}  // namespace
}  // namespace engthefiles_test
