// Scans on the recording machine: the alignment before the scan, the checks of light source and
// mode, the 8000 series' alignment, the advance and the move to the start, and the focus set-up
// during a scan, seen in the machine's calls.
#include <algorithm>

#include "Station/cs8io/tests/cs8io_fixture.h"
#include "testing/machines/RecordingStepper.h"

namespace cs8io_test {
namespace {

// Runs scans against a machine that records its calls, so a test can check which operations were
// made, with which arguments and in what order.
class RecordedScanTest : public Cs8ioTest {
protected:
    // Initialises the software part, then puts in place the recording machine and a stepper that
    // reports to the same machine, so advance steps and scan calls land in one ordered list. The
    // calls and messages of this set-up are dropped at the end, which leaves a test with what its
    // own steps cause.
    RecordingMachine& StartOn(TRVMachineType type)
    {
        EXPECT_EQ(1, TRVCS8IO_InitCs8ioSoftware(&record));
        RecordingMachine& machine = InstallRecordingMachine(type);
        machine.SetSpindleAscent(0.005);
        trvdriver::State().stepper = std::make_unique<testing_support::RecordingStepper>(machine);
        machine.ClearCalls();
        messages.clear();
        return machine;
    }
    // Filters the record down to the given operations and keeps the order in which they were made,
    // each as "operation(arguments)". A name given twice would list its calls twice.
    static std::vector<std::string> CallsOf(const RecordingMachine& machine, std::initializer_list<const char*> names)
    {
        std::vector<std::string> calls;
        for (const auto& call : machine.Calls())
            for (const char* name : names)
                if (call.operation == name)
                    calls.push_back(call.operation + "(" + call.arguments + ")");
        return calls;
    }
    // Formats a number with the helper for recorded arguments, so that expected strings can be
    // compared with recorded ones character by character.
    static std::string Args(double a) { return testing_support::FormatArguments(a); }
    // Mode 0 gets a separation file and the other modes a grey one, at the default size of 20 rows
    // of 1000 pixels. The test that asks for the handle has to delete it.
    HTRV Output(WORD mode)
    {
        ScanSize size;
        size.mode = mode;
        return CreateOutput(mode == 0 ? "C:\\REC.SEP" : "C:\\REC.GRT", size);
    }
};

TEST_F(RecordedScanTest, TheAlignmentBeforeTheScanRunsInItsOrder)
{
    RecordingMachine& machine = StartOn({1, 0, 4});
    focus.lAlignment = 1;
    HTRV out = Output(1);
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    const std::vector<std::string> calls =
        CallsOf(machine, {"DoSchwarzAbgleich", "DoWeissAbgleich", "GoDefinedDirection"});
    // From home by the alignment distance (0 here), the two alignments 20 mm apart, and then
    // the start: 10 mm - 20 mm works out negative and moves to 0.
    const std::vector<std::string> expected = {
        "GoDefinedDirection(1, " + Args(0.0) + ", 1)", "DoSchwarzAbgleich(1)", "GoDefinedDirection(1, " + Args(20.0) + ", 1)",
        "DoWeissAbgleich()", "GoDefinedDirection(0, " + Args(20.0) + ", 1)", "DoSchwarzAbgleich(0)",
        "GoDefinedDirection(1, " + Args(20.0) + ", 1)", "DoWeissAbgleich()", "GoDefinedDirection(1, " + Args(0.0) + ", 1)"};
    EXPECT_EQ(expected, calls);
    EXPECT_EQ(20u, CallsOf(machine, {"ScanOneRow"}).size());
    TRVFILE_DeleteHandle(out);
}

TEST_F(RecordedScanTest, LightSourceAndModeMustFit)
{
    struct Case {
        const char* name;
        WORD mode;
        bool xenon;
        const char* optic;
        LONG alignment;
        DWORD error;
    };
    // The last two cases repeat the first two without alignment: the refusal must not depend on
    // the alignment being asked for.
    const Case cases[] = {
        {"separation with the xenon lamp", 0, true, "RGB", 1, 2115},
        {"colour with the laser", 8, false, "RGB", 1, 2113},
        {"XYZ with an RGB optic", 9, true, "RGB", 1, 2117},
        {"separation with the xenon lamp, no alignment", 0, true, "RGB", 0, 2115},
        {"colour with the laser, no alignment", 8, false, "RGB", 0, 2113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMachine& machine = StartOn({1, 0, 4});
        HDWSETUP_SetSetupValueEx(12, c.optic);
        ASSERT_EQ(1, TRVCS8IO_SetLightSource(c.xenon ? 1 : 0, 0, &focus));
        // Choosing the light source may leave calls of its own. They are dropped here, so the
        // check for no StartingUp and no ScanOneRow covers the refused scan alone.
        machine.ClearCalls();
        focus.lAlignment = c.alignment;
        HTRV out = Output(c.mode);
        EXPECT_EQ(0, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus));
        EXPECT_EQ(c.error, TRVERROR_GetLastError());
        EXPECT_TRUE(CallsOf(machine, {"StartingUp", "ScanOneRow"}).empty());
        TRVFILE_DeleteHandle(out);
        // Each case starts its own engine through StartOn, so this one is ended before the next
        // begins.
        TRVCS8IO_ClearCs8io();
    }
}

TEST_F(RecordedScanTest, The8000SeriesNeedsAValidAlignment)
{
    RecordingMachine& machine = StartOn({2, 0, 11});
    HTRV out = Output(1);
    EXPECT_EQ(0, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus));
    EXPECT_EQ(2136u, TRVERROR_GetLastError());
    EXPECT_TRUE(CallsOf(machine, {"ScanOneRow"}).empty());
    // The first focus set-up on the 8000 series takes 0 as the last focus.
    EXPECT_EQ(1u, CallsOf(machine, {"SetScanFokus"}).size());
    TRVFILE_DeleteHandle(out);
}

TEST_F(RecordedScanTest, ACylindricalAdvanceWaitsBeforeEveryRowAndMovesBetween)
{
    // The set-up value is in place before StartOn initialises the software. The log line checked
    // at the end confirms that the cylindrical advance was taken.
    HDWSETUP_SetSetupValue(68, 1.0);
    RecordingMachine& machine = StartOn({1, 0, 4});
    HTRV out = Output(1);
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    const auto calls = CallsOf(machine, {"WaitForMoveReady", "ScanOneRow", "SmMove"});
    // Per row: wait, scan, move 40 steps (0.2 mm at 0.005 mm a step); then one wait at the end.
    ASSERT_EQ(20u * 3 + 1, calls.size());
    for (size_t r = 0; r < 20; ++r) {
        // Position 0 means that the call begins with this text, which leaves its remaining
        // arguments open.
        EXPECT_EQ(0u, calls[3 * r].find("WaitForMoveReady(1, 0")) << r;
        EXPECT_EQ(0u, calls[3 * r + 1].find("ScanOneRow(")) << r;
        EXPECT_NE(std::string::npos, calls[3 * r + 1].find(", 1000, 0, 0, 0)")) << calls[3 * r + 1];
        EXPECT_EQ("SmMove(40, 1, 0)", calls[3 * r + 2]) << r;
    }
    EXPECT_EQ(1u, CountLines("Advance cylindrical "));
    TRVFILE_DeleteHandle(out);
}

TEST_F(RecordedScanTest, AFocusSetUpDuringTheScanClearsTheAlignmentAtItsEnd)
{
    RecordingMachine& machine = StartOn({1, 0, 4});
    HTRV out = Output(1);
    // Asks for another focus from inside the running scan, at a row message whose value is not 0.
    // The log line that the focus test leaves behind serves as the latch: once it is there, later
    // messages ask for nothing. The changed focus is a copy, so the record handed to the scan
    // keeps its own value.
    onMessage = [this](const Message& m) {
        if (m.type == 8 && m.value != 0.0 && messages.size() < 200) {
            TRVScanFocusRecord other = focus;
            other.wFocus = 151;
            if (cs8io::State().scanState == cs8io::kScanning && CountLines("TRVCS8IO_FokusTest Delay ready ") == 0)
                TRVCS8IO_FokusTest(&other);
        }
    };
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    const auto focusCalls = CallsOf(machine, {"SetScanFokus"});
    // One call belongs to the set-up before the scan and one to the request made during it; a
    // third would mean that the latch had failed.
    ASSERT_EQ(2u, focusCalls.size());
    // Before the scan alignment mode 1, during it 0.
    EXPECT_NE(std::string::npos, focusCalls[0].find(", 0, 1)"));
    EXPECT_NE(std::string::npos, focusCalls[1].find(", 0, 0)"));
    const auto order = CallsOf(machine, {"ScanOneRow", "ClearBWAbgleich"});
    ASSERT_FALSE(order.empty());
    // The clearing must come after the last scanned row, since the rows still to be scanned rely
    // on the alignment.
    EXPECT_EQ(0u, order.back().find("ClearBWAbgleich"));
    TRVFILE_DeleteHandle(out);
}

TEST_F(RecordedScanTest, FastSeparationScansQuickerAtMost650Rpm)
{
    HDWSETUP_SetSetupValue(110, 1.0);
    HDWSETUP_SetSetupValue(22, 5000.0);
    RecordingMachine& machine = StartOn({1, 0, 4});
    HTRV out = Output(0);
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    // Spiral and then cylindrical: the fast scan keeps its cycle time in both.
    EXPECT_EQ(2u, CountLines("cycletime 0.40625 µs "));
    // 60 / (20 x 640 x 0.40625 us) would be 11538 rpm.
    const auto starts = CallsOf(machine, {"StartingUp"});
    ASSERT_FALSE(starts.empty());
    // The prefix fixes the first argument at 650, although the cycle time would allow far more and
    // set-up value 22 stands at 5000.
    EXPECT_EQ(0u, starts.back().find("StartingUp(650"));
    // The device scans two-level words: (1000 + 15) / 16 of them are polled by the board.
    const auto mode = CallsOf(machine, {"SetScanmode"});
    ASSERT_FALSE(mode.empty());
    EXPECT_EQ(0u, mode.back().find("SetScanmode(0, "));
    TRVFILE_DeleteHandle(out);
}

TEST_F(RecordedScanTest, ASeparationAbove25PerMmScansAt25)
{
    HDWSETUP_SetSetupValue(0, 300.0);
    StartOn({1, 0, 4});
    ScanSize size;
    size.mode = 0;
    size.resY = 40.0;
    // At the requested 40 pixels per mm this width is 25 x 40 = 1000 pixels, and 40 lies above the
    // limit of 25.
    size.width = 25.0;
    HTRV out = CreateOutput("C:\\RED.SEP", size);
    ASSERT_EQ(1, TRVCS8IO_ScanTheFile(&params, out, kContext, &focus)) << TRVERROR_GetLastError();
    EXPECT_EQ(1u, CountLines("Attention: Scan Resolution Y is reduced to 25 p/mm "));
    TRVFILE_DeleteHandle(out);
}

}  // namespace
}  // namespace cs8io_test
