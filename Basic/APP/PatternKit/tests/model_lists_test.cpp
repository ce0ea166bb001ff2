// The model-position lists of the alternative display on the pattern doubles: their entries,
// their fall-backs, the alternative settings and what the current view's builder gives back.
#include <new>

#include "Basic/APP/PatternKit/tests/KitDesign.h"
#include "testing/fwhost/ScreenDoubles.h"

using namespace kittest;

namespace {

using Entries = std::vector<std::pair<int, int>>;

// Takes the list the builder wrote, frees it as its callers do, and gives its entries.
Entries Take(_ModelPosition* list, USHORT count)
{
    // The entries are copied out while the block is still alive, so the returned vector outlives
    // it. The block goes back as raw storage through the global operator delete, which runs no
    // element destructors, and it is freed even when count is 0 and the loop copies nothing.
    Entries out;
    for (USHORT i = 0; i < count; ++i)
        out.emplace_back(list[i].usPackageNr, list[i].usModelPosition);
    ::operator delete(list);
    return out;
}

// Package 0 with the largest USHORT as its position. Entries are compared as int, so the value
// reads 65535 here and not -1.
const std::pair<int, int> kBackground{0, 0xFFFF};

// Screen 0 has a model in both packages, so a builder that merely looked up models would add {0,
// 0} or {1, 0}. With a single screen in the design each builder must stop at the background entry
// instead, and still apply the opacity and mode it was given.
TEST(PatternKitLists, OneScreenGivesTheBackgroundAlone)
{
    // The arguments are the number of packages, then the number of screens. Model takes screen,
    // package and position, in that order.
    KitDesign design(2, 1);
    design.Model(0, 0, 0);
    design.Model(0, 1, 0);
    _ModelPosition* list = nullptr;
    const USHORT screens[] = {0};
    const struct {
        const char* what;
        std::function<USHORT()> build;
    } builders[] = {
        {"background", [&] { return GetArrayForBackground(design.pattern, &list, 5, DisplayMode_Overlay); }},
        {"screen", [&] { return GetArrayForScreenOn(design.pattern, 0, 1, &list, 5, DisplayMode_Overlay); }},
        {"screen all", [&] { return GetArrayForScreenOnInAllPackages(design.pattern, 0, &list, 5, DisplayMode_Overlay); }},
        {"screens", [&] { return GetArrayForScreensOn(design.pattern, 1, screens, 1, &list, 5, DisplayMode_Overlay); }},
        {"screens all", [&] { return GetArrayForScreensOnInAllPackages(design.pattern, &list, 5, DisplayMode_Overlay); }},
        {"picture", [&] { return GetArrayForPictureOn(design.pattern, 1, &list, 5, DisplayMode_Overlay); }},
    };
    for (const auto& builder : builders) {
        // The pattern double appends each setting it receives. With both vectors emptied before a
        // build, the one-element expectations below show that the builder set opacity and mode
        // exactly once.
        design.pattern->alternativeOpacities.clear();
        design.pattern->alternativeModes.clear();
        const USHORT count = builder.build();
        EXPECT_EQ(Take(list, count), Entries{kBackground}) << builder.what;
        EXPECT_EQ(design.pattern->alternativeOpacities, std::vector<USHORT>{5}) << builder.what;
        EXPECT_EQ(design.pattern->alternativeModes, std::vector<_EDisplayMode>{DisplayMode_Overlay}) << builder.what;
    }
}

TEST(PatternKitLists, ScreensAndPictures)
{
    // Screen 1 sits in package 1 at position 5, screen 3 in package 1 at 2 and in package 0 at 7,
    // screen 2 in package 2 at 1. Screen 0 has no model anywhere.
    KitDesign design(3, 4);
    design.Model(1, 1, 5);
    design.Model(3, 1, 2);
    design.Model(3, 0, 7);
    design.Model(2, 2, 1);
    design.Container(0).picturePosition = 4;
    // Position 0 is a real picture position, so a builder may not take it for "no picture".
    // Package 1 is left without a picture for the fall-back further down.
    design.Container(2).picturePosition = 0;
    _ModelPosition* list = nullptr;

    const USHORT wanted[] = {3, 2, 1};
    // In package 1 screen 3 gives {1, 2}, screen 2 has no model and is skipped without leaving a
    // gap, and screen 1 gives {1, 5}.
    USHORT count = GetArrayForScreensOn(design.pattern, 3, wanted, 1, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), (Entries{kBackground, {1, 2}, {1, 5}}));  // the caller's order
    const USHORT none[] = {2};
    // Screen 2 has a model in package 2, but package 1 is asked, so nothing is found and the
    // background stands alone.
    count = GetArrayForScreensOn(design.pattern, 1, none, 1, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), Entries{kBackground});
    // With a count of 0 the screen array may be null.
    count = GetArrayForScreensOn(design.pattern, 0, nullptr, 1, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), Entries{kBackground});

    count = GetArrayForScreenOn(design.pattern, 3, 0, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), (Entries{kBackground, {0, 7}}));
    // Packages are walked upwards: package 0 gives position 7, package 1 gives position 2, and
    // package 2 has no model of screen 3.
    count = GetArrayForScreenOnInAllPackages(design.pattern, 3, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), (Entries{kBackground, {0, 7}, {1, 2}}));
    // The calls above each left a 9 in this log. Emptying it makes the 4 of the next call the one
    // value to find, which shows that the fall-back sets the opacity too.
    design.pattern->alternativeOpacities.clear();
    count = GetArrayForScreenOnInAllPackages(design.pattern, 0, &list, 4, DisplayMode_Normal);  // nowhere
    EXPECT_EQ(Take(list, count), Entries{kBackground});
    EXPECT_EQ(design.pattern->alternativeOpacities, std::vector<USHORT>{4});

    // The order is by package, then by screen number, not by position: in package 1 screen 1 at
    // position 5 comes before screen 3 at position 2.
    count = GetArrayForScreensOnInAllPackages(design.pattern, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), (Entries{kBackground, {0, 7}, {1, 5}, {1, 2}, {2, 1}}));

    count = GetArrayForPictureOn(design.pattern, 0, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), (Entries{kBackground, {0, 4}}));
    count = GetArrayForPictureOn(design.pattern, 1, &list, 9, DisplayMode_Normal);  // none
    EXPECT_EQ(Take(list, count), Entries{kBackground});
    // Package 1 is passed over, and package 2's picture is listed although its position is 0.
    count = GetArrayForPictureOnInAllPackages(design.pattern, &list, 9, DisplayMode_Normal);
    EXPECT_EQ(Take(list, count), (Entries{kBackground, {0, 4}, {2, 0}}));
}

TEST(PatternKitLists, ThePointerReachesTheCallerBeforeTheSettings)
{
    KitDesign design(1, 1);
    // The double throws failWith from the named call, so the builder is interrupted after it has
    // made its list.
    design.pattern->failing = "SetAlternativeBlendOpacity";
    design.pattern->failWith = 4334;
    _ModelPosition* list = nullptr;
    EXPECT_EQ(ErrorOf([&] { GetArrayForBackground(design.pattern, &list, 1, DisplayMode_Normal); }), 4334);
    ASSERT_NE(list, nullptr);
    // The exception took the place of the returned count, so the test supplies 1 itself. Take also
    // frees the list, which the caller owns even after the failure.
    EXPECT_EQ(Take(list, 1), Entries{kBackground});
}

_structOverlayCalc Record(USHORT package, USHORT model, IBaseColor* color, USHORT repeat)
{
    // The empty braces zero the fields that are not assigned below.
    _structOverlayCalc record{};
    record.usPackageNr = package;
    record.usModelPos = model;
    record.pIBaseColor = color;
    record.usRepeat = repeat;
    return record;
}

TEST(PatternKitLists, CurrentViewTakesScreensAndPicturesAndGivesEverythingBack)
{
    KitDesign design(2, 3);
    std::vector<CComPtr<FakeBaseColor>> colors;
    for (int i = 0; i < 5; ++i)
        colors.push_back(FakeBaseColor::Make(1, 2, 3));
    // The records form one flat array, and the lengths set below divide it in order: two screens,
    // one picture, two masks. The first three records give the expected list, and the mask records
    // {1, 6} and {0, 8} stay out of it.
    design.pattern->overlayRecords = {Record(0, 1, colors[0], 4), Record(1, 3, colors[1], 0),
                                      Record(0, 0, colors[2], 2), Record(1, 6, colors[3], 1),
                                      Record(0, 8, colors[4], 3)};
    design.pattern->overlayLengths[0] = 2;  // screens
    design.pattern->overlayLengths[1] = 1;  // pictures
    design.pattern->overlayLengths[2] = 2;  // masks
    design.pattern->blendOpacity = 7;
    design.pattern->displayMode = DisplayMode_Density;

    _ModelPosition* list = nullptr;
    const USHORT count = GetArrayForCurrentViewWithoutMask(design.pattern, &list);
    // This list does not start with the background entry; it holds the records' own positions in
    // their order.
    EXPECT_EQ(Take(list, count), (Entries{{0, 1}, {1, 3}, {0, 0}}));
    // The blend opacity 7 is converted on its way to the alternative setting and arrives as 178,
    // while the display mode is handed on unchanged.
    EXPECT_EQ(design.pattern->alternativeOpacities, std::vector<USHORT>{178});
    EXPECT_EQ(design.pattern->alternativeModes, std::vector<_EDisplayMode>{DisplayMode_Density});
    // Each record's colour reference went back: only the test holds them now. The mark tables,
    // the array and the overlay object are freed (the sanitizer and the live count check).
    for (auto& color : colors) {
        // Release returns the count that is left. AddRef lifts a sole reference to 2 and Release
        // brings it back to 1, so a reference still held by the builder would show as 2 or more.
        color->AddRef();
        EXPECT_EQ(color->Release(), 1u);
    }
    // The colours are declared after the design and so destroyed before it. Emptying the records
    // first leaves none that names a destroyed colour.
    design.pattern->overlayRecords.clear();
}

TEST(PatternKitLists, CurrentViewTakesNoRecordBeyondTheArray)
{
    KitDesign design(1, 3);
    design.pattern->overlayRecords = {Record(0, 1, nullptr, 0), Record(0, 2, nullptr, 0)};
    // The lengths promise 5 + 1 = 6 records while the array holds two. The builder has to stop at
    // the array's end, so two entries come back. The records also show that a null colour is
    // accepted.
    design.pattern->overlayLengths[0] = 5;  // more than the pattern handed out
    design.pattern->overlayLengths[1] = 1;
    _ModelPosition* list = nullptr;
    const USHORT count = GetArrayForCurrentViewWithoutMask(design.pattern, &list);
    EXPECT_EQ(Take(list, count), (Entries{{0, 1}, {0, 2}}));
}

}  // namespace
