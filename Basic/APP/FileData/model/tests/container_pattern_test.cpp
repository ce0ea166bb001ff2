// What a package tells its pattern, always with no lock held, the pattern's change event, the
// direct write of a package, and the moves of a package's models into package 0 and back.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/com/TaskMem.h"
#include <cstdio>
#include "Includes/OmbraGlobals.h"
#include "Includes/PatternItf.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/model/TestPackage.h"

namespace modeltest {
namespace {

// Builds real packages around a fake pattern and a fake header. The packages reach both through
// cookies of the global interface table, share the files of one small container, and belong to the
// fixture until TearDown. The fake pattern records the events and calls it receives, which the
// tests then compare.
class PackagePattern : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scope_.Ready());
        header = FakeImageModelContainerHeader::Make();
        headerCookie = header->RegisterInGit();
        pattern = FakePattern::Make();
        // Registration needs one definite interface pointer, so the fake is cast to IPattern
        // first. The cookie it yields is what Make puts into each package.
        ASSERT_EQ(GetGITNoAddRef()->RegisterInterfaceInGlobal(static_cast<IPattern*>(pattern), IID_IPattern,
                                                              &patternCookie),
                  S_OK);
        files = std::make_unique<TestModelContainerRoot>(1, 1, PixmapType_L08Compressed);
        files->OpenFiles();
    }
    void TearDown() override
    {
        // The order matters. The callback holds a raw package pointer and goes first, then the
        // pattern's reference to package 0. Destroying a package still sends an event to the
        // pattern, so the cookies are revoked only after the packages are gone.
        pattern->onCall = nullptr;
        pattern->packageZero.Release();
        for (auto& p : made) {
            DestroyAndFinalRelease(p);
        }
        made.clear();
        GetGITNoAddRef()->RevokeInterfaceFromGlobal(patternCookie);
        header->RevokeFromGit();
    }
    // Returns a plain pointer; the reference that owns the package is the new entry in `made`.
    // Growth of that vector moves the smart pointers but not the packages, so pointers from
    // earlier calls stay valid until TearDown.
    CImageModelContainer* Make(uint32_t width, uint32_t height, uint16_t packageNr)
    {
        CImageModelContainer* object = MakePackage(made.emplace_back(), *files, width, height, packageNr);
        object->m_gitHeader.m_dwCookie = headerCookie;
        object->m_gitPattern.m_dwCookie = patternCookie;
        return object;
    }
    static IImageModel* Model(CImageModelContainer* p, USHORT index)
    {
        IImageModel* model = nullptr;
        EXPECT_EQ(p->GetImageModel(&model, index), S_OK);
        if (model) {
            // The reference is given back at once and the caller gets a borrowed pointer, kept
            // alive by the package. The tests ask again after models have moved, because an old
            // pointer may then be stale.
            model->Release();
        }
        return model;
    }
    static int Error(CImageModelContainer* p)
    {
        const ITDErrorImpl* errors = p;
        // The error object may not exist yet when nothing has failed, and that reads as 0.
        return errors->m_pError ? errors->m_pError->inErrNumber : 0;
    }
    // Every call into the pattern checks that neither the package lock nor the file lock is
    // held: the calls arrive on this thread, so a lock held meanwhile would be held here.
    void WatchLocks(CImageModelContainer* p)
    {
        pattern->onCall = [this, p] {
            // Counting the calls as well as the violations lets a test show that the check ran at
            // all; zero violations in zero calls would prove nothing.
            ++watched;
            if (p->m_csPackage.HeldByThisThread() || files->freeList.FileLock().HeldByThisThread()) {
                ++heldDuringCall;
            }
        };
    }

    ModelsScope scope_;
    CComPtr<FakeImageModelContainerHeader> header;
    CComPtr<FakePattern> pattern;
    DWORD headerCookie = 0;
    DWORD patternCookie = 0;
    std::unique_ptr<TestModelContainerRoot> files;
    std::vector<CComPtr<IImageModelContainer>> made;
    int watched = 0;
    int heldDuringCall = 0;
};

// The bytes of a 16-bit number, low byte first, as the events carry a package number: 3 becomes
// {3, 0}.
std::vector<uint8_t> U16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

TEST_F(PackagePattern, EventsAndCallsGoOutInOrderWithNoLockHeld)
{
    CImageModelContainer* p = Make(6, 4, 3);
    WatchLocks(p);
    USHORT index = 0;
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK) << Error(p);
    // The first AddModel has already left its calls in the record. Clearing it here leaves just
    // those of the second, so the comparison can demand the exact list and order: the event first,
    // then the overlay update.
    pattern->calls.clear();
    ASSERT_EQ(p->AddModel(PixmapType_TrCCompressed, ModelType_Picture, 0, &index), S_OK) << Error(p);
    EXPECT_EQ(pattern->calls, (std::vector<std::string>{"event " + std::to_string(ObserverEvent_BeforeDocChanged),
                                                        "UpdateStructForOverlayCalc"}));
    EXPECT_EQ(pattern->overlayUpdates.back(), 1);

    pattern->events.clear();
    ASSERT_EQ(p->RemoveModel(0), S_OK) << Error(p);
    ASSERT_FALSE(pattern->events.empty());
    EXPECT_EQ(pattern->events.back().reason, ObserverEvent_RemoveModel);
    // The event's data begins with the package number 3, low byte first; the model removed was
    // number 0.
    EXPECT_EQ(pattern->events.back().data, (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(header->modifiedExceptBitmap.back(), 1);

    pattern->events.clear();
    BSTR name = SysAllocString(u"Flowers");
    ASSERT_EQ(p->SetPictureName(name), S_OK);
    SysFreeString(name);
    ASSERT_EQ(pattern->events.size(), 1u);
    EXPECT_EQ(pattern->events[0].reason, ObserverEvent_PictureNameChanged);
    EXPECT_EQ(pattern->events[0].data, U16(3));

    ASSERT_EQ(p->FillModel(1, 5, TRUE), S_OK);
    // More than six calls must have reached the pattern by now, which gives the zero below its
    // meaning. The callback stays installed, but the calls made by Destroy come after this check.
    EXPECT_GT(watched, 6);
    EXPECT_EQ(heldDuringCall, 0);

    pattern->events.clear();
    ASSERT_EQ(p->Destroy(), S_OK);
    ASSERT_FALSE(pattern->events.empty());
    EXPECT_EQ(pattern->events.back().reason, ObserverEvent_ModelContainerDestroy);
    EXPECT_EQ(pattern->events.back().data, U16(3));
}

// Screens and masks refer to models by number, so when model 1 goes, the references to higher
// models of the same package must drop by one, and references into other packages must stay as
// they are.
TEST_F(PackagePattern, RemovingAModelRenumbersTheScreensAndMasksAboveIt)
{
    pattern->screenInfo = FakeScreenInfo::Make();
    pattern->screenInfoHeader = static_cast<IScreenInfoHeader*>(pattern->screenInfo);
    CComPtr<FakeMaskInfoHeader> masks = FakeMaskInfoHeader::Make();
    pattern->maskInfoHeader = masks;
    header->saveBitmap = 1;
    CImageModelContainer* p = Make(6, 4, 2);
    USHORT index = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK) << Error(p);
    }
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_AlphaMask, 0, &index), S_OK) << Error(p);
    FakeScreenInfo& screens = *pattern->screenInfo;
    screens.secondary[2] = {0, 1, 2};
    // The key is a screen and its package, the value the model's number in that package. After the
    // removal screen 1 has no entry, and screen 2 points at model 1 instead of 2.
    screens.positions = {{{0, 2}, 0}, {{1, 2}, 1}, {{2, 2}, 2}};
    screens.screenOfModel = {{{0, 2}, 0}, {{1, 2}, 1}, {{2, 2}, 2}};
    masks->names = {"Ordinary", "Alpha"};
    masks->alphaMasks = 1;
    masks->modelOfMask = {{0, 3}, {1, 3}};  // the ordinary mask's model 3 is package 0's
    masks->packageOfMask = {{1, 2}};

    ASSERT_EQ(p->RemoveModel(1), S_OK) << Error(p);
    EXPECT_EQ(screens.positions.count({1, 2}), 0u);  // the removed screen left the package
    // The two calls together take out one model: the first takes the screen out of the package's
    // list, and after the second the count has gone from 4 to 3.
    ASSERT_EQ(p->RemoveTemporaryModel(1), S_OK) << Error(p);
    EXPECT_EQ(p->GetModelCount(), 3);
    EXPECT_EQ((screens.positions), (std::map<std::pair<USHORT, USHORT>, short>{{{0, 2}, 0}, {{2, 2}, 1}}));
    // Mask 1 lies in package 2 and follows its model from 3 to 2. Mask 0 has no entry for that
    // package, so its 3 must not change although the number is the same.
    EXPECT_EQ(masks->modelOfMask, (std::map<USHORT, short>{{0, 3}, {1, 2}}));
    pattern->screenInfoHeader = nullptr;
}

TEST_F(PackagePattern, InPackageZeroTheCurrentOrdinaryMaskLoadsAsAQuickMaskAgain)
{
    CComPtr<FakeMaskInfoHeader> masks = FakeMaskInfoHeader::Make();
    pattern->maskInfoHeader = masks;
    CImageModelContainer* p = Make(6, 4, 0);
    USHORT index = 0;
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK) << Error(p);
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_QuickMask, 0, &index), S_OK) << Error(p);
    ASSERT_EQ(p->SaveAllModels(), S_OK);
    p->SaveTagObj(&files->tagFile);

    // The saved record does not tell a quick mask from an ordinary one, as the load into package 1
    // below shows. Package 0 gets the type back by comparing with the mask header's current model,
    // here number 1.
    masks->currentOrdinaryModel = 1;
    CImageModelContainer* q = Make(6, 4, 0);
    q->SetNrOfModels(2);
    files->tagFile.Seek(0, 0);
    q->LoadTagObj(&files->tagFile);
    USHORT n = 0;
    _ModelProperties* props = nullptr;
    ASSERT_EQ(q->GetModelsProperties(&n, &props), S_OK);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(props[0].usModelType, ModelType_Screen);
    EXPECT_EQ(props[1].usModelType, ModelType_QuickMask);
    // GetModelsProperties allocates the array and the caller frees it, so it is released before
    // the same pointer is filled again.
    CoTaskMemFree(props);

    // Any other package keeps the ordinary mask the record holds.
    CImageModelContainer* r = Make(6, 4, 1);
    r->SetNrOfModels(2);
    files->tagFile.Seek(0, 0);
    r->LoadTagObj(&files->tagFile);
    ASSERT_EQ(r->GetModelsProperties(&n, &props), S_OK);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(props[1].usModelType, ModelType_Mask);
    CoTaskMemFree(props);
}

// The flag goes through 0, 1, 1, 0. An event with another sender's ID is accepted with S_OK but
// has no effect, an event without data leaves the flag alone, and otherwise the first data byte
// decides.
TEST_F(PackagePattern, ThePatternsChangeEventSetsAndClearsTheBitmapModifiedFlag)
{
    CImageModelContainer* p = Make(6, 4, 0);
    ULONG id = 0;
    ASSERT_EQ(static_cast<IObserverSink*>(pattern)->GetObserverID(&id), S_OK);
    char on = 1, off = 0;
    ASSERT_EQ(p->InformedAction(id + 1, ObserverEvent_PatternChanged, &on, 1), S_OK);  // not the pattern's
    EXPECT_EQ(p->m_uiBitmapModified, 0u);
    ASSERT_EQ(p->InformedAction(id, ObserverEvent_PatternChanged, &on, 1), S_OK);
    EXPECT_EQ(p->m_uiBitmapModified, 1u);
    ASSERT_EQ(p->InformedAction(id, ObserverEvent_PatternChanged, nullptr, 0), S_OK);  // says nothing
    EXPECT_EQ(p->m_uiBitmapModified, 1u);
    ASSERT_EQ(p->InformedAction(id, ObserverEvent_PatternChanged, &off, 1), S_OK);
    EXPECT_EQ(p->m_uiBitmapModified, 0u);
}

TEST_F(PackagePattern, ADirectWriteLoadsWithEveryLine)
{
    constexpr uint32_t w = 12, h = 5;
    CImageModelContainer* p = Make(w, h, 0);
    // Direct writing is switched on before the model is added, and the main file is put back to
    // its start before processing begins, because the package is later loaded from that position.
    p->SetWriteDirectlyIntoFile(TRUE);
    USHORT index = 0;
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK) << Error(p);
    files->mainFile.Seek(0, 0, true);
    ASSERT_EQ(p->StartProcessingPackage(), S_OK) << Error(p);
    IImageModel* model = Model(p, 0);
    for (uint32_t x = 0; x < w; ++x) {
        // A line is a column of the picture, so there are w = 12 lines of h = 5 pixels. Each gets
        // one pixel with its own value from 1 to 12, so a lost or swapped line shows up on
        // loading.
        PutPixel<uint8_t>(model, static_cast<int>(x), x % h, x + 1);
    }
    ASSERT_EQ(p->EndProcessingPackage(), S_OK) << Error(p);

    files->tagFile.Close();  // an empty tag file: the line index is read from the main file
    std::remove("tag.bin");
    { std::FILE* f = std::fopen("tag.bin", "wb"); std::fclose(f); }
    files->tagFile.Open("tag.bin", FileService_File64, 0x0002);
    CImageModelContainer* q = Make(w, h, 0);
    q->SetNrOfModels(1);
    files->mainFile.Seek(0, 0);
    q->LoadTagObj(&files->mainFile);
    IImageModel* back = Model(q, 0);
    for (uint32_t x = 0; x < w; ++x) {
        EXPECT_EQ(GetPixel<uint8_t>(back, static_cast<int>(x), x % h), x + 1) << x;
    }
}

TEST_F(PackagePattern, APackageGoesToPackageZeroAndBackWhole)
{
    constexpr uint32_t w = 8, h = 4;
    CImageModelContainer* zero = Make(w, h, 0);
    pattern->packageZero = zero;
    USHORT index = 0;
    ASSERT_EQ(zero->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK);
    CImageModelContainer* p = Make(w, h, 2);
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK);
    ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_AlphaMask, 0, &index), S_OK);
    ASSERT_EQ(p->AddTemporaryModel(PixmapType_TrCCompressed, ModelType_Picture, &index), S_OK);
    for (USHORT m = 0; m < 3; ++m) {
        IImageModel* model = Model(p, m);
        for (uint32_t x = 0; x < w; ++x) {
            ILineData* line = nullptr;
            ASSERT_EQ(model->ReadLinesFromSecondaryPackages(static_cast<int>(x), 1, &line), S_OK);
            // Each model and line gets its own value: 1 to 8 for model 0, 17 to 24 for model 1, 33
            // to 40 for model 2. A mix-up during the moves cannot go unnoticed.
            line->SetPixel(1, m * 16 + x + 1);
            line->Release();
            model->WriteLinesIntoSecondaryPackages(static_cast<int>(x), 1);
        }
    }
    // Counts the models with storage in both packages together. The number must stay at 4 through
    // every step, since a move may neither lose a model nor leave a second copy behind.
    auto live = [&] {
        int n = 0;
        for (CImageModelContainer* c : {zero, p}) {
            for (USHORT m = 0; m < c->GetModelCount(); ++m) {
                n += c->GetStorage(m) != nullptr;
            }
        }
        return n;
    };
    ASSERT_EQ(live(), 4);

    // A held line keeps both packages as they are.
    ILineData* held = nullptr;
    ASSERT_EQ(Model(p, 1)->ReadLinesFromSecondaryPackages(0, 1, &held), S_OK);
    // The transfer has to be all or nothing: with one line of model 1 held it fails with 4338, and
    // even the models nobody holds stay where they are.
    EXPECT_EQ(p->TransferModelsToPackageZero(), E_FAIL);
    EXPECT_EQ(Error(p), 4338);
    EXPECT_EQ(zero->GetModelCount(), 1);
    EXPECT_EQ(p->GetModelCount(), 3);
    held->Release();
    Model(p, 1)->DiscardLinesFromSecondaryPackages(0, 1);

    ASSERT_EQ(p->TransferModelsToPackageZero(), S_OK) << Error(p);
    EXPECT_EQ(p->GetModelCount(), 0);
    EXPECT_EQ(zero->GetModelCount(), 4);
    EXPECT_EQ(live(), 4);
    // Package 0 had one model, so the three arrive as numbers 1 to 3 in their old order. Number 3
    // is the picture, and its temporary mark has moved with it.
    char temporary = 0;
    zero->IsTemporaryModel(3, &temporary);
    EXPECT_EQ(temporary, 1);

    // Beyond package 0's models: nothing changes.
    header->undoModelBegin = 1;
    // Taking starts at model 1 of package 0, whose last model is number 3. Four models would need
    // number 4 and are refused with 4334, while three are exactly 1 to 3.
    EXPECT_EQ(p->GetModelsFromPackageZero(4), E_FAIL);
    EXPECT_EQ(Error(p), 4334);
    EXPECT_EQ(p->GetModelCount(), 0);
    EXPECT_EQ(live(), 4);

    ASSERT_EQ(p->GetModelsFromPackageZero(3), S_OK) << Error(p);
    EXPECT_EQ(live(), 4);
    USHORT n = 0;
    _ModelProperties* props = nullptr;
    ASSERT_EQ(p->GetModelsProperties(&n, &props), S_OK);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(props[0].usModelType, ModelType_Screen);
    EXPECT_EQ(props[0].boTemporary, 0);
    EXPECT_EQ(props[1].usModelType, ModelType_AlphaMask);
    EXPECT_EQ(props[2].usModelType, ModelType_Picture);
    EXPECT_EQ(props[2].boTemporary, 1);
    CoTaskMemFree(props);
    uint16_t screens = 0, masks = 0, pictures = 0;
    p->GetCounters(screens, masks, pictures);
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(masks, 1);
    EXPECT_EQ(pictures, 1);
    for (USHORT m = 0; m < 3; ++m) {
        IImageModel* model = Model(p, m);
        for (uint32_t x = 0; x < w; ++x) {
            ILineData* line = nullptr;
            ASSERT_EQ(model->ReadLinesFromSecondaryPackages(static_cast<int>(x), 1, &line), S_OK);
            unsigned int v = 0;
            line->GetPixel(1, &v);
            EXPECT_EQ(v, m * 16 + x + 1) << m << " " << x;
            line->Release();
            model->DiscardLinesFromSecondaryPackages(static_cast<int>(x), 1);
        }
    }

    // An edit-protection mask cannot go.
    CImageModelContainer* guarded = Make(w, h, 4);
    ASSERT_EQ(guarded->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK);
    ASSERT_EQ(guarded->AddTemporaryModel(PixmapType_L08Compressed, ModelType_EditProtectionMask, &index), S_OK);
    // The refusal leaves the screen in place too: both models are still in the package afterwards.
    EXPECT_EQ(guarded->TransferModelsToPackageZero(), E_FAIL);
    EXPECT_EQ(guarded->GetModelCount(), 2);
}

// A package smaller than the design keeps every line through package 0, which has the design's
// size: with the whole model cached and with a cache of a few lines.
TEST_F(PackagePattern, APackageSmallerThanTheDesignGoesToPackageZeroAndBackWithEveryLine)
{
    constexpr uint32_t designW = 12, designH = 9, shapeW = 5, shapeH = 4;
    // A cache of 5 holds the whole shape, while a cache of 2 forces lines out and back in during
    // the copying, so their contents must also survive the way through the files.
    for (uint32_t cache : {shapeW, 2u}) {
        SCOPED_TRACE(cache);
        CImageModelContainer* zero = Make(designW, designH, 0);
        pattern->packageZero = zero;
        CImageModelContainer* p = Make(designW, designH, 1);
        p->m_uiShapeWidth = shapeW;
        p->m_uiShapeHeight = shapeH;
        p->m_uiShapeOffsetX = 3;
        p->m_uiShapeOffsetY = 2;
        p->SetCacheWidthForModel(cache);
        USHORT index = 0;
        ASSERT_EQ(p->AddModel(PixmapType_L08Compressed, ModelType_Screen, 0, &index), S_OK);
        ASSERT_EQ(p->AddModel(PixmapType_TrCCompressed, ModelType_Picture, 0, &index), S_OK);
        // Distinct for each model, line and pixel and never 0: model 0 uses 1 to 44 and model 1
        // uses 101 to 144, so every value fits an 8-bit pixel.
        const auto value = [](USHORT m, uint32_t x, uint32_t y) { return (m * 100u + x * 10u + y + 1u) & 0xFF; };
        for (USHORT m = 0; m < 2; ++m) {
            IImageModel* model = Model(p, m);
            for (uint32_t x = 0; x < shapeW; ++x) {
                ILineData* line = nullptr;
                ASSERT_EQ(model->ReadLinesFromSecondaryPackages(static_cast<int>(x), 1, &line), S_OK);
                for (uint32_t y = 0; y < shapeH; ++y) {
                    line->SetPixel(y, value(m, x, y));
                }
                line->Release();
                ASSERT_EQ(model->WriteLinesIntoSecondaryPackages(static_cast<int>(x), 1), S_OK);
            }
        }
        ASSERT_EQ(p->TransferModelsToPackageZero(), S_OK) << Error(p);
        // This package 0 had no models of its own, so the two that arrived are numbers 0 and 1 and
        // taking them back starts at 0.
        header->undoModelBegin = 0;
        ASSERT_EQ(p->GetModelsFromPackageZero(2), S_OK) << Error(p);
        for (USHORT m = 0; m < 2; ++m) {
            IImageModel* model = Model(p, m);
            for (uint32_t x = 0; x < shapeW; ++x) {
                ILineData* line = nullptr;
                ASSERT_EQ(model->ReadLinesFromSecondaryPackages(static_cast<int>(x), 1, &line), S_OK) << x;
                for (uint32_t y = 0; y < shapeH; ++y) {
                    unsigned int v = 0;
                    line->GetPixel(y, &v);
                    // Lines and pixels are addressed relative to the shape, both before the
                    // transfer and after the return, so the same x and y must give the same value
                    // without adding the offset.
                    EXPECT_EQ(v, value(m, x, y)) << "model " << m << " line " << x << " pixel " << y;
                }
                line->Release();
                model->DiscardLinesFromSecondaryPackages(static_cast<int>(x), 1);
            }
        }
        pattern->packageZero.Release();
    }
}

}  // namespace
}  // namespace modeltest
