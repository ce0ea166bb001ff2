// The facade's life cycle: the time base, the machine object of the device the setup store
// names, switching it on with its status lamps, the main road of an engraving job on the
// emulated KO7000, and deleting the machine again.
#include "Station/TrvDevice/tests/FacadeTest.h"

#include "testing/ports/EngravePattern.h"
#include "testing/ports/TiffReader.h"

namespace trvdev32_test {
namespace {

using testing_support::HwViewCall;

class LifeCycleTest : public FacadeTest {};

// The ids the facade's window showed, and whether it closed after its last message.
std::vector<DWORD> ShownIds(const testing_support::HwViewRecorder& window)
{
    std::vector<DWORD> ids;
    for (const HwViewCall& call : window.Calls())
        if (call.kind == HwViewCall::Kind::kShow)
            ids.push_back(call.messageId);
    return ids;
}

TEST_F(LifeCycleTest, TheTimeBaseKeepsAStoredDelayOnTheVirtualClock)
{
    HDWSETUP_SetRealtimeDelay(54321);
    TRVDEVIC_InitTimeBase();
    EXPECT_EQ(54321, HDWSETUP_GetRealtimeDelay());
    EXPECT_EQ(std::vector<DWORD>{3011}, ShownIds(window));
    ASSERT_FALSE(window.Calls().empty());
    EXPECT_EQ(HwViewCall::Kind::kClose, window.Calls().back().kind);
    EXPECT_TRUE(LogHoldsInOrder({"REALTIME_InitDelay ", "HDWSETUP_SetRealtimeDelay ",
                                 "InitDelay+SetRealtimeDelay needs 0 ms"}));
}

TEST_F(LifeCycleTest, TheTimeBaseStoresTheDefaultWhenNoneIsStored)
{
    TRVDEVIC_InitTimeBase();
    EXPECT_EQ(100000, HDWSETUP_GetRealtimeDelay());
}

TEST_F(LifeCycleTest, InitHardwareLightsTheLampsOnceTheMachineIsOn)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    EXPECT_EQ(1, TRVDEVIC_InitHardware());
    const std::vector<RecordingMachine::Call> lamps = {{"SetStatusLamp", "2, 1"}, {"SetStatusLamp", "1, 1"}};
    std::vector<RecordingMachine::Call> seen;
    for (const auto& call : machine.Calls())
        if (call.operation == "SetStatusLamp")
            seen.push_back(call);
    EXPECT_EQ(lamps, seen);

    // A lamp answer other than 0 or 1 switches lamp 1 off; the result still says on.
    machine.ClearCalls();
    machine.Script("SetStatusLamp", 4);
    EXPECT_EQ(4 | 1, TRVDEVIC_InitHardware());
    EXPECT_EQ((RecordingMachine::Call{"SetStatusLamp", "1, 0"}), machine.Calls().back());

    // A machine that does not come on gives the driver's 0 and no lamp.
    machine.ClearCalls();
    machine.Script("MaschineEin", 0);
    EXPECT_EQ(0, TRVDEVIC_InitHardware());
    for (const auto& call : machine.Calls())
        EXPECT_NE("SetStatusLamp", call.operation);
}

TEST_F(LifeCycleTest, InitHardwareWithoutAMachineFails)
{
    EXPECT_EQ(0, TRVDEVIC_InitHardware());
    EXPECT_EQ(1061u, TRVERROR_GetLastError());
}

TEST_F(LifeCycleTest, AnEmulatedKo7000EngravesThePatternThroughTheFacade)
{
    using namespace testing_support;
    ChangeDevice("KO7000");
    ASSERT_EQ(1, TRVDEVIC_InitEngraver(1));
    ASSERT_EQ(1, TRVDEVIC_InitHardware());
    ASSERT_EQ(1, TRVDEVIC_RXA_OpenTIFFFiles(kPatternRows, kPatternPixels, 1, 10.0, 10.0));
    ASSERT_EQ(1, TRVDEVIC_StartingUp(2.0, 0.0, 640.0));
    ASSERT_EQ(1, TRVDEVIC_GravurVorbereiten(0, 0, 0, 0, kPatternPixels, kPatternPixels, 100e-6, 2.0, kPatternPixels,
                                            0, 0));
    TRVDEVIC_RXA_SetFirstRow();
    for (int r = 0; r < kPatternRows; ++r) {
        auto row = PatternRow(r);
        const int mode = r == kPatternEmptyRow ? 3 : 0;
        ASSERT_EQ(1, TRVDEVIC_RXA_DoOneRow(row.data(), kPatternPixels / 16, mode, 8, 0)) << "row " << r;
    }
    TRVDEVIC_RXA_CloseTIFFFiles(1);
    EXPECT_EQ(1, TRVDEVIC_ClearMaschinenType());
    EXPECT_EQ(nullptr, trvdriver::State().device);
    EXPECT_EQ(0, TRVERROR_IsError());

    const TiffImage image = ReadTiff("C:\\_Emulate_01.tif");
    ASSERT_TRUE(image.linesReadWhole);
    EXPECT_EQ(static_cast<uint32_t>(kPatternRows), image.length);
    ASSERT_EQ(static_cast<size_t>(kPatternRows), image.lines.size());
    for (int r = 0; r < kPatternRows; ++r)
        EXPECT_EQ(PatternTiffLine(r), image.lines[static_cast<size_t>(r)]) << "line " << r;

    EXPECT_TRUE(LogHoldsInOrder({"REALTIME_InitDelay ", "InitMaschinenType ", "Konstruktor CHwKo7000 ",
                                 "TRVDRIVER_InitEngraver needs 0 ms", "TRVDRIVER_InitHardware ",
                                 "TRVDRIVER_ClearMaschinenType begin ", "Destruktor CHwKo7000 ",
                                 "TRVDRIVER_ClearMaschinenType finished "}));
    // The predicates answer from the setup store again.
    ChangeDevice("WDS7000");
    EXPECT_EQ(4, TRVDEVIC_GetMaschinenType());
}

TEST_F(LifeCycleTest, ClearingClosesTheFacadesWindowAndIsHarmlessTwice)
{
    trvdev32::ShowHardwareInfo(3011);
    EXPECT_EQ(1, TRVDEVIC_ClearMaschinenType());
    EXPECT_EQ(1, TRVDEVIC_ClearMaschinenType());
    size_t closes = 0;
    for (const HwViewCall& call : window.Calls())
        closes += call.kind == HwViewCall::Kind::kClose ? 1 : 0;
    EXPECT_EQ(1u, closes);
    EXPECT_EQ(2u, CountLines("TRVDRIVER_ClearMaschinenType finished "));
}

}  // namespace
}  // namespace trvdev32_test
