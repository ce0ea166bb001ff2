// End to end as the factory will drive it: an emulated 7000 engraver with its stepper in the
// driver state is switched on, starts its drum, and engraves the shared pattern row by row
// through the board into the emulation TIFF, each advance through the driver's move function.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include <tuple>

#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "testing/ports/EngravePattern.h"
#include "testing/ports/TiffReader.h"

namespace trvdriver_test {
namespace {

using Move = std::tuple<DWORD, int, int>;

// The stepper of the machine, recording the moves that reach it.
class RecordingStepper : public CStepperMotor7000 {
public:
    using CStepperMotor7000::CStepperMotor7000;
    // Records first and then hands over to the real stepper, so its behaviour and result stay in
    // force and a failing move is listed too.
    BOOL SmMove(DWORD steps, int direction, int checkQuit) override
    {
        moves.emplace_back(steps, direction, checkQuit);
        return CStepperMotor7000::SmMove(steps, direction, checkQuit);
    }
    std::vector<Move> moves;
};

class EndToEndTest : public DriverTest {};

TEST_F(EndToEndTest, AnEmulatedEngraverWritesExactlyThePattern)
{
    using namespace testing_support;
    // Zero means unset: the synchronisation after switching on must then write the machine's own
    // ascent of 0.0125 into the store.
    HDWSETUP_SetSetupValue(47, 0.0);
    trvdriver::DriverState& state = trvdriver::State();
    state.device = std::make_unique<CHwKo7000>();
    // The driver state owns the machine and the stepper. This reference and the one to the stepper
    // are borrowed and end with state.Clear().
    CDevice& machine = *state.device;
    auto stepper = std::make_unique<RecordingStepper>(&machine);
    RecordingStepper& motor = *stepper;
    // The stepper has to be in the driver state before the first row, because the board's advances
    // reach it through the driver's move function.
    state.stepper = std::move(stepper);

    ASSERT_EQ(1, machine.CreateCards());
    machine.SetEmulation(1);
    motor.SetEmulation(1);
    machine.SetMaschinenType({1, 2, 2});
    ASSERT_EQ(1, machine.MaschineEin());
    machine.SyncSpindleAscentWithSetup();
    EXPECT_DOUBLE_EQ(0.0125, HDWSETUP_GetSetupValue(47));
    ASSERT_EQ(1, motor.CalibrateSmRampe());
    EXPECT_EQ(1u, CountLines("CalibrateSmRampe emulated "));
    ASSERT_EQ(1, machine.StartingUp(2.0, 0.0, 640.0));

    ASSERT_EQ(1, machine.RXA_OpenTIFFFiles(kPatternRows, kPatternPixels, 1, 10.0, 10.0));
    RXAEngraveParams params{};
    params.rowCoding = 0;
    params.outputRowLength = kPatternPixels;
    params.repeatRowLength = kPatternPixels;
    params.pulseParameter = 100e-6;
    params.speed = 2.0;
    params.rowParameter = kPatternPixels;
    ASSERT_EQ(1, machine.GravurVorbereiten(params));
    machine.RXA_SetFirstRow();
    for (int r = 0; r < kPatternRows; ++r) {
        // The row length is passed in units of 16 pixels, hence the division. The one empty row
        // goes through mode 3, the others through mode 0.
        auto row = PatternRow(r);
        const int mode = r == kPatternEmptyRow ? 3 : 0;
        ASSERT_EQ(1, machine.RXA_DoOneRow(row.data(), kPatternPixels / 16, mode, 8, 0)) << "row " << r;
    }
    EXPECT_EQ(0, machine.RXA_CloseTIFFFiles(1));
    EXPECT_EQ(1, machine.MotorOff());
    // The 8 given to each RXA_DoOneRow call must arrive unchanged as the step count: 8 × 0.0125 =
    // 0.1 mm per advance. The direction is 1 and the quit check is off.
    EXPECT_EQ(std::vector<Move>(15, Move{8, 1, 0}), motor.moves);

    // Read after the files are closed, so that the image is complete.
    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.linesReadWhole);
    EXPECT_EQ(static_cast<uint32_t>(kPatternRows), image.length);
    // An assertion and not an expectation, as the loop below indexes one line per pattern row.
    ASSERT_EQ(static_cast<size_t>(kPatternRows), image.lines.size());
    for (int r = 0; r < kPatternRows; ++r)
        EXPECT_EQ(PatternTiffLine(r), image.lines[static_cast<size_t>(r)]) << "line " << r;

    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CDevice ", "Konstruktor CHw7000 ", "Konstruktor CHwKo7000 ",
                                 "Konstruktor CStepperMotor7000 "}));
    // The stepper was built with a pointer to the machine, so it has to be destroyed first; the
    // log order below checks that.
    state.Clear();
    EXPECT_TRUE(LogHoldsInOrder({"Destruktor CStepperMotor7000 ", "Destruktor CHwKo7000 ", "Destruktor CHw7000 ",
                                 "Destruktor CDevice "}));
}

// The multi-head engraver and the 8000-series plotters as the factory makes them, emulated:
// switched on, calibrated and focused (the engraver), pressure on, the drum started and the
// pattern engraved row by row through the board into the emulation TIFF with the 8000 stepper.
TEST_F(EndToEndTest, TheEmulated8000SeriesMachinesWriteExactlyThePattern)
{
    using namespace testing_support;
    struct Case {
        LONG type;
        WORD group;
        const char* machineLine;
        int steps;  // a line of 0.1 mm at the machine's ascent
    };
    for (const Case& c : {Case{20, 2, "Konstruktor CHwKox8000 ", 40}, Case{13, 1, "Konstruktor CHwWRP8011 ", 20},
                          Case{11, 1, "Konstruktor CHwWRP8001 ", 20}}) {
        SCOPED_TRACE(c.type);
        // The last error outlives a pass, and the check for no error at the end of the pass must
        // see this machine's errors alone.
        TRVERROR_ClearError();
        // Unset, so that each machine stores its own ascents at switching on.
        for (int entry : {47, 48, 49})
            HDWSETUP_SetSetupValue(entry, 0.0);
        ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(0x80000 | 2u, c.group, c.type, 1));
        // The log grows over all passes. Searching for the stepper line after this machine's own
        // line keeps an earlier pass's stepper from being taken for this one.
        EXPECT_TRUE(LogHoldsInOrder({c.machineLine, "Konstruktor CStepperMotor8000 "}));
        ASSERT_EQ(1, TRVDRIVER_InitHardware(c.group));
        // Switching on has filled the unset entry: 0.1 / 40 = 0.0025 for type 20 and 0.1 / 20 =
        // 0.005 for the other two.
        EXPECT_DOUBLE_EQ(0.1 / c.steps, HDWSETUP_GetSetupValue(47));
        // Fetched anew in each pass, since every pass installs another machine; not to be used
        // after the type is cleared.
        CDevice& machine = *trvdriver::State().device;
        if (c.type == 20) {
            // Starts at 0, so the 7777 must have been written by the emulated calibration.
            LONG steps = 0;
            ASSERT_EQ(1, TRVDRIVER_BLQ_ZEB_CalibrateHead(640.0, &steps));
            EXPECT_EQ(7777, steps);
            ASSERT_EQ(1, TRVDRIVER_SetRapportPos(1));
            double focusTable[11];
            double rowSteps[11];
            for (int i = 0; i < 11; ++i)
                focusTable[i] = 10.0 * i;
            // The focus of 40 matches entry 4 of the table, yet the last row step is expected at
            // ten row distances: the steps count from the first entry, not from the focus.
            ASSERT_EQ(1, TRVDRIVER_SetEngrFokus(40.0, focusTable, rowSteps, 11));
            EXPECT_DOUBLE_EQ(10.0 * TRVDRIVER_GetKoxFokusRowsStepDistance(), rowSteps[10]);
        }
        ASSERT_EQ(1, TRVDRIVER_SetFixrolScreenPressureOn(1));
        ASSERT_EQ(1, machine.StartingUp(2.0, 0.0, 640.0));

        ASSERT_EQ(1, machine.RXA_OpenTIFFFiles(kPatternRows, kPatternPixels, 1, 10.0, 10.0));
        // Value initialisation sets rowCoding to 0, which the 7000 test assigns explicitly.
        RXAEngraveParams params{};
        params.outputRowLength = kPatternPixels;
        params.repeatRowLength = kPatternPixels;
        params.pulseParameter = 100e-6;
        params.speed = 2.0;
        params.rowParameter = kPatternPixels;
        ASSERT_EQ(1, machine.GravurVorbereiten(params));
        machine.RXA_SetFirstRow();
        for (int r = 0; r < kPatternRows; ++r) {
            auto row = PatternRow(r);
            const int mode = r == kPatternEmptyRow ? 3 : 0;
            // The step count differs by machine so that the advance stays 0.1 mm: 40 × 0.0025 or
            // 20 × 0.005.
            ASSERT_EQ(1, machine.RXA_DoOneRow(row.data(), kPatternPixels / 16, mode, c.steps, 0)) << "row " << r;
        }
        EXPECT_EQ(0, machine.RXA_CloseTIFFFiles(1));
        EXPECT_EQ(1, machine.MotorOff());
        EXPECT_EQ(0, TRVERROR_IsError());

        // Every pass reads the same file name, so the image is checked before the next machine
        // engraves.
        const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
        ASSERT_TRUE(image.linesReadWhole);
        ASSERT_EQ(static_cast<size_t>(kPatternRows), image.lines.size());
        for (int r = 0; r < kPatternRows; ++r)
            EXPECT_EQ(PatternTiffLine(r), image.lines[static_cast<size_t>(r)]) << "line " << r;
        EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
    }
}

TEST_F(EndToEndTest, TheBoardsMoveFunctionNeedsAStepper)
{
    // A move of 0 steps succeeds even without a stepper and logs nothing; the counts of one below
    // belong to the calls with 8 steps.
    EXPECT_EQ(1, TRVDRIVER_SmMoveUntilReady(0, 1, 0));
    EXPECT_EQ(0, TRVDRIVER_SmMoveUntilReady(8, 1, 0));
    EXPECT_EQ(1u, CountLines("TRVDRIVER_SmMoveUntilReady() motor pointer is zero "));
    EXPECT_EQ(1, TRVDRIVER_SmMove(0, 1, 0));
    EXPECT_EQ(0, TRVDRIVER_SmMove(8, 1, 0));
    // Waiting has no such exception: without a stepper it fails and logs its own line.
    EXPECT_EQ(0, TRVDRIVER_WaitForMoveReady(1, 0));
    EXPECT_EQ(1u, CountLines("TRVDRIVER_SmMove() motor pointer is zero "));
    EXPECT_EQ(1u, CountLines("TRVDRIVER_WaitForMoveReady() motor pointer is zero "));
}

TEST_F(EndToEndTest, FocusRowStepDistanceFromTheSetupOrTheMachine)
{
    // 0 counts as unset: 50 is returned and also written back to the setup. No machine is
    // installed in this test.
    HDWSETUP_SetSetupValue(44, 0);
    EXPECT_EQ(50, TRVDRIVER_GetKoxFokusRowsStepDistance());
    EXPECT_EQ(50.0, HDWSETUP_GetSetupValue(44));
    HDWSETUP_SetSetupValue(44, 73.9);
    // The stored value is cut to a whole number, not rounded: 73.9 gives 73.
    EXPECT_EQ(73, TRVDRIVER_GetKoxFokusRowsStepDistance());
    EXPECT_EQ(1, TRVDRIVER_SetQuit());
}

TEST_F(EndToEndTest, TheHardwareInformationWindowOpensOnceAndClosesHiddenFirst)
{
    using testing_support::HwViewCall;
    // The first call opens the window and then shows its message; the second finds it open and
    // just shows.
    trvdriver::ShowHardwareInfo(3010);
    trvdriver::ShowHardwareInfo(3004);
    trvdriver::HideHardwareInfo();
    trvdriver::CloseHardwareInfo();
    trvdriver::CloseHardwareInfo();  // closed already: nothing
    std::vector<std::pair<HwViewCall::Kind, DWORD>> calls;
    for (const HwViewCall& call : window.Calls())
        calls.emplace_back(call.kind, call.messageId);
    using K = HwViewCall::Kind;
    // Two hides in a row are right: one from the explicit call, one from closing, which hides
    // before it closes. The whole list is compared, so a second open or close would fail here.
    EXPECT_EQ((std::vector<std::pair<K, DWORD>>{{K::kOpen, 0}, {K::kShow, 3010}, {K::kShow, 3004}, {K::kHide, 0},
                                                 {K::kHide, 0}, {K::kClose, 0}}),
              calls);
}

}  // namespace
}  // namespace trvdriver_test
