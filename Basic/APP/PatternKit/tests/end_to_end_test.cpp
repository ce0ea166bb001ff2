// A front end's sequence on a design of two packages and four screens: select everything, toggle
// the current package's picture and screens, build the list of every screen model, ask whether
// the picture is selected.
#include <new>

#include "Basic/APP/PatternKit/tests/KitDesign.h"
#include "testing/fwhost/LiveObjects.h"

using namespace kittest;

namespace {

// Makes four PatternKit calls in a row on one KitDesign and compares the pattern's log as a single
// sequence, which fixes the calls and their order across objects. The data of two events, the
// returned list and the picture's state are checked after that. The design lives in an inner
// block, because the live-object count can reach 0 only once the design and its host are gone.
TEST(PatternKitEndToEnd, FrontEndSequence)
{
    {
        KitDesign design(2, 4);
        design.masks->names = {"Mask"};
        design.pattern->currentPackage = 1;
        design.colorInfo->currentColorway = 0;
        // In package 0, screens 1 to 3 get positions 1 to 3 and screen 0 none; in package 1 only
        // screen 2 gets a model, at position 0.
        for (USHORT s = 1; s < 4; ++s)
            design.Model(s, 0, static_cast<short>(s));
        design.Model(2, 1, 0);
        design.Container(1).picturePosition = 1;
        // The key is package 1, position 1: the current package's picture. The last query still
        // expects true, although the toggle passes SelectStatus_Off for the picture.
        design.pattern->selected[{1, 1}] = SelectStatus_On;

        SelectAllPictureScreensMasks(design.pattern, 1);
        const USHORT screens[] = {2, 3};
        TogglePictureAndScreensOfCurrentPackage(design.pattern, SelectStatus_Off, SelectStatus_On, 2, screens, 1);
        _ModelPosition* list = nullptr;
        const USHORT count = GetArrayForScreensOnInAllPackages(design.pattern, &list, 3, DisplayMode_Overlay);
        const bool selected = IsPictureSelected(design.pattern);

        const std::string select = "Event(" + std::to_string(ObserverEvent_MultipleSelectModel) + ")";
        const std::string before = "Event(" + std::to_string(ObserverEvent_BeforeDocChanged) + ")";
        const std::string toggle = "Event(" + std::to_string(ObserverEvent_MultipleToggleModel) + ")";
        // Package 0 is finished, its select event included, before package 1 starts; the toggle
        // sends BeforeDocChanged ahead of its first change.
        EXPECT_EQ(design.pattern->log,
                  (std::vector<std::string>{
                      "picture select 0 1 1", "SelectScreen(0, 0, 1, 0)", "SelectScreen(0, 1, 1, 0)",
                      "SelectScreen(0, 2, 1, 0)", "SelectScreen(0, 3, 1, 0)", "SelectMask(0, 1, 0)", select,
                      "picture select 1 1 1", "SelectScreen(1, 0, 1, 0)", "SelectScreen(1, 1, 1, 0)",
                      "SelectScreen(1, 2, 1, 0)", "SelectScreen(1, 3, 1, 0)", select, before,
                      "picture toggle 1 0 0", "toggle 2 1 1 0", "toggle 3 1 1 0", toggle,
                      "UpdateStructForOverlayCalc(1)", "SetAlternativeBlendOpacity(3)",
                      "SetAlternativeDisplayMode(1)", "IsModelSelected(1, 1)"}));
        // Two selects, the announcement and the toggle make four, so index 1 is package 1's select
        // and index 3 the toggle.
        ASSERT_EQ(design.pattern->events.size(), 4u);
        const std::vector<uint8_t>& package1 = design.pattern->events[1].data;
        EXPECT_EQ(Read<int32_t>(package1, 12), 2);  // screen 0 has no model in package 1
        EXPECT_EQ(Read<int32_t>(package1, 16), 2);
        EXPECT_EQ(Read<int32_t>(package1, 20), 1);
        EXPECT_EQ(Read<int32_t>(package1, 24), 2);
        const std::vector<uint8_t>& toggled = design.pattern->events[3].data;
        // The bytes follow the call: package 1, picture off (0), screens on (1), a count of 2,
        // then screens 2 and 3 from offset 8.
        EXPECT_EQ(Read<uint16_t>(toggled, 0), 1);
        EXPECT_EQ(toggled[2], 0);
        EXPECT_EQ(toggled[3], 1);
        EXPECT_EQ(Read<uint16_t>(toggled, 4), 2);
        EXPECT_EQ(Read<uint16_t>(toggled, 8), 2);
        EXPECT_EQ(Read<uint16_t>(toggled, 10), 3);

        ASSERT_EQ(count, 5);
        const std::vector<std::pair<int, int>> expected = {{0, 0xFFFF}, {0, 1}, {0, 2}, {0, 3}, {1, 0}};
        for (USHORT i = 0; i < count; ++i)
            EXPECT_EQ(std::make_pair(int(list[i].usPackageNr), int(list[i].usModelPosition)), expected[i]) << i;
        ::operator delete(list);
        EXPECT_TRUE(selected);
    }
    EXPECT_EQ(FwLiveObjects(), 0);
}

}  // namespace
