// The header's packages: the add limits, positions and their order, names, removal with its
// renumbering and refusals, the undo and redo of adds and removals, and the two clones.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/model/tests/HeaderTestSupport.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/FakeImageModel.h"

namespace modeltest {
namespace {

using HeaderPackages = HeaderTest;

TEST_F(HeaderPackages, TheEleventhAddIsRefusedAndTouchesNoColourInfo)
{
    CImageModelContainerHeader* h = Make();
    // A new header already has package 0, so these nine adds bring it to the limit of ten.
    for (int i = 2; i <= 10; ++i) {
        AddPicture(h, ("P" + std::to_string(i)).c_str());
    }
    const size_t calls = colorInfo->calls.size();
    CComBSTR name("Eleven");
    // Both ways of adding stop at the same limit but report it with different numbers, 4308 here
    // and 4334 for the add with one screen. The unchanged call count shows that the limit is
    // checked before the colour information is asked for anything.
    EXPECT_EQ(h->AddImageModelContainer(name, name, 0, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(Error(h), 4308);
    EXPECT_EQ(h->AddImageModelContainerWithOneScreen(name, 0, 0, 0, 0, HalftoneMode_256, nullptr, 1, 1, 0), E_FAIL);
    EXPECT_EQ(Error(h), 4334);
    USHORT n = 0;
    h->GetNrOfPackages(&n);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(colorInfo->calls.size(), calls);
    EXPECT_EQ(pattern->containers.size(), 10u);
}

TEST_F(HeaderPackages, TheOrderMovesThePackagesBetweenAndANeverUsedEntryKeepsItsNumber)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    AddPicture(h, "Three");
    pattern->events.clear();
    ASSERT_EQ(h->ChangePackageSequence(2, 0), S_OK);
    // The list is indexed by package and holds positions. Package 2 has moved from position 2 to
    // position 0, and packages 0 and 1 have each gone up by one to make room.
    EXPECT_EQ(Positions(h), (std::vector<int>{1, 2, 0}));
    ASSERT_FALSE(pattern->events.empty());
    const FakePattern::Event& moved = pattern->events.back();
    EXPECT_EQ(moved.reason, ObserverEvent_PackageSequenceChanged);
    ASSERT_EQ(moved.data.size(), 6u);
    // The event's data begins with the two arguments of the call, 2 and 0, each as a 16-bit number
    // with its low byte first.
    EXPECT_EQ(std::vector<uint8_t>(moved.data.begin(), moved.data.begin() + 4), (std::vector<uint8_t>{2, 0, 0, 0}));
    // Both arguments are positions, not package numbers. Position 0 is now held by package 2, so
    // moving it to position 2 restores the first order; moving package 0 there would have given 2,
    // 1, 0.
    ASSERT_EQ(h->ChangePackageSequence(0, 2), S_OK);
    EXPECT_EQ(Positions(h), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(h->ChangePackageSequence(1, 2), S_OK);
    EXPECT_EQ(Positions(h), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(h->ChangePackageSequence(3, 0), E_FAIL);
    EXPECT_EQ(Error(h), 4334);
    AddPicture(h, "Four");
    // The new package takes the position equal to its own number, 3, and the changed order of the
    // packages before it stays as it was.
    EXPECT_EQ(Positions(h), (std::vector<int>{0, 2, 1, 3}));
    USHORT package = 0;
    ASSERT_EQ(h->GetPackageFromPosition(2, &package), S_OK);
    EXPECT_EQ(package, 1);
}

TEST_F(HeaderPackages, NamesAreTwentyUnitsAndTooLongOnesAreCut)
{
    CImageModelContainerHeader* h = Make();
    CComBSTR name;
    ASSERT_EQ(h->GetPackageName(0, &name), S_OK);
    // The name comes back at the full twenty units even for a package that the test never named.
    EXPECT_EQ(name.Length(), 20u);
    EXPECT_EQ(name[0], '1');
    CComBSTR longName("ABCDEFGHIJKLMNOPQRSTUVWXY");
    // The name has 25 letters. The call succeeds and keeps the first twenty, A to T, so a caller
    // is not told of the cut by the result.
    ASSERT_EQ(h->SetPackageName(0, longName), S_OK) << Error(h);
    EXPECT_EQ(Name(h, 0), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(pattern->events.back().reason, ObserverEvent_PackageNameChanged);
    EXPECT_EQ(h->GetPackageName(1, &name), E_FAIL);
    EXPECT_EQ(Error(h), 4334);
}

TEST_F(HeaderPackages, RemovingRenumbersThePackagesAboveWithTheirScreensAndMasks)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    AddPicture(h, "Three");
    // Package 1 owns screen 5 and alpha mask 3, package 2 owns screen 7 and mask 4. Removing
    // package 1 must drop the first pair and hand the second to package 1, the new number of
    // package 2. The mask count of 5 takes in both mask numbers.
    pattern->screenInfo->secondary = {{1, {5}}, {2, {7}}};
    maskInfo->alphaMaskOfPackage = {{1, 3}};
    maskInfo->packageOfMask = {{3, 1}, {4, 2}};
    colorInfo->masks = 5;
    USHORT zeroModels = 0;
    Package(h, 0)->GetNrOfModels(&zeroModels);
    ASSERT_EQ(h->RemoveImageModelContainer(1), S_OK) << Error(h);
    USHORT n = 0;
    h->GetNrOfPackages(&n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Positions(h), (std::vector<int>{0, 1}));
    EXPECT_EQ(Name(h, 1), "Three");
    CImageModelContainer* moved = CImageModelContainer::FromInterface(Package(h, 1));
    // The container carries its own number besides its place in the header's table, so the
    // renumbering has to change both.
    EXPECT_EQ(moved->m_usPackageNr, 1);
    const auto& screenCalls = pattern->screenInfo->calls;
    EXPECT_NE(std::find(screenCalls.begin(), screenCalls.end(), "RemoveScreenFromPackage(5, 1)"), screenCalls.end());
    // Screen 7 stays and only its owner changes, from package 2 to 1. Without this call it would
    // still name a package number that no longer exists.
    EXPECT_NE(std::find(screenCalls.begin(), screenCalls.end(), "ReplacePackageNr(7, 2, 1)"), screenCalls.end());
    EXPECT_NE(std::find(colorInfo->calls.begin(), colorInfo->calls.end(), "remove alpha mask 3"), colorInfo->calls.end());
    EXPECT_NE(std::find(maskInfo->calls.begin(), maskInfo->calls.end(), "SetPackageNrForAlphaMask 4 1"),
              maskInfo->calls.end());
    // The removed package's picture waits in package 0 for an undo; the pattern's count agrees.
    USHORT after = 0;
    Package(h, 0)->GetNrOfModels(&after);
    // The picture is moved and not destroyed, so package 0 has exactly one model more than before
    // the removal.
    EXPECT_EQ(after, zeroModels + 1);
    EXPECT_EQ(pattern->containers.size(), 2u);
}

TEST_F(HeaderPackages, ARemovalThatCannotMoveEveryModelChangesNothing)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    AddPicture(h, "Three");
    // Package 0 and a number beyond the packages: nothing to do.
    EXPECT_EQ(h->RemoveImageModelContainer(0), S_OK);
    EXPECT_EQ(h->RemoveImageModelContainer(3), S_OK);
    // A held line.
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    ILineData* line = nullptr;
    ASSERT_EQ(model->ReadLines(2, 1, &line), S_OK);
    EXPECT_EQ(h->RemoveImageModelContainer(1), E_FAIL);
    EXPECT_EQ(Error(h), 4338);
    line->Release();
    // Gives the line back without storing it, so that the next refusal can be put down to the mask
    // alone.
    ASSERT_EQ(model->DiscardLines(2, 1), S_OK);
    // An edit-protection mask.
    USHORT index = 0;
    CComPtr<IImageModelContainer> third = Package(h, 2);
    ASSERT_EQ(third->AddTemporaryModel(PixmapType_L08Expanded, ModelType_EditProtectionMask, &index), S_OK)
        << Error(CImageModelContainer::FromInterface(third));
    // This package has no held line; the edit-protection mask by itself stops the removal, with
    // the same error number as the held line did.
    EXPECT_EQ(h->RemoveImageModelContainer(2), E_FAIL);
    EXPECT_EQ(Error(h), 4338);
    USHORT n = 0;
    h->GetNrOfPackages(&n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Name(h, 1), "Two");
    EXPECT_EQ(Positions(h), (std::vector<int>{0, 1, 2}));
    // The refusal has to come before the first change. Had package 1's picture already been taken
    // out of the colour information, the failed call would have left the header and the colour
    // information in disagreement.
    EXPECT_TRUE(std::find(colorInfo->calls.begin(), colorInfo->calls.end(), "remove picture 1 1") == colorInfo->calls.end());
}

TEST_F(HeaderPackages, TheSettersRefuseAPackageBeyondTheCountAndAnEmptyContainer)
{
    CImageModelContainerHeader* h = Make();
    // A new header has one package, so 1 is the first number beyond the count. The container
    // passed is a valid one, which leaves the number as the only ground for the refusal.
    EXPECT_EQ(h->SetImageModelContainer(1, Package(h, 0)), E_FAIL);
    EXPECT_EQ(Error(h), 4334);
    EXPECT_EQ(h->SetImageModelContainer(0, nullptr), E_FAIL);
    EXPECT_EQ(Error(h), 7);
    EXPECT_EQ(h->SetPackagePosition(1, 0), E_FAIL);
    EXPECT_EQ(h->SetShapeCoordinates(1, 0, 0, 1, 1), E_FAIL);
    EXPECT_EQ(Error(h), 4334);
}

// The pattern's undo: the header's record goes into the tag file in the undo form before each
// step, and the undo (or redo) reloads the record of the state it goes back to.
class HeaderUndo : public HeaderTest {
protected:
    static USHORT Count(CImageModelContainerHeader* h)
    {
        USHORT n = 0;
        h->GetNrOfPackages(&n);
        return n;
    }
    // Reads a sample of one line from the container's first model: pixels 0, 97, 194 and so on up
    // to 582, seven in all. A null model is left out of the loop, so it gives an empty list and a
    // failed comparison, not a crash.
    static std::vector<uint32_t> Column(IImageModelContainer* c, int line)
    {
        CComPtr<IImageModel> model;
        EXPECT_EQ(c->GetImageModel(&model, 0), S_OK);
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; model && y < 600; y += 97) {
            pixels.push_back(GetPixel<uint32_t>(model, line, y));
        }
        return pixels;
    }
};

TEST_F(HeaderUndo, AnAddIsUndoneAndRedoneWithItsModelAndLines)
{
    memMgr->grantAll = true;
    CImageModelContainerHeader* h = Make();
    // The records are taken around the change: this one holds the state without the added package,
    // the later one the state with it. The undo is given the first and the redo the second.
    const uint64_t before = SaveUndoRecord(h);
    AddPicture(h, "Two");
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    for (int x = 0; x < 300; x += 7) {
        PutPixel<uint32_t>(model, x, 5, 0x10000u + x);
    }
    model.Release();
    const std::vector<uint32_t> column = Column(Package(h, 1), 7);
    const uint64_t after = SaveUndoRecord(h);
    Step(h, XXdoFlag_Undo, before);
    EXPECT_EQ(Count(h), 1);
    Step(h, XXdoFlag_Redo, after);
    ASSERT_EQ(Count(h), 2);
    EXPECT_EQ(Name(h, 1), "Two");
    EXPECT_EQ(Positions(h), (std::vector<int>{0, 1}));
    EXPECT_EQ(h->Entry(1).shapeWidth, 800u);
    USHORT models = 0;
    Package(h, 1)->GetNrOfModels(&models);
    EXPECT_EQ(models, 1);
    EXPECT_EQ(Column(Package(h, 1), 7), column);
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    EXPECT_EQ(GetPixel<uint32_t>(model, 14, 5), 0x10000u + 14);
}

// A package smaller than the design passes through package 0 on the undo of its adding and back
// on the redo; every line of its model comes back, whatever package 0's own size, also when the
// tags are saved while the model is in package 0.
TEST_F(HeaderUndo, AnAddOfAPackageSmallerThanTheDesignKeepsEveryLineThroughPackageZero)
{
    memMgr->grantAll = true;
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    // Package 0 holds a model of its own, so the moved ones do not start at its first place.
    USHORT own = 0;
    // With a model of its own in package 0, the picture moved in by the undo gets a later index
    // there, and the redo has to find it by more than the first place.
    ASSERT_EQ(Package(h, 0)->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &own), S_OK);
    const uint64_t before = SaveUndoRecord(h);
    // A shape of 300 x 200 that wraps over both edges of the 800 x 600 design.
    AddPicture(h, "Part", 650, 500, 300, 200);
    unsigned lines = 0;
    unsigned length = 0;
    Package(h, 1)->GetShapeWidth(&lines);
    Package(h, 1)->GetShapeHeight(&length);
    ASSERT_EQ(lines, 300u);
    ASSERT_EQ(length, 200u);
    // The lines and pixels handed out are the design's.
    const auto designLine = [](unsigned x) { return static_cast<int>((650 + x) % 800); };
    const auto designPixel = [](unsigned y) { return (500 + y) % 600; };
    // The factor 211 is larger than the greatest y of 199, so no two pixels of the shape share a
    // value and a line or pixel that comes back in the wrong place is noticed.
    const auto value = [](unsigned x, unsigned y) { return 0x10000u + x * 211u + y; };
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    for (unsigned x = 0; x < lines; ++x) {
        ILineData* l = nullptr;
        ASSERT_EQ(model->ReadLines(designLine(x), 1, &l), S_OK);
        for (unsigned y = 0; y < length; y += 13) {
            ASSERT_EQ(l->SetPixel(designPixel(y), value(x, y)), S_OK);
        }
        // The line is released before WriteLines hands the change to the model. Every ReadLines in
        // this test is ended by WriteLines or DiscardLines, as a line still held would cancel the
        // reallocation below.
        l->Release();
        ASSERT_EQ(model->WriteLines(designLine(x), 1), S_OK);
    }
    model.Release();
    // A cache of a few lines: most lines wait in the temporary file through the moves.
    ASSERT_EQ(h->ReallocAllModels(16), S_OK) << Error(h);
    unsigned cache = 0;
    Package(h, 1)->GetCacheWidthForModel(&cache);
    // Sixteen of the 300 lines fit in the cache, so at least 284 have to come from the temporary
    // file after each move.
    ASSERT_EQ(cache, 16u);
    const uint64_t after = SaveUndoRecord(h);
    // Compares every line of the shape at every thirteenth pixel with the value written there. It
    // stops after five wrong pixels, since one misplaced line would otherwise flood the output.
    const auto expectEveryLine = [&](const char* when) {
        CComPtr<IImageModel> m;
        ASSERT_EQ(Package(h, 1)->GetImageModel(&m, 0), S_OK);
        ASSERT_TRUE(m);
        int wrong = 0;
        for (unsigned x = 0; x < lines && wrong < 5; ++x) {
            ILineData* l = nullptr;
            ASSERT_EQ(m->ReadLines(designLine(x), 1, &l), S_OK) << when << " line " << x;
            for (unsigned y = 0; y < length && wrong < 5; y += 13) {
                const uint32_t got = PixelOf<uint32_t>(l, designPixel(y));
                if (got != value(x, y)) {
                    ADD_FAILURE() << when << ": line " << x << " pixel " << y << " reads " << got;
                    ++wrong;
                }
            }
            l->Release();
            ASSERT_EQ(m->DiscardLines(designLine(x), 1), S_OK);
        }
    };
    // The second round undoes a package that was itself brought back by a redo, so it also shows
    // that the first round left the model and its stored lines fit to be moved again.
    for (int round = 0; round < 2; ++round) {
        Step(h, XXdoFlag_Undo, before);
        ASSERT_EQ(Count(h), 1);
        // The pattern saves its variable tags meanwhile: package 0's record with the moved
        // models in it.
        files->tagFile.Seek(0, 2, true);
        h->SaveTagObj(&files->tagFile);
        // The redo reloads the record taken before the first undo, although package 0's tags have
        // been saved since. That save must therefore leave usable both the older record and the
        // lines it refers to.
        Step(h, XXdoFlag_Redo, after);
        ASSERT_EQ(Count(h), 2);
        EXPECT_EQ(h->Entry(1).shapeWidth, 300u);
        EXPECT_EQ(h->Entry(1).shapeHeight, 200u);
        expectEveryLine(round == 0 ? "first redo" : "second redo");
    }
}

TEST_F(HeaderUndo, ARemovalIsUndoneAndRedone)
{
    memMgr->grantAll = true;
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    PutPixel<uint32_t>(model, 33, 9, 0xBEEF);
    model.Release();
    ASSERT_EQ(h->RemoveAllTemporaryModels(), S_OK);  // the undo lists start here
    const uint64_t before = SaveUndoRecord(h);
    ASSERT_EQ(h->RemoveImageModelContainer(1), S_OK) << Error(h);
    const uint64_t after = SaveUndoRecord(h);
    // The undo has to bring the picture back from package 0, where the removal left it, together
    // with the pixel written before the removal.
    Step(h, XXdoFlag_Undo, before);
    ASSERT_EQ(Count(h), 2);
    EXPECT_EQ(Name(h, 1), "Two");
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    // Checked apart from the result code, because the pixel is read through this pointer next.
    ASSERT_TRUE(model);
    EXPECT_EQ(GetPixel<uint32_t>(model, 33, 9), 0xBEEFu);
    model.Release();
    Step(h, XXdoFlag_Redo, after);
    EXPECT_EQ(Count(h), 1);
}

TEST_F(HeaderPackages, ACloneWithEmptyModelsTakesTheNewSizeAndThePropertiesOfTheModels)
{
    SetDesign(1000, 600);
    memMgr->grantAll = true;
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two", 200, 100, 400, 300);
    CComPtr<FakePattern> other = FakePattern::Make(1);
    other->archiver = pattern->archiver;
    other->tmpArchiver = pattern->tmpArchiver;
    other->tagArchiver = pattern->tagArchiver;
    other->handsOutTagArchiver = true;
    // SetDesign works on the fixture's own pattern. The design of 500 x 300 is therefore made
    // there, handed to the other pattern, and the original one of 1000 x 600 put back so that the
    // source header still sees its own size.
    CComPtr<IRawData> raw = pattern->rawData;
    SetDesign(500, 300);
    other->rawData = pattern->rawData;
    pattern->rawData = raw;
    CComPtr<IImageModelContainerHeader> clone;
    ASSERT_EQ(h->CloneWithEmptyModels(&clone, other, -1, 0), S_OK) << Error(h);
    made.push_back(clone);
    USHORT n = 0;
    clone->GetNrOfPackages(&n);
    ASSERT_EQ(n, 2);
    auto* c = static_cast<CImageModelContainerHeader*>(clone.p);
    for (USHORT p = 0; p < 2; ++p) {
        const auto& e = c->Entry(p);
        // The clone does not scale the shapes. The picture's part of 400 x 300 at 200, 100 becomes
        // the whole new design at offset 0, just like package 0.
        EXPECT_EQ(std::tie(e.shapeX, e.shapeY, e.shapeWidth, e.shapeHeight),
                  std::make_tuple(0u, 0u, 500u, 300u));
        EXPECT_EQ(Name(c, p), Name(h, p));
    }
    _ELoadModelMode mode = LoadModelMode_NoLoad;
    clone->GetLoadModelMode(&mode);
    EXPECT_EQ(mode, LoadModelMode_MatchToMemory);
    USHORT count = 0;
    _ModelProperties* props = nullptr;
    ASSERT_EQ(Package(c, 1)->GetModelsProperties(&count, &props), S_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(props[0].usModelType, ModelType_Picture);
    // The array of properties was allocated for the caller, who has to free it with the COM task
    // allocator.
    CoTaskMemFree(props);
    other->packageHeader = clone;
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(c, 1)->GetImageModel(&model, 0), S_OK);
    EXPECT_EQ(GetPixel<uint32_t>(model, 499, 299), 0u);
    model.Release();
}

TEST_F(HeaderPackages, APreviewHalvesTheOffsetsAndFillsEveryLoadedModelThroughTheRepeater)
{
    SetDesign(1000, 600);
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two", 200, 100, 400, 300);
    CComObject<FakeRepeater>* repeater = nullptr;
    ASSERT_EQ(CComObject<FakeRepeater>::CreateInstance(&repeater), S_OK);
    pattern->repeater = repeater;
    CComPtr<FakePattern> other = FakePattern::Make(1);
    other->archiver = pattern->archiver;
    other->tmpArchiver = pattern->tmpArchiver;
    other->tagArchiver = pattern->tagArchiver;
    other->handsOutTagArchiver = true;
    CComPtr<IRawData> raw = pattern->rawData;
    SetDesign(500, 300);
    other->rawData = pattern->rawData;
    pattern->rawData = raw;
    CComPtr<IImageModelContainerHeader> preview;
    // A source width of 0 gives no scale to work with. The call fails with error 6 and leaves the
    // output pointer empty, so there is nothing to release.
    EXPECT_EQ(h->PreviewClone(&preview, other, 3, 4, 0, 2), E_FAIL);
    EXPECT_EQ(Error(h), 6);
    EXPECT_FALSE(preview);
    ASSERT_EQ(h->PreviewClone(&preview, other, 3, 4, 1000, 600), S_OK) << Error(h);
    made.push_back(preview);
    auto* c = static_cast<CImageModelContainerHeader*>(preview.p);
    // The offsets are scaled by new size over source size: 200 x 500 / 1000 = 100 and 100 x 300 /
    // 600 = 50.
    EXPECT_EQ(c->Entry(1).shapeX, 100u);
    EXPECT_EQ(c->Entry(1).shapeY, 50u);
    // One call is expected, since the picture in package 1 is the only model this test has added
    // and package 0 gives the repeater nothing to fill.
    ASSERT_EQ(repeater->lineCalls.size(), 1u);
    const FakeRepeater::LineCall& call = repeater->lineCalls[0];
    // The start of 3, 4 reaches the repeater as it was given to PreviewClone, not halved like the
    // package's offsets.
    EXPECT_EQ(std::tie(call.package, call.model, call.fileStartX, call.fileStartY),
              std::make_tuple(USHORT{1}, USHORT{0}, 3, 4));
    EXPECT_EQ(std::tie(call.linesWidth, call.linesHeight, call.linesStartX, call.linesStartY, call.width, call.height),
              std::make_tuple(500, 300, 0, 0, 500, 300));
    EXPECT_EQ(call.reserved, 0);
    // The zoom is target size over source size, 500 / 1000 and 300 / 600, so both directions come
    // to 0.5.
    EXPECT_DOUBLE_EQ(call.zoomX, 0.5);
    EXPECT_DOUBLE_EQ(call.zoomY, 0.5);
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(c, 1)->GetImageModel(&model, 0), S_OK);
    EXPECT_EQ(GetPixel<uint32_t>(model, 11, 13), FakeRepeater::LinePattern(11, 13));
    model.Release();
}

}  // namespace
}  // namespace modeltest
