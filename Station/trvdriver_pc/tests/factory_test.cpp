// The machine factory and the life cycle of the machine object through the driver's exports.
#include "Station/trvdriver_pc/tests/DriverTest.h"

#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/Hw8000.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "platform/win32/crt.h"

namespace trvdriver_test {
namespace {

using testing_support::HwViewCall;

// The tests drive the driver through its exported calls and then look at three traces: the objects
// held in the driver's state, the recorded error, and the log. The one helper added here reads a
// fourth, the calls made to the message window.
class FactoryTest : public DriverTest {
protected:
    // Walks the recorded window calls once, in order. A close counts when a show of messageId came
    // before it, so a close left over from an earlier message does not pass. The close itself is
    // not matched by id, and other calls may lie between the two.
    bool WindowShowedAndClosed(DWORD messageId) const
    {
        bool shown = false;
        bool closed = false;
        for (const HwViewCall& call : window.Calls()) {
            if (call.kind == HwViewCall::Kind::kShow && call.messageId == messageId)
                shown = true;
            if (shown && call.kind == HwViewCall::Kind::kClose)
                closed = true;
        }
        return shown && closed;
    }
};

// The constructor lines one machine type has to write: that of the machine class and that of its
// stepper, both with the trailing blank the log line ends in.
struct Created {
    LONG type;
    const char* machineLine;
    const char* stepperLine;
};

TEST_F(FactoryTest, EachTypeWithAClassCreatesItsMachineAndStepper)
{
    const Created cases[] = {
        {2, "Konstruktor CHwKo7000 ", "Konstruktor CStepperMotor7000 "},
        {3, "Konstruktor CHwKo7000 ", "Konstruktor CStepperMotor7000 "},
        {4, "Konstruktor CHwWDS7000 ", "Konstruktor CStepperMotor7000 "},
        {5, "Konstruktor CHwWRP7001 ", "Konstruktor CStepperMotor7000 "},
        {6, "Konstruktor CHwWRP7002 ", "Konstruktor CStepperMotor7000 "},
        {7, "Konstruktor CHwWRP7001 ", "Konstruktor CStepperMotor7000 "},
        {8, "Konstruktor CHwWRP7002 ", "Konstruktor CStepperMotor7000 "},
        {14, "Konstruktor CHwKo8000 ", "Konstruktor CStepperMotor8000 "},
        {19, "Konstruktor CHwKo8000 ", "Konstruktor CStepperMotor8000 "},
        {38, "Konstruktor CHwKor91xx ", "Konstruktor CStepperMotor8000 "},
        {40, "Konstruktor CHwKor91xx ", "Konstruktor CStepperMotor8000 "},
    };
    for (const Created& c : cases) {
        SCOPED_TRACE(c.type);
        // The log grows over the whole loop and several types expect the same lines (2 and 3, for
        // example). Cutting off what was there before this case keeps an earlier case from
        // satisfying the check.
        const size_t before = LogLines().size();
        TRVERROR_ClearError();
        // The high word of the first argument is set on purpose: 0x70002 has to come back as
        // series 2 below, which shows that the upper bits are dropped.
        ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(0x70000 | 2u, 3, c.type, 1));
        std::vector<std::string> lines = LogLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(before));
        EXPECT_TRUE(HoldsInOrder(lines, {"InitMaschinenType ", c.machineLine, c.stepperLine}));
        EXPECT_EQ(0, TRVERROR_IsError());
        ASSERT_NE(nullptr, trvdriver::State().device);
        ASSERT_NE(nullptr, trvdriver::State().stepper);

        // The record is kept as given: the series from the low 16 bits, group and type unchanged.
        TRVMachineType type{9, 9, 9};
        // The record starts with 9 in its three fields, a value this table expects nowhere, so a
        // call that returned 1 without filling it would fail below.
        ASSERT_EQ(1, TRVDRIVER_GetMaschinenType(&type));
        EXPECT_EQ(2, type.series);
        EXPECT_EQ(3, type.group);
        EXPECT_EQ(c.type, type.type);
        // Clearing inside the loop lets the next type start without a machine; otherwise its init
        // would go through the replacement of an existing one, which has its own test.
        EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
    }
    // Looks at the window calls of the whole loop, so it shows that message 3010 was shown and
    // later closed at least once, not once for each type.
    EXPECT_TRUE(WindowShowedAndClosed(3010));
}

// The constructor and destructor lines of the 8000-series plotters, the multi-head engraver,
// the multi-beam machines, the exposers and the lens-focus engraver: the base's, the controller
// object's, the class's, the stepper's; on clearing the reverse, the controller object's before
// the plotter base's.
TEST_F(FactoryTest, The8000SeriesPlottersMultiHeadEngraversAndExposersLiveAndDieInOrder)
{
    // The chains list base classes first, because C++ runs a base constructor before that of the
    // derived class. Each chain below extends a shorter one or is written out where it branches
    // off.
    const std::vector<std::string> plotterBase{"Konstruktor CDevice ", "Konstruktor CHw7000 ",
                                               "Konstruktor CHwWRP7000 "};
    const std::vector<std::string> kox{"Konstruktor CDevice ",    "Konstruktor CHw7000 ",   "Konstruktor CHwKo7000 ",
                                       "Konstruktor CHw8000 ",    "Konstruktor CHwKo8000 ", "Konstruktor CHwKox8000 "};
    std::vector<std::string> multibeam = kox;
    multibeam.push_back("Konstruktor CHwMultibeam ");
    // Takes the chain by value and returns the extended copy, so multibeam and zeb stay usable for
    // the other cases. For type 34, zeb's eight lines grow to ten with CHwCerFlexo and CHwCerzeb.
    auto below = [](std::vector<std::string> lines, std::initializer_list<const char*> names) {
        for (const char* name : names)
            lines.push_back(std::string("Konstruktor ") + name + " ");
        return lines;
    };
    const std::vector<std::string> zeb = below(multibeam, {"CHwZeb8000"});
    // Written out in full because it leaves the common path after CHwKo8000: CHwKor91xx follows
    // there instead of CHwKox8000, so it cannot be built from kox.
    const std::vector<std::string> kor91xxR{"Konstruktor CDevice ",    "Konstruktor CHw7000 ",
                                            "Konstruktor CHwKo7000 ",  "Konstruktor CHw8000 ",
                                            "Konstruktor CHwKo8000 ",  "Konstruktor CHwKor91xx ",
                                            "Konstruktor CHwKor91xxR "};
    // Builds a plotter's six lines. For type 9 they are CDevice, CHw7000, CHwWRP7000, CHwWRP7002,
    // CHw8000 and CHwWRP8001: the controller object comes after the complete 7000 plotter and
    // before the class's own line.
    auto plotter = [&](const char* base, const char* name) {
        std::vector<std::string> lines = plotterBase;
        lines.insert(lines.end(), {std::string("Konstruktor ") + base + " ", "Konstruktor CHw8000 ",
                                   std::string("Konstruktor ") + name + " "});
        return lines;
    };
    struct Case {
        LONG type;
        std::vector<std::string> machine;
    };
    // Types that share a class share a chain. A new type belongs here with its complete chain,
    // since the comparison below is for equality and not for a subsequence.
    const Case cases[] = {
        {9, plotter("CHwWRP7002", "CHwWRP8001")},  {11, plotter("CHwWRP7002", "CHwWRP8001")},
        {12, plotter("CHwWRP7002", "CHwWRP8001")}, {10, plotter("CHwWRP7001", "CHwWRP8011")},
        {13, plotter("CHwWRP7001", "CHwWRP8011")}, {20, kox},
        {21, kox},                                 {22, kox},
        {23, kox},
        {24, multibeam},                           {25, multibeam},
        {26, multibeam},                           {27, multibeam},
        {28, zeb},                                 {29, zeb},
        {30, zeb},                                 {31, zeb},
        {32, zeb},                                 {33, below(zeb, {"CHwCerFlexo"})},
        {34, below(zeb, {"CHwCerFlexo", "CHwCerzeb"})},
        {37, below(multibeam, {"CHwFlexoKOR"})},
        {41, kor91xxR},                            {42, kor91xxR},
    };
    // Returns the constructor and destructor lines written since the given log position. rfind
    // with position 0 is a prefix test, so lines that merely mention the words further on are left
    // out. Lines of CTakeOff are dropped because the expected chains do not contain them.
    auto lifeLines = [](size_t from) {
        std::vector<std::string> lines = LogLines();
        std::vector<std::string> life;
        for (size_t i = from; i < lines.size(); ++i)
            if ((lines[i].rfind("Konstruktor ", 0) == 0 || lines[i].rfind("Destruktor ", 0) == 0) &&
                lines[i].find("CTakeOff") == std::string::npos)
                life.push_back(lines[i]);
        return life;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TRVERROR_ClearError();
        size_t before = LogLines().size();
        // Types 9 and 10 are created with group 0, the others with group 1. The high word of the
        // series is set here too, and creation has to succeed regardless.
        ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(0x80000 | 2u, c.type == 9 || c.type == 10 ? 0 : 1, c.type, 1));
        std::vector<std::string> created = c.machine;
        // The stepper is created after the machine, and its 7000 base logs before the 8000 class,
        // so these two lines close the list for every type in the table.
        created.insert(created.end(), {"Konstruktor CStepperMotor7000 ", "Konstruktor CStepperMotor8000 "});
        // Equality of the whole lists: a missing, repeated or additional constructor line fails,
        // where an ordered search would let extra lines through.
        EXPECT_EQ(created, lifeLines(before));
        EXPECT_EQ(0, TRVERROR_IsError());
        // A plain pointer to an object the driver's state owns. It is valid until
        // TRVDRIVER_ClearMaschinenType below, which is why the check after the clear asks the
        // state again and does not use this variable.
        CDevice* device = trvdriver::State().device.get();
        ASSERT_NE(nullptr, device);
        // The controller object reaches the machine it lives in.
        ASSERT_NE(nullptr, device->GetCHw8000Ptr());
        EXPECT_EQ(device, device->GetCHw8000Ptr()->GetDevice());

        // A new mark, so that the constructor lines just checked do not appear among the
        // destructor lines.
        before = LogLines().size();
        EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
        // Built from the creation list read backwards, with the first word exchanged and the rest
        // kept, trailing blank included. Type 20 thus expects CStepperMotor8000, CStepperMotor7000
        // and CHwKox8000 first, and CDevice last.
        std::vector<std::string> deleted;
        // The lens-focus engraver has no destructor line of its own.
        for (auto at = created.rbegin(); at != created.rend(); ++at)
            if (*at != "Konstruktor CHwKor91xxR ")
                deleted.push_back("Destruktor " + at->substr(std::string("Konstruktor ").size()));
        EXPECT_EQ(deleted, lifeLines(before));
        EXPECT_EQ(nullptr, trvdriver::State().device);
    }
}

TEST_F(FactoryTest, EmulatedMultiHeadEngraversAndPlottersAreSwitchedOn)
{
    struct Case {
        LONG type;
        WORD group;
        const char* initLine;  // the line of the class's own initialisation step
    };
    for (const Case& c : {Case{20, 2, "CHwKox8000 BLQ_Init "}, Case{23, 2, "CHwKox8000 BLQ_Init "},
                          Case{11, 1, "IsPlotPossible() -> "}, Case{13, 1, "IsPlotPossible() -> "}}) {
        SCOPED_TRACE(c.type);
        TRVERROR_ClearError();
        // Counted before the machine is created, because two cases in a row expect the same line
        // and the log is not emptied between them. The check for one more line then shows that the
        // step ran exactly once in this case.
        const size_t before = CountLines(c.initLine);
        ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(2, c.group, c.type, 1));
        EXPECT_EQ(1, TRVDRIVER_InitHardware(c.group));
        EXPECT_EQ(0, TRVERROR_IsError());
        EXPECT_EQ(before + 1, CountLines(c.initLine));
        EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
    }
}

TEST_F(FactoryTest, TypesWithoutAClassRecord2008AndCreateNothing)
{
    // The values cover both ends and the gaps of the type numbers: 0, 1 and -5 lie below the first
    // type with a class, 43 above the last one tested, and 35, 36 and 39 between types that do
    // have one.
    for (LONG type : {0, 1, 35, 36, 39, 43, -5}) {
        SCOPED_TRACE(type);
        // Without this, the 2008 of the previous type would still be recorded and would hide a
        // type that reports nothing.
        TRVERROR_ClearError();
        const size_t before = CountLines("InitMaschinenType() this maschine type is not valid");
        EXPECT_EQ(0, TRVDRIVER_InitMaschinenType(2, 2, type, 1));
        EXPECT_EQ(2008u, TRVERROR_GetLastError());
        EXPECT_EQ(before + 1, CountLines("InitMaschinenType() this maschine type is not valid"));
        EXPECT_EQ(nullptr, trvdriver::State().device);
        EXPECT_EQ(nullptr, trvdriver::State().stepper);
    }
    // The window has to be closed on the failing path as well; no machine was created in this
    // test, so the show and the close both come from refused types.
    EXPECT_TRUE(WindowShowedAndClosed(3010));
}

TEST_F(FactoryTest, ASecondInitDeletesTheFirstObjects)
{
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(1, 2, 2, 1));
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(2, 2, 14, 1));
    // The order matters in two ways: the old stepper goes before the old machine, and both are
    // gone before the first line of the new CHwKo8000 is written.
    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CHwKo7000 ", "Konstruktor CStepperMotor7000 ",
                                 "InitMaschinenType replaces the existing machine ", "Destruktor CStepperMotor7000 ",
                                 "Destruktor CHwKo7000 ", "Konstruktor CHwKo8000 ", "Konstruktor CStepperMotor8000 "}));
    TRVMachineType type{};
    ASSERT_EQ(1, TRVDRIVER_GetMaschinenType(&type));
    EXPECT_EQ(14, type.type);
}

TEST_F(FactoryTest, WithoutAMachineTheLifeCycleCallsAreHarmless)
{
    // Recognisable values, so that the failing call can be shown to leave the caller's record as
    // it was.
    TRVMachineType type{5, 6, 7};
    EXPECT_EQ(0, TRVDRIVER_GetMaschinenType(&type));
    EXPECT_EQ(5, type.series);
    EXPECT_EQ(7, type.type);
    EXPECT_EQ(0, TRVDRIVER_GetMaschinenType(nullptr));
    // The neutral answer without a machine differs by function: InitMachine and CheckKeyboard
    // report 1, while MaschineIstDEV9000 and the screen pressure report 0.
    EXPECT_EQ(1, TRVDRIVER_InitMachine());
    EXPECT_EQ(0, TRVDRIVER_MaschineIstDEV9000());
    EXPECT_EQ(1, TRVDRIVER_CheckKeyboard());
    EXPECT_EQ(0, TRVDRIVER_SetFixrolScreenPressureOn(1));
    EXPECT_EQ(1u, CountLines("TRVDRIVER_SetFixrolScreenPressureOn but device pointer is zero "));

    // Starts from an empty error record, so that 1061 is known to come from InitHardware and not
    // from one of the calls above.
    TRVERROR_ClearError();
    EXPECT_EQ(0, TRVDRIVER_InitHardware(2));
    EXPECT_EQ(1061u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("device pointer is zero "));

    // Clearing with nothing to delete succeeds and may be repeated; both calls run through to
    // their last log line.
    EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
    EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
    EXPECT_EQ(2u, CountLines("TRVDRIVER_ClearMaschinenType finished "));
}

TEST_F(FactoryTest, AnEmulatedKo7000IsSwitchedOnAndCleared)
{
    // Both values are set to 0 first, so the 0.0125 found after switching on must have been stored
    // by the driver calls in between.
    HDWSETUP_SetSetupValue(47, 0.0);
    HDWSETUP_SetSetupValue(48, 0.0);
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(1, 2, 2, 1));
    EXPECT_EQ(1, TRVDRIVER_InitHardware(2));
    EXPECT_DOUBLE_EQ(0.0125, HDWSETUP_GetSetupValue(47));
    EXPECT_DOUBLE_EQ(0.0125, HDWSETUP_GetSetupValue(48));
    EXPECT_EQ(1u, CountLines("CalibrateSmRampe emulated "));
    // The engraver has no take-off even after InitHardware, unlike the plotter in the next test.
    EXPECT_EQ(nullptr, trvdriver::State().takeOff);

    EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
    EXPECT_TRUE(LogHoldsInOrder({"TRVDRIVER_ClearMaschinenType begin ", "Destruktor CStepperMotor7000 ",
                                 "Destruktor CHwKo7000 ", "TRVDRIVER_ClearMaschinenType finished "}));
    EXPECT_EQ(nullptr, trvdriver::State().device);
    EXPECT_EQ(nullptr, trvdriver::State().stepper);
}

TEST_F(FactoryTest, APlotterGetsItsTakeOffWhichClearDeletesFirst)
{
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(1, 1, 5, 1));
    EXPECT_EQ(1, TRVDRIVER_InitHardware(1));
    // The take-off is followed through its pointer, which is set once InitHardware has run and
    // null after the clear. The log sequence below covers the stepper and the machine.
    EXPECT_NE(nullptr, trvdriver::State().takeOff);
    EXPECT_EQ(1, TRVDRIVER_ClearMaschinenType());
    EXPECT_EQ(nullptr, trvdriver::State().takeOff);
    EXPECT_TRUE(LogHoldsInOrder({"TRVDRIVER_ClearMaschinenType begin ", "Destruktor CStepperMotor7000 ",
                                 "Destruktor CHwWRP7001 ", "TRVDRIVER_ClearMaschinenType finished "}));
}

// Name and call belong together: the name is also the start of the log line expected from the
// call. A plain function pointer is enough because the lambdas capture nothing.
struct Guarded {
    const char* name;
    BOOL (*call)();
};

TEST_F(FactoryTest, StepperMotionsWithoutAMachineReportNoMoveAndTheirLine)
{
    // The lambdas give functions with different parameters one common form. The arguments are
    // arbitrary, since without a machine the calls end at the guard.
    const Guarded cases[] = {
        {"TRVDRIVER_IsHeadMoving", [] { return TRVDRIVER_IsHeadMoving(); }},
        {"TRVDRIVER_GoHome", [] { return TRVDRIVER_GoHome(); }},
        {"TRVDRIVER_GoHomeNoWait", [] { return TRVDRIVER_GoHomeNoWait(); }},
        {"TRVDRIVER_MotorStop", [] { return TRVDRIVER_MotorStop(); }},
        {"TRVDRIVER_GoFront", [] { return TRVDRIVER_GoFront(); }},
        {"TRVDRIVER_GoDefinedDirection", [] { return TRVDRIVER_GoDefinedDirection(1, 10.0, 1); }},
        {"TRVDRIVER_CheckAllSensors", [] { return TRVDRIVER_CheckAllSensors(); }},
        {"TRVDRIVER_MoveToRepeatPosition", [] { return TRVDRIVER_MoveToRepeatPosition(1); }},
    };
    for (const Guarded& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, c.call());
        // The blank after the name keeps TRVDRIVER_GoHome apart from TRVDRIVER_GoHomeNoWait. A
        // count of one also shows that neither writes the other's line.
        EXPECT_EQ(1u, CountLines(std::string(c.name) + " device pointer is zero "));
    }
    // These two differ from the guarded functions above: they return 1 without a machine. The step
    // count stays at 77, so a caller cannot tell from the return value that nothing moved.
    int steps = 77;
    EXPECT_EQ(1, TRVDRIVER_GoToSensor(0, 0, &steps));
    EXPECT_EQ(77, steps);
    EXPECT_EQ(1, TRVDRIVER_SmMoveFrequence(100, 0, 500, 1));
}

TEST_F(FactoryTest, A7000MachineHasNoMotorStopAndGoesHomeWaiting)
{
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(1, 2, 2, 1));
    ASSERT_EQ(1, TRVDRIVER_InitHardware(2));
    EXPECT_EQ(1, TRVDRIVER_MotorStop());
    // MotorStop's 1 has to come from the machine path; the absent guard line confirms that a
    // device was found.
    EXPECT_EQ(0u, CountLines("TRVDRIVER_MotorStop device pointer is zero "));
    EXPECT_EQ(1, TRVDRIVER_GoHomeNoWait());
    // Asked directly after the call without waiting: the head is already at rest, so on this
    // machine the call comes back with the move finished.
    EXPECT_EQ(0, TRVDRIVER_IsHeadMoving());
}

TEST_F(FactoryTest, WithoutAControllerThePanelFunctionsFallBack)
{
    ASSERT_EQ(1, TRVDRIVER_InitMaschinenType(1, 2, 2, 1));
    struct Text {
        BOOL (*get)(char*, int);
        const char* fallback;
    };
    const Text texts[] = {{&TRVDRIVER_GetDrumSpeedString, "--"}, {&TRVDRIVER_GetCutSpeedString, "12.3"},
                          {&TRVDRIVER_GetHour, "123"}};
    for (const Text& t : texts) {
        SCOPED_TRACE(t.fallback);
        char text[16] = "untouched";
        EXPECT_EQ(1, t.get(text, sizeof text));
        EXPECT_STREQ(t.fallback, text);
        // The buffer has three bytes but the call is told two. "12.3" must become '1' and the
        // terminator, with the third byte left at 'x'; a write past the given size would show
        // there. The shortened text still counts as success.
        char small[3] = {'x', 'x', 'x'};
        EXPECT_EQ(1, t.get(small, 2));
        EXPECT_EQ(t.fallback[0], small[0]);
        EXPECT_EQ('\0', small[1]);
        EXPECT_EQ('x', small[2]);
        EXPECT_EQ(0, t.get(nullptr, 16));
    }
    // The lamp states come from the runtime's random generator. Seeding with the same value before
    // the call and before the comparison replays the sequence, which matches as long as the
    // function draws one number for each state, in order.
    crt::srand(1);
    DWORD states[4] = {};
    ASSERT_EQ(1, TRVDRIVER_GetButtonLED(states, 4));
    crt::srand(1);
    for (DWORD state : states)
        EXPECT_EQ(static_cast<DWORD>(crt::rand() % 2), state);
    EXPECT_EQ(0, TRVDRIVER_GetButtonLED(nullptr, 4));
    EXPECT_EQ(1, TRVDRIVER_SetAbsaugOn(1));
    EXPECT_EQ(1, TRVDRIVER_SetQuit());
}

TEST_F(FactoryTest, WithoutAMachineThePanelFunctionsAreGuarded)
{
    // One buffer serves the three text functions and is compared after the last, so a write by any
    // of them would be noticed.
    char text[8] = "keep";
    EXPECT_EQ(0, TRVDRIVER_GetDrumSpeedString(text, sizeof text));
    EXPECT_EQ(0, TRVDRIVER_GetCutSpeedString(text, sizeof text));
    EXPECT_EQ(0, TRVDRIVER_GetHour(text, sizeof text));
    EXPECT_STREQ("keep", text);
    DWORD states[2] = {7, 7};
    EXPECT_EQ(0, TRVDRIVER_GetButtonLED(states, 2));
    EXPECT_EQ(7u, states[0]);
    EXPECT_EQ(0, TRVDRIVER_SetAbsaugOn(1));
    // The five guarded calls of this test each leave one line under their own name; the name is
    // added to the failure message because the loop has no trace.
    for (const char* name : {"TRVDRIVER_GetDrumSpeedString", "TRVDRIVER_GetCutSpeedString", "TRVDRIVER_GetHour",
                             "TRVDRIVER_GetButtonLED", "TRVDRIVER_SetAbsaugOn"})
        EXPECT_EQ(1u, CountLines(std::string(name) + " device pointer is zero ")) << name;
}

}  // namespace
}  // namespace trvdriver_test
