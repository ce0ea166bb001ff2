// The interface: start-up and clean-up, the exports without a scanning object, the operator's
// commands by scan state, focus and light source, the alignment, and the drum speed.
#include <cmath>

#include "Station/cs8io/ScanFileType.h"
#include "Station/cs8io/tests/cs8io_fixture.h"

namespace cs8io_test {
namespace {

// Tests start the engine themselves, because some of them check the exports without it.
// StartOnRecordingMachine swaps the machine only after the start and then empties messages and
// calls, so a test sees nothing but what it caused itself.
class InterfaceTest : public Cs8ioTest {
protected:
    // The engine started, then the recording machine of the type in place of the emulated one.
    RecordingMachine& StartOnRecordingMachine(TRVMachineType type)
    {
        EXPECT_EQ(1, TRVCS8IO_InitCs8ioSoftware(&record));
        messages.clear();
        RecordingMachine& machine = InstallRecordingMachine(type);
        // Advance per motor step in mm; the step counts in the speed and advance tests rest on it.
        machine.SetSpindleAscent(0.005);
        machine.ClearCalls();
        return machine;
    }
};

// Both a null record and a record without a callback end in 2110. The constructor line missing
// from the log shows that the check comes before the scanning object is made.
TEST_F(InterfaceTest, StartingWithoutRecordOrCallbackFailsBeforeTheMachine)
{
    TRVScanJobInitRecord noCallback;
    for (TRVScanJobInitRecord* r : {static_cast<TRVScanJobInitRecord*>(nullptr), &noCallback}) {
        TRVERROR_ClearError();
        EXPECT_EQ(0, TRVCS8IO_InitCs8ioSoftware(r));
        EXPECT_EQ(2110u, TRVERROR_GetLastError());
        EXPECT_EQ(nullptr, cs8io::State().scan);
    }
    EXPECT_EQ(2u, CountLines("TRVCS8IO_InitCs8io zero pointer "));
    EXPECT_EQ(0u, CountLines("Konstruktor CScan  "));
}

TEST_F(InterfaceTest, StartingMakesTheScanningObjectAndClearingEndsIt)
{
    // A successful start must clear an old error. RecordErrorIfNone keeps whatever is already
    // recorded, so a leftover code would hide the first error of the new session.
    TRVERROR_SetLastDebugError(1234, nullptr, __FILE__, __LINE__);
    ASSERT_EQ(1, TRVCS8IO_InitCs8ioSoftware(&record));
    EXPECT_EQ(0, TRVERROR_IsError());
    ASSERT_NE(nullptr, cs8io::State().scan);
    const trvutils::UtilsState& utils = trvutils::CurrentUtilsState();
    EXPECT_TRUE(utils.initialised);
    EXPECT_EQ(1u, utils.record.dwEmulation);
    EXPECT_EQ(&Callback, utils.record.callback);
    EXPECT_EQ(0u, utils.record.dwReserved);
    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CScan  "}));
    EXPECT_EQ(1, TRVCS8IO_ClearCs8io());
    EXPECT_EQ(nullptr, cs8io::State().scan);
    EXPECT_FALSE(trvutils::CurrentUtilsState().initialised);
    EXPECT_EQ(1u, CountLines("Destruktor CScan  "));
}

// SetLinework is the exception: without the object it succeeds and records nothing. ScanTheFile
// gets a null output as well and still has to report the missing object.
TEST_F(InterfaceTest, ExportsThatNeedTheObjectReport2110WithoutIt)
{
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        DWORD error;
    };
    const Case cases[] = {
        {"GetLightSource", [] { return static_cast<int>(TRVCS8IO_GetLightSource()); }, 0, 2110},
        {"TurnXenonLightOn", [] { return TRVCS8IO_TurnXenonLightOn(1); }, 0, 2110},
        {"FokusTest", [this] { return TRVCS8IO_FokusTest(&focus); }, 0, 2110},
        {"ScanTheFile", [this] { return TRVCS8IO_ScanTheFile(&params, nullptr, 0, &focus); }, 0, 2110},
        {"DoWeissAbgleich", [] { return TRVCS8IO_DoWeissAbgleich(0); }, 0, 2110},
        {"SetLinework", [] { return TRVCS8IO_SetLinework(1); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the 2110 of the case before would satisfy the next one.
        TRVERROR_ClearError();
        EXPECT_EQ(c.result, c.call());
        if (c.error == 0) {
            EXPECT_EQ(0, TRVERROR_IsError());
        } else {
            EXPECT_EQ(c.error, TRVERROR_GetLastError());
        }
    }
}

// The state is set directly, with no scan running. Pausing during preparation stops instead and
// records 2002, and pausing when stopped or paused does nothing. Stopping turns the motor off even
// in the stopped state, and keeps an error recorded earlier, here 4711, in place of 2002. Continue
// has no effect while scanning.
TEST_F(InterfaceTest, OperatorCommandsByScanState)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 0, 4});
    struct Case {
        WORD state;
        char key;
        bool errorBefore;
        WORD stateAfter;
        std::vector<std::string> operations;
        DWORD error;
    };
    const Case cases[] = {
        {cs8io::kScanning, 'P', false, cs8io::kPaused, {"MotorOff"}, 0},
        {cs8io::kPreparing, 'P', false, cs8io::kStopped, {"MotorOff"}, 2002},
        {cs8io::kStopped, 'P', false, cs8io::kStopped, {}, 0},
        {cs8io::kPaused, 'P', false, cs8io::kPaused, {}, 0},
        {cs8io::kScanning, 'S', true, cs8io::kStopped, {"MotorOff"}, 4711},
        {cs8io::kStopped, 'S', false, cs8io::kStopped, {"MotorOff"}, 2002},
        {cs8io::kScanning, 'C', false, cs8io::kScanning, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " in state " + std::to_string(c.state));
        TRVERROR_ClearError();
        if (c.errorBefore)
            TRVERROR_SetLastDebugError(4711, nullptr, __FILE__, __LINE__);
        cs8io::State().scanState = c.state;
        machine.ClearCalls();
        TRVCS8IO_UserAction(c.key);
        EXPECT_EQ(c.stateAfter, cs8io::State().scanState);
        std::vector<std::string> operations;
        // Only MotorOff is compared; other calls to the machine do not fail a case.
        for (const auto& call : machine.Calls())
            if (call.operation == "MotorOff")
                operations.push_back(call.operation);
        EXPECT_EQ(c.operations, operations);
        if (c.error != 0) {
            EXPECT_EQ(c.error, TRVERROR_GetLastError());
        } else {
            EXPECT_EQ(0, TRVERROR_IsError());
        }
    }
    EXPECT_EQ(1u, CountLines("TRVCS8IO_UserAction 'STOP' ; some Error is already setted "));
}

// The second call succeeds as well but must not reach the machine again.
TEST_F(InterfaceTest, TheSameFocusRecordTwiceAdjustsOnce)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 0, 4});
    ASSERT_EQ(1, TRVCS8IO_FokusTest(&focus));
    ASSERT_EQ(1, TRVCS8IO_FokusTest(&focus));
    std::vector<std::string> arguments;
    for (const auto& call : machine.Calls())
        if (call.operation == "SetScanFokus")
            arguments.push_back(call.arguments);
    ASSERT_EQ(1u, arguments.size());
    // Focus, the two tables, 10 entries, thickness, laser (0) and alignment mode 1.
    EXPECT_EQ(0u, arguments[0].find(testing_support::FormatArguments(150.0)));
    EXPECT_NE(std::string::npos, arguments[0].find(", 10, " + testing_support::FormatArguments(0.0, 0, 1)));
    EXPECT_EQ(1u, CountLines("focus is already adjusted "));
    // The adjusted focus, wFocus of the record, is also kept as setup value 70.
    EXPECT_EQ(150.0, HDWSETUP_GetSetupValue(70));
}

// The request fails before the light source changes, so it still reads 0 afterwards.
TEST_F(InterfaceTest, XenonWantedWhileItIsOffFails2112)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 0, 4});
    machine.Script("IsXenonOn", 0);
    EXPECT_EQ(0, TRVCS8IO_SetLightSource(1, 0, &focus));
    EXPECT_EQ(2112u, TRVERROR_GetLastError());
    EXPECT_EQ(0, TRVCS8IO_GetLightSource());
}

// The invalid alignment has a consequence: linework is refused with 2136 until a later alignment
// succeeds.
TEST_F(InterfaceTest, AFailedWhiteAlignmentLeavesItInvalid)
{
    RecordingMachine& machine = StartOnRecordingMachine({2, 0, 11});
    machine.Script("DoWeissAbgleich", 0);
    EXPECT_EQ(0, TRVCS8IO_DoWeissAbgleich(0));
    EXPECT_EQ(0, cs8io::State().scan->m_bAlignmentValid);
    EXPECT_EQ(0, TRVCS8IO_SetLinework(1));
    EXPECT_EQ(2136u, TRVERROR_GetLastError());
    machine.Script("DoWeissAbgleich", 1);
    TRVERROR_ClearError();
    EXPECT_EQ(1, TRVCS8IO_DoWeissAbgleich(0));
    EXPECT_EQ(1, TRVCS8IO_SetLinework(1));
}

// 50 percent of 255 is 127.5 and gives 127, so a half is not rounded up. 20 percent is exactly 51
// and must not slip to 50 through an inexact product.
TEST_F(InterfaceTest, TheThresholdByteIsRoundedInDouble)
{
    struct Case {
        double percent;
        int byte;
    };
    for (const Case& c : {Case{50.0, 127}, Case{100.0, 255}, Case{0.0, 0}, Case{20.0, 51}})
        EXPECT_EQ(c.byte, cs8io::ThresholdByte(c.percent)) << c.percent;
}

TEST_F(InterfaceTest, TheXYZ15BranchIsRefused)
{
    EXPECT_EQ(0, cs8io::RefuseXYZ15());
    EXPECT_EQ(5u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("interner Error: CFileTypeXYZ15_RGB15 should not be used "));
}

// The cycle times 12.0 and 11.0 are replaced by 6.5 and 10.5, and the first of these enters the
// speed in microseconds per pixel.
TEST_F(InterfaceTest, CycleTimesOutOfRangeAreReplacedAndTheSpeedFollows)
{
    StartOnRecordingMachine({1, 0, 4});
    CScan& scan = *cs8io::State().scan;
    ScanData data;
    data.wMode = 1;
    data.dbResX = 5.0;
    data.dbResY = data.dbScannedResY = 20.0;
    // Rows long enough for a spiral feed below 500 steps a second.
    data.dwRowLength = 12800;
    data.wMaxDrumSpeed = 2000;
    scan.m_pScanData = &data;
    HDWSETUP_SetSetupValue(66, 12.0);
    HDWSETUP_SetSetupValue(67, 11.0);
    HDWSETUP_SetSetupValue(22, 2000.0);
    HDWSETUP_SetSetupValue(0, 10.0);
    // 60 / (20 x 640 x 6.5e-6) = 721.15
    EXPECT_EQ(721, scan.DrumSpeed());
    EXPECT_EQ(1, data.wSpiral);
    // Short rows would need a faster spiral feed: cylindrical, one microsecond less a pixel.
    data.dwRowLength = 1000;
    EXPECT_EQ(852, scan.DrumSpeed());
    EXPECT_EQ(0, data.wSpiral);
    EXPECT_EQ(6.5, HDWSETUP_GetSetupValue(66));
    EXPECT_EQ(10.5, HDWSETUP_GetSetupValue(67));
    // Value 13 supplies the 640 in the divisor. At zero no speed can be computed, and the result
    // is 0 with error 2109.
    HDWSETUP_SetSetupValue(13, 0.0);
    EXPECT_EQ(0, scan.DrumSpeed());
    EXPECT_EQ(2109u, TRVERROR_GetLastError());
    // data is local and the scanning object outlives it, so the pointer is taken back.
    scan.m_pScanData = nullptr;
}

// At 3 rows per mm a row needs 66.67 steps of 0.005 mm. The first is rounded to 67, the 0.33 too
// many is taken off the next (66.33, so 66), and the third comes to 67 again. The sum is 200
// steps, exactly 1 mm; rounding each row alone would give 201 and drift along the scan.
TEST_F(InterfaceTest, TheAdvanceCarriesItsRemainder)
{
    StartOnRecordingMachine({1, 0, 4});
    CScan& scan = *cs8io::State().scan;
    ScanData data;
    data.wSpiral = 0;
    data.dbResX = 3.0;
    data.dbResY = data.dbScannedResY = 20.0;
    data.dwRowLength = 1000;
    AdvanceData advance;
    scan.m_pScanData = &data;
    scan.m_pAdvance = &advance;
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i) {
        scan.AdvanceOneRow();
        steps.push_back(advance.iCylindricalSteps);
    }
    EXPECT_EQ((std::vector<int>{67, 66, 67}), steps);
    scan.m_pScanData = nullptr;
    scan.m_pAdvance = nullptr;
}

}  // namespace
}  // namespace cs8io_test
