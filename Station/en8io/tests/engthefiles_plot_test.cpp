// The plotting job: its plot power set-up, the operations it replaces, its start moves and ring
// tests on the recording machine as a plotter, and whole plots on the emulated WRP70x1 into the
// emulation TIFF.
#include "Station/en8io/tests/engthefiles_fixture.h"

#include "Station/en8io/PlotTheFiles.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/crt.h"
#include "testing/ports/EngravePattern.h"

namespace engthefiles_test {
namespace {

using testing_support::HwViewCall;

// The first number tells the series, 1 for the 7000 and 2 for the 8000; the last one is the
// machine type. The start distances tested below depend on both.
constexpr TRVMachineType kPlotter7000 = {1, 1, 5};

// The using declarations only make inherited members reachable for the tests. No method is
// replaced, so the probe behaves as CPlotTheFiles does.
class PlotProbe : public CPlotTheFiles {
public:
    using CEngTheFiles::m_dbFocus;
    using CEngTheFiles::m_dbPlotHeight;
    using CEngTheFiles::m_dbPlotPower;
    using CEngTheFiles::m_dbResX;
    using CEngTheFiles::m_dbResY;
    using CEngTheFiles::m_dbStartXMove;
    using CEngTheFiles::m_dwOutputRowLength;
    using CEngTheFiles::m_dwThirdRowLength;
    using CEngTheFiles::m_hFile;
};

// Voltage k stands at index k. Together with the focus table of PlotTest this makes the conversion
// easy to follow: focus 20 is 0 V, and each further 20 adds one volt.
std::vector<double> Volts(int count)
{
    std::vector<double> volts;
    for (int i = 0; i < count; ++i)
        volts.push_back(i);
    return volts;
}

class PlotTest : public EngTheFilesTest {
protected:
    PlotTest()
    {
        // Column 0 gets the focus values 20, 40 and so on up to 220, one for each of the 11 steps.
        for (int k = 0; k < kFokusSteps; ++k)
            setup.FokusTab[k][0] = static_cast<WORD>(20 * (k + 1));
    }
    ~PlotTest() override
    {
        // Both the hook and the row pointer outlive the test object. The pointer refers to the
        // member output, which is destroyed right after this body, so it has to be cleared here.
        helpkit::SetCheckForMessageHookForTests(nullptr);
        en8io::State().outputRow = nullptr;
    }

    // The recording machine as the plotter, the library's setup copy and row buffer in place,
    // the machine's focus voltages 0, 1, ... 10 V.
    RecordingMachine& Start(TRVMachineType type = kPlotter7000)
    {
        // A test that needs another setup either changes its own before this call, as the start
        // distance cases do, or writes to the library's copy afterwards, as the circumference
        // cases do. A change to its own setup after the call does not reach the library.
        RecordingMachine& machine = StartRecording(type);
        machine.ScriptVoltageTable(Volts(kFokusSteps));
        machine.UseController();
        *en8io::State().setup = setup;
        en8io::State().outputRow = &output;
        return machine;
    }

    // The texts shown with the id, from the window call `from` on.
    std::vector<std::string> Shown(DWORD id, size_t from = 0) const
    {
        std::vector<std::string> shown;
        const auto& calls = window.Calls();
        for (size_t i = from; i < calls.size(); ++i)
            if (calls[i].kind == HwViewCall::Kind::kShow && calls[i].messageId == id)
                shown.push_back(calls[i].text);
        return shown;
    }

    // The library is given only a pointer to this buffer, so the buffer has to live as long as the
    // test does.
    CBuffer output{en8io::kRowBufferSize};
};

// The focus is first turned into a voltage by the focus table and then into a power by steps of 38
// down from 380. Focus 90 lies halfway between 80 (3 V) and 100 (4 V), so it gives 3.5 V and 380 -
// 38 x 3.5 = 247. The ends of the table give 380 and 0.
TEST_F(PlotTest, ThePlotPowerFollowsTheFocusThroughVoltageAndPowerSteps)
{
    RecordingMachine& machine = Start();
    // The speed of 18 on a circumference of 600 mm gives the 1800 RPM expected below: 18 x 60000 /
    // 600.
    en8io::State().setup->dbUmfang = 600.0;
    en8io::State().currentDrumSpeed = 18.0;
    struct Case {
        double focus;
        double power;
    };
    for (const Case& c : {Case{80.0, 266.0}, Case{90.0, 247.0}, Case{20.0, 380.0}, Case{220.0, 0.0}}) {
        SCOPED_TRACE(c.focus);
        machine.ClearCalls();
        PlotProbe job;
        job.m_dbFocus = c.focus;
        job.m_dbPlotPower = 55.0;
        job.PlotSetup();
        EXPECT_EQ(std::vector<std::string>{FormatArguments(55.0, c.power, WORD{1800})},
                  ArgumentsOf(machine, "SetPlotPower"));
        // The voltages from setup value 99 as their start.
        ASSERT_EQ(1u, CountOf(machine, "SetSpgFokTabForFokus"));
        EXPECT_NE(std::string::npos, ArgumentsOf(machine, "SetSpgFokTabForFokus")[0].find(
                                         ", 11, " + FormatArguments(HDWSETUP_GetSetupValue(99))));
    }
}

TEST_F(PlotTest, TheFocusGoesToThePlotFocusWithColumnZeroAndTheDisplay)
{
    RecordingMachine& machine = Start();
    std::vector<double> values;
    std::vector<double> voltages;
    machine.OnCall([&](const RecordingMachine::Call& call) {
        if (call.operation != "SetPlotFokus")
            return;
        unsigned long long a = 0;
        unsigned long long b = 0;
        // The call is recorded with the addresses of the two arrays, not with their contents. The
        // pattern skips to the first address and reads both, and the values are copied inside the
        // hook because the arrays need not exist any longer once the call has returned.
        std::sscanf(call.arguments.c_str(), "%*[^@]@%llx, @%llx", &a, &b);
        values.assign(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(a) + kFokusSteps);
        voltages.assign(reinterpret_cast<const double*>(b), reinterpret_cast<const double*>(b) + kFokusSteps);
    });
    PlotProbe job;
    EXPECT_EQ(1, job.SetFokus(80.0));
    machine.OnCall(nullptr);
    const std::vector<std::string> plotFocus = ArgumentsOf(machine, "SetPlotFokus");
    ASSERT_EQ(1u, plotFocus.size());
    EXPECT_EQ(0u, plotFocus[0].find(FormatArguments(80.0)));
    // The start voltage handed over here is 0, unlike in PlotSetup, where it is setup value 99.
    EXPECT_NE(std::string::npos, plotFocus[0].find(", 11, " + FormatArguments(0.0)));
    ASSERT_EQ(static_cast<size_t>(kFokusSteps), values.size());
    for (int k = 0; k < kFokusSteps; ++k) {
        EXPECT_EQ(20.0 * (k + 1), values[static_cast<size_t>(k)]) << k;
        EXPECT_EQ(static_cast<double>(k), voltages[static_cast<size_t>(k)]) << k;
    }
    EXPECT_EQ(std::vector<std::string>{FormatArguments(WORD{80}, 1)}, ArgumentsOf(machine, "DisplayFokus"));
    EXPECT_EQ(0u, CountOf(machine, "SetModenblende"));
}

// Here the second argument is the focus itself, 90, and not the power derived from it. PlotSetup
// would hand over 247 for the same focus.
TEST_F(PlotTest, TheLaserPowerIsThePlotPowerWithTheFilesFocusAtTheDrumsRpm)
{
    RecordingMachine& machine = Start();
    en8io::State().setup->dbUmfang = 600.0;
    en8io::State().currentDrumSpeed = 18.0;
    PlotProbe job;
    job.m_dbFocus = 90.0;
    job.m_dbPlotPower = 70.0;
    EXPECT_EQ(1, job.SetLaserPower());
    EXPECT_EQ(std::vector<std::string>{FormatArguments(70.0, 90.0, WORD{1800})}, ArgumentsOf(machine, "SetPlotPower"));
}

// The plot RPM and the ring tests' speed divide by the circumference: a circumference or speed
// that is no number, or no positive circumference, is refused before anything is set.
TEST_F(PlotTest, AnUnusableCircumferenceOrSpeedIsRefusedBeforeAnySetUp)
{
    RecordingMachine& machine = Start();
    struct Case {
        double circumference;
        double speed;
    };
    const double nan = std::nan("");
    const double inf = INFINITY;
    // Each case spoils one of the two values and leaves the other usable. The infinite and NaN
    // values matter because a plain comparison with 0 would let an infinity through, and any
    // ordered comparison with NaN is false.
    for (const Case& c : {Case{0.0, 18.0}, Case{-600.0, 18.0}, Case{nan, 18.0}, Case{inf, 18.0}, Case{600.0, nan},
                          Case{600.0, inf}}) {
        SCOPED_TRACE(testing::Message() << c.circumference << " " << c.speed);
        machine.ClearCalls();
        TRVERROR_ClearError();
        en8io::State().setup->dbUmfang = c.circumference;
        en8io::State().currentDrumSpeed = c.speed;
        PlotProbe job;
        job.m_dbFocus = 80.0;
        EXPECT_EQ(0, job.SetLaserPower());
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
        TRVERROR_ClearError();
        // PlotSetup is judged by the error it leaves behind, so the one from SetLaserPower is
        // cleared before it.
        job.PlotSetup();
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
        EXPECT_EQ(0u, CountOf(machine, "SetPlotPower"));
        EXPECT_EQ(0u, CountOf(machine, "SetSpgFokTabForFokus"));
    }
    // The ring tests: nothing starts.
    for (double circumference : {0.0, -1.0, nan}) {
        // The ring tests take circumference and RPM from their own record and not from the setup.
        // Even the start-up of the machine has to be left out when the record is refused.
        machine.ClearCalls();
        TRVRingTestRecord ring{};
        ring.wRPM = 1800;
        ring.dbUmfang = circumference;
        PlotProbe job;
        EXPECT_EQ(0, job.ShotFokusringe(&ring));
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
        EXPECT_EQ(0, job.ShotPowerringe(&ring));
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
        EXPECT_EQ(0u, CountOf(machine, "StartingUp"));
        EXPECT_EQ(0u, CountOf(machine, "SetPlotPower"));
        EXPECT_EQ(0u, CountOf(machine, "GoDefinedDirection"));
    }
}

// The plotter keeps its values under its own parameter numbers: the speed under 46, the
// resolutions under 37 and 38, and the output counter under 50, which goes from 41 to 42.
TEST_F(PlotTest, TheReplacedOperationsUseThePlotterParameters)
{
    RecordingMachine& machine = Start();
    DesignSpec spec;
    spec.rows.assign(4, std::vector<uint8_t>(4, 0xF0));
    PlotProbe job;
    job.m_hFile = AddFile(spec);
    const WORD valid = 1;
    TRVFILE_SetParameter(job.m_hFile, 50, WORD{41}, valid);

    en8io::State().currentDrumSpeed = 7.25;
    EXPECT_EQ(1, job.WriteSpeedToFile());
    EXPECT_EQ(1, job.IncrementOutputCounter());
    job.m_dbResX = 40.0;
    job.m_dbResY = 30.0;
    EXPECT_EQ(1, job.WriteResolutionToFile());
    double speed = 0.0;
    double resX = 0.0;
    double resY = 0.0;
    WORD counter = 0;
    TRVFILE_GetParameter(job.m_hFile, 46, speed);
    TRVFILE_GetParameter(job.m_hFile, 50, counter);
    TRVFILE_GetParameter(job.m_hFile, 37, resX);
    TRVFILE_GetParameter(job.m_hFile, 38, resY);
    EXPECT_EQ(7.25, speed);
    EXPECT_EQ(42, counter);
    EXPECT_EQ(40.0, resX);
    EXPECT_EQ(30.0, resY);

    // A row is as long as the circumference times the resolution along it, 1207.5 x 40 = 48300
    // pixels. The third length comes from the plot height in the same way, 100 x 40 = 4000.
    en8io::State().setup->dbUmfang = 1207.5;
    job.m_dbResY = 40.0;
    job.m_dbPlotHeight = 100.0;
    job.CalcPLLPulses();
    EXPECT_EQ(48300u, job.m_dwOutputRowLength);
    EXPECT_EQ(4000u, job.m_dwThirdRowLength);
    // Both lengths are set to 0 so that SetRowLength has to work them out itself instead of
    // passing on the results of CalcPLLPulses.
    job.m_dwOutputRowLength = job.m_dwThirdRowLength = 0;
    job.SetRowLength();
    EXPECT_EQ(48300u, job.m_dwOutputRowLength);
    EXPECT_EQ(4000u, job.m_dwThirdRowLength);

    machine.ClearCalls();
    // These operations have nothing to do on a plotter. They return their fixed answers and no
    // call reaches the machine; even 100000 rows to jump do not make a jump due.
    EXPECT_EQ(0, job.GetRowMode());
    EXPECT_EQ(0, job.IsJumpOverDue(100000, 1000.0));
    EXPECT_EQ(1, job.MoveAfterEngraving());
    EXPECT_EQ(1, job.ScreenPressureOn());
    EXPECT_TRUE(machine.Calls().empty()) << "no move, no pressure";
    for (DWORD flag : {0u, 1u}) {
        en8io::State().setup->dwFilmTakeOff = flag;
        EXPECT_EQ(static_cast<int>(flag), job.GetFilmTakeOffFlag());
    }
}

TEST_F(PlotTest, TheStartMovesFollowTheFileAndTheMachine)
{
    HDWSETUP_SetSetupValue(10, 30.0);
    HDWSETUP_SetSetupValue(11, 7.0);
    // The file's start X: to its side by its size, 0 stays.
    {
        RecordingMachine& machine = Start();
        for (double startX : {-12.5, 12.5, 0.0}) {
            SCOPED_TRACE(startX);
            machine.ClearCalls();
            // The window calls are not cleared between the passes, so the mark limits the check to
            // the messages of this job.
            const size_t mark = window.Calls().size();
            PlotProbe job;
            job.m_dbStartXMove = startX;
            EXPECT_EQ(1, job.MoveToFileStartXPosition());
            if (startX == 0.0) {
                EXPECT_EQ(0u, CountOf(machine, "GoDefinedDirection"));
                EXPECT_TRUE(Shown(3003, mark).empty());
            } else {
                // The sign of the start X becomes the direction, 0 for negative and 1 for
                // positive, and the distance itself is handed over without a sign.
                EXPECT_EQ(std::vector<std::string>{FormatArguments(startX > 0 ? 1 : 0, 12.5, 1)},
                          ArgumentsOf(machine, "GoDefinedDirection"));
                EXPECT_EQ(1u, Shown(3003, mark).size());
            }
        }
        EXPECT_TRUE(trvdriver_test::LogHoldsInOrder(
            {"MoveToFileStartXPosition() -12.50 mm ", "MoveToFileStartXPosition() 12.50 mm "}));
        machine.ClearCalls();
        PlotProbe job;
        // NaN is neither positive, negative nor equal to 0, so it has to be refused on its own
        // with 2109; no side could be chosen for it.
        job.m_dbStartXMove = std::nan("");
        EXPECT_EQ(0, job.MoveToFileStartXPosition());
        EXPECT_EQ(2109u, TRVERROR_GetLastError());
        EXPECT_EQ(0u, CountOf(machine, "GoDefinedDirection"));
        TRVEN8IO_ClearEn8io();
    }
    // The start distance: setup value 10 on the 8000 series, plus 11 with the spindle in front
    // but on types 7 and 8; the screen position never.
    struct Case {
        TRVMachineType type;
        double distance;
    };
    // With value 10 at 30 and value 11 at 7, type 5 of the 7000 series moves 7 mm and both 8000
    // types move 37 mm. Where the distance is 0 the move is still made, with length 0, and its
    // message is shown too.
    const Case cases[] = {
        {{1, 1, 5}, 7.0}, {{1, 1, 6}, 0.0}, {{1, 1, 7}, 0.0}, {{1, 1, 8}, 0.0}, {{2, 1, 13}, 37.0}, {{2, 1, 9}, 37.0},
    };
    // The screen position is set to 100 so that it would show in every distance if it were added.
    setup.dbScreenPosition = 100.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type.type);
        RecordingMachine& machine = Start(c.type);
        const size_t mark = window.Calls().size();
        PlotProbe job;
        EXPECT_EQ(1, job.MoveToEngStartXPosition());
        EXPECT_EQ(std::vector<std::string>{FormatArguments(1, c.distance, 1)}, ArgumentsOf(machine, "GoDefinedDirection"));
        EXPECT_EQ(1u, Shown(3002, mark).size());
        TRVEN8IO_ClearEn8io();
    }
}

// The calls of the ring tests that make the pattern, in order.
std::vector<std::string> RingCalls(const RecordingMachine& machine)
{
    std::vector<std::string> seen;
    bool counter = true;
    for (const auto& call : machine.Calls()) {
        if (call.operation == "RXA_DoOneRow") {
            // The first argument of a row is cut off because it is the place of the row's data,
            // which a test cannot predict. The four numbers after it are kept.
            const std::string rest = call.arguments.substr(call.arguments.find(',') + 2);
            // The counter's dummy rows (10 words, no steps) come first.
            if (counter && rest == "10, 0, 0, 0")
                continue;
            // After the first real row nothing is skipped any more, so a dummy row in the middle
            // of the pattern would show up as a difference.
            counter = false;
            seen.push_back("RXA_DoOneRow(" + rest + ")");
        } else if (call.operation == "SetPlotPower" || call.operation == "SetFokusSpannung" ||
                   call.operation == "GoDefinedDirection" || call.operation == "SetPlotPowerVoltage" ||
                   call.operation == "WaitForTurnOffPossible") {
            seen.push_back(call.operation + "(" + call.arguments + ")");
        }
    }
    return seen;
}

// Ring k is burnt at k volts and with power 380 - 38 x k, from 380 down to 0. After each ring the
// job waits until turn-off is possible and only then moves 1 mm, and after the eleventh it moves
// another 5 mm, 16 mm in all.
TEST_F(PlotTest, FocusRingsAreElevenRingsOfFallingPowerAMillimetreApart)
{
    RecordingMachine& machine = Start();
    TRVRingTestRecord ring{};
    ring.wRPM = 1800;
    ring.dbUmfang = 600.0;
    ring.dbPlotPower = 60.0;
    ring.dbStartVoltage = 1.5;
    EXPECT_EQ(1, TRVEN8IO_ShotFokusringe(&ring, 5)) << TRVERROR_GetLastError();

    std::vector<std::string> expected;
    for (int k = 0; k < kFokusSteps; ++k) {
        expected.push_back("SetPlotPower(" + FormatArguments(60.0, 380.0 - 38.0 * k, WORD{1800}) + ")");
        expected.push_back("SetFokusSpannung(" + FormatArguments(static_cast<double>(k)) + ")");
        expected.push_back("RXA_DoOneRow(1250, 0, 1, 0)");
        expected.push_back("WaitForTurnOffPossible()");
        expected.push_back("GoDefinedDirection(" + FormatArguments(1, 1.0, 1) + ")");
    }
    expected.push_back("GoDefinedDirection(" + FormatArguments(1, 5.0, 1) + ")");
    EXPECT_EQ(expected, RingCalls(machine));
    std::vector<std::string> rings;
    // The messages count the rings from 1, while the voltage and the power count from 0.
    for (int k = 1; k <= kFokusSteps; ++k)
        rings.push_back(std::to_string(k) + " -> 11 ");
    EXPECT_EQ(rings, Shown(3019));
    // The voltages start at the record's start voltage.
    ASSERT_EQ(1u, CountOf(machine, "SetSpgFokTabForFokus"));
    EXPECT_NE(std::string::npos, ArgumentsOf(machine, "SetSpgFokTabForFokus")[0].find(", 11, " + FormatArguments(1.5)));
    EXPECT_TRUE(trvdriver_test::LogHoldsInOrder({"Konstruktor CPlotTheFiles  ", "ShotFokusringe begin ",
                                                 "ShotFokusringe finished ", "Destruktor CPlotTheFiles  "}));
    EXPECT_EQ(en8io::kJobStopped, en8io::State().jobState);
}

// Each band is 50 rows 0.1 mm apart followed by a gap of 1 mm, so it takes 6 mm and the twelve
// bands 72 mm. The voltage rises by 20 x 0.04 = 0.8 V from band to band, from 0.8 to 9.6.
TEST_F(PlotTest, PowerRingsAreTwelveBandsOfFiftyRows)
{
    RecordingMachine& machine = Start();
    TRVRingTestRecord ring{};
    ring.wRPM = 1800;
    ring.dbUmfang = 600.0;
    ring.dbPlotPower = 60.0;
    EXPECT_EQ(1, TRVEN8IO_ShotPowerringe(&ring, 5)) << TRVERROR_GetLastError();

    std::vector<std::string> expected;
    for (int band = 1; band <= 12; ++band) {
        // The arguments are compared exactly. The product is therefore formed in this order, since
        // another order may round differently in the last bit.
        expected.push_back("SetPlotPowerVoltage(" + FormatArguments(20.0 * band * 0.04) + ")");
        for (int row = 1; row <= 50; ++row) {
            expected.push_back("RXA_DoOneRow(1250, 0, 1, 0)");
            expected.push_back("WaitForTurnOffPossible()");
            expected.push_back("GoDefinedDirection(" + FormatArguments(1, 0.1, 1) + ")");
        }
        expected.push_back("GoDefinedDirection(" + FormatArguments(1, 1.0, 1) + ")");
    }
    std::vector<std::string> seen = RingCalls(machine);
    ASSERT_FALSE(seen.empty());
    // The focus voltage is set once, before the first band, and stays the same for all of them;
    // only the power voltage changes. It is taken off the list so that the rest can be compared
    // with the bands.
    EXPECT_EQ("SetFokusSpannung(" + FormatArguments(2.631578947368421) + ")", seen.front());
    seen.erase(seen.begin());
    EXPECT_EQ(expected, seen);
    EXPECT_NEAR(9.6, 20.0 * 12 * 0.04, 1e-12);
}

TEST_F(PlotTest, AStopDuringThePowerRingsEndsThemWithTheDriveStopped)
{
    RecordingMachine& machine = Start();
    int volts = 0;
    machine.OnCall([&](const RecordingMachine::Call& call) {
        if (call.operation == "SetPlotPowerVoltage")
            ++volts;
    });
    int rowsInBand3 = 0;
    helpkit::SetCheckForMessageHookForTests([&] {
        // The pumps are counted from the moment the third voltage is set, and the tenth one sends
        // the stop. Comparing with == sends it a single time, even though the hook goes on running
        // afterwards.
        if (volts == 3 && ++rowsInBand3 == 10)
            TRVEN8IO_UserAction('S');
    });
    TRVRingTestRecord ring{};
    ring.wRPM = 1800;
    ring.dbUmfang = 600.0;
    EXPECT_EQ(0, TRVEN8IO_ShotPowerringe(&ring, 5));
    helpkit::SetCheckForMessageHookForTests(nullptr);
    machine.OnCall(nullptr);
    EXPECT_EQ(2002u, TRVERROR_GetLastError());
    // Three voltages were set before the stop and none after it, so the remaining nine bands are
    // not begun.
    EXPECT_EQ(3, volts) << "no band after the stop";
    const std::vector<std::string> operations = machine.Operations();
    ASSERT_FALSE(operations.empty());
    // The shutter closes and the drive stops after the last row.
    auto lastRow = std::find(operations.rbegin(), operations.rend(), "RXA_DoOneRow");
    auto lastOff = std::find(operations.rbegin(), operations.rend(), "MotorOff");
    // Both searches run from the end, so the smaller iterator is the later call. Without any
    // MotorOff the search would return rend and the comparison would fail as well.
    EXPECT_TRUE(lastOff < lastRow);
    EXPECT_EQ(en8io::kJobStopped, en8io::State().jobState);
}

// Whole plots on an emulated plotter: two bilevel files at 40 p/mm, positive and negative,
// into their TIFFs line for line; the fully set rows of the negative file are jumped and show as
// unset lines.
class PlotRunTest : public PlotTest, public testing::WithParamInterface<const char*> {};

TEST_P(PlotRunTest, TwoSeparationsArePlottedIntoTheirTiffs)
{
    ChangeDevice(GetParam());
    // A fixed seed makes the run repeatable.
    crt::srand(1);
    StartEmulated();
    ASSERT_EQ(1, TRVDEVIC_MaschineIstPlotter());
    setup.dbUmfang = 640.0;
    setup.dwFilmTakeOff = 1;
    const auto plotFile = [&](const char* path, WORD mode, double startX) {
        DesignSpec spec;
        spec.path = path;
        spec.resolution = 40.0;
        spec.pixels = 32;
        for (DWORD r = 0; r < 16; ++r) {
            // Rows 5 and 9 are the extremes, one fully set and one empty; the others carry a
            // pattern that shifts from row to row, so that swapped or repeated lines are noticed.
            if (r == 5)
                spec.rows.push_back(PackRow(32, [](DWORD) { return true; }));
            else if (r == 9)
                spec.rows.push_back(PackRow(32, [](DWORD) { return false; }));
            else
                spec.rows.push_back(PackRow(32, [r](DWORD p) { return (p * 3 + r * 5) % 7 < 3; }));
        }
        HTRV h = AddFile(spec);
        const WORD valid = 1;
        TRVFILE_SetParameter(h, 34, 0.4, valid);   // repeat width: 16 rows at 40 p/mm
        TRVFILE_SetParameter(h, 35, 0.8, valid);   // repeat height
        TRVFILE_SetParameter(h, 36, 0.0, valid);
        TRVFILE_SetParameter(h, 37, 40.0, valid);
        TRVFILE_SetParameter(h, 38, 40.0, valid);
        TRVFILE_SetParameter(h, 39, 0.8, valid);   // 32 output rows
        TRVFILE_SetParameter(h, 40, 0.8, valid);
        TRVFILE_SetParameter(h, 41, 0.0, valid);
        TRVFILE_SetParameter(h, 42, mode, valid);
        TRVFILE_SetParameter(h, 43, startX, valid);
        TRVFILE_SetParameter(h, 44, 0.0, valid);
        TRVFILE_SetParameter(h, 45, 50.0, valid);
        TRVFILE_SetParameter(h, 46, 2.0, valid);
        TRVFILE_SetParameter(h, 47, 80.0, valid);
        return spec;
    };
    // Mode 0 is the positive plot and mode 2 the negative one. Only the second file has a start X,
    // so the log line about -12.50 mm belongs to it.
    const DesignSpec a = plotFile("C:\\PA.SEP", 0, 0.0);
    const DesignSpec b = plotFile("C:\\PB.SEP", 2, -12.5);

    ASSERT_EQ(1, Engrave()) << TRVERROR_GetLastError();

    const double ascent = TRVDEVIC_GetSpindleAscent();
    // A row at 40 p/mm is 0.025 mm wide. With a spindle ascent of 0.005 mm per step this is 5
    // steps, and the 32 rows of a file make 160.
    EXPECT_EQ(0.005, ascent);
    TiffModel first{a.rows};
    first.copies = 1;
    first.resolution = 40.0;
    first.ascent = ascent;
    // The second model is a copy of the first with only the rows and the polarity changed, since
    // both files share resolution, copies and ascent.
    TiffModel second = first;
    second.stored = b.rows;
    second.negative = true;
    const auto one = testing_support::ReadTiff("C:\\_Emulate_01.tif");
    const auto two = testing_support::ReadTiff("C:\\_Emulate_02.tif");
    ASSERT_TRUE(one.opened);
    ASSERT_TRUE(two.opened);
    EXPECT_EQ(32u, one.width);
    ExpectLines(first.Lines(), one.lines);
    ExpectLines(second.Lines(), two.lines);

    // The total is announced once for the whole run, 2 x 32 = 64 rows, and not separately for each
    // file.
    EXPECT_EQ(std::vector<double>{64.0}, ValuesOf(en8io::kMsgTotalRows));
    const std::vector<double> files = ValuesOf(en8io::kMsgFileIndex);
    ASSERT_GE(files.size(), 2u);
    // Only the last two values are compared, because further file index messages may come before
    // them.
    EXPECT_EQ((std::vector<double>{0.0, 1.0}), std::vector<double>(files.end() - 2, files.end()));
    EXPECT_FALSE(ValuesOf(en8io::kMsgHeadPosition).empty());
    // Each head position is sent together with a count of finished rows, so the two lists must
    // have the same length.
    EXPECT_EQ(ValuesOf(en8io::kMsgHeadPosition).size(), ValuesOf(en8io::kMsgRowsDone).size());
    EXPECT_FALSE(ValuesOf(en8io::kMsgStartControls).empty());
    EXPECT_TRUE(trvdriver_test::LogHoldsInOrder({"Konstruktor CPlotTheFiles  ", "MoveToFileStartXPosition() -12.50 mm ",
                                                 "Destruktor CPlotTheFiles  "}));
    // Every row advances 5 steps: 64 rows.
    EXPECT_TRUE(trvdriver_test::LogHoldsInOrder({"32 rows 160 steps ", "32 rows 160 steps "}));
}

// The 7000-series plotter, and the plotter on the 8000-series controller with its stepper.
INSTANTIATE_TEST_SUITE_P(Plotters, PlotRunTest, testing::Values("WRP70x1", "WRP8011"));

}  // namespace
}  // namespace engthefiles_test
