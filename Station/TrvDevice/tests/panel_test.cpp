// The controller panel through the facade: the fallbacks of a 7000 machine, which has no
// controller object, and the display, clamps and counter bearing of a KOR8002 talking to the
// controller model.
#include "Station/TrvDevice/tests/FacadeTest.h"

#include <cstring>
#include <string>
#include <vector>

#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/HwKo8000.h"
#include "Station/trvdriver_pc/HwKor91xx.h"
#include "Station/trvdriver_pc/StepperMotor8000.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "platform/win32/crt.h"

namespace trvdev32_test {
namespace {

// Calls the facade's panel functions on three kinds of machine and compares return values, texts
// and the commands the controller model received. The first fixture creates its machine through
// the facade and gets fixed substitute answers. The other two build on a ready 8000 machine, set
// its type record by hand and script or read the controller. Setup values and controller answers
// have to be in place before the facade call that uses them.
class Panel7000Test : public FacadeTest {};

TEST_F(Panel7000Test, AMachineWithoutControllerAnswersTheFallbacks)
{
    ChangeDevice("KO7000");
    ASSERT_EQ(1, TRVDEVIC_InitEngraver(1));
    // The filler text shows that a call really wrote its fallback, since the return value is 1
    // even when nothing is written.
    char text[8] = "xx";
    EXPECT_EQ(1, TRVDEVIC_GetDrumSpeedString(text, sizeof text));
    EXPECT_STREQ("--", text);
    EXPECT_EQ(1, TRVDEVIC_GetCutSpeedString(text, sizeof text));
    EXPECT_STREQ("12.3", text);
    EXPECT_EQ(1, TRVDEVIC_GetHour(text, sizeof text));
    EXPECT_STREQ("123", text);
    EXPECT_EQ(1, TRVDEVIC_SetQuit());
    EXPECT_EQ(1, TRVDEVIC_MotorStop());
    std::strcpy(text, "xx");
    // No room for the fallback's terminator: the text stays as it was.
    EXPECT_EQ(1, TRVDEVIC_GetDisplayString(2, text, 3));
    EXPECT_STREQ("xx", text);
    // The fallback \"123\" needs four bytes with its terminator, so a size of 4 just fits where 3
    // did not.
    EXPECT_EQ(1, TRVDEVIC_GetDisplayString(2, text, 4));
    EXPECT_STREQ("123", text);
    // The lamp fallback draws on the random generator, so a fixed seed makes the four states
    // repeatable; the nines show that each entry is overwritten.
    crt::srand(1);
    DWORD states[4] = {9, 9, 9, 9};
    EXPECT_EQ(1, TRVDEVIC_GetButtonLED(states, 4));
    EXPECT_EQ((std::vector<DWORD>{1, 1, 0, 0}), std::vector<DWORD>(states, states + 4));
    EXPECT_EQ(1, TRVDEVIC_SetGegenlagerOben(0));
    EXPECT_EQ(1, TRVDEVIC_SetSpannklammernAuf(1));
    EXPECT_EQ(1, TRVDEVIC_SetDisplayFokus(85));
    EXPECT_EQ(1, TRVDEVIC_SetScreenPressureOn(1));
    EXPECT_EQ(1, TRVDEVIC_SetFixrolPressureOn(1));
    // The null buffers write nothing.
    EXPECT_EQ(0, TRVDEVIC_GetDisplayString(2, nullptr, 8));
    EXPECT_EQ(0, TRVDEVIC_GetButtonLED(nullptr, 4));
}

class Panel8000Test : public trvdriver_test::Machine8000Test<CHwKo8000> {
protected:
    Panel8000Test()
    {
        // Record {2, 2, 14} is that of the KOR8002. The stepper object is built on this machine
        // and, like it, has to talk to the controller model instead of being emulated.
        machine->SetMaschinenType({2, 2, 14});
        trvdriver::State().stepper = std::make_unique<CStepperMotor8000>(machine);
        trvdriver::State().stepper->SetEmulation(0);
        // Takes away the commands sent during set-up, so that each test compares only those its
        // own call caused.
        Commands();
    }
    ~Panel8000Test() override { trvdev32::CloseHardwareInfo(); }
};

TEST_F(Panel8000Test, TheDisplayShowsTheStoredFocus)
{
    EXPECT_EQ(1, TRVDEVIC_SetDisplayFokus(85));
    char text[10] = {};
    // Index 4 gives back the stored focus padded to three digits, 85 as \"085\"; index 5 is
    // refused with 0.
    EXPECT_EQ(1, TRVDEVIC_GetDisplayString(4, text, 10));
    EXPECT_STREQ("085", text);
    EXPECT_EQ(0, TRVDEVIC_GetDisplayString(5, text, 10));
}

TEST_F(Panel8000Test, OpenedClampsGoToTheRepeatPosition)
{
    EXPECT_EQ(1, TRVDEVIC_SetSpannklammernAuf(1));
    // The whole list is compared, so an additional command or another order fails as well.
    EXPECT_EQ((std::vector<std::string>{"Hs", "Fn", "Ro"}), Commands());
}

TEST_F(Panel8000Test, TheCounterBearingGoesDownAfterTheMotorStops)
{
    EXPECT_EQ(1, TRVDEVIC_SetGegenlagerOben(0));
    // \"Hs\" has to come before \"Cd\": the bearing may move only after the stop command.
    EXPECT_EQ((std::vector<std::string>{"Hs", "Cd"}), Commands());
}

class Kor91xxSpeedTest : public trvdriver_test::Machine8000Test<CHwKor91xx> {
protected:
    Kor91xxSpeedTest()
    {
        // Entries 0 and 22 bound the speed at 100 and 2000 rpm, and entry 21 holds the fixing
        // roller's limit of 300 rpm.
        machine->SetMaschinenType({2, 2, 38});
        // A range that lets 400 rpm through.
        HDWSETUP_SetSetupValue(0, 100);
        HDWSETUP_SetSetupValue(22, 2000);
        HDWSETUP_SetSetupValue(21, 300);
    }
    ~Kor91xxSpeedTest() override { trvdev32::CloseHardwareInfo(); }
};

TEST_F(Kor91xxSpeedTest, TheFixingRollerLimitsTheSpeedWhileItsPanelStateIsOn)
{
    // At a circumference of 600 mm, 4.0 m/s is 400 rpm. Status bit 14 brings in the limit of 300
    // rpm, and 300 * 0.6 m / 60 s gives 3.0 m/s; with bit 12 alone the request passes unchanged.
    controller.SetAnswer("St", trvdriver_test::StatusAnswer(1u << 14));
    EXPECT_EQ(3.0, TRVDEVIC_GetPossibleSpeedMS(4.0, 600.0));
    controller.SetAnswer("St", trvdriver_test::StatusAnswer(1u << 12));
    EXPECT_EQ(4.0, TRVDEVIC_GetPossibleSpeedMS(4.0, 600.0));
    // Below the limit nothing changes.
    controller.SetAnswer("St", trvdriver_test::StatusAnswer(1u << 14));
    // 2.0 m/s is 200 rpm, under the limit of 300, so the limit must not raise it.
    EXPECT_EQ(2.0, TRVDEVIC_GetPossibleSpeedMS(2.0, 600.0));
}

}  // namespace
}  // namespace trvdev32_test
