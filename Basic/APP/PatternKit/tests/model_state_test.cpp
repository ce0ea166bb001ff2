// Shade colours by the simple rule and through the simulation, the model state helpers and the
// quick-mask clean-up, on the pattern doubles.
#include "Basic/APP/PatternKit/tests/KitDesign.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/FakeSimulation.h"

using namespace kittest;

namespace {

// Colours are packed with red in the lowest byte, green in the second and blue in the third, so
// 0x000000FF is pure red.
constexpr unsigned int kWhite = 0x00FFFFFF;
constexpr unsigned int kRed = 0x000000FF;

unsigned int Rgb(unsigned int r, unsigned int g, unsigned int b)
{
    // The shifts bind tighter than the bitwise or, so no brackets are needed. Each part must lie
    // in 0 to 255, or it would spill into the next colour's byte.
    return r | g << 8 | b << 16;
}

// The fake halftone's toRGB: red = density, green = 255 - density, blue = density / 2.
unsigned int FakeToRgb(int density)
{
    // Masking keeps each part inside its byte. Density 17, for example, gives red 17, green 238
    // and blue 8, as 17 / 2 drops the half.
    return Rgb(static_cast<unsigned int>(density) & 0xFF, static_cast<unsigned int>(255 - density) & 0xFF,
               static_cast<unsigned int>(density / 2) & 0xFF);
}

FakeSimulation& Simulation()
{
    // The cast checks nothing at run time and is right only while the fake stands in as the
    // complex simulation. The tests therefore build their KitDesign before they call this.
    return *static_cast<FakeSimulation*>(DllGetSimulation(OverlayCalcMethod_Complex));
}

TEST(PatternKitShades, SimpleRule)
{
    // From white to this colour red falls by 255, green falls by 55 and blue stays, so each row
    // exercises three different slopes. For shade 128 of 256 the red step is 127.5, cut to 127,
    // and the green step 27.5, cut to 27, which gives (128, 228, 255). With two shades the same
    // formula would stop halfway at shade 1, hence the separate rule that returns the colour
    // itself. Shade 255 of 256 ends at (1, 201, 255).
    const unsigned int cyan = Rgb(0, 200, 255);
    struct Case {
        int shade, shades;
        unsigned int expected;
    } cases[] = {
        {0, 2, kWhite},
        {1, 2, cyan},  // the darker of two shades is C itself
        {0, 256, kWhite},
        {128, 256, Rgb(128, 255 + (200 - 255) * 128 / 256, 255)},
        {255, 256, Rgb(255 - 255 * 255 / 256, 255 + (200 - 255) * 255 / 256, 255)},  // one step short of C
        {3, 4, Rgb(255 - 255 * 3 / 4, 255 - 55 * 3 / 4, 255)},
        {0, 0, kWhite},  // no shades: the white, no division
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimpleShadeColor(kWhite, cyan, c.shade, c.shades), c.expected) << c.shade << "/" << c.shades;
    // Pure red, shade 128 of 256: green 255 + (0 - 255) * 128 / 256 = 128 (truncated toward zero).
    EXPECT_EQ(SimpleShadeColor(kWhite, kRed, 128, 256), Rgb(255, 128, 128));
    // A darker white than colour rounds toward zero on the other side too.
    EXPECT_EQ(SimpleShadeColor(0, 0x00FFFFFF, 1, 3), Rgb(85, 85, 85));
}

TEST(PatternKitShades, NoShadesGiveNoArray)
{
    KitDesign design;
    for (char withShade0 : {char(0), char(1)}) {
        int count = -5;
        // The pointer starts out non-null and the count negative, so the null and the 0 checked
        // below must have been written by the call. The address is never read through.
        unsigned int* colors = reinterpret_cast<unsigned int*>(&count);
        GetRGBArrayFromXYZColor(50, 50, 50, OverlayCalcMethod_Simple, 0, withShade0, &count, &colors);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(colors, nullptr);
    }
    int count = -5;
    unsigned int* colors = nullptr;
    // One shade without shade 0 leaves 1 - 1 = 0 colours, which takes the same empty result on the
    // simulation path.
    GetRGBArrayFromXYZColor(50, 50, 50, OverlayCalcMethod_Complex, 1, 0, &count, &colors);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(colors, nullptr);
}

TEST(PatternKitShades, SimulationPathUsesOneHalftoneAndGivesItBack)
{
    KitDesign design;
    FakeSimulation& simulation = Simulation();
    // The simulation's counters may already hold work from other tests, so the test compares with
    // these starting values and not with fixed totals.
    const int madeBefore = simulation.HalftonesMade();
    const size_t destroyedBefore = simulation.DestroyedXYZs().size();

    int count = 0;
    unsigned int* colors = nullptr;
    GetRGBArrayFromXYZColor(10, 20, 30, OverlayCalcMethod_Complex, 4, 1, &count, &colors);
    ASSERT_EQ(count, 4);
    ASSERT_NE(colors, nullptr);
    // With four shades the density is the shade number itself, 0 to 3; it is not stretched to 255
    // as it is with two shades.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colors[i], FakeToRgb(i)) << i;
    // The array belongs to the caller and comes from the COM task allocator, so it must go back
    // through CoTaskMemFree.
    CoTaskMemFree(colors);

    // One halftone served all four shades, and none is still held after the call.
    EXPECT_EQ(simulation.HalftonesMade(), madeBefore + 1);
    EXPECT_EQ(simulation.HalftonesHeld(), 0u);
    const auto destroyed = simulation.DestroyedXYZs();
    ASSERT_EQ(destroyed.size(), destroyedBefore + 1);
    // Each destroyed halftone leaves the list of colours it was set to. A single triple means that
    // the colour was set once, not again for each shade.
    EXPECT_EQ(destroyed.back(), (std::vector<std::vector<float>>{{10, 20, 30}}));  // setXYZ once

    // Two shades: shade 1 takes density 255; without shade 0 only it is stored.
    GetRGBArrayFromXYZColor(1, 2, 3, OverlayCalcMethod_Complex, 2, 1, &count, &colors);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(colors[0], FakeToRgb(0));
    EXPECT_EQ(colors[1], FakeToRgb(255));
    CoTaskMemFree(colors);
    // The count reports the colours stored, not the shades asked for: two shades without shade 0
    // give one entry.
    GetRGBArrayFromXYZColor(1, 2, 3, OverlayCalcMethod_Complex, 2, 0, &count, &colors);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(colors[0], FakeToRgb(255));
    CoTaskMemFree(colors);
    EXPECT_EQ(simulation.HalftonesHeld(), 0u);
}

TEST(PatternKitShades, ScreenShadesThroughThePattern)
{
    KitDesign design;
    design.pattern->overlayCalcMethod = OverlayCalcMethod_Complex;
    design.Screens().colors[3] = {5, 6, 7};
    design.Screens().shades[3] = 256;

    int count = 0;
    unsigned int* colors = nullptr;
    GetRGBArrayFromScreenNr(design.pattern, 3, 0, &count, &colors);
    // Shade 0 is left out, so index i holds shade i + 1: index 0 has density 1 and index 254 has
    // density 255.
    ASSERT_EQ(count, 255);
    EXPECT_EQ(colors[0], FakeToRgb(1));
    EXPECT_EQ(colors[254], FakeToRgb(255));
    CoTaskMemFree(colors);
    // The halftone was set to the colour stored for screen 3, which shows that the screen's own
    // values reach the simulation.
    EXPECT_EQ(Simulation().DestroyedXYZs().back(), (std::vector<std::vector<float>>{{5, 6, 7}}));

    unsigned int color = 0;
    // Shade 300 is limited to 255, the last of the 256 shades.
    GetRGBColorFromShadeNr(design.pattern, 3, 300, &color);  // beyond the last: the last
    EXPECT_EQ(color, FakeToRgb(255));
    GetRGBColorFromShadeNr(design.pattern, 3, 17, &color);
    EXPECT_EQ(color, FakeToRgb(17));
    // With two shades, shade 1 is the full density 255 and not density 1.
    design.Screens().shades[3] = 2;
    GetRGBColorFromShadeNr(design.pattern, 3, 1, &color);
    EXPECT_EQ(color, FakeToRgb(255));
    EXPECT_EQ(Simulation().HalftonesHeld(), 0u);
}

TEST(PatternKitModelState, HalftoneModeIsTheShadeCountOfAScreen)
{
    KitDesign design(2);
    design.pattern->screenInfoHeader = design.pattern->screenInfo;
    // These keys are position first, then package, while GetHalftoneMode takes the package before
    // the position. The call with 1, 4 therefore finds screen 2.
    design.Screens().screenOfModel[{4, 1}] = 2;
    design.Screens().screenOfModel[{5, 1}] = 0;
    design.Screens().shades[2] = 4096;
    EXPECT_EQ(GetHalftoneMode(design.pattern, 1, 4), HalftoneMode_4096);
    EXPECT_EQ(GetHalftoneMode(design.pattern, 1, 5), HalftoneMode_0);  // screen 0
    EXPECT_EQ(GetHalftoneMode(design.pattern, 1, 6), HalftoneMode_0);  // no screen (-1)
    // The shade count is read afresh at each call: the same model now gives the two-shade mode.
    design.Screens().shades[2] = 2;
    EXPECT_EQ(GetHalftoneMode(design.pattern, 1, 4), HalftoneMode_2);
    design.pattern->screenInfoHeader = nullptr;
}

TEST(PatternKitModelState, CompressionFromThePixmapType)
{
    KitDesign design(2);
    // Screen 1 has its model in package 0 at position 0, the place that is refilled with a new
    // pixmap type in each round.
    design.Model(1, 0, 0);
    for (int type = PixmapType_None; type <= PixmapType_TrCExpanded; ++type) {
        design.Models(0, {FakeImageModel::MakeState(ModelType_Screen, static_cast<_EPixmapType>(type))});
        EXPECT_EQ(IsScreenCompressed(design.pattern, 1), type == 1 || type == 3 || type == 5) << type;
        design.Container(1).picturePosition = 0;
        // Package 1 shares package 0's models and names position 0 as its picture, so one model
        // state serves both the screen and the picture check.
        design.Container(1).models = design.Container(0).models;
        EXPECT_EQ(IsPictureCompressed(design.pattern, 1), type == 1 || type == 3 || type == 5) << type;
    }
    // A screen model only in package 1 still counts as none: package 0 is asked.
    design.Model(2, 1, 0);
    EXPECT_EQ(ErrorOf([&] { IsScreenCompressed(design.pattern, 2); }), kScreenWithoutModelError);
    // 0xFFFF as the position means that the package has no picture. The query then throws, since
    // false would read as "not compressed".
    design.Container(1).picturePosition = 0xFFFF;
    EXPECT_EQ(ErrorOf([&] { IsPictureCompressed(design.pattern, 1); }), kNoPictureError);
    design.Container(0).models.clear();
    design.Container(1).models.clear();
}

TEST(PatternKitModelState, Opacities)
{
    KitDesign design(2);
    CComPtr<FakeImageModel> screen = FakeImageModel::MakeState(ModelType_Screen, PixmapType_L08Expanded, 60);
    CComPtr<FakeImageModel> picture = FakeImageModel::MakeState(ModelType_Picture, PixmapType_TrCExpanded, 80);
    // The picture takes position 0 and the screen model position 1, which is why screen 3 is
    // registered at position 1 of package 1.
    design.Models(1, {picture, screen});
    design.Model(3, 1, 1);

    // Starting at 99 shows that a failed query writes 0 to the output as well as returning false.
    USHORT opacity = 99;
    EXPECT_FALSE(GetPictureOpacity(design.pattern, 1, &opacity));
    EXPECT_EQ(opacity, 0);
    design.Container(1).picturePosition = 0;
    EXPECT_TRUE(GetPictureOpacity(design.pattern, 1, &opacity));
    EXPECT_EQ(opacity, 80);
    opacity = 99;
    EXPECT_FALSE(GetScreenOpacity(design.pattern, 0, 3, &opacity));
    EXPECT_EQ(opacity, 0);
    EXPECT_TRUE(GetScreenOpacity(design.pattern, 1, 3, &opacity));
    EXPECT_EQ(opacity, 60);

    SetScreenOpacity(design.pattern, 1, 3, 500);  // passed on unchecked
    SetScreenOpacity(design.pattern, 0, 3, 7);    // no model: nothing
    SetPictureOpacity(design.pattern, 1, 20);
    // The model received the one value 500; the call for package 0, where screen 3 has no model,
    // did not reach it.
    EXPECT_EQ(screen->opacitySets, std::vector<unsigned short>{500});
    EXPECT_EQ(picture->opacitySets, std::vector<unsigned short>{20});
    // Setting an opacity sends no observer event.
    EXPECT_TRUE(design.pattern->events.empty());
    design.Container(1).models.clear();
}

struct QuickMaskCase {
    const char* what;
    bool quickMask;
    _EUpdateMode mode;
    // The button result the text manager will return: 6 is Yes and keeps the mask, 7 is No and
    // removes it. It has no effect when the question is not asked, as in the "none" row, where 6
    // does not keep the mask.
    int answer;
    bool asked;
    bool removed;
};

TEST(PatternKitQuickMask, RemovedUnlessTheUserKeepsIt)
{
    const QuickMaskCase cases[] = {
        {"rect, No", true, UpdateMode_Rect, 7, true, true},
        {"rect, Yes", true, UpdateMode_Rect, 6, true, false},
        {"all, No", true, UpdateMode_All, 7, true, true},
        {"none", true, UpdateMode_None, 6, false, true},
        {"no quick mask", false, UpdateMode_Rect, 7, false, false},
    };
    KitDesign design;
    for (const QuickMaskCase& c : cases) {
        // All rows share one design, so the recorded questions, calls and counts start from
        // nothing in each round.
        design.host.textManager->questions.clear();
        design.colorInfo->calls.clear();
        design.quickMaskMgr->calls = 0;
        // -1 stands for a package without a quick mask; it is overwritten below for the rows that
        // have one.
        design.Container(0).quickMaskNr = -1;
        if (c.quickMask) {
            design.Container(0).quickMask = FakeImageModel::MakeState(ModelType_QuickMask, PixmapType_L08Expanded);
            design.Container(0).quickMaskNr = 6;
        }
        // The model at position 6 of package 0 belongs to mask 2. The removal must use this mask
        // number, not the model position.
        design.masks->maskOfModel[{6, 0}] = 2;
        design.quickMaskMgr->mode = c.mode;
        design.host.textManager->result = c.answer;

        // The pair lent just before the call is free again afterwards.
        CComPtr<ICoordPair> before;
        DllGetCoordPair(&before, __FILE__, __LINE__);
        // The raw address is kept just for comparison and is not used to reach the pair after its
        // release. If the call kept its own pair, the provider would have to lend a different one
        // afterwards.
        ICoordPair* const lent = before;
        before.Release();

        CheckAndDeleteQuickMask(design.pattern);

        EXPECT_EQ(design.host.textManager->questions.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            EXPECT_EQ(design.host.textManager->questions[0].number, 30);
            // The value 4 is the Win32 Yes/No button set, which matches the answers 6 and 7.
            EXPECT_EQ(design.host.textManager->questions[0].buttons, 4u);
        }
        EXPECT_EQ(design.colorInfo->calls,
                  c.removed ? std::vector<std::string>{"remove mask 2"} : std::vector<std::string>{})
            << c.what;
        // The update mode is asked for once when there is a quick mask, even if it then suppresses
        // the question, and not at all without one.
        EXPECT_EQ(design.quickMaskMgr->calls, c.quickMask ? 1 : 0) << c.what;
        CComPtr<ICoordPair> after;
        DllGetCoordPair(&after, __FILE__, __LINE__);
        EXPECT_EQ(after.p, lent) << c.what;
        design.Container(0).quickMask.Release();
    }
}

}  // namespace
