// The colour info's editing operations on screens, masks, base colours and colourways, its
// picture entries and modes, and its copies and teardown.
#include <algorithm>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfoEvents.h"
#include "Basic/APP/FileData/ColorInfo/colorinfounit/PixmapTools.h"
#include "Basic/APP/FileData/ColorInfo/colorinfounit/tests/ColorInfoTestSupport.h"
#include "platform/com/TaskMem.h"

namespace colorinfotest {
namespace {

// The match is on the whole entry, so callers must spell out the logged call with its arguments,
// such as "RemovePackage(1)"; part of an entry finds nothing.
bool Logged(const FakePattern& pattern, const std::string& entry)
{
    return std::find(pattern.log.begin(), pattern.log.end(), entry) != pattern.log.end();
}

// The call returns a CoTaskMem array that the caller owns, so the entries are copied into a vector
// before the array is freed. The check is an EXPECT because gtest's ASSERT macros need a function
// that returns void. With no entries and a null array the vector is simply empty, and freeing null
// does nothing.
std::vector<_UIModelProperties> PicturesOf(IColorInfo* which)
{
    USHORT n = 0;
    _UIModelProperties* got = nullptr;
    EXPECT_EQ(which->GetPictureProperties(&n, &got), S_OK);
    std::vector<_UIModelProperties> out(got, got + n);
    CoTaskMemFree(got);
    return out;
}

using ColorInfoScreens = ColorInfoTest;

// Each refused call has to fail before any side effect: the error is set, but the pattern gets no
// event and no logged call, and the observer hears nothing.
TEST_F(ColorInfoScreens, RefusedScreensSendNothingAndLeaveThePatternAlone)
{
    ASSERT_EQ(colorInfo->SetNumberOfScreens(64), S_OK);
    CComPtr<IBaseColor> colour = MakeBaseColor();
    struct Case {
        const char* what;
        USHORT package;
        char model;
        int error;
    };
    // The last two cases both name package 1 and differ only in the model flag, so that flag
    // decides the error: without a model it is 4280, with one it is 4334.
    for (const Case& c : {Case{"65th screen", 0, TRUE, 4281}, Case{"package 1 without a model", 1, FALSE, 4280},
                          Case{"package beyond the count", 1, TRUE, 4334}}) {
        SCOPED_TRACE(c.what);
        // The first case needs the table full at 64 screens, so that one more is the 65th. The
        // others drop to one screen, or the count limit could refuse them before the package is
        // looked at.
        if (c.error != 4281)
            colorInfo->SetNumberOfScreens(1);
        // The records are cleared after the count change above, so that nothing it caused is taken
        // for an effect of the refused call.
        pattern->events.clear();
        pattern->log.clear();
        sink->events.clear();
        EXPECT_EQ(colorInfo->AddScreen(HalftoneMode_256, colour, 0, c.package, TRUE, 0, -1, c.model, FALSE), E_FAIL);
        EXPECT_EQ(ErrorOf(colorInfo), c.error);
        EXPECT_TRUE(pattern->events.empty());
        EXPECT_TRUE(pattern->log.empty());
        EXPECT_TRUE(sink->events.empty());
    }
    colorInfo->SetNumberOfScreens(0);
}

// A screen placed in package 1 gets a model in that package's container and a second one in
// package 0's container. Both passes use the same colour info, so the table holds one screen
// before the first pass and two before the second.
TEST_F(ColorInfoScreens, AScreenOfAnotherPackageJoinsTheColourInfoWithTwoModels)
{
    pattern->SetNrOfPackages(2);
    AddScreen(colorInfo);  // the ground, screen 0
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "compressed" : "expanded");
        ASSERT_EQ(scope.Host().store->settings->SetUseCompression(compressed ? 1 : 0), S_OK);
        // Only the lists of additions are emptied. The models stay, which is why the model indexes
        // below are worked out from the container sizes.
        pattern->containers[0]->added.clear();
        pattern->containers[1]->added.clear();
        const USHORT before = Screens(colorInfo);
        CComPtr<IBaseColor> colour = MakeBaseColor();
        ASSERT_EQ(colorInfo->AddScreen(HalftoneMode_256, colour, 7, 1, TRUE, 0, -1, TRUE, FALSE), S_OK)
            << WhereOf(colorInfo);
        // The compression setting is read when the screen is added, so changing it between passes
        // changes the type of new models only; both containers must get the same type.
        const _EPixmapType type = compressed ? PixmapType_L08Compressed : PixmapType_L08Expanded;
        ASSERT_EQ(pattern->containers[0]->added.size(), 1u);
        ASSERT_EQ(pattern->containers[1]->added.size(), 1u);
        EXPECT_EQ(pattern->containers[0]->added[0], (FakeImageModelContainer::Added{type, ModelType_Screen, 7}));
        EXPECT_EQ(pattern->containers[1]->added[0], (FakeImageModelContainer::Added{type, ModelType_Screen, 7}));
        EXPECT_EQ(Screens(colorInfo), before + 1);
        // The screen count is held by the colour info, by the screen header and by each colourway
        // header. All have to grow together, or indexes valid in one would be out of range in
        // another.
        CComPtr<IScreenInfoHeader> screens;
        colorInfo->GetScreenInfoHeader(&screens);
        USHORT n = 0;
        screens->GetNrOfScreens(0, &n);
        EXPECT_EQ(n, before + 1);
        CComPtr<IColorwayHeader> colorway;
        colorInfo->GetColorwayHeader(0, &colorway);
        char blotch = 0;
        colorway->GetNrOfScreens(&n, &blotch);
        EXPECT_EQ(n, before + 1);
        // The new model is taken to be the last one in its container, so its index is the size
        // less one.
        const USHORT modelP = static_cast<USHORT>(pattern->containers[1]->models.size() - 1);
        const USHORT model0 = static_cast<USHORT>(pattern->containers[0]->models.size() - 1);
        // The record is a run of 16-bit values, low byte first: package, new screen index, 0xFFFF,
        // 1, model index in package 1, model index in package 0. In the first pass it begins 01 00
        // 01 00 FF FF 01 00.
        const Bytes expected = colorwaytest::Concat({Le(1, 2), Le(before, 2), Bytes{0xFF, 0xFF, 0x01, 0x00},
                                                     Le(modelP, 2), Le(model0, 2)});
        EXPECT_EQ(sink->Last(ObserverEvent_AddScreen), expected);
    }
}

// Screens 0 and 1 are in package 0 and screen 2 is alone in package 1. With no picture entry to
// keep package 1 in use, removing screen 2 takes the package away too.
TEST_F(ColorInfoScreens, RemovingTheOnlyScreenOfAPackageWithoutAPictureRemovesThePackage)
{
    pattern->SetNrOfPackages(2);
    AddScreen(colorInfo);
    AddScreen(colorInfo);
    CComPtr<IBaseColor> colour = MakeBaseColor();
    ASSERT_EQ(colorInfo->AddScreen(HalftoneMode_256, colour, 0, 1, TRUE, 0, -1, TRUE, FALSE), S_OK)
        << WhereOf(colorInfo);
    pattern->log.clear();
    ASSERT_EQ(colorInfo->RemoveScreen(0, 2), S_OK) << WhereOf(colorInfo);
    EXPECT_TRUE(Logged(*pattern, "RemovePackage(1)"));
    EXPECT_EQ(pattern->containers.size(), 1u);
    // Screen 2 also had a model in package 0. That one has to be removed separately, because
    // package 0 stays and would otherwise keep a model without a screen.
    EXPECT_EQ(pattern->containers[0]->removed, std::vector<USHORT>{2});
    EXPECT_EQ(Screens(colorInfo), 2);
    EXPECT_EQ(sink->Last(ObserverEvent_RemoveScreen), (Bytes{0, 0, 2, 0}));
    // The ground cannot go.
    EXPECT_EQ(colorInfo->RemoveScreen(0, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 4280);
}

// Modes 2 and 256 share the L08 types while 4096 takes L12, and the flag picks the compressed or
// expanded form. A mode without a type raises error 4330 instead of falling back to a default.
TEST(ColorInfoPixmap, HalftoneModesGiveTheirPixmapTypes)
{
    EXPECT_EQ(colorinfo::PixmapTypeForHalftoneMode(2, true), PixmapType_L08Compressed);
    EXPECT_EQ(colorinfo::PixmapTypeForHalftoneMode(256, false), PixmapType_L08Expanded);
    EXPECT_EQ(colorinfo::PixmapTypeForHalftoneMode(4096, true), PixmapType_L12Compressed);
    EXPECT_EQ(colorinfo::PixmapTypeForHalftoneMode(4096, false), PixmapType_L12Expanded);
    try {
        colorinfo::PixmapTypeForHalftoneMode(3, true);
        // Without this line the test would pass if mode 3 were accepted, since the check on the
        // error runs only when something is thrown.
        ADD_FAILURE() << "mode 3 accepted";
    } catch (COmbraException* e) {
        // The exception is thrown as a pointer, so the handler owns it and must call Delete once
        // it has read the error.
        EXPECT_EQ(e->GetError(), 4330);
        e->Delete();
    }
}

using ColorInfoColorways = ColorInfoTest;

TEST_F(ColorInfoColorways, RemovingMovesTheCurrentColourway)
{
    struct Case {
        USHORT remove, current, expected;
    };
    // Three situations with three colourways: removing the current last one falls back to the new
    // last, 2 to 1; removing one before the current shifts the index down, 2 to 1; removing one
    // after it leaves 0 as it is.
    for (const Case& c : {Case{2, 2, 1}, Case{0, 2, 1}, Case{1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "remove " << c.remove << " with " << c.current << " current");
        // Every pass ends with two colourways, so the count is brought back to three before the
        // next removal.
        ASSERT_EQ(colorInfo->SetNumberOfColorways(3), S_OK) << WhereOf(colorInfo);
        ASSERT_EQ(colorInfo->SetCurrentColorway(c.current, FALSE), S_OK);
        ASSERT_EQ(colorInfo->RemoveColorway(c.remove), S_OK) << WhereOf(colorInfo);
        EXPECT_EQ(Colorways(colorInfo), 2);
        EXPECT_EQ(Current(colorInfo), c.expected);
        EXPECT_EQ(sink->Last(ObserverEvent_RemoveColorway), Le(c.remove, 2));
        ExpectNumbersFollowIndexes(colorInfo);
    }
    // An index past the end is accepted and does nothing, whereas removing the last remaining
    // colourway fails with 4283. Callers therefore can't read S_OK as proof that something was
    // removed.
    EXPECT_EQ(colorInfo->RemoveColorway(5), S_OK);
    EXPECT_EQ(Colorways(colorInfo), 2);
    ASSERT_EQ(colorInfo->SetNumberOfColorways(1), S_OK);
    EXPECT_EQ(colorInfo->RemoveColorway(0), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 4283);
}

// Moving index 0 to 2 turns A, B, C into B, C, A. If B was current its index goes from 1 to 0, and
// if A was current it goes from 0 to 2. The current index follows the colourway, while the numbers
// are dealt out again by position.
TEST_F(ColorInfoColorways, MovingAColourwayKeepsNumbersAndTheCurrentOne)
{
    struct Case {
        char update;
        USHORT current, expected;
    };
    for (const Case& c : {Case{TRUE, 1, 0}, Case{TRUE, 0, 2}, Case{FALSE, 1, 0}, Case{FALSE, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << "update " << int(c.update) << ", " << c.current << " current");
        ASSERT_EQ(colorInfo->SetNumberOfColorways(3), S_OK);
        ExpectNumbersFollowIndexes(colorInfo);
        CComPtr<IColorwayHeader> first, current;
        colorInfo->GetColorwayHeader(0, &first);
        ASSERT_EQ(colorInfo->SetCurrentColorway(c.current, FALSE), S_OK);
        colorInfo->GetColorwayHeader(c.current, &current);
        sink->events.clear();
        ASSERT_EQ(colorInfo->ChangeColorwaySequence(0, 2, c.update), S_OK) << WhereOf(colorInfo);
        CComPtr<IColorwayHeader> moved, now;
        colorInfo->GetColorwayHeader(2, &moved);
        // Pointers are compared, not contents: the move must reorder the same header objects, so
        // that references held by others still name the same colourway.
        EXPECT_EQ(moved.p, first.p);
        EXPECT_EQ(Current(colorInfo), c.expected);
        colorInfo->GetColorwayHeader(Current(colorInfo), &now);
        EXPECT_EQ(now.p, current.p) << "the current index names another colourway";
        ExpectNumbersFollowIndexes(colorInfo);
        // The update flag governs only the notification. The cases with FALSE expect the same
        // order and the same current index, but no event.
        EXPECT_EQ(sink->Count(ObserverEvent_ColorwaySequenceChanged), c.update ? 1 : 0);
        if (c.update) {
            // The record holds the old index, the new index and a third 16-bit value, which is 0
            // in both passes whichever colourway was current.
            EXPECT_EQ(sink->Last(ObserverEvent_ColorwaySequenceChanged), (Bytes{0, 0, 2, 0, 0, 0}));
        }
        // Going back to one colourway keeps the reordered ones from being carried over into the
        // next pass.
        ASSERT_EQ(colorInfo->SetNumberOfColorways(1), S_OK);
    }
}

// With three colourways the valid indexes are 0 to 2, so 3 is the first one refused. A count of 0
// is refused with the same error, because at least one colourway must remain. After the refusals
// the count, the current index and the pattern's events are as they were.
TEST_F(ColorInfoColorways, NumbersBeyondTheColourwaysAreRefused)
{
    ASSERT_EQ(colorInfo->SetNumberOfColorways(3), S_OK);
    pattern->events.clear();
    EXPECT_EQ(colorInfo->SetCurrentColorway(3, TRUE), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 4283);
    CComPtr<IBaseColor> colour = MakeBaseColor();
    EXPECT_EQ(colorInfo->SetColorForColorwayNr(0, colour, 3), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 4283);
    EXPECT_EQ(colorInfo->SetNumberOfColorways(0), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 4283);
    EXPECT_EQ(Colorways(colorInfo), 3);
    EXPECT_EQ(Current(colorInfo), 0);
    EXPECT_TRUE(pattern->events.empty());
}

TEST_F(ColorInfoColorways, DuplicateNamesTheCopyAndAddKeepsTheName)
{
    COmbraBSTR name(u"Summer");
    ASSERT_EQ(colorInfo->AddColorway(name), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(NameOf(colorInfo, 1), u"Summer");
    // The copy is appended at index 2 and gets a name of its own. If it kept "Summer", the lookup
    // by name below could not tell the two apart; as it is, it finds index 1.
    ASSERT_EQ(colorInfo->DuplicateColorway(1), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(Colorways(colorInfo), 3);
    EXPECT_NE(NameOf(colorInfo, 2), u"Summer");
    EXPECT_FALSE(NameOf(colorInfo, 2).empty());
    ExpectNumbersFollowIndexes(colorInfo);
    USHORT nr = 0;
    EXPECT_EQ(colorInfo->GetColorwayNumber(name, &nr), S_OK);
    EXPECT_EQ(nr, 1);
    // Duplicating is reported with the same event as adding, which makes two.
    EXPECT_EQ(sink->Count(ObserverEvent_AddColorway), 2);
}

// Colours are carried over by place in the printing order and not by screen index. The two designs
// are given different orders, because with equal orders both ways of matching would give the same
// result.
TEST_F(ColorInfoColorways, ImportMatchesColoursByPrintPosition)
{
    for (int i = 0; i < 4; ++i)
        AddScreen(colorInfo, 0x010101u * static_cast<ULONG>(i + 1));
    // The source design: the same four screens, printed 1, 0, 2, 3.
    CComPtr<FakePattern> source = FakePattern::Make(1);
    source->rawData = rawdatatest::MakeRawData(64, 64, 1.0);
    CComPtr<IColorInfo> sourceInfo = Make(source);
    source->colorInfo = sourceInfo;
    {
        CComPtr<IScreenInfoHeader> screens;
        sourceInfo->GetScreenInfoHeader(&screens);
        source->screenInfoHeader = screens;
    }
    for (int i = 0; i < 4; ++i) {
        CComPtr<IBaseColor> colour = MakeBaseColor();
        // Each source screen gets its own colour, which shows where an imported colour came from:
        // screen 0 has 1, 2, 3 and screen 1 has 11, 22, 33.
        colour->SetXYZ(10.0f * i + 1, 20.0f * i + 2, 30.0f * i + 3);
        ASSERT_EQ(sourceInfo->AddScreen(HalftoneMode_256, colour, 0, 0, TRUE, 0, -1, TRUE, FALSE), S_OK)
            << WhereOf(sourceInfo);
    }
    ASSERT_EQ(sourceInfo->ChangeSequence(1, 0, FALSE), S_OK) << WhereOf(sourceInfo);
    CComPtr<IColorwayHeader> sourceHeader;
    sourceInfo->GetColorwayHeader(0, &sourceHeader);
    USHORT count = 0;
    USHORT* sequence = nullptr;
    // The array is allocated for the caller, who frees it below. The count is checked before the
    // first element is read.
    ASSERT_EQ(sourceHeader->GetSequence(0, &count, &sequence, TRUE), S_OK);
    ASSERT_GE(count, 2);
    EXPECT_EQ(sequence[0], 1);
    CoTaskMemFree(sequence);

    COmbraBSTR name(u"Imported");
    ASSERT_EQ(colorInfo->ImportColorwayFromPattern(source, name), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(Colorways(colorInfo), 2);
    // An imported colourway is appended and also becomes the current one.
    EXPECT_EQ(Current(colorInfo), 1);
    CComPtr<IColorwayHeader> imported;
    colorInfo->GetColorwayHeader(1, &imported);
    CComPtr<IColorwayColor> colours;
    imported->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colours));
    float x = 0, y = 0, z = 0;
    // Screen 0 is printed first here, and screen 1 is printed first in the source, so screen 0
    // receives 10 * 1 + 1, 20 * 1 + 2 and 30 * 1 + 3. Matching by index would have given 1, 2, 3.
    ASSERT_EQ(colours->GetXYZColor(0, &x, &y, &z), S_OK);
    EXPECT_FLOAT_EQ(x, 11.0f);
    EXPECT_FLOAT_EQ(y, 22.0f);
    EXPECT_FLOAT_EQ(z, 33.0f);

    source->colorInfo.Release();
    source->screenInfoHeader = nullptr;
    End(sourceInfo);
    rawdatatest::End(source->rawData);
}

using ColorInfoColours = ColorInfoTest;

// With two screens, index 1 is a screen and index 2 is not. Both calls succeed, and the first
// 16-bit value of the event tells them apart: 0 for a screen, 1 for an index that has none.
TEST_F(ColorInfoColours, SetColorUpdatesTheScreenOrFlagsANonScreen)
{
    AddScreen(colorInfo, 0x000000);
    AddScreen(colorInfo, 0x000000);
    CComPtr<IBaseColor> red = MakeBaseColor();
    red->SetRGBColor(0xFF0000);
    pattern->log.clear();
    ASSERT_EQ(colorInfo->SetColor(1, red), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(sink->Last(ObserverEvent_BaseColorChanged), (Bytes{0, 0, 1, 0}));
    EXPECT_TRUE(Logged(*pattern, "HalftoneInitialize()"));
    char same = 0;
    ASSERT_EQ(colorInfo->IsSameBaseColor(1, 0xFF0000, &same), S_OK);
    EXPECT_TRUE(same);
    ASSERT_EQ(colorInfo->SetColor(2, red), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(sink->Last(ObserverEvent_BaseColorChanged), (Bytes{1, 0, 2, 0}));

    ASSERT_EQ(colorInfo->SetNumberOfColorways(2), S_OK);
    // Colourway 1 is changed while colourway 0 is current. That sends a different event, with
    // screen and colourway in it, and does not set up the halftone again, so the log is emptied
    // first to drop the earlier entry.
    pattern->log.clear();
    ASSERT_EQ(colorInfo->SetColorForColorwayNr(1, red, 1), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(sink->Last(ObserverEvent_BaseColorForColorwayNrChanged), (Bytes{0, 0, 1, 0, 1, 0}));
    EXPECT_FALSE(Logged(*pattern, "HalftoneInitialize()"));
}

// The first argument of AddMask says whether a model is made, and the last one names the package.
// A mask made without a model must not cause a model to be removed later, since that would delete
// one belonging to something else.
TEST_F(ColorInfoColours, MasksGoIntoTheirPackagesAndAMaskWithoutAModelRemovesNone)
{
    pattern->SetNrOfPackages(3);
    ASSERT_EQ(colorInfo->AddMask(TRUE, ModelType_AlphaMask, 0, 2), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(pattern->containers[2]->added.size(), 1u);
    const Bytes added = sink->Last(ObserverEvent_AddMask);
    ASSERT_EQ(added.size(), 12u);
    EXPECT_EQ(Slice(added, 0, 8), (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(added, 8, 4), (Bytes{3, 0, 0, 0}));
    CComPtr<IMaskInfoHeader> masks;
    colorInfo->GetMaskInfoHeader(&masks);
    CComPtr<IMaskInfo> info;
    masks->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&info));
    short package = -1;
    info->GetPackageNrForAlphaMask(0, &package);
    EXPECT_EQ(package, 2);

    ASSERT_EQ(colorInfo->AddMask(FALSE, ModelType_Mask, 0, -1), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(Masks(colorInfo), 2);
    ASSERT_EQ(colorInfo->RemoveMask(1), S_OK) << WhereOf(colorInfo);
    for (auto& container : pattern->containers)
        EXPECT_TRUE(container->removed.empty());
    // The record gives mask index 1 and then 0xFFFF, which is -1 in 16 bits, where no model was
    // removed. Only mask 0 is left now, so the same call again is out of range and gives 4286.
    EXPECT_EQ(sink->Last(ObserverEvent_RemoveMask), (Bytes{1, 0, 0xFF, 0xFF}));
    EXPECT_EQ(colorInfo->RemoveMask(1), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 4286);

    // A quick mask becomes the current ordinary mask.
    ASSERT_EQ(colorInfo->AddMask(TRUE, ModelType_QuickMask, 0, -1), S_OK) << WhereOf(colorInfo);
    short current = -1;
    ASSERT_EQ(masks->GetCurrentOrdinaryMask(&current), S_OK);
    EXPECT_EQ(current, 1);
    // Package -1 puts the quick mask's model into container 0. A count of exactly one also shows
    // that the mask without a model added nothing there.
    EXPECT_EQ(pattern->containers[0]->added.size(), 1u);
}

using ColorInfoPictures = ColorInfoTest;

// The mode decides what selection a new entry gets, whatever the caller passes: On becomes Ignore
// in PluginDst and Off in Edit. A package can have only one entry, so the second one for package 2
// is refused with 4334.
TEST_F(ColorInfoPictures, EntriesFollowTheModeAndThePackages)
{
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_PluginDst), S_OK) << WhereOf(colorInfo);
    ASSERT_EQ(colorInfo->AddPictureProperties({1, SelectStatus_On, SelectStatus_On}), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(PicturesOf(colorInfo)[0].eSelectedStatus, SelectStatus_Ignore);
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Edit), S_OK) << WhereOf(colorInfo);
    ASSERT_EQ(colorInfo->AddPictureProperties({2, SelectStatus_On, SelectStatus_On}), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(PicturesOf(colorInfo)[1].eSelectedStatus, SelectStatus_Off);
    EXPECT_EQ(colorInfo->AddPictureProperties({2, SelectStatus_On, SelectStatus_On}), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 4334);

    // The fields are package, toggle status and selected status. Only the third entry is selected,
    // so it can be recognised after a removal even if its package number has changed.
    _UIModelProperties three[3] = {{1, SelectStatus_On, SelectStatus_Off}, {2, SelectStatus_On, SelectStatus_Off},
                                   {3, SelectStatus_Off, SelectStatus_On}};
    // When the package goes as well, higher package numbers close the gap and entry 3 becomes 2.
    // When only the picture goes, the packages are unchanged and the entry keeps 3.
    for (char andPackage : {TRUE, FALSE}) {
        ASSERT_EQ(colorInfo->SetPictureProperties(3, three), S_OK);
        ASSERT_EQ(colorInfo->RemovePicture(2, andPackage), S_OK);
        const auto left = PicturesOf(colorInfo);
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].usPackageNr, 1);
        EXPECT_EQ(left[1].usPackageNr, andPackage ? 2 : 3);
        EXPECT_EQ(left[1].eSelectedStatus, SelectStatus_On);
    }
    // An equal count still copies the entries.
    _UIModelProperties other[2] = {{5, SelectStatus_Ignore, SelectStatus_Ignore}, {6, SelectStatus_Off, SelectStatus_On}};
    ASSERT_EQ(colorInfo->SetPictureProperties(2, other), S_OK);
    EXPECT_EQ(PicturesOf(colorInfo)[0].usPackageNr, 5);

    pattern->events.clear();
    char found = 0;
    // Package 5 already has this status, so it is found but no event is sent. An unknown package
    // such as 9 is no error either; only the found flag tells the caller.
    ASSERT_EQ(colorInfo->SetToggleStatusForPicture(5, SelectStatus_Ignore, TRUE, &found), S_OK);
    EXPECT_TRUE(found);
    EXPECT_TRUE(pattern->events.empty());
    ASSERT_EQ(colorInfo->SetToggleStatusForPicture(9, SelectStatus_On, TRUE, &found), S_OK);
    EXPECT_FALSE(found);
}

TEST_F(ColorInfoPictures, LeavingAndReturningToPluginRestoresIgnoredSelections)
{
    // The entry has to exist before the mode changes, because the selection to be restored is the
    // one saved on the way to Edit, here Off.
    ASSERT_EQ(colorInfo->AddPictureProperties({0, SelectStatus_On, SelectStatus_Off}), S_OK);
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Edit), S_OK) << WhereOf(colorInfo);
    // While editing, the picture is left out; back in the plug-in it gets its saved state back.
    char found = 0;
    ASSERT_EQ(colorInfo->SetSelectedStatusForPicture(0, SelectStatus_Ignore, FALSE, &found), S_OK);
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Plugin), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(PicturesOf(colorInfo)[0].eSelectedStatus, SelectStatus_Off);
}

TEST_F(ColorInfoPictures, LeavingAndReturningToPluginRestoresIgnoredScreenSelections)
{
    for (int i = 0; i < 4; ++i)
        AddScreen(colorInfo);
    CComPtr<IColorwayHeader> header;
    ASSERT_EQ(colorInfo->GetColorwayHeader(0, &header), S_OK);
    CComPtr<IColorwayColor> colour;
    ASSERT_EQ(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colour)), S_OK);
    // An ASSERT that fails in here leaves only the lambda, not the test, so the calling code would
    // carry on.
    auto select = [&](USHORT screen, _ESelectStatus status) {
        char found = 0;
        ASSERT_EQ(colour->SetSelectedStatusForScreen(screen, 0, status, &found), S_OK);
        ASSERT_TRUE(found) << "screen " << screen;
    };
    // Screens 1 and 2 are saved with different states, so restoring one fixed value for both would
    // be noticed.
    select(1, SelectStatus_Off);
    select(2, SelectStatus_On);
    select(3, SelectStatus_Off);
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Edit), S_OK) << WhereOf(colorInfo);
    // While editing, screens 1 and 2 are left out; screen 3 is chosen anew.
    select(1, SelectStatus_Ignore);
    select(2, SelectStatus_Ignore);
    select(3, SelectStatus_On);
    // The selections made above may have been logged too; from here the log shows only what the
    // mode change does.
    pattern->log.clear();
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Plugin), S_OK) << WhereOf(colorInfo);
    auto restored = [](USHORT screen, _ESelectStatus status) {
        // Rebuilds the exact text of a logged call, with the status as its number, because Logged
        // compares whole entries.
        return "SelectScreen(0, " + std::to_string(screen) + ", " + std::to_string(status) + ", 1)";
    };
    EXPECT_TRUE(Logged(*pattern, restored(1, SelectStatus_Off)));
    EXPECT_TRUE(Logged(*pattern, restored(2, SelectStatus_On)));
    // A screen that was not left out keeps what it has now.
    EXPECT_FALSE(Logged(*pattern, restored(3, SelectStatus_Off)));
}

TEST_F(ColorInfoPictures, TheSameBrushAndEyeBitRestoresVisibilities)
{
    // Combining the mode with the bit gives an integer, which C++ doesn't convert back to the enum
    // without a cast.
    const auto bit17 = static_cast<_EColorInfoMode>(ColorInfoMode_Plugin | colorinfo::kSameBrushAndEyeBit);
    _UIModelProperties two[2] = {{0, SelectStatus_Ignore, SelectStatus_On}, {1, SelectStatus_On, SelectStatus_On}};
    // These are the visibilities that get saved when the bit is switched on, so they have to be
    // set before the mode.
    ASSERT_EQ(colorInfo->SetPictureProperties(2, two), S_OK);
    pattern->SetNrOfPackages(2);
    ASSERT_EQ(colorInfo->SetColorInfoMode(bit17), S_OK) << WhereOf(colorInfo);
    char found = 0;
    // Both pictures are hidden while the bit is on.
    ASSERT_EQ(colorInfo->SetToggleStatusForPicture(0, SelectStatus_Ignore, FALSE, &found), S_OK);
    ASSERT_EQ(colorInfo->SetToggleStatusForPicture(1, SelectStatus_Ignore, FALSE, &found), S_OK);
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Plugin), S_OK) << WhereOf(colorInfo);
    const auto after = PicturesOf(colorInfo);
    // Package 0's saved visibility was Ignore, so it ends Off; package 1 gets its On back.
    EXPECT_EQ(after[0].eToggleStatus, SelectStatus_Off);
    EXPECT_EQ(after[1].eToggleStatus, SelectStatus_On);
}

TEST_F(ColorInfoPictures, EachPackageGetsItsMultipleSelectRecord)
{
    AddScreen(colorInfo);
    AddScreen(colorInfo);
    pattern->SetNrOfPackages(2);
    ASSERT_EQ(colorInfo->AddPictureProperties({1, SelectStatus_On, SelectStatus_On}), S_OK);
    pattern->events.clear();
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_PluginDst), S_OK) << WhereOf(colorInfo);
    std::vector<Bytes> records;
    for (const auto& e : pattern->events) {
        if (e.reason == ObserverEvent_MultipleSelectModel)
            records.push_back(e.data);
    }
    // Records go by package and not by picture entry: only package 1 has an entry, yet package 0
    // gets a record as well.
    ASSERT_EQ(records.size(), 2u);
    for (USHORT i = 0; i < 2; ++i) {
        // The record has the package at 0, its selection at 4, the number of screens at 8 and one
        // 4-byte status per screen from 12 on. 12 + 64 * 4 is 268, which is room for the 64
        // screens allowed. Starting from zeros also requires the gaps and unused places to be
        // zero.
        Bytes expected(268, 0);
        Patch(expected, 0, i, 2);
        // Package 1 has a picture entry, which PluginDst sets to Ignore; package 0 has none and
        // reports Off.
        Patch(expected, 4, i == 1 ? SelectStatus_Ignore : SelectStatus_Off, 4);
        Patch(expected, 8, 2, 2);
        Patch(expected, 12, SelectStatus_Ignore, 4);  // screen 0 always
        CComPtr<IColorwayHeader> colorway;
        colorInfo->GetColorwayHeader(0, &colorway);
        CComPtr<IColorwayColor> colours;
        colorway->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colours));
        _ESelectStatus status = SelectStatus_Off;
        char found = 0;
        colours->GetSelectedStatusForScreen(1, i, &status, &found);
        Patch(expected, 16, status, 4);
        EXPECT_EQ(records[i], expected) << "package " << i;
    }
    EXPECT_EQ(sink->Last(ObserverEvent_ColorInfoModeChanged), Le(ColorInfoMode_PluginDst, 4));
}

using ColorInfoLifetime = ColorInfoTest;

TEST_F(ColorInfoLifetime, CloneCopiesTheTableButNotTheModes)
{
    COmbraBSTR name(u"Winter");
    ASSERT_EQ(colorInfo->AddColorway(name), S_OK);
    AddScreen(colorInfo);
    ASSERT_EQ(colorInfo->AddPictureProperties({0, SelectStatus_On, SelectStatus_Off}), S_OK);
    // Both modes are moved away from what a new colour info starts with. Otherwise the checks on
    // the copy would pass even if the modes were copied.
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Edit), S_OK);
    ASSERT_EQ(colorInfo->SetEngravingMode(FALSE), S_OK);
    CComPtr<IColorInfo> copy;
    ASSERT_EQ(colorInfo->Clone(&copy, pattern), S_OK) << WhereOf(colorInfo);
    others.push_back(copy);
    EXPECT_EQ(Colorways(copy), 2);
    EXPECT_EQ(Screens(copy), 1);
    EXPECT_EQ(NameOf(copy, 1), u"Winter");
    EXPECT_EQ(PicturesOf(copy).size(), 1u);
    _EColorInfoMode mode{};
    copy->GetColorInfoMode(&mode);
    EXPECT_EQ(mode, ColorInfoMode_Plugin);
    char engraving = 0;
    copy->GetEngravingMode(&engraving);
    EXPECT_TRUE(engraving);
}

// The colour info listens to its pattern through its own sink. Only a Destroy carrying the
// pattern's observer ID makes it announce its own end; the same event from another ID is ignored.
TEST_F(ColorInfoLifetime, DestroyEndsTheSubObjectsAndOnlyThePatternsEndCounts)
{
    // An event of another object, and an engraving event without data, change nothing.
    CComPtr<IObserverSink> ownSink;
    colorInfo->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&ownSink));
    EXPECT_EQ(ownSink->InformedAction(0x12345, ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_EQ(ownSink->InformedAction(0, ObserverEvent_EngravingModeChanged, nullptr, 0), S_OK);
    char engraving = 0;
    colorInfo->GetEngravingMode(&engraving);
    EXPECT_TRUE(engraving);
    EXPECT_EQ(sink->Count(ObserverEvent_Destroy), 0);

    ULONG patternId = 0;
    pattern->GetObserverID(&patternId);
    // A pattern that no longer holds the registration (4351) is no error.
    scope.Host().observer->FailNext(FakeObserver::Op::Remove, 4351);
    EXPECT_EQ(ownSink->InformedAction(patternId, ObserverEvent_Destroy, nullptr, 0), S_OK) << WhereOf(colorInfo);
    EXPECT_EQ(sink->Count(ObserverEvent_Destroy), 1);

    CComPtr<IScreenInfoHeader> screens;
    colorInfo->GetScreenInfoHeader(&screens);
    // The pattern's references to the sub-objects are dropped before Destroy. The local pointer is
    // emptied too, so the check after the next call sees only what that call wrote.
    pattern->screenInfoHeader = nullptr;
    pattern->maskInfoHeader.Release();
    screens.Release();
    ASSERT_EQ(colorInfo->Destroy(), S_OK) << WhereOf(colorInfo);
    colorInfo->GetScreenInfoHeader(&screens);
    EXPECT_FALSE(screens);
    // A null result pointer is still answered with E_POINTER after the teardown.
    EXPECT_EQ(colorInfo->GetColorwayHeader(0, nullptr), E_POINTER);
}

}  // namespace
}  // namespace colorinfotest
