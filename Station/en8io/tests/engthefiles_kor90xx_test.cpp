// The job of the KOR90xx laser engravers (types 38, 40, 41): its start distances and its cooling
// and modulator checks every 20th row, on the recording machine behind the real facade.
#include "Station/en8io/tests/engthefiles_fixture.h"

#include <map>

#include "Station/en8io/EngTheFilesKOR90xx.h"

namespace engthefiles_test {
namespace {

using testing_support::HwViewCall;

class Kor90xxTest : public EngTheFilesTest {
protected:
    ~Kor90xxTest() override { en8io::State().outputRow = nullptr; }
};

TEST_F(Kor90xxTest, TheStartDistanceFollowsThePanelStates)
{
    HDWSETUP_SetSetupValue(10, 30.0);
    HDWSETUP_SetSetupValue(131, 40.0);
    HDWSETUP_SetSetupValue(132, 50.0);
    setup.dbScreenPosition = 5.0;
    struct Case {
        WORD type;
        std::vector<DWORD> set;  // panel states set
        BOOL read;               // the states were read
        double distance;
    };
    const Case cases[] = {
        {38, {14}, 1, 55.0}, {41, {12}, 1, 45.0}, {38, {12}, 1, 35.0}, {41, {12, 14}, 1, 55.0},
        {40, {}, 1, 35.0},   {41, {14}, 0, 35.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.set.size() << " " << c.read);
        RecordingMachine& machine = StartRecording({2, 2, c.type});
        *en8io::State().setup = setup;
        testing_support::RecordingController& panel = machine.UseController();
        panel.states.assign(20, 0);
        for (DWORD s : c.set)
            panel.states[s] = 1;
        panel.result = c.read;
        machine.ClearCalls();
        const size_t mark = window.Calls().size();
        CEngTheFilesKOR90xx_EL8000 job;
        EXPECT_EQ(1, job.MoveToEngStartXPosition());
        std::vector<std::string> moves;
        for (const auto& call : machine.Calls())
            if (call.operation == "SetSMSpeedHigh" || call.operation == "GoDefinedDirection" ||
                call.operation == "GetButtonLED")
                moves.push_back(call.operation + "(" + call.arguments + ")");
        const std::vector<std::string> expected = {
            "GetButtonLED(20)",
            "SetSMSpeedHigh(1)",
            "GoDefinedDirection(" + FormatArguments(1, c.distance, 1) + ")",
            "SetSMSpeedHigh(0)",
        };
        EXPECT_EQ(expected, moves);
        size_t shown = 0;
        for (size_t i = mark; i < window.Calls().size(); ++i)
            shown += window.Calls()[i].kind == HwViewCall::Kind::kShow && window.Calls()[i].messageId == 3002 ? 1 : 0;
        EXPECT_EQ(1u, shown);
        TRVEN8IO_ClearEn8io();
    }
}

// Row 20's checks over the three results: only all good passes; otherwise the row loop sends
// message 11 with the failing check's error, clears it and goes on to the end of the file.
TEST_F(Kor90xxTest, CoolingChecksPassOnlyWhenAllThreeHold)
{
    struct Case {
        BOOL temperature, flow, modulator;
    };
    const Case cases[] = {{1, 1, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.temperature << c.flow << c.modulator);
        RecordingMachine& machine = StartRecording({2, 2, 38});
        HDWSETUP_SetSetupValue(111, 100);
        HDWSETUP_SetSetupValue(112, 0);
        HDWSETUP_SetSetupValue(113, 80);
        HDWSETUP_SetSetupValue(115, 150);
        HDWSETUP_SetSetupValue(130, 300);
        machine.UseController().states.assign(20, 0);
        machine.Script("CheckCoolingWaterTemperature", c.temperature);
        machine.Script("CheckCoolingWaterFlow", c.flow);
        machine.Script("IsAOMVoltageValid", c.modulator);
        // A failing check records its error, as the machine's checks do.
        const std::map<std::string, DWORD> errors = {
            {"CheckCoolingWaterTemperature", 2125}, {"CheckCoolingWaterFlow", 2126}, {"IsAOMVoltageValid", 2127}};
        std::map<std::string, BOOL> results = {{"CheckCoolingWaterTemperature", c.temperature},
                                               {"CheckCoolingWaterFlow", c.flow},
                                               {"IsAOMVoltageValid", c.modulator}};
        DWORD lastRecorded = 0;
        int checks = 0;
        machine.OnCall([&](const RecordingMachine::Call& call) {
            auto at = errors.find(call.operation);
            if (at == errors.end())
                return;
            ++checks;
            if (results[call.operation] == 0) {
                TRVERROR_SetLastDebugError(at->second, "", __FILE__, __LINE__);
                lastRecorded = at->second;
            }
        });
        DesignSpec spec;
        spec.rows.assign(32, PackRow(32, [](DWORD p) { return p % 3 == 0; }));
        spec.width = 3.2;
        AddFile(spec);
        const int result = Engrave();
        machine.OnCall(nullptr);
        EXPECT_EQ(1, result) << TRVERROR_GetLastError();
        const std::vector<double> shown = ValuesOf(en8io::kMsgShowMessage);
        if (c.temperature && c.flow && c.modulator) {
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_EQ(std::vector<double>{static_cast<double>(lastRecorded)}, shown);
        }
        // Rows 20 (of 32): each check once.
        EXPECT_EQ(3, checks);
        EXPECT_EQ(32u, CountOf(machine, "RXA_DoOneRow") - 3) << "every row out (the counter's 3 aside)";
        TRVEN8IO_ClearEn8io();
        for (HTRV h : handles)
            TRVFILE_DeleteHandle(h);
        handles.clear();
        setup.wFileCount = 0;
        Messages().clear();
    }
}

// A whole run on type 38: the laser power from the one rule (file power 50 of 100 % rated 80 %,
// day 150 of 300: 4.5 V), and the checks at output rows 20, 40, ...
TEST_F(Kor90xxTest, TheRunSetsTheLaserPowerAndChecksEveryTwentiethRow)
{
    RecordingMachine& machine = StartRecording({2, 2, 38});
    HDWSETUP_SetSetupValue(111, 100);
    HDWSETUP_SetSetupValue(112, 0);
    HDWSETUP_SetSetupValue(113, 80);
    HDWSETUP_SetSetupValue(115, 150);
    HDWSETUP_SetSetupValue(130, 300);
    machine.UseController().states.assign(20, 0);
    std::vector<int> checkedAfter;
    int rows = -3;  // the counter's three rows first
    machine.OnCall([&](const RecordingMachine::Call& call) {
        if (call.operation == "RXA_DoOneRow")
            ++rows;
        else if (call.operation == "CheckCoolingWaterTemperature")
            checkedAfter.push_back(rows);
    });
    DesignSpec spec;
    spec.rows.assign(100, PackRow(32, [](DWORD p) { return p % 3 == 0; }));
    spec.repeatWidth = 10.0;
    spec.width = 10.0;
    spec.laserPower = 50.0;
    AddFile(spec);
    EXPECT_EQ(1, Engrave()) << TRVERROR_GetLastError();
    machine.OnCall(nullptr);
    // The check of row k runs before row k goes out.
    EXPECT_EQ((std::vector<int>{19, 39, 59, 79, 99}), checkedAfter);
    EXPECT_EQ(std::vector<std::string>{FormatArguments(4.5)}, ArgumentsOf(machine, "SetPlotPowerVoltage"));
    EXPECT_EQ(5u, CountOf(machine, "CheckCoolingWaterFlow"));
    EXPECT_EQ(5u, CountOf(machine, "IsAOMVoltageValid"));
}

}  // namespace
}  // namespace engthefiles_test
