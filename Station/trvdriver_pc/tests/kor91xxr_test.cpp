// CHwKor91xxR on the controller model (hardware mode, the head standing): five-digit lens
// counts, every target reached moving forward, the focus that always goes to the calibrated
// position, the strict judgement of missing steps, the invalid position and the converted
// machine read from the global settings.
#include "Station/trvdriver_pc/HwKor91xxR.h"

#include <memory>

#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/tests/Machine8000Test.h"
#include "platform/mfc/WinApp.h"

namespace trvdriver_test {
namespace {

// The KOR91xx controller reads the status word around its moves; the lens tests look at the
// lens commands.
class Kor91xxRTest : public Machine8000Test<CHwKor91xxR> {
protected:
    Kor91xxRTest() { Answers("St", {StatusAnswer(0)}); }
    std::vector<std::string> LensCommands()
    {
        std::vector<std::string> lens;
        for (const std::string& command : Commands())
            if (command != "St")
                lens.push_back(command);
        return lens;
    }
};

DWORD LensLastError() { return TRVERROR_IsError() != 0 ? TRVERROR_GetLastError() : 0u; }

TEST_F(Kor91xxRTest, TheLensMovesWithFiveDigits)
{
    EXPECT_TRUE(LogHoldsInOrder({"Konstruktor CHwKor91xx ", "Konstruktor CHwKor91xxR "}));
    EXPECT_DOUBLE_EQ(0.03175, machine->GetSpindleAscentOnHead());
    EXPECT_EQ(1, machine->IsAOMVoltageValid());
    EXPECT_FALSE(machine->IsConvertedMachine());
    Answers("Ge", {"00000"});
    Answers("Gd", {"00000"});
    LONG steps = 0;
    EXPECT_EQ(1, machine->BLQ_ZEB_CalibrateHead(300.0, &steps));
    EXPECT_EQ((std::vector<std::string>{"Ro65533", "Ge", "Rd00000", "Gd"}), LensCommands());
    EXPECT_EQ(65533, steps);
}

TEST_F(Kor91xxRTest, TheFocusAlwaysGoesToTheCalibratedPosition)
{
    EXPECT_EQ(0, machine->SetEngrFokus(250.0, nullptr, nullptr, 0));
    EXPECT_EQ(2155u, LensLastError());
    TRVERROR_ClearError();

    ASSERT_EQ(1, machine->SetCalibParam(310.0, 300.0, 1800));
    EXPECT_EQ(1749, machine->Lens().FocusPosition());
    Answers("Ge", {"00000"});
    EXPECT_EQ(1, machine->SetEngrFokus(250.0, nullptr, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"Ro65533", "Ge", "Rd01749", "Ge"}), LensCommands());
    EXPECT_EQ(2u, CountLines("CHwKor91xxR::SetEngrFokus 250 um "));
    EXPECT_EQ(2u, CountLines("CHwKor91xxR::SetFokus 250.0 um"));
    EXPECT_EQ(1, machine->SetEngrFokus(0.0, nullptr, nullptr, 0));
    EXPECT_TRUE(LensCommands().empty());
    EXPECT_EQ(1749, machine->Lens().LensPosition());

    // Already at the focus: nothing moves.
    EXPECT_EQ(1, machine->SetRapportPos(0));
    EXPECT_TRUE(LensCommands().empty());

    // A target behind the lens: a full move back, then forward from 0.
    EXPECT_EQ(1, machine->SetDefokusPosition(49));
    EXPECT_EQ((std::vector<std::string>{"Ro65533", "Ge", "Rd01700", "Ge"}), LensCommands());
    EXPECT_EQ(1700, machine->Lens().LensPosition());
    EXPECT_EQ(0u, LensLastError());
}

TEST_F(Kor91xxRTest, FiveMissingStepsOrMoreFailTheMove)
{
    ASSERT_EQ(1, machine->SetCalibParam(300.0, 300.0, 1800));
    Answers("Ge", {"00000"});
    ASSERT_EQ(1, machine->SetRapportPos(1));
    LensCommands();
    struct Case {
        const char* answer;
        BOOL result;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"00000", 1, {"Rd00100", "Ge"}},
        {"00003", 1, {"Rd00100", "Ge", "Qu"}},
        {"00007", 0, {"Rd00100", "Ge"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Answers("Ge", {c.answer});
        EXPECT_EQ(c.result, machine->LenseMove(100, 1));
        EXPECT_EQ(c.commands, LensCommands());
        EXPECT_EQ(c.result, machine->Lens().LensPositionValid());
    }

    // The position is not valid now: the next forward move waits 5 s on 4514 and records 2003.
    TRVERROR_ClearError();
    const uint64_t start = sim.Clock().Elapsed() / 1000000;
    EXPECT_EQ(0, machine->LenseMove(100, 1));
    EXPECT_GE(sim.Clock().Elapsed() / 1000000 - start, 5000u);
    EXPECT_EQ(2003u, LensLastError());
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(4514u, Shown().back().first);
    EXPECT_TRUE(LensCommands().empty());
}

// The profile of the driver's application object, with the converted-machine entry given.
class ConvertedMachineTest : public DriverTest {
protected:
    ConvertedMachineTest() { app.SetRegistryKey("TarvoTrv"); }
    ~ConvertedMachineTest() override
    {
        // Every case leaves the entry as it found it: missing.
        WriteEntry(nullptr);
    }
    void WriteEntry(const char* text)
    {
        const LPCSTR saved = app.m_pszProfileName;
        app.m_pszProfileName = "Settings";
        app.WriteProfileString("1GlobalSettings", "IsKOR7000R8000Upgr", text);
        app.m_pszProfileName = saved;
    }

    CWinApp app{"TRVDRIVER.DLL"};
};

TEST_F(ConvertedMachineTest, TheEntryIsReadOnceAsANumber)
{
    struct Case {
        const char* text;
        bool converted;
    };
    for (const Case& c : {Case{nullptr, false}, Case{"0", false}, Case{"1", true}, Case{"abc", false}}) {
        SCOPED_TRACE(c.text == nullptr ? "missing" : c.text);
        WriteEntry(c.text);
        CHwKor91xxR machine;
        EXPECT_EQ(c.converted, machine.IsConvertedMachine());
    }
}

TEST_F(ConvertedMachineTest, AConvertedMachineAlwaysSendsTheMoveToTheFocus)
{
    WriteEntry("1");
    testing_support::ControllerModel controller{sim, testing_support::ControllerModel::Frames::k8000};
    auto owned = std::make_unique<CHwKor91xxR>();
    CHwKor91xxR* machine = owned.get();
    trvdriver::State().device = std::move(owned);
    machine->SetEmulation(0);
    controller.SetAnswer("Ge", "00000");
    controller.SetAnswer("St", StatusAnswer(0));
    ASSERT_EQ(1, machine->SetCalibParam(300.0, 300.0, 1800));
    ASSERT_EQ(1, machine->SetRapportPos(1));
    ASSERT_EQ(1, machine->SetRapportPos(0));
    ASSERT_EQ(1800, machine->Lens().LensPosition());
    const size_t before = controller.Received().size();
    EXPECT_EQ(1, machine->SetRapportPos(0));
    const auto received = controller.Received();
    EXPECT_EQ((std::vector<std::string>{"St", "Rd00000", "Ge"}),
              std::vector<std::string>(received.begin() + static_cast<long>(before), received.end()));
}

}  // namespace
}  // namespace trvdriver_test
