// The facade functions with a step of their own, and the application callback.
#include "Station/TrvDevice/tests/FacadeTest.h"

#include <cmath>
#include <cstring>
#include <tuple>

#include "platform/ports/Rtime32.h"
#include "testing/ScriptedMessageBoxes.h"

namespace trvdev32_test {
namespace {

using testing_support::FormatArguments;
using Call = RecordingMachine::Call;

class FacadeStepsTest : public FacadeTest {};

TEST_F(FacadeStepsTest, TheShutterHandsItsValueOnAndOnlyOneOpensLampZero)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    // The shutter receives the 2 as it is, but lamp 0 compares with 1 and is therefore switched
    // off.
    EXPECT_EQ(1, TRVDEVIC_SetShutterOpen(2));
    EXPECT_EQ((std::vector<Call>{{"SetShutterOpen", "2"}, {"SetStatusLamp", "0, 0"}}), machine.Calls());
    machine.ClearCalls();
    // The scripted 9 belongs to the lamp alone, so getting it back shows that the result is the
    // lamp call's and not the shutter's.
    machine.Script("SetStatusLamp", 9);
    EXPECT_EQ(9, TRVDEVIC_SetShutterOpen(1));
    EXPECT_EQ((std::vector<Call>{{"SetShutterOpen", "1"}, {"SetStatusLamp", "0, 1"}}), machine.Calls());
}

TEST_F(FacadeStepsTest, MotionsWriteTheirLineBeforeTheDriverIsAsked)
{
    // No machine is installed, so the driver answers 0 each time. The facade's own line must still
    // come before the driver's guard line.
    EXPECT_EQ(0, TRVDEVIC_GoHome());
    EXPECT_EQ(0, TRVDEVIC_MotorStop());
    EXPECT_EQ(0, TRVDEVIC_GoFront());
    EXPECT_TRUE(LogHoldsInOrder({"TRVDEVIC_GoHome() ", "TRVDRIVER_GoHome device pointer is zero ",
                                 "TRVDEVIC_MotorStop() ", "TRVDRIVER_MotorStop device pointer is zero ",
                                 "TRVDEVIC_GoFront() ", "TRVDRIVER_GoFront device pointer is zero "}));
}

TEST_F(FacadeStepsTest, TheRepeatPositionStopsTheMotorFirstAndTheExFormClearsTheError)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    machine.Script("SetRapportPos", 3);
    // Starts at -1, a value the test never expects, so the 0 checked below shows both that the
    // move was reached and that the error was already cleared by then.
    int errorAtMove = -1;
    machine.OnCall([&errorAtMove](const Call& call) {
        if (call.operation == "SetRapportPos")
            errorAtMove = TRVERROR_IsError();
    });
    TRVERROR_SetLastDebugError(2003, nullptr, "test", 1);
    // The 77 is the unused second value; the recorded call may hold only the position 1.
    EXPECT_EQ(3, TRVDEVIC_SetRapportPosEx(1, 77));
    EXPECT_EQ(0, errorAtMove);
    EXPECT_EQ((Call{"SetRapportPos", "1"}), machine.Calls().back());
    EXPECT_TRUE(LogHoldsInOrder({"TRVDEVIC_MotorStop() "}));
}

TEST_F(FacadeStepsTest, TheClampsAndTheCounterBearingStopTheMotorFirst)
{
    InstallRecordingMachine({1, 2, 2});
    // A machine without a controller object has no clamps and no counter bearing to move.
    EXPECT_EQ(1, TRVDEVIC_SetSpannklammernAuf(1));
    EXPECT_EQ(1, TRVDEVIC_SetGegenlagerOben(0));
    // One stop line for each of the two calls, written although the machine has nothing to move.
    EXPECT_EQ(2u, CountLines("TRVDEVIC_MotorStop() "));
}

TEST_F(FacadeStepsTest, TheEngravingParametersArePackedInTheirOrder)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    machine.Script("GravurVorbereiten", 5);
    // Neighbouring values all differ, so two neighbours swapped while packing would change the
    // record.
    EXPECT_EQ(5, TRVDEVIC_GravurVorbereiten(0, 1, 0, 1, 10000, 5000, 100e-6, 2.0, 7, 3, 0));
    RXAEngraveParams expected{};
    expected.outputKind = 0;
    expected.rowCoding = 1;
    expected.spiral = 0;
    expected.negative = 1;
    expected.outputRowLength = 10000;
    expected.repeatRowLength = 5000;
    expected.pulseParameter = 100e-6;
    expected.speed = 2.0;
    expected.rowParameter = 7;
    expected.StartposY = 3;
    expected.lastValue = 0;
    EXPECT_EQ((std::vector<Call>{{"GravurVorbereiten", FormatArguments(expected)}}), machine.Calls());
}

TEST_F(FacadeStepsTest, TheFlexoCalibrationAddsThePlateOnce)
{
    RecordingMachine& machine = InstallRecordingMachine({2, 6, 37});
    // The plate's share is 2 pi times 0.5, about 3.1416, so the machine must get about 643.1416
    // and the calibration circumference stays at 640.
    const double withPlate = 640.0 + 2 * 3.14159265359 * 0.5;
    EXPECT_EQ(1, TRVDEVIC_BLQ_ZEB_SetCalibParamOnlyForGUI(640.0, 640.0, 1234, 0.5));
    EXPECT_EQ((Call{"SetCalibParam", FormatArguments(withPlate, 640.0, 1234)}), machine.Calls().back());
    // A negative thickness counts by its amount: -0.5 gives the same sum as 0.5, plus one log line
    // about the changed sign.
    EXPECT_EQ(1, TRVDEVIC_BLQ_ZEB_SetCalibParamOnlyForGUI(640.0, 640.0, 1234, -0.5));
    EXPECT_EQ((Call{"SetCalibParam", FormatArguments(withPlate, 640.0, 1234)}), machine.Calls().back());
    EXPECT_EQ(1u, CountLines("TRVDRIVER_BLQ_ZEB_SetCalibParamOnlyForGUI PlateThickness have negative value, "
                             "changed to positiv "));
    // The text's incomplete last conversion is printed as it stands.
    EXPECT_EQ(1u, CountLines("TRVDRIVER_BLQ_ZEB_SetCalibParamOnlyForGUI adds FlexoPlateThickness 0.50 %"));
    // A thickness that is no number is refused before the machine is asked.
    machine.ClearCalls();
    EXPECT_EQ(0, TRVDEVIC_BLQ_ZEB_SetCalibParamOnlyForGUI(640.0, 640.0, 1234, NAN));
    EXPECT_TRUE(machine.Calls().empty());
    EXPECT_EQ(1u, CountLines("TRVDRIVER_BLQ_ZEB_SetCalibParamOnlyForGUI refuses PlateThickness nan "));
    // Other machines get the circumference as it is, as the other form always does.
    trvdriver::State().Clear();
    RecordingMachine& engraver = InstallRecordingMachine({2, 2, 38});
    // The thickness of 0.5 has no effect on this type, so both forms must hand on 640.0 unchanged.
    EXPECT_EQ(1, TRVDEVIC_BLQ_ZEB_SetCalibParamOnlyForGUI(640.0, 630.0, 12, 0.5));
    EXPECT_EQ(1, TRVDEVIC_BLQ_ZEB_SetCalibParamNotForGUI(640.0, 630.0, 12));
    EXPECT_EQ((std::vector<Call>{{"SetCalibParam", FormatArguments(640.0, 630.0, 12)},
                                 {"SetCalibParam", FormatArguments(640.0, 630.0, 12)}}),
              engraver.Calls());
}

// Outside the test because the callback type is a plain function pointer, which a lambda with
// captures cannot become. It outlives a test, so the test empties it first.
std::vector<std::tuple<WORD, double, LONG>> g_messages;

int RecordMessage(WORD type, double value, LONG context)
{
    g_messages.emplace_back(type, value, context);
    // Differs from the 0 that TRVDEVIC_MsgToGUI answers without a callback, so the result shows
    // whether the callback ran.
    return 42;
}

TEST_F(FacadeStepsTest, TheCallbackGetsTypeValueAndContextUnchanged)
{
    g_messages.clear();
    // Holds at the start because the fixture's destructor sets the callback back to null after
    // each test.
    EXPECT_EQ(nullptr, TRVDEVIC_GetHDWCallback());
    EXPECT_EQ(0, TRVDEVIC_MsgToGUI(7, 1, 3));
    EXPECT_EQ(&RecordMessage, TRVDEVIC_SetHDWCallback(&RecordMessage));
    EXPECT_EQ(&RecordMessage, TRVDEVIC_GetHDWCallback());
    // The value must arrive unsigned, as 4294967295.0; taken as a signed 32-bit number it would be
    // -1.0.
    EXPECT_EQ(42, TRVDEVIC_MsgToGUI(7, 0xFFFFFFFFu, 3));
    int buffer[4] = {};
    const ULONG_PTR address = reinterpret_cast<ULONG_PTR>(buffer);
    EXPECT_EQ(42, TRVDEVIC_MsgToGUI(23, address, -1));
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(2u, g_messages.size());
    EXPECT_EQ(std::make_tuple(WORD{7}, 4294967295.0, LONG{3}), g_messages[0]);
    EXPECT_EQ(address, static_cast<ULONG_PTR>(std::get<1>(g_messages[1])));
    EXPECT_EQ(-1, std::get<2>(g_messages[1]));
    // Clearing the machine keeps the callback.
    EXPECT_EQ(1, TRVDEVIC_ClearMaschinenType());
    EXPECT_EQ(&RecordMessage, TRVDEVIC_GetHDWCallback());
}

TEST_F(FacadeStepsTest, ThePossibleSpeedAsksTheRpmAndConvertsOnlyAChange)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    // The rpm is speed times 60000 divided by the circumference in mm: 2.0 * 60000 / 600 = 200.
    // The machine leaves 200 as it is, so the speed comes back exactly as given, without rounding
    // from a conversion.
    EXPECT_EQ(2.0, TRVDEVIC_GetPossibleSpeedMS(2.0, 600.0));
    EXPECT_EQ((Call{"GetPossibleSpeedRPM", "200"}), machine.Calls().front());
    machine.ClearCalls();
    machine.ScriptPossibleRpm(450);
    // The machine changed the rpm, so it is converted back: 450 * 600 / 60000 = 4.5 m/s.
    EXPECT_EQ(4.5, TRVDEVIC_GetPossibleSpeedMS(2.0, 600.0));
    // Far beyond 16 bits of rpm: asked as the highest, not wrapped.
    machine.ClearCalls();
    // 800 * 60000 / 600 is 80000 rpm, above the 65535 a WORD holds; wrapped it would be asked as
    // 14464.
    TRVDEVIC_GetPossibleSpeedMS(800.0, 600.0);
    EXPECT_EQ((Call{"GetPossibleSpeedRPM", "65535"}), machine.Calls().front());
}

TEST_F(FacadeStepsTest, ThePossibleSpeedRefusesWhatHasNoRpm)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    // Pairs of speed and circumference: a circumference of zero or below, a negative speed, then
    // NaN and infinity in either place.
    const double kCases[][2] = {{2.0, 0.0}, {2.0, -600.0}, {-1.0, 600.0}, {NAN, 600.0}, {2.0, NAN},
                                {INFINITY, 600.0}, {2.0, INFINITY}};
    for (const auto& c : kCases)
        EXPECT_EQ(0.0, TRVDEVIC_GetPossibleSpeedMS(c[0], c[1])) << c[0] << " on " << c[1];
    // The refusal comes before the rpm is worked out for the machine, so nothing reaches it.
    EXPECT_TRUE(machine.Calls().empty());
    size_t refusals = 0;
    // Searching backwards from position 0 matches only at the start of a line, so this counts
    // lines that begin with the refusal text, one for each case.
    for (const std::string& line : LogLines())
        refusals += line.rfind("TRVDEVIC_GetPossibleSpeedMS refuses ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(std::size(kCases), refusals);
}

TEST_F(FacadeStepsTest, TheDriversSpeedRangeDecides)
{
    ChangeDevice("KO7000");
    HDWSETUP_SetSetupValue(0, 150);
    HDWSETUP_SetSetupValue(22, 1200);
    ASSERT_EQ(1, TRVDEVIC_InitEngraver(1));
    // 200 rpm is allowed while entry 0 is 150, so the speed stays as asked.
    EXPECT_EQ(2.0, TRVDEVIC_GetPossibleSpeedMS(2.0, 600.0));
    // Takes effect without a new TRVDEVIC_InitEngraver: 200 rpm now lies below entry 0 and is
    // raised to 450, which is 4.5 m/s.
    HDWSETUP_SetSetupValue(0, 450);
    EXPECT_EQ(4.5, TRVDEVIC_GetPossibleSpeedMS(2.0, 600.0));
}

TEST_F(FacadeStepsTest, TheLaserPulseOfAKor91xxTakesItsVoltageFromThePercentages)
{
    RecordingMachine& machine = InstallRecordingMachine({2, 2, 38});
    HDWSETUP_SetSetupValue(111, 100);
    HDWSETUP_SetSetupValue(113, 50);
    // The voltage, 5.0 for these two entries, has to be set before the laser goes on; the pulse
    // then ends with its own off call.
    TRVDEVIC_SetLaserpulsExplizit(1, 100);
    EXPECT_EQ((std::vector<Call>{{"SetPlotPowerVoltage", FormatArguments(5.0)},
                                 {"SetLaserpulsExplizit", "1"},
                                 {"SetLaserpulsExplizit", "0"}}),
              machine.Calls());
    // Off forwards at once.
    machine.ClearCalls();
    TRVDEVIC_SetLaserpulsExplizit(0, 0);
    EXPECT_EQ((std::vector<Call>{{"SetLaserpulsExplizit", "0"}}), machine.Calls());
}

TEST_F(FacadeStepsTest, APercentageOutOfRangeNamesItsEntryAndSwitchesNothing)
{
    RecordingMachine& machine = InstallRecordingMachine({2, 2, 38});
    // One value on each side of the range: 0 is already out, and 100.5 lies just above the 100
    // that the test before accepts.
    for (double maximum : {0.0, 100.5}) {
        // Made anew in each pass, so the count below covers the box of this pass only.
        testing_support::ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        HDWSETUP_SetSetupValue(111, maximum);
        HDWSETUP_SetSetupValue(113, 50);
        machine.ClearCalls();
        TRVDEVIC_SetLaserpulsExplizit(1, 100);
        EXPECT_TRUE(machine.Calls().empty()) << maximum;
        // Must hold before the next line reads the first box. The text has to name entry 111, the
        // one that is out of range, and not entry 113.
        ASSERT_EQ(1u, boxes.Boxes().size()) << maximum;
        EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("\"PowerMaximalPercent\"")) << boxes.Boxes()[0].text;
    }
}

TEST_F(FacadeStepsTest, OtherMachinesForwardThePulse)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    // A maximum of 0 would be refused on a KOR91xx. Here the pulse still goes out with no voltage
    // call, so the percentages are not consulted for this type.
    HDWSETUP_SetSetupValue(111, 0);
    // With a duration of 0 only the on call is made; no off call follows to end it.
    TRVDEVIC_SetLaserpulsExplizit(1, 0);
    EXPECT_EQ((std::vector<Call>{{"SetLaserpulsExplizit", "1"}}), machine.Calls());
}

TEST_F(FacadeStepsTest, TheDriversPulseFiresOnlyWhenAskedOn)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    const DWORD start = REALTIME_GetSystemTickCount();
    // Off ignores the duration: the 500 must not move the clock, as the tick comparison below
    // checks.
    TRVDRIVER_SetLaserpulsExplizit(0, 500);
    EXPECT_EQ((std::vector<Call>{{"SetLaserpulsExplizit", "0"}}), machine.Calls());
    EXPECT_EQ(start, REALTIME_GetSystemTickCount());
    EXPECT_EQ(1u, CountLines("SetLaserpulsExplizit off "));
    machine.ClearCalls();
    TRVDRIVER_SetLaserpulsExplizit(1, 500);
    EXPECT_EQ((std::vector<Call>{{"SetLaserpulsExplizit", "1"}, {"SetLaserpulsExplizit", "0"}}), machine.Calls());
    // The wait between on and off runs on the fixture's virtual clock, so the difference can be
    // checked as exactly 500.
    EXPECT_EQ(500u, REALTIME_GetSystemTickCount() - start);
    EXPECT_EQ(1u, CountLines("SetLaserpulsExplizit on "));
    // Without a machine only the line.
    trvdriver::State().Clear();
    TRVDRIVER_SetLaserpulsExplizit(1, 500);
    // The count goes from 1 to 2: the line is written before the driver looks for a machine.
    EXPECT_EQ(2u, CountLines("SetLaserpulsExplizit on "));
}

TEST_F(FacadeStepsTest, CheckKeyboardEndsOnARecordedError)
{
    EXPECT_EQ(1, TRVDEVIC_CheckKeyboard());
    TRVERROR_SetLastDebugError(2003, nullptr, "test", 1);
    EXPECT_EQ(0, TRVDEVIC_CheckKeyboard());
    // A single line after two calls: the first, with no error recorded, ended without one.
    EXPECT_EQ(1u, CountLines("in CDevice CheckKeyboard aborted "));
}

TEST_F(FacadeStepsTest, TheRpmStartCutsBothSpeedsTo16Bits)
{
    RecordingMachine& machine = InstallRecordingMachine({1, 2, 2});
    // Only the low 16 bits survive: 0x10064 becomes 0x64, which is 100, and 0x20032 becomes 0x32,
    // which is 50.
    EXPECT_EQ(1, TRVDEVIC_StartingUp1(0x10064, 0x20032));
    EXPECT_EQ((Call{"StartingUp", "100, 50"}), machine.Calls().back());
}

}  // namespace
}  // namespace trvdev32_test
