// The colour info's calls on its screen info and mask info headers, seen through doubles
// registered under the headers' class ids: which packages a screen removal visits, which colour
// a screen is given, which package a mask's model leaves, and how the headers are made and ended.
#include <algorithm>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/tests/ColorInfoTestSupport.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/MaskDrawDoubles.h"

namespace colorinfotest {
namespace {

int CountOf(const std::vector<std::string>& log, const std::string& entry)
{
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

class ColorInfoOverFakeHeaders : public ColorInfoTest {
protected:
    void SetUp() override
    {
        screensClass = InstanceClass::Register(CLSID_ScreenInfoHeader, screens->GetUnknown());
        masksClass = InstanceClass::Register(CLSID_MaskInfoHeader, masks->GetUnknown());
        ASSERT_TRUE(screensClass && masksClass);
        ColorInfoTest::SetUp();
    }
    void TearDown() override
    {
        ColorInfoTest::TearDown();
        EXPECT_EQ(screensClass->Revoke(), S_OK);
        EXPECT_EQ(masksClass->Revoke(), S_OK);
    }

    CComPtr<FakeScreenInfo> screens = FakeScreenInfo::Make();
    CComPtr<FakeMaskInfoHeader> masks = FakeMaskInfoHeader::Make();
    CComPtr<InstanceClass> screensClass, masksClass;
};

TEST_F(ColorInfoOverFakeHeaders, TheHeadersAreMadeForThePatternAndEndedWithTheColourInfo)
{
    EXPECT_EQ(screens->created.pIPattern, static_cast<IPattern*>(pattern.p));
    EXPECT_EQ(screens->created.pIColorInfo, colorInfo.p);
    EXPECT_EQ(masks->created.pIPattern, static_cast<IPattern*>(pattern.p));
    EXPECT_EQ(masks->created.pIColorInfo, colorInfo.p);
    pattern->colorInfo.Release();
    End(colorInfo);
    for (const auto* calls : {&screens->calls, &masks->calls}) {
        EXPECT_EQ(CountOf(*calls, "Destroy"), 1);
        EXPECT_EQ(CountOf(*calls, "FinalDestroy"), 1);
    }
}

TEST_F(ColorInfoOverFakeHeaders, RemovingAScreenVisitsThePackageThatMovesIntoARemovedOnesPlace)
{
    // Screen 1 is in packages 0, 1 and 2; packages 1 and 2 hold nothing else. Package 2 either
    // has no picture either, so that it goes too after moving to 1, or has one, so that only its
    // model goes.
    for (USHORT picturesOf2 : {0, 1}) {
        SCOPED_TRACE(picturesOf2 ? "package 2 has a picture" : "package 2 holds only the screen");
        pattern->SetNrOfPackages(3);
        while (Screens(colorInfo) < 2)
            AddScreen(colorInfo);
        pattern->containers[2]->pictures = picturesOf2;
        screens->positions = {{{1, 0}, 5}, {{1, 1}, 0}, {{1, 2}, 3}};
        screens->screensOfPackage = {{1, 1}, {2, 1}};
        pattern->log.clear();
        screens->calls.clear();
        ASSERT_EQ(colorInfo->RemoveScreen(0, 1), S_OK) << WhereOf(colorInfo);
        // The package that moved into place 1 is asked for its model at 1, not skipped.
        if (picturesOf2 == 0) {
            EXPECT_EQ(CountOf(pattern->log, "RemovePackage(1)"), 2);
            EXPECT_EQ(pattern->containers.size(), 1u);
        } else {
            EXPECT_EQ(CountOf(pattern->log, "RemovePackage(1)"), 1);
            ASSERT_EQ(pattern->containers.size(), 2u);
            // Its model at its new place is the table's (1, 1) entry.
            EXPECT_EQ(pattern->containers[1]->removed, std::vector<USHORT>{0});
        }
        EXPECT_EQ(pattern->containers[0]->removed, std::vector<USHORT>{5});
        EXPECT_EQ(CountOf(screens->calls, "RemoveScreen 1"), 1);
        EXPECT_EQ(Screens(colorInfo), 1);
        pattern->containers[0]->removed.clear();
    }
}

TEST_F(ColorInfoOverFakeHeaders, SetColorGivesTheScreenItsNewColourAndANonScreenNothing)
{
    AddScreen(colorInfo, 0x000000);
    AddScreen(colorInfo, 0x000000);
    // A new screen gets its colour from the current colourway.
    EXPECT_EQ(CountOf(screens->calls, "SetBaseColor 1 000000"), 1);
    CComPtr<IBaseColor> red = MakeBaseColor();
    red->SetRGBColor(0xFF0000);
    screens->calls.clear();
    ASSERT_EQ(colorInfo->SetColor(1, red), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(screens->calls, std::vector<std::string>{"SetBaseColor 1 ff0000"});
    screens->calls.clear();
    ASSERT_EQ(colorInfo->SetColor(2, red), S_OK) << WhereOf(colorInfo);
    EXPECT_TRUE(screens->calls.empty());
}

TEST_F(ColorInfoOverFakeHeaders, AnAlphaMaskGoesIntoItsPackageAndItsModelLeavesFromThere)
{
    pattern->SetNrOfPackages(3);
    ASSERT_EQ(colorInfo->AddMask(TRUE, ModelType_AlphaMask, 0, 2), S_OK) << WhereOf(colorInfo);
    ASSERT_EQ(pattern->containers[2]->added.size(), 1u);
    EXPECT_TRUE(pattern->containers[0]->added.empty());
    const USHORT model = static_cast<USHORT>(pattern->containers[2]->models.size() - 1);
    EXPECT_EQ(masks->calls,
              (std::vector<std::string>{"AddMask " + std::to_string(model), "SetPackageNrForAlphaMask 0 2"}));
    masks->modelOfMask[0] = static_cast<short>(model);
    masks->packageOfMask[0] = 2;
    masks->calls.clear();
    ASSERT_EQ(colorInfo->RemoveMask(0), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(pattern->containers[2]->removed, std::vector<USHORT>{model});
    EXPECT_TRUE(pattern->containers[0]->removed.empty());
    EXPECT_EQ(masks->calls, std::vector<std::string>{"RemoveMask 0"});
    EXPECT_EQ(sink->Last(ObserverEvent_RemoveMask), (Bytes{0, 0, 2, 0}));
}

}  // namespace
}  // namespace colorinfotest
