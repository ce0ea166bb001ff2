// The line cache on one thread: geometry, wrapping, the block a line fills, the block reused,
// the write-back into the temporary file with the free list and the table, and the calls that
// must fail at once instead of waiting for ever.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"

namespace modeltest {
namespace {

using Model8 = CImageModel<uint8_t>;

// A cache width asked for is not taken as it stands: the constructor rounds it to whole blocks and
// stores the result in the package, so these checks read the package's fields rather than the
// model's.
TEST_F(ModelTest, CacheGeometryIsWrittenBackToThePackage)
{
    struct Case {
        uint32_t cache, cached, perBlock;
    };
    // A cache smaller than the model is shared out over 64 blocks and the remainder is dropped:
    // 200 / 64 gives 3 lines per block, and 3 * 64 = 192 lines cached. With 63 lines each block
    // has one line. From the model's 1000 lines upwards the width is cut to 1000 and a single
    // block holds everything.
    for (const Case& c : {Case{100, 64, 1}, Case{200, 192, 3}, Case{640, 640, 10}, Case{63, 63, 1},
                          Case{1000, 1000, 1000}, Case{5000, 1000, 1000}, Case{0, 0, 0}}) {
        auto model = Make<uint8_t>(1000, 4, PixmapType_L08Expanded, c.cache, 1);
        EXPECT_EQ(package->m_uiCacheWidth, c.cached) << c.cache;
        EXPECT_EQ(package->m_uiLinesPerBlock, c.perBlock) << c.cache;
        // The block count follows from the two fields: 192 / 3 = 64, 63 / 1 = 63 and 1000 / 1000 =
        // 1. A cache of 0 is handled first because its lines per block are 0 too, and the division
        // would fail.
        EXPECT_EQ(model->GetCacheBlocks().size(), c.cache == 0 ? 0u : std::min<size_t>(64, c.cached / c.perBlock));
    }
}

// Two ways to have no block at all: a cache of 0 lines, and a model of 0 lines with a cache of 64.
// Both end in error 4247, and the caller's pointer stays null.
TEST_F(ModelTest, WithoutCacheReadLinesFailsAtOnce)
{
    auto model = Make<uint8_t>(1000, 4, PixmapType_L08Expanded, 0, 1);
    ILineData* line = nullptr;
    EXPECT_EQ(model->ReadLines(0, 1, &line), E_FAIL);
    EXPECT_EQ(Error(), 4247);
    EXPECT_EQ(line, nullptr);
    auto empty = Make<uint8_t>(0, 4, PixmapType_L08Expanded, 64, 2);
    EXPECT_EQ(empty->ReadLines(0, 1, &line), E_FAIL);
    EXPECT_EQ(Error(), 4247);
}

TEST_F(ModelTest, ALineFillsItsWholeBlockAndTheLastBlockHoldsWhatIsLeft)
{
    auto model = Make<uint8_t>(1000, 4, PixmapType_L08Expanded, 640, 1, 7);
    EXPECT_EQ(GetPixel<uint8_t>(model.get(), 37, 0), 7);
    int start = 0, held = 0;
    ASSERT_EQ(model->GetBlockSizeForLine(37, &start, &held), S_OK);
    EXPECT_EQ(start, 30);
    EXPECT_EQ(held, 10);
    EXPECT_EQ(model->GetBlockSizeForLine(45, &start, &held), E_FAIL);  // not cached
    EXPECT_EQ(Error(), 4247);

    auto threes = Make<uint8_t>(1000, 4, PixmapType_L08Expanded, 200, 1);
    GetPixel<uint8_t>(threes.get(), 999, 0);
    ASSERT_EQ(threes->GetBlockSizeForLine(999, &start, &held), S_OK);
    EXPECT_EQ(start, 999);
    EXPECT_EQ(held, 1);
}

TEST_F(ModelTest, LineNumbersWrapOntoTheModel)
{
    constexpr int n = 100;
    auto model = Make<uint8_t>(n, 4, PixmapType_L08Compressed, 10);
    PutPixel<uint8_t>(model.get(), 3, 1, 33);
    PutPixel<uint8_t>(model.get(), n - 1, 2, 99);
    EXPECT_EQ(GetPixel<uint8_t>(model.get(), n + 3, 1), 33);
    EXPECT_EQ(GetPixel<uint8_t>(model.get(), -1, 2), 99);
    EXPECT_EQ(GetPixel<uint8_t>(model.get(), -n - 1, 2), 99);
}

TEST_F(ModelTest, TheFreeBlockFarthestAwayIsReusedAndLockedBlocksNever)
{
    // Three blocks of one line each, so a block's start line is the line it holds and the vector
    // below shows which block was replaced.
    auto model = Make<uint8_t>(1000, 4, PixmapType_L08Expanded, 3, 1);
    for (int line : {0, 50, 100}) {
        GetPixel<uint8_t>(model.get(), line, 0);
    }
    auto starts = [&] {
        std::vector<uint32_t> s;
        for (const CModelLineBlock& b : model->GetCacheBlocks()) {
            s.push_back(b.uiStartLine);
        }
        return s;
    };
    EXPECT_EQ(starts(), (std::vector<uint32_t>{100, 50, 0}));  // empty blocks fill from the back
    GetPixel<uint8_t>(model.get(), 50, 0);                        // a hit
    EXPECT_EQ(starts(), (std::vector<uint32_t>{100, 50, 0}));
    ILineData* held = nullptr;
    ASSERT_EQ(model->ReadLines(0, 1, &held), S_OK);  // with 0 held, 50 is the farthest free one from 200
    GetPixel<uint8_t>(model.get(), 200, 0);
    EXPECT_EQ(starts(), (std::vector<uint32_t>{100, 200, 0}));
    held->Release();
    EXPECT_EQ(model->DiscardLines(0, 1), S_OK);
    GetPixel<uint8_t>(model.get(), 300, 0);  // free again, 0 is the farthest from 300
    EXPECT_EQ(starts(), (std::vector<uint32_t>{100, 200, 300}));
}

TEST_F(ModelTest, TwoEmptyBlocksAndLineZeroFillTheSecond)
{
    auto model = Make<uint8_t>(1000, 4, PixmapType_L08Expanded, 2, 1);
    GetPixel<uint8_t>(model.get(), 0, 0);
    EXPECT_TRUE(model->GetCacheBlocks()[0].IsEmpty());
    EXPECT_EQ(model->GetCacheBlocks()[1].uiStartLine, 0u);
}

// A changed line is stored when its block is taken for another line, and it must then count as
// clean, or each later eviction would store it again and use up more of the temporary file.
TEST_F(ModelTest, AReusedBlockStoresEachDirtyLineOnceAndReportsItsWholeRange)
{
    constexpr uint32_t n = 100;
    // The line table starts at this offset of the tag file: n offsets of 8 bytes, then n sizes of
    // 4 bytes, hence 12 * n. Filling it with 0xEE makes an entry that was never written
    // recognisable.
    constexpr uint64_t kBase = 8;
    package = std::make_unique<TestModelContainerRoot>(n, 4, PixmapType_L08Expanded);
    package->OpenFiles({}, {}, std::vector<uint8_t>(kBase + 12 * n, 0xEE));
    package->m_vui64LineInfoOffsets[0] = kBase;
    auto model = std::make_unique<Model8>(package.get(), 20, 1, 0, 0);  // 20 blocks of 1 line
    model->ResetLineInfo();
    PutPixel<uint8_t>(model.get(), 0, 0, 1);
    for (int line = 1; line < 20; ++line) {
        GetPixel<uint8_t>(model.get(), line, 0);
    }
    GetPixel<uint8_t>(model.get(), 99, 0);  // reuses the block of line 0
    EXPECT_EQ(package->freeList.GetRecord(0).ui64Offset, 1u + 4);  // one store of 4 bytes
    const std::vector<uint8_t> tag = package->FileBytes("tag.bin");
    EXPECT_EQ(ReadU64(tag, kBase), 1u | (uint64_t{1} << 63));
    EXPECT_EQ(ReadU32(tag, kBase + 8 * n), 4u);
    EXPECT_EQ(ReadU64(tag, kBase + 8), 0xEEEEEEEEEEEEEEEEu);
    GetPixel<uint8_t>(model.get(), 0, 0);  // clean now: pushing out 99 stores nothing more
    GetPixel<uint8_t>(model.get(), 50, 0);
    EXPECT_EQ(package->freeList.GetRecord(0).ui64Offset, 1u + 4);
    EXPECT_EQ(GetPixel<uint8_t>(model.get(), 0, 0), 1);
}

TEST_F(ModelTest, ChangedLinesGoToTheTemporaryFileAndTheTableFollows)
{
    constexpr uint32_t n = 1000;
    constexpr uint64_t kBase = 16;
    constexpr uint64_t kTop = uint64_t{1} << 63;
    package = std::make_unique<TestModelContainerRoot>(n, 200, PixmapType_TrCCompressed);
    package->OpenFiles({}, {}, std::vector<uint8_t>(kBase + 12 * n, 0xEE));
    package->m_vui64LineInfoOffsets[0] = kBase;
    // The pixels are 32 bits wide here, so stored sizes count units of 4 bytes, while offsets and
    // the free list count bytes.
    auto model = std::make_unique<CImageModel<uint32_t>>(package.get(), 100, 2, 0, 0xFFFFFF);

    auto rewriteLineZero = [&] {
        ILineData* line = nullptr;
        ASSERT_EQ(model->ReadLines(0, 1, &line), S_OK);
        for (uint32_t p = 0; p < 200; p += 4) {
            ASSERT_EQ(line->SetPixel(p, p), S_OK);  // a line of many segments
        }
        line->Release();
        ASSERT_EQ(model->WriteLines(0, 1), S_OK);
        EXPECT_EQ(GetPixel<uint32_t>(model.get(), 999, 0), 0xFFFFFFu);  // pushes line 0 out
    };
    rewriteLineZero();
    // This reference looks into the model's own line table, so the later checks through r see the
    // values of the second store without asking again.
    const CModelLineInfo& r = model->GetLineInfo(0);
    const uint64_t bytes = r.ui64StoredSize * 4;
    ASSERT_GT(bytes, 0u);
    EXPECT_EQ(r.boInTmpFile, 1);
    EXPECT_EQ(r.ui64Offset, 1u);
    ASSERT_EQ(package->freeList.GetCount(), 1u);
    EXPECT_EQ(package->freeList.GetRecord(0).ui64Offset, 1 + bytes);

    // The same pixels are stored again, so both versions have the same size. The new one lands at
    // 1 + bytes and not at 1, which shows that the old extent is freed only after the new one has
    // its place.
    rewriteLineZero();  // the new version goes to a new hole; the old extent leads the list
    EXPECT_EQ(r.ui64Offset, 1 + bytes);
    ASSERT_EQ(package->freeList.GetCount(), 2u);
    EXPECT_EQ(package->freeList.GetRecord(0).ui64Offset, 1u);
    EXPECT_EQ(package->freeList.GetRecord(0).ui64StoredSize, bytes);
    EXPECT_EQ(package->freeList.GetRecord(1).ui64Offset, 1 + 2 * bytes);
    // The free space begins as one record at offset 1 with 2^63 - 2 bytes. It therefore ends below
    // 2^63, and no offset can reach the top bit that the table uses as its mark.
    EXPECT_EQ(package->freeList.GetRecord(1).ui64StoredSize, (kTop - 2) - 2 * bytes);

    const std::vector<uint8_t> tag = package->FileBytes("tag.bin");
    EXPECT_EQ(ReadU64(tag, kBase), (1 + bytes) | kTop);
    EXPECT_EQ(ReadU32(tag, kBase + 8 * n), r.ui64StoredSize);
    EXPECT_EQ(ReadU64(tag, kBase + 8), 0xEEEEEEEEEEEEEEEEu);  // lines not written back stay
    EXPECT_EQ(GetPixel<uint32_t>(model.get(), 0, 8), 8u);      // and line 0 reads back from the file
}

TEST_F(ModelTest, ARangeThatCouldNeverBeHeldIsRefusedBeforeAnyLineIsTaken)
{
    constexpr int n = 1000;
    auto model = Make<uint8_t>(n, 4, PixmapType_L08Expanded, 64, 1);
    std::vector<ILineData*> lines(n + 1, nullptr);
    struct Case {
        int start, width, error;
    };
    // 1001 lines exceed the model and 65 exceed the 64 cached lines, and both give error 5. A
    // negative width gives 6. A width of 0 is valid and does nothing.
    for (const Case& c : {Case{0, n + 1, 5}, Case{0, 65, 5}, Case{0, -1, 6}}) {
        EXPECT_EQ(model->ReadLines(c.start, c.width, lines.data()), E_FAIL) << c.width;
        EXPECT_EQ(Error(), c.error) << c.width;
    }
    EXPECT_EQ(model->ReadLines(0, 0, lines.data()), S_OK);
    EXPECT_EQ(model->ReadLines(0, 1, nullptr), E_FAIL);
    EXPECT_EQ(Error(), 7);
    EXPECT_EQ(model->IsModelLocked(), 0);
}

TEST_F(ModelTest, RereadingAHeldLineFailsAtOnceAndKeepsItHeldOnce)
{
    auto model = Make<uint8_t>(100, 4, PixmapType_L08Expanded, 10);
    ILineData* line = nullptr;
    ASSERT_EQ(model->ReadLines(5, 1, &line), S_OK);
    ILineData* again = nullptr;
    EXPECT_EQ(model->ReadLines(5, 1, &again), E_FAIL);
    EXPECT_EQ(Error(), 4573);
    EXPECT_EQ(again, nullptr);
    {
        // The lock count is read under the package lock, and the inner scope gives that lock up
        // before the line is returned.
        CModelLock lock(package.get());
        EXPECT_EQ(model->GetLineLockCount(5), 1u);
    }
    line->Release();
    EXPECT_EQ(model->DiscardLines(5, 1), S_OK);
    EXPECT_EQ(model->IsModelLocked(), 0);
}

TEST_F(ModelTest, HoldingALineInEveryBlockAndAskingForAnotherFailsAtOnce)
{
    // Each block is pinned by a line this thread holds, so no block can come free while it waits.
    // When another thread asks in the same situation, the call waits instead.
    auto model = Make<uint8_t>(100, 4, PixmapType_L08Expanded, 4);  // 4 blocks of 1 line: 0..3
    std::vector<ILineData*> lines(4, nullptr);
    ASSERT_EQ(model->ReadLines(0, 4, lines.data()), S_OK);
    ILineData* other = nullptr;
    EXPECT_EQ(model->ReadLines(50, 1, &other), E_FAIL);
    EXPECT_EQ(Error(), 4573);
    for (ILineData* l : lines) {
        l->Release();
    }
    EXPECT_EQ(model->DiscardLines(0, 4), S_OK);
    EXPECT_EQ(model->IsModelLocked(), 0);
}

// Returning a line that is not held succeeds, and the count stays at 0 instead of running below
// it.
TEST_F(ModelTest, GivingBackALineNobodyHoldsChangesNothing)
{
    auto model = Make<uint8_t>(100, 4, PixmapType_L08Expanded, 10);
    EXPECT_EQ(model->WriteLines(3, 1), S_OK);
    EXPECT_EQ(model->DiscardLines(3, 1), S_OK);
    CModelLock lock(package.get());
    EXPECT_EQ(model->GetLineLockCount(3), 0u);
}

TEST_F(ModelTest, AMalformedLineOnDiskFailsTheWholeReadAndHoldsNothing)
{
    constexpr uint32_t n = 8, length = 6;
    // Lines 0..7 compressed in the main file, each the uniform form (header 0, the value), but
    // line 3, whose runs cover 5 of its 6 pixels.
    std::vector<uint8_t> main = {0};  // offset 0 is never a line
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < n; ++i) {
        offsets.push_back(main.size());
        if (i == 3) {
            main.insert(main.end(), {3, 1, 2, 3});  // a literal of 3 pixels where 6 are due
            sizes.push_back(4);
        } else {
            main.insert(main.end(), {0, static_cast<uint8_t>(i)});  // uniform: every pixel i
            sizes.push_back(2);
        }
    }
    package = std::make_unique<TestModelContainerRoot>(n, length, PixmapType_L08Compressed);
    package->OpenFiles(main, {}, LineInfoTableBytes(offsets, sizes));
    CImageModel<uint8_t> model(package.get(), n, 1, 0, 0);
    model.LoadLineInfo();
    std::vector<ILineData*> lines(n, reinterpret_cast<ILineData*>(1));
    EXPECT_EQ(model.ReadLines(0, n, lines.data()), E_FAIL);
    EXPECT_EQ(Error(), 4242);
    EXPECT_EQ(model.IsModelLocked(), 0);
    for (ILineData* l : lines) {
        EXPECT_EQ(l, nullptr);
    }
    // The good lines of the block still read, and the bad one fails again.
    EXPECT_EQ(GetPixel<uint8_t>(&model, 5, 0), 5);
    ILineData* bad = nullptr;
    EXPECT_EQ(model.ReadLines(3, 1, &bad), E_FAIL);
    EXPECT_EQ(Error(), 4242);
    EXPECT_EQ(model.IsModelLocked(), 0);
}

}  // namespace
}  // namespace modeltest
