// A screen and the calibration data bank: taking a production over, checking against it, and the
// graphs a change of the number of shades brings.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/ScreenInfoTestSupport.h"

namespace {

using namespace screeninfotest;

// Logged when the bank's graph does not hold one value for each shade above 0. A screen of 256
// shades takes 255 values, so the 300 values of the first test bring it once.
constexpr const char* kWrongGraphSize = "Warning: Wrong graph size in the calibration data bank !";

COmbraBSTR Name(const char* text)
{
    return COmbraBSTR(text);
}

// A bank graph whose values tell their index apart from any ramp.
std::vector<USHORT> BankGraph(int count)
{
    // Value i is 1000 + 3 * i: index 0 gives 1000, index 199 gives 1597 and index 254 gives 1762.
    // The tests rely on this to see which bank value landed in which graph entry.
    std::vector<USHORT> graph(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        graph[static_cast<size_t>(i)] = static_cast<USHORT>(1000 + 3 * i);
    return graph;
}

// The default of 255 values is one for each shade of a 256-shade screen except shade 0, which the
// bank's graph leaves out. Resolutions and angle are binary fractions such as 25.5 and 37.5, so
// they go from float to double without rounding and can be compared exactly.
FakeCalibrator::Production Production(int graphSize = 255)
{
    FakeCalibrator::Production p;
    p.screenType = ScreenLack;
    p.device = DeviceEngraver;
    p.mesh = 120;
    p.hres = 25.5f;
    p.vres = 30.25f;
    p.angle = 37.5f;
    p.size = 54.0f;
    p.mode = RST_TYPE_MAGENTA;
    p.correction = RasterCorrRaster;
    p.level = 100;
    p.graph = BankGraph(graphSize);
    return p;
}

TEST(ScreenInfoCalibrator, TakingAProductionOverSetsEveryValue)
{
    ScreenHost host;
    host.calibrator->productions["PP 1"] = Production(300);
    // The bank holds the approval inverted: notApproved 0 has to arrive as an approved screen, 1
    // as one that is not. Running both keeps a constant result from passing.
    for (BYTE notApproved : {BYTE(0), BYTE(1)}) {
        host.calibrator->productions["PP 1"].notApproved = notApproved;
        auto screen = host.Make(3, 256);
        ASSERT_TRUE(screen);
        host.design.host.logger->Clear();
        // The device is moved away from the engraver first, so the DeviceEngraver expected below
        // can come only from the bank.
        screen->SetDevice(DevicePlotter);
        screen->SetPPDataFromCalibrator(Name("PP 1"));
        EXPECT_EQ(host.design.host.logger->CountOf(kWrongGraphSize), 1);
        EXPECT_EQ(screen->GetDevice(), DeviceEngraver);
        EXPECT_EQ(screen->GetScreenType(), ScreenLack);
        EXPECT_EQ(screen->GetMesh(), 120u);
        EXPECT_EQ(screen->GetPPApproved(), notApproved == 0);
        EXPECT_EQ(ProductionOf(*screen), "PP 1");
        unsigned short outputable = 0;
        screen->GetOutputable(&outputable);
        EXPECT_NE(outputable, 0);
        double value = 0;
        screen->GetOutputHRes(&value);
        EXPECT_EQ(value, 25.5);
        screen->GetRasterAngle(&value);
        EXPECT_EQ(value, 37.5);
        std::vector<uint16_t> expected(256, 0);
        const std::vector<USHORT> bank = BankGraph(300);
        // Entry 0 stays 0 and the bank's values start at entry 1: entry 1 becomes 1000 and entry
        // 255 becomes 1762. The 45 values from bank index 255 on have no shade to go to and are
        // dropped.
        std::copy(bank.begin(), bank.begin() + 255, expected.begin() + 1);
        EXPECT_EQ(CurrentGraphOf(*screen), expected);

        // The production still has its 300 values here while the screen holds 255 of them. The
        // check has to report a match all the same, so surplus bank values do not count as a
        // difference.
        screen->CheckPPData();
        EXPECT_EQ(screen->GetPPStatus(), ePPCorrect);
        EXPECT_EQ(ProductionOf(*screen), "PP 1");
        EXPECT_EQ(WrongPPOf(*screen), "");
        host.End(screen);
    }
}

TEST(ScreenInfoCalibrator, CheckTellsMatchMismatchAndUnknown)
{
    // Each change runs on a screen that has just taken PP 1 over, so it is the one difference from
    // the bank. On a mismatch the screen moves to the next free production number and keeps the
    // old name as the wrong one. A match or an unknown production leaves the name alone and the
    // wrong name empty.
    struct Case {
        const char* what;
        bool bankKnowsPP2;
        std::function<void(CScreenInfo&)> change;
        _EPPStatus status;
        const char* production;
        const char* wrong;
    };
    const Case cases[] = {
        {"unchanged", false, [](CScreenInfo&) {}, ePPCorrect, "PP 1", ""},
        {"mesh", false, [](CScreenInfo& s) { s.SetScreen(s.GetScreenType(), s.GetMesh() + 1); }, ePPDataMissmatch,
         "PP 2", "PP 1"},
        {"mesh, PP 2 known", true, [](CScreenInfo& s) { s.SetScreen(s.GetScreenType(), 7); }, ePPDataMissmatch,
         "PP 3", "PP 1"},
        {"approval", false, [](CScreenInfo& s) { s.SetPPApproved(!s.GetPPApproved()); }, ePPDataMissmatch, "PP 2",
         "PP 1"},
        {"vertical resolution", false, [](CScreenInfo& s) { s.SetOutputVRes(30.5); }, ePPDataMissmatch, "PP 2",
         "PP 1"},
        {"angle", false, [](CScreenInfo& s) { s.SetRasterParameter(37.25, 54, RST_TYPE_MAGENTA, RasterCorrRaster, 100); },
         ePPDataMissmatch, "PP 2", "PP 1"},
        {"one graph value", false,
         [](CScreenInfo& s) {
             // Entry 200 holds bank index 199, which is 1597. Raising it to 1598 is the smallest
             // possible difference, so the comparison may not allow any tolerance.
             std::vector<uint16_t> graph = CurrentGraphOf(s);
             graph[200] += 1;
             s.SetRasterGraph(static_cast<int>(graph.size()), graph.data());
         },
         ePPDataMissmatch, "PP 2", "PP 1"},
        {"unknown production", false, [](CScreenInfo& s) { s.SetProductionName(COmbraBSTR("PP 9")); }, ePPNotFound,
         "PP 9", ""},
    };
    ScreenHost host;
    host.calibrator->productions["PP 1"] = Production();
    for (const Case& c : cases) {
        // The bank is shared by all cases, so PP 2 is taken out before each one and put back only
        // where the case asks for it. With PP 2 free, PP 1 is renamed to PP 2; with PP 2 taken,
        // the search goes on to PP 3.
        host.calibrator->productions.erase("PP 2");
        if (c.bankKnowsPP2)
            host.calibrator->productions["PP 2"] = Production();
        auto screen = host.Make(3, 256);
        ASSERT_TRUE(screen);
        screen->SetPPDataFromCalibrator(Name("PP 1"));
        c.change(*screen);
        screen->CheckPPData();
        EXPECT_EQ(screen->GetPPStatus(), c.status) << c.what;
        EXPECT_EQ(ProductionOf(*screen), c.production) << c.what;
        EXPECT_EQ(WrongPPOf(*screen), c.wrong) << c.what;
        host.End(screen);
    }
}

TEST(ScreenInfoCalibrator, TwoLevelScreensCompareTheRoundedLevelNotTheGraph)
{
    ScreenHost host;
    FakeCalibrator::Production p = Production();
    // The sets hold the level as a percentage below 100, so the rounding is shown at 64.
    p.mode = RST_TYPE_TWOLEVEL;
    p.level = 64;
    host.calibrator->productions["PP 1"] = p;
    auto screen = host.Make(3, 256);
    ASSERT_TRUE(screen);
    screen->SetPPDataFromCalibrator(Name("PP 1"));
    // 63.6 rounds to 64, the level in the bank, so this counts as equal.
    screen->SetRasterParameter(37.5, 54, RST_TYPE_TWOLEVEL, RasterCorrRaster, 63.6);
    // The default graph replaces the one taken from the bank. In the magenta mode a single changed
    // graph value is already a mismatch, so the ePPCorrect below shows that the two-level mode
    // leaves the graph out.
    screen->SetDefaultRasterGraph(256);
    screen->CheckPPData();
    EXPECT_EQ(screen->GetPPStatus(), ePPCorrect);
    // 63.4 rounds to 63 instead of 64. Nothing else has changed since the check that matched, so
    // the level alone causes the mismatch.
    screen->SetRasterParameter(37.5, 54, RST_TYPE_TWOLEVEL, RasterCorrRaster, 63.4);
    screen->CheckPPData();
    EXPECT_EQ(screen->GetPPStatus(), ePPDataMissmatch);
    host.End(screen);
}

TEST(ScreenInfoCalibrator, ABankThatKnowsEveryNameStopsTheRenaming)
{
    ScreenHost host;
    host.calibrator->productions["PP 1"] = Production();
    auto screen = host.Make(3, 256);
    ASSERT_TRUE(screen);
    screen->SetPPDataFromCalibrator(Name("PP 1"));
    screen->SetScreen(ScreenGalvano, 1);
    host.calibrator->knowAll = true;
    // Reset after the taking over, so that the count covers the look-ups of the check alone.
    host.calibrator->lookUps = 0;
    host.design.host.logger->Clear();
    screen->CheckPPData();
    EXPECT_EQ(screen->GetPPStatus(), ePPDataMissmatch);
    EXPECT_EQ(host.calibrator->lookUps, CScreenInfo::kMaxRenameSteps);
    EXPECT_EQ(host.design.host.logger->Lines().size(), 1u);
    // The search starts at PP 1 and adds one per step, so it ends at 1 plus the limit. The screen
    // keeps that last name even though the bank claims to know it too; without the limit the
    // search would find no free name to stop at.
    EXPECT_EQ(ProductionOf(*screen), "PP " + std::to_string(1 + CScreenInfo::kMaxRenameSteps));
    EXPECT_EQ(WrongPPOf(*screen), "PP 1");
    host.End(screen);
}

TEST(ScreenInfoCalibrator, FailuresOfTheBank)
{
    ScreenHost host;
    host.calibrator->productions["PP 1"] = Production();
    auto screen = host.Make(3, 256);
    ASSERT_TRUE(screen);
    // A production without a graph: the current set gets the default graph.
    host.calibrator->productions["PP 5"] = Production();
    host.calibrator->productions["PP 5"].device = DeviceExposer;
    host.calibrator->productions["PP 5"].mesh = 77;
    host.calibrator->productions["PP 5"].graph.clear();
    screen->SetPPDataFromCalibrator(Name("PP 5"));
    EXPECT_EQ(screen->GetMesh(), 77u);
    EXPECT_EQ(CurrentGraphOf(*screen).size(), 256u);

    // An unknown production reaches the caller.
    EXPECT_EQ(Thrown([&] { screen->SetPPDataFromCalibrator(Name("nothing")); }), CALIBRATOR_E_NOPRODUCTION);
    EXPECT_EQ(screen->GetPPStatus(), ePPCorrect);  // never touched by taking over

    // A device outside the three: the steps before are kept and the set call raises.
    host.calibrator->productions["PP 7"] = Production();
    host.calibrator->productions["PP 7"].device = static_cast<_OutputDevice>(7);
    host.calibrator->productions["PP 7"].screenType = ScreenGalvano;
    EXPECT_EQ(Thrown([&] { screen->SetPPDataFromCalibrator(Name("PP 7")); }), SCREENINFO_E_NODEVICE);
    // The type and the device were stored before the error was raised and are not rolled back. A
    // caller that catches the error therefore holds a partly changed screen.
    EXPECT_EQ(screen->GetScreenType(), ScreenGalvano);
    EXPECT_EQ(screen->GetDevice(), static_cast<_OutputDevice>(7));

    // Any error but 29 reaches the caller of the check.
    screen->SetDevice(DeviceEngraver);
    screen->SetProductionName(Name("PP 1"));
    host.calibrator->failNext = 31;
    EXPECT_EQ(Thrown([&] { screen->CheckPPData(); }), 31);
    // The taking over passed this error on to its caller, but the check turns it into a status and
    // returns normally. PP 1 is in the bank, so ePPNotFound can come only from the raised error.
    host.calibrator->failNext = CALIBRATOR_E_NOPRODUCTION;
    screen->CheckPPData();
    EXPECT_EQ(screen->GetPPStatus(), ePPNotFound);
    host.End(screen);
}

TEST(ScreenInfoShades, TheCurrentSetGetsTheBanksGraphTheOthersTheDefault)
{
    ScreenHost host;
    // The recording class has to be registered before the screen is made, so that the screen's
    // three output sets are recording ones. They appear in made in the order engraver, plotter,
    // exposer.
    CComPtr<RecordingOutputParamClass> sets = RecordingOutputParamClass::Make();
    ASSERT_EQ(sets->Register(), S_OK);
    host.calibrator->productions["PP 1"] = Production();
    auto screen = host.Make(3, 256);
    ASSERT_TRUE(screen);
    screen->SetProductionName(Name("PP 1"));
    // The device decides which set is the current one, so from here on the exposer's set is the
    // one that may get the bank's graph.
    screen->SetDevice(DeviceExposer);
    // Starting from ePPNotFound makes the later ePPCorrect proof that SetNrOfShades itself wrote
    // the status.
    screen->SetPPStatus(ePPNotFound);
    for (auto& set : sets->made)
        set->calls.clear();
    screen->SetNrOfShades(2);
    EXPECT_EQ(screen->GetNrOfShades(), 2);
    EXPECT_EQ(ProtectOf(*screen), (std::vector<char>{0, 1}));
    EXPECT_EQ(MarkOf(*screen), (std::vector<char>{0, 1}));
    EXPECT_EQ(screen->GetPPStatus(), ePPCorrect);
    RecordingOutputParam& engrave = *sets->made[0];
    RecordingOutputParam& plot = *sets->made[1];
    RecordingOutputParam& expose = *sets->made[2];
    EXPECT_EQ(plot.calls, (std::vector<std::string>{"SetDefaultRasterGraph(2)"}));
    EXPECT_EQ(engrave.calls, (std::vector<std::string>{"SetDefaultRasterGraph(2)"}));
    EXPECT_EQ(expose.calls, (std::vector<std::string>{"SetRasterGraph(2, out)"}));
    // With two shades, entry 0 is 0 and the one entry left takes the last bank value, 1762, not
    // the first, 1000.
    EXPECT_EQ(expose.graph, (std::vector<USHORT>{0, BankGraph(255)[254]}));

    // Unknown production: not found, and the current set gets the default graph too.
    screen->SetProductionName(Name("PP 4"));
    expose.calls.clear();
    // An unknown name does not raise an error here as it does when a production is taken over; it
    // ends up in the status.
    screen->SetNrOfShades(256);
    EXPECT_EQ(screen->GetPPStatus(), ePPNotFound);
    EXPECT_EQ(expose.calls, (std::vector<std::string>{"SetDefaultRasterGraph(256)"}));

    // 4096 shades from a 255-value graph: stretched, from the first bank value to the last.
    screen->SetProductionName(Name("PP 1"));
    screen->SetNrOfShades(4096);
    ASSERT_EQ(expose.graph.size(), 4096u);
    EXPECT_EQ(expose.graph[0], 0);
    // The 255 bank values are spread over the 4095 entries above 0: entry 1 gets 1000 and entry
    // 4095 gets 1762.
    EXPECT_EQ(expose.graph[1], BankGraph(255)[0]);
    EXPECT_EQ(expose.graph[4095], BankGraph(255)[254]);

    // A null bank graph with a count is no graph.
    host.calibrator->productions["PP 1"].nullGraph = true;
    expose.calls.clear();
    screen->SetNrOfShades(256);
    EXPECT_EQ(expose.calls, (std::vector<std::string>{"SetDefaultRasterGraph(256)"}));

    // Fewer than 2 shades: no graph call at all.
    for (auto& set : sets->made)
        set->calls.clear();
    screen->SetNrOfShades(0);
    for (auto& set : sets->made)
        EXPECT_TRUE(set->calls.empty());
    host.End(screen);
    EXPECT_EQ(sets->Revoke(), S_OK);
}

TEST(ScreenInfoShades, WithoutABankEverySetGetsTheDefaultAndNothingElseChanges)
{
    // The argument false builds the host without a calibration bank.
    ScreenHost host(false);
    CComPtr<RecordingOutputParamClass> sets = RecordingOutputParamClass::Make();
    ASSERT_EQ(sets->Register(), S_OK);
    auto screen = host.Make(3, 256);
    ASSERT_TRUE(screen);
    const _ScreenType type = screen->GetScreenType();
    screen->SetPPDataFromCalibrator(Name("PP 1"));
    EXPECT_EQ(ProductionOf(*screen), "");
    EXPECT_EQ(screen->GetScreenType(), type);
    // The status is set by hand to a value other than ePPCorrect, so a check or a change of shades
    // that wrote it without a bank would show up.
    screen->SetPPStatus(ePPDataMissmatch);
    screen->CheckPPData();
    EXPECT_EQ(screen->GetPPStatus(), ePPDataMissmatch);
    for (auto& set : sets->made)
        set->calls.clear();
    screen->SetNrOfShades(4096);
    // This includes the set of the current device, which would get the bank's graph if there were
    // a bank.
    for (auto& set : sets->made)
        EXPECT_EQ(set->calls, (std::vector<std::string>{"SetDefaultRasterGraph(4096)"}));
    EXPECT_EQ(screen->GetPPStatus(), ePPDataMissmatch);
    host.End(screen);
    EXPECT_EQ(sets->Revoke(), S_OK);
}

}  // namespace
