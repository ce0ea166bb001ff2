// The header as the design's memory consumer: the estimate's figures, the lines formula, the
// grants of the memory manager, the reallocation of every model and the manager's callbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "Basic/APP/FileData/model/tests/HeaderTestSupport.h"
#include "testing/fwhost/FakeTextManager.h"

namespace modeltest {
namespace {

using Record = CImageModelContainerHeader::ModelRecord;
using Demand = CImageModelContainerHeader::Demand;

// Builds the record of a loaded model whose stored size is given in bytes. The default halftone
// keeps a model out of the bilevel case, which a test has to ask for with HalftoneMode_2.
Record Model(unsigned pixmap, uint64_t size, unsigned halftone = HalftoneMode_256)
{
    Record r;
    r.pixmapType = pixmap;
    r.size = size;
    r.loaded = 1;
    r.halftone = halftone;
    return r;
}

TEST(HeaderEstimate, TheSumsFollowTheModelsAndTheirStoredSizes)
{
    // An 8-bit compressed bilevel model of 1 MB: e = 1 MB + 10000 x 1024 x 0.1 bytes.
    const Demand bilevel = CImageModelContainerHeader::Sum({Model(PixmapType_L08Compressed, 1048576, HalftoneMode_2)},
                                                           10, 0.5, 32, 10000, 1000);
    EXPECT_EQ(bilevel.maxDemand, 11u);
    EXPECT_EQ(bilevel.lowDemand, 11u);
    // The factor is the estimated bytes over the full size: 1048576 + 1024000 = 2072576 bytes
    // against 10000 x 1000 one-byte pixels, so about 0.207.
    EXPECT_NEAR(bilevel.factorSum, 2072576.0 / 1e7, 1e-9);
    // With power 1 a compressed model that is not bilevel counts at its full size.
    const Demand full = CImageModelContainerHeader::Sum({Model(PixmapType_L12Compressed, 1000)}, 10, 1.0, 32, 1000, 1000);
    // The 1000 stored bytes play no part here. A 12-bit pixel takes two bytes, hence the factor
    // 2.0, and 1000 x 1000 x 2 bytes are 1.9 MB, which count as 2 MB above the base of 10.
    EXPECT_DOUBLE_EQ(full.factorSum, 2.0);
    EXPECT_EQ(full.maxDemand, 10u + 2);
    // No model: both demands are the base, and the average factor is 1.
    const Demand none = CImageModelContainerHeader::Sum({}, 10, 0.5, 32, 1000, 1000);
    EXPECT_EQ(none.maxDemand, 10u);
    EXPECT_EQ(none.lowDemand, 10u);
    EXPECT_DOUBLE_EQ(none.AverageFactor(), 1.0);
    // A model stored at three times its full size counts at full size, finitely.
    const Demand three = CImageModelContainerHeader::Sum({Model(PixmapType_L08Compressed, 3 * 1000 * 1000)}, 10, 0.5, 32,
                                                         1000, 1000);
    // The 3,000,000 stored bytes stand against 1,000,000 full ones, and the ratio of 3 is cut to
    // 1. The separate check for a finite sum tells a NaN or an infinity apart from a merely wrong
    // factor.
    EXPECT_TRUE(std::isfinite(three.factorSum));
    EXPECT_DOUBLE_EQ(three.factorSum, 1.0);
    EXPECT_EQ(three.maxDemand, 11u);
}

TEST(HeaderEstimate, TheLinesFormulaCountsAbove4096MegabytesAndGivesOneLineBelowTheBase)
{
    // One expanded 8-bit model gives one byte per pixel, so a line of this design costs 100000
    // bytes and the results below can be worked out by hand.
    const Demand d = CImageModelContainerHeader::Sum({Model(PixmapType_L08Expanded, 0)}, 10, 0.5, 32, 100000, 100000);
    // 5000 less the base of 10 leaves 4990 MB, or 5232394240 bytes; divided by 100000 bytes a line
    // that is 52323 whole lines. The byte count is beyond 32 bits, so the product must be formed
    // in a wider type.
    EXPECT_EQ(CImageModelContainerHeader::LinesFormula(5000, d, 100000, 100000), 52323u);
    EXPECT_EQ(CImageModelContainerHeader::LinesFormula(5, d, 100000, 100000), 1u);
    // An amount far larger than the design needs is capped at the design's own 100000 lines.
    EXPECT_EQ(CImageModelContainerHeader::LinesFormula(1u << 30, d, 100000, 100000), 100000u);
}

using HeaderMemory = HeaderTest;

TEST_F(HeaderMemory, AFullGrantGivesTheWholeDesignAndAPartialOneTheLinesItHolds)
{
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    ASSERT_EQ(memMgr->ids.size(), 1u);
    EXPECT_EQ(memMgr->ids[0], h->GetUniqueID());
    memMgr->grantAll = true;
    AddPicture(h, "Two");
    unsigned cache = 0;
    ASSERT_EQ(h->RecalcMemCacheSize(&cache, PixmapType_None, -1), S_OK) << Error(h);
    EXPECT_EQ(cache, 800u);
    ASSERT_FALSE(pattern->fullModelInMemory.empty());
    EXPECT_EQ(pattern->fullModelInMemory.back(), 1);
    UINT max = 0;
    h->GetMaxMemDemand(&max);
    EXPECT_EQ(max, 12u);  // 800 x 600 x 4 bytes: 2 MB above the base

    // A manager that grants nothing: the low demand, and the lines 1 MB holds.
    memMgr->grantAll = false;
    memMgr->grants = true;
    memMgr->available = 0;
    // An amount of 11 is 1 MB above the base of 10. At 600 pixels of 4 bytes a line, that megabyte
    // holds 436 whole lines of the 800, so the pattern is told that the model is no longer fully
    // in memory.
    ASSERT_EQ(h->UpdateMemoryDemand(11), S_OK) << Error(h);
    unsigned width = 0;
    h->GetMemCacheSize(&width);
    EXPECT_EQ(width, 1048576u / 4 / 600);
    EXPECT_EQ(pattern->fullModelInMemory.back(), 0);
    unsigned wanted = 0;
    Package(h, 1)->GetCacheWidthForModel(&wanted);
    EXPECT_EQ(wanted, width);
}

TEST_F(HeaderMemory, TheWarningComesOnlyWhenTheAmountStaysAtTheLowDemandBelowTheAsk)
{
    // 2000 x 2000 pixels of 4 bytes need about 15 MB above the base, so neither of the small
    // grants below can satisfy the request and only the warning rule decides the outcome.
    SetDesign(2000, 2000);
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    memMgr->grantAll = true;
    AddPicture(h, "Two");
    CComPtr<FakeTextManager> texts = FakeTextManager::Make();
    DllSetTextHub(texts);
    struct Case {
        UINT available;
        bool warned;
    };
    for (const Case& c : {Case{0, true}, Case{4, false}}) {
        // Each case has to start from the low demand: the full grant made while the picture was
        // added, or the amount left by the case before, would otherwise decide whether the amount
        // stays low.
        ASSERT_EQ(h->UpdateMemoryDemand(11), S_OK);  // back to the low demand
        memMgr->grantAll = false;
        memMgr->grants = true;
        memMgr->available = c.available;
        texts->warnings.clear();
        unsigned cache = 0;
        ASSERT_EQ(h->RecalcMemCacheSize(&cache, PixmapType_None, -1), S_OK) << Error(h);
        EXPECT_EQ(texts->warnings.size(), c.warned ? 1u : 0u) << c.available;
        if (!texts->warnings.empty()) {
            EXPECT_EQ(texts->warnings[0].number, 1);
        }
    }
    // The text hub was installed for the whole module, not for this header, so it is taken out
    // again before the next test.
    DllReleaseTextHub();
}

TEST_F(HeaderMemory, AReallocationGivesEveryModelTheWidthBetweenItsEventsAndAHeldLineCancelsIt)
{
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    memMgr->grantAll = true;
    AddPicture(h, "Two");
    AddPicture(h, "Three");
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 2)->GetImageModel(&model, 0), S_OK);
    // Sixteen lines, 0 to 750, are changed across the whole design. A width of 100 cannot keep a
    // span of 800 lines, so their contents survive the reallocation only if they are stored first.
    for (int x = 0; x < 800; x += 50) {
        PutPixel<uint32_t>(model, x, 2, 0x5000u + x);
    }
    pattern->events.clear();
    const int updates = memMgr->updates;
    ASSERT_EQ(h->ReallocAllModels(100), S_OK) << Error(h);
    ASSERT_EQ(pattern->events.size(), 2u);
    EXPECT_EQ(pattern->events[0].reason, ObserverEvent_StartReorgMemory);
    EXPECT_EQ(pattern->events[1].reason, ObserverEvent_EndReorgMemory);
    EXPECT_EQ(memMgr->updates, updates + 1);
    for (USHORT p = 1; p < 3; ++p) {
        unsigned cache = 0;
        Package(h, p)->GetCacheWidthForModel(&cache);
        EXPECT_EQ(cache, 100u) << p;
    }
    for (int x = 0; x < 800; x += 50) {
        EXPECT_EQ(GetPixel<uint32_t>(model, x, 2), 0x5000u + x) << x;
    }
    // A held line cancels it silently: nothing sent, nothing changed.
    ILineData* line = nullptr;
    ASSERT_EQ(model->ReadLines(3, 1, &line), S_OK);
    pattern->events.clear();
    // The cancelled call still returns S_OK, so a caller learns that nothing happened only from
    // the unchanged width or the absent events.
    EXPECT_EQ(h->ReallocAllModels(300), S_OK);
    EXPECT_TRUE(pattern->events.empty());
    unsigned width = 0;
    h->GetMemCacheSize(&width);
    EXPECT_EQ(width, 100u);
    line->Release();
    // The hold has to end before the freeze is tried; otherwise the held line alone could explain
    // why the width stays at 100.
    ASSERT_EQ(model->DiscardLines(3, 1), S_OK);
    // Frozen, as while the record is read or written: nothing either.
    ASSERT_EQ(h->FreezeMemCacheSize(1), S_OK);
    EXPECT_EQ(h->ReallocAllModels(300), S_OK);
    ASSERT_EQ(h->UpdateMemoryDemand(0), S_OK);
    h->GetMemCacheSize(&width);
    EXPECT_EQ(width, 100u);
    ASSERT_EQ(h->FreezeMemCacheSize(0), S_OK);
}

TEST_F(HeaderMemory, TheManagersCallbacksKeepTheLowDemandAndTheIdentity)
{
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    memMgr->grantAll = true;
    AddPicture(h, "Two");
    UINT low = 0;
    h->GetLowMemDemand(&low);
    // Keeps low - 1 above zero. Zero is a request of its own that UpdateMemoryDemand accepts, as
    // the end of this test shows, while a nonzero amount below the low demand is refused.
    ASSERT_GT(low, 1u);
    unsigned before = 0;
    h->GetMemCacheSize(&before);
    EXPECT_EQ(h->UpdateMemoryDemand(low - 1), E_FAIL);
    EXPECT_EQ(Error(h), 4332);
    unsigned width = 0;
    h->GetMemCacheSize(&width);
    EXPECT_EQ(width, before);
    ASSERT_EQ(h->ChangeToLowMemDemand(), S_OK);
    UINT amount = 0;
    h->GetMemoryAmount(&amount);
    EXPECT_EQ(amount, low);
    ASSERT_EQ(h->SetPriority(PriorityLevel_Medium), S_OK);
    ASSERT_EQ(memMgr->priorities.size(), 1u);
    EXPECT_EQ(memMgr->priorities[0].first, h->GetUniqueID());
    // The manager calls back through the consumer it was given.
    ASSERT_EQ(memMgr->consumer, static_cast<IMemObject*>(h));
    EXPECT_EQ(memMgr->consumer->UpdateMemoryDemand(0), S_OK);
}

TEST_F(HeaderMemory, TheLoadModelModeChangesTheRegistrationAndTheCaches)
{
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    memMgr->grantAll = true;
    AddPicture(h, "Two");
    const ULONG id = h->GetUniqueID();
    // The result is E_NOTIMPL, yet the mode is stored and the registration with the manager is
    // dropped. A caller must not take this failure as a sign that the state is unchanged.
    EXPECT_EQ(h->SetLoadModelMode(LoadModelMode_NotLess), E_NOTIMPL);
    _ELoadModelMode mode = LoadModelMode_NoLoad;
    h->GetLoadModelMode(&mode);
    EXPECT_EQ(mode, LoadModelMode_NotLess);
    EXPECT_EQ(memMgr->removed, std::vector<ULONG>{id});
    ASSERT_EQ(h->SetLoadModelMode(LoadModelMode_Min), S_OK) << Error(h);
    unsigned cache = 0;
    Package(h, 1)->GetCacheWidthForModel(&cache);
    EXPECT_EQ(cache, 1u);
    ASSERT_EQ(h->SetLoadModelMode(LoadModelMode_MatchToMemory), S_OK) << Error(h);
    // Returning to memory matching registers the header again under its old ID, and with
    // everything granted the width goes from the single line of the minimum mode back to all 800.
    EXPECT_EQ(memMgr->ids.back(), id);
    h->GetMemCacheSize(&cache);
    EXPECT_EQ(cache, 800u);
}

TEST_F(HeaderMemory, WithoutAMemoryManagerNothingIsGranted)
{
    // The manager goes before the header is made, so the header has none to register with. The
    // recalculation still succeeds, but it cannot reach the 2000 lines of the design.
    DllReleaseMemMgr();
    SetDesign(2000, 2000);
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    AddPicture(h, "Two");
    unsigned cache = 0;
    ASSERT_EQ(h->RecalcMemCacheSize(&cache, PixmapType_None, -1), S_OK) << Error(h);
    EXPECT_LT(cache, 2000u);
}

}  // namespace
}  // namespace modeltest
