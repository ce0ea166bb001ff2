// The storage operations: the cache load with its progress, the resize, the model's size, the
// switch of storage form, the bitmap write of a save with its staged records and their commit,
// and the export of a single model with its table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"
#include "Basic/APP/coreio/FileArchiver.h"
#include "Defines/AtlExt.h"
#include "Includes/OmbraException.h"
#include "Basic/APP/FileData/model/StagingAllocator.h"
#include "platform/mfc/Exception.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeMemMgr.h"
#include "Includes/OmbraGlobals.h"

namespace modeltest {
namespace {

using ombratest::ErrorOf;

// Legacy gives this main ID to the package that reads an export back, so the same bytes are loaded
// under another ID than the one they were saved under.
constexpr uint16_t kLegacyId = 0x4200;

// Leaves the file in place with length 0. The truncation also drops what an earlier test wrote
// under the same name.
void WriteEmpty(const char* name)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
}

// A line's pixels, read through the model.
template <class T>
std::vector<T> LinePixels(IImageModel* model, int line, uint32_t length)
{
    std::vector<T> pixels;
    ILineData* l = nullptr;
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the ASSERT
    // macros. A failed read therefore yields an empty vector, which then differs from any
    // non-empty expectation.
    EXPECT_EQ(model->ReadLines(line, 1, &l), S_OK);
    if (!l) {
        return pixels;
    }
    for (uint32_t i = 0; i < length; ++i) {
        pixels.push_back(PixelOf<T>(l, i));
    }
    // A line that was read stays held until it is given back. Without the DiscardLines below, a
    // later resize, load, cache drop or form switch on the model would be refused with 4338.
    l->Release();
    EXPECT_EQ(model->DiscardLines(line, 1), S_OK);
    return pixels;
}

template <class T>
std::vector<std::vector<T>> AllPixels(IImageModel* model, uint32_t lines, uint32_t length)
{
    std::vector<std::vector<T>> all;
    // One line is read and given back at a time, so this also works on a model whose cache holds
    // fewer lines than the model. Such a pass moves lines through the cache and is not neutral to
    // which ones it holds afterwards.
    for (uint32_t i = 0; i < lines; ++i) {
        all.push_back(LinePixels<T>(model, static_cast<int>(i), length));
    }
    return all;
}

// Line i gets pixels (i * 7 + p * 3) % 251 at the positions p < i + 1, so the lines' stored
// sizes differ.
template <class T>
void Paint(IImageModel* model, uint32_t lines, uint32_t scale = 1)
{
    for (uint32_t i = 0; i < lines; ++i) {
        for (uint32_t p = 0; p <= i % 5; ++p) {
            PutPixel<T>(model, static_cast<int>(i), p, ((i * 7 + p * 3) % 251 + 1) * scale);
        }
    }
}

class StorageOps : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        header = FakeImageModelContainerHeader::Make();
    }
    void TearDown() override
    {
        // Takes back the registration made by UseHeader. It also runs for tests that registered
        // nothing.
        header->RevokeFromGit();
    }
    // The cookie is stored in the package, so the package must be in place first. A test that
    // swaps in a new package has to call this again, as Build does after making its own.
    void UseHeader() { package->m_gitHeader.m_dwCookie = header->RegisterInGit(); }

    CComPtr<FakeImageModelContainerHeader> header;
};

TEST_F(StorageOps, LoadModelFillsTheFirstCachedLinesAndReportsItsShare)
{
    constexpr uint32_t n = 40, h = 6;
    auto model = Make<uint8_t>(n, h, PixmapType_L08Expanded, n, 2);
    Paint<uint8_t>(model.get(), n);
    const auto before = AllPixels<uint8_t>(model.get(), n, h);
    model->FlushDirtyLines();
    // Two models in the package, this the second, with a cache of 20 blocks of 1 line.
    package->m_vModelProperties.resize(2);
    // The index may move to 1 only after the properties have grown to two entries. The new entry
    // is then filled from the first, so the model keeps its size and pixmap type under the new
    // index.
    model->SetModelIndex(1);
    package->m_vModelProperties[1] = package->m_vModelProperties[0];
    package->m_vui64LineInfoOffsets.resize(2, 0);
    model->ReallocMemLineData(20);
    UseHeader();
    header->progressShown = 1;
    model->LoadModel();

    ASSERT_EQ(model->GetCacheBlocks().size(), 20u);
    // With blocks of one line, block b must hold exactly line b. The load fills the cache from the
    // start of the model and stops when the cache is full.
    for (size_t b = 0; b < 20; ++b) {
        EXPECT_EQ(model->GetCacheBlocks()[b].uiStartLine, b);
        EXPECT_EQ(model->GetCacheBlocks()[b].uiLinesHeld, 1u);
    }
    std::vector<int> expected;
    for (int line = 0; line < 20; ++line) {
        const int percent = (1 * 100 * 20 + line * 100) / (2 * 20);
        // A step is expected only when the whole percentage rises, because repeated values are not
        // reported.
        if (expected.empty() || percent > expected.back()) {
            expected.push_back(percent);
        }
    }
    EXPECT_EQ(header->progressSteps, expected);
    EXPECT_EQ(AllPixels<uint8_t>(model.get(), n, h), before);
}

TEST_F(StorageOps, ReallocKeepsEveryPixelAndRefusesAZeroWidthOrAHeldLine)
{
    constexpr uint32_t n = 30, h = 5;
    auto model = Make<uint16_t>(n, h, PixmapType_L12Compressed, 8, 2);
    // The scale lifts the values up to 216 * 13 = 2808, so both bytes of the 16-bit pixels take
    // part in the comparison.
    Paint<uint16_t>(model.get(), n, 13);
    const auto before = AllPixels<uint16_t>(model.get(), n, h);
    // The widths shrink and grow in turn. 30 holds the whole model and 1 is the smallest cache, so
    // lines have to survive both being pushed out and being taken over.
    for (uint32_t width : {3u, 30u, 1u, 17u}) {
        model->ReallocMemLineData(width);
        EXPECT_EQ(AllPixels<uint16_t>(model.get(), n, h), before) << width;
    }
    const size_t blocks = model->GetCacheBlocks().size();
    // A width of 0 is refused with error 6 while the model is loaded, and the refusal comes before
    // the cache is touched: the block count stays the same.
    EXPECT_EQ(ErrorOf([&] { model->ReallocMemLineData(0); }), 6);
    EXPECT_EQ(model->GetCacheBlocks().size(), blocks);

    ILineData* held = nullptr;
    ASSERT_EQ(model->ReadLines(4, 1, &held), S_OK);
    // All four operations replace or convert the cached lines, while the caller still has a
    // pointer to one of them. Each must refuse with 4338 and leave the cache usable, which the
    // pixel comparison after the release confirms.
    EXPECT_EQ(ErrorOf([&] { model->ReallocMemLineData(5); }), 4338);
    EXPECT_EQ(ErrorOf([&] { model->LoadModel(); }), 4338);
    EXPECT_EQ(ErrorOf([&] { model->DropCache(); }), 4338);
    EXPECT_EQ(ErrorOf([&] { model->ToggleStorageForm(); }), 4338);
    held->Release();
    ASSERT_EQ(model->DiscardLines(4, 1), S_OK);
    EXPECT_EQ(AllPixels<uint16_t>(model.get(), n, h), before);

    // A model that is not loaded only drops its cache.
    package->m_vModelProperties[0].boLoaded = 0;
    // The width that was refused above is accepted here, since nothing is allocated for a model
    // that is not loaded. What remains to check is that no block still holds a line.
    model->ReallocMemLineData(0);
    for (const CModelLineBlock& block : model->GetCacheBlocks()) {
        EXPECT_TRUE(block.IsEmpty());
    }
}

TEST_F(StorageOps, ModelSizeAndFlushOfNeverStoredModels)
{
    constexpr uint32_t w = 9, h = 12;
    auto model = Make<uint32_t>(w, h, PixmapType_TrCCompressed, w, 2, 0xABCDEF);
    // A fresh line of the same height serves as the yardstick for a blank one. Its used size is
    // counted in units, so the model's size in bytes is 9 lines * 4 bytes * s.
    LineDataCreateInfo info{4, 1};
    CComPtr<ILineData> fresh;
    CreateTemplateComponent(fresh, CLSID_LineData, &info);
    ASSERT_EQ(fresh->InitLine(h, 1), S_OK);
    unsigned int s = 0;
    ASSERT_EQ(fresh->GetUsedSize(&s), S_OK);
    EXPECT_EQ(model->GetModelSize(), uint64_t{w} * 4 * s);
    package->m_vModelProperties[0].boLoaded = 0;
    EXPECT_EQ(model->GetModelSize(), 0u);
    package->m_vModelProperties[0].boLoaded = 1;

    EXPECT_TRUE(model->FlushDirtyLines());   // every line of a new model is dirty
    EXPECT_FALSE(model->FlushDirtyLines());  // and none after
    package->CloseFiles();
    auto empty = std::make_unique<TestModelContainerRoot>(0, h, PixmapType_TrCCompressed);
    empty->OpenFiles();
    CImageModel<uint32_t> none(empty.get(), 4, 2, 0, 0);
    // With zero lines the flush reports true, unlike the second flush above, which found lines but
    // none of them dirty.
    EXPECT_TRUE(none.FlushDirtyLines());
}

TEST_F(StorageOps, ToggleLeavesEveryLineDirtyInTheNewForm)
{
    constexpr uint32_t n = 24, h = 10;
    auto model = Make<uint8_t>(n, h, PixmapType_L08Compressed, 6, 2);
    Paint<uint8_t>(model.get(), n);
    // Stores the painted lines first, so that a dirty line found after the switch owes its state
    // to the switch and not to Paint.
    model->FlushDirtyLines();
    const auto before = AllPixels<uint8_t>(model.get(), n, h);
    // The switch converts the lines but the pixmap type in the properties is set separately, right
    // after it. Both must agree before a line is read again.
    model->ToggleStorageForm();
    package->m_vModelProperties[0].usPixmapType = PixmapType_L08Expanded;
    uint32_t stored = 0;
    for (uint32_t L = 0; L < n; ++L) {
        const CModelLineInfo& r = model->GetLineInfo(L);
        EXPECT_EQ(r.boCompressed, 0) << L;
        // An expanded line takes one unit for each pixel, so its size is h whatever it contains.
        EXPECT_EQ(r.ui64SavedSize, h) << L;
        // A negative block number means that the line is not in the cache. With 6 blocks for 24
        // lines most lines take the other branch.
        const int32_t b = model->FindCachedBlock(L);
        if (b >= 0) {
            EXPECT_TRUE(model->IsLineDirty(L)) << L;
            CComPtr<ILineData> line = model->GetCachedLine(L);
            // Starts at 1 so that a call which leaves the variable alone fails the check.
            char c = 1;
            line->IsCompressed(&c);
            EXPECT_EQ(c, 0) << L;
        } else {
            // A reused block's lines went into the temporary file in the new form.
            EXPECT_TRUE(r.boInTmpFile && r.ui64StoredSize == h) << L;
            ++stored;
        }
    }
    // Proves that the branch for lines outside the cache was really taken, as the loop would
    // otherwise pass without testing it.
    EXPECT_GT(stored, 0u);
    EXPECT_EQ(AllPixels<uint8_t>(model.get(), n, h), before);
    // Flushing and then dropping the cache forces the last comparison to read every line back from
    // the files in its new form.
    model->FlushDirtyLines();
    model->DropCache();
    EXPECT_EQ(AllPixels<uint8_t>(model.get(), n, h), before);
}

// A save with bitmaps into a new main file: "new.bin", Intel order.
class SavedBitmap : public StorageOps {
protected:
    void Build(uint32_t n, uint32_t h, uint32_t cache)
    {
        lines = n;
        length = h;
        package = std::make_unique<TestModelContainerRoot>(n, h, PixmapType_L08Compressed, 2);
        package->OpenFiles();
        UseHeader();
        header->saveBitmap = 1;
        for (uint16_t i = 0; i < 2; ++i) {
            // The second model is painted with scale 2, so a line read from the wrong model shows
            // up as a pixel difference.
            models.push_back(std::make_unique<CImageModel<uint8_t>>(package.get(), cache, 2, i, 0));
            Paint<uint8_t>(models.back().get(), n, i + 1u);
        }
        models[0]->FlushDirtyLines();  // model 0 from the temporary file, model 1 from its cache
        for (auto& m : models) {
            before.push_back(AllPixels<uint8_t>(m.get(), n, h));
        }
        WriteEmpty("new.bin");
    }
    // Saves every bitmap and table into `file` from position 8.
    void SaveInto(CBinFileArchiver& file)
    {
        package->m_vui64FirstBitmapOffsets.assign(2, 0);
        package->m_vui64FirstBitmapOffsets[0] = 8;
        // The position has to match the first bitmap offset set just before. Each bitmap then
        // follows the previous one, which puts the second at 8 plus the size of the first model.
        file.Seek(8, 0, true);
        for (auto& m : models) {
            m->SaveBitmap(&file);
        }
        package->m_vui64LineInfoOffsets.assign(2, 0);
        // The tables come after all bitmaps, because they record the offsets staged by SaveBitmap.
        // The table offsets were zeroed first, so each SaveLineInfo takes the position it writes
        // at as its table offset.
        for (auto& m : models) {
            m->SaveLineInfo(&file);
        }
    }
    // The new file becomes the main file, the commit runs and the temporary file is emptied.
    bool Replace(CBinFileArchiver& file, bool empty = true)
    {
        // Both files are closed before the rename, so no archiver keeps the old main file open
        // while the new one takes its name. The commit needs the new file in place, since the
        // records will point into it.
        file.Close();
        package->mainFile.Close();
        std::rename("new.bin", "main.bin");
        package->mainFile.Open("main.bin", FileService_File64, CFileArchiver::kModeReadWrite);
        bool keep = false;
        for (auto& m : models) {
            // The call stands on the left of the || on purpose. With keep first, a true result
            // from one model would skip the commit of the models after it.
            keep = m->CommitSavedLines() || keep;
        }
        // The temporary file may be emptied only when no model still has a line in it. Its free
        // list describes space in that file and is therefore reset together with it.
        if (empty && !keep) {
            package->tmpFile.Close();
            WriteEmpty("tmp.bin");
            package->tmpFile.Open("tmp.bin", FileService_File64, CFileArchiver::kModeReadWrite);
            package->freeList.Reset();
        }
        return keep;
    }
    void ExpectPixelsAsBefore()
    {
        // Each model is compared twice. The first pass may be served from the cache, the second
        // starts with an empty one and so tests that the records point at the right bytes.
        for (size_t i = 0; i < models.size(); ++i) {
            EXPECT_EQ(AllPixels<uint8_t>(models[i].get(), lines, length), before[i]) << i;
            models[i]->DropCache();
            EXPECT_EQ(AllPixels<uint8_t>(models[i].get(), lines, length), before[i]) << i;
        }
    }
    void TearDown() override
    {
        // The models were built on a raw pointer to the package and use the registered header
        // through it, so they are destroyed before the base class revokes that header.
        models.clear();
        StorageOps::TearDown();
    }

    uint32_t lines = 0, length = 0;
    std::vector<std::unique_ptr<CImageModel<uint8_t>>> models;
    // Indexed by model, then line, then pixel.
    std::vector<std::vector<std::vector<uint8_t>>> before;
};

TEST_F(SavedBitmap, AFailedSaveLeavesEveryLineWhereItWas)
{
    Build(30, 8, 10);
    std::vector<CModelLineInfo> records;
    for (uint32_t L = 0; L < lines; ++L) {
        // Copies the records before the save, since the comparison below needs the offsets as they
        // were.
        records.push_back(models[1]->GetLineInfo(L));
    }
    // The new file cannot be written: model 0 saves nothing, model 1's first write fails.
    CBinFileArchiver file;
    file.Open("new.bin", FileService_File64, CFileArchiver::kModeRead);
    EXPECT_NE(ErrorOf([&] { models[1]->SaveBitmap(&file); }), 0);
    // The failed save must leave no staged records behind, or a later commit would point lines
    // into a file that was not written.
    EXPECT_FALSE(models[1]->HasSavedLines());
    for (uint32_t L = 0; L < lines; ++L) {
        EXPECT_EQ(models[1]->GetLineInfo(L).ui64Offset, records[L].ui64Offset) << L;
        EXPECT_EQ(models[1]->GetLineInfo(L).boInTmpFile, records[L].boInTmpFile) << L;
    }
    file.Close();
    // A save written whole whose file never replaces the main file changes nothing either.
    CBinFileArchiver other;
    other.Open("new.bin", FileService_File64, CFileArchiver::kModeReadWrite);
    SaveInto(other);
    other.Close();
    // Staged records stand apart from the ones in use, so dropping them is all it takes to give up
    // a complete save.
    for (auto& m : models) {
        m->DropSavedLines();
    }
    ExpectPixelsAsBefore();
}

TEST_F(SavedBitmap, ACommittedSavePointsEveryRecordIntoTheNewFile)
{
    Build(30, 8, 10);
    CBinFileArchiver file;
    file.Open("new.bin", FileService_File64, CFileArchiver::kModeReadWrite);
    SaveInto(file);
    // The table written holds the staged main-file offsets, line 0 of model 0 at 8.
    const uint64_t table0 = package->m_vui64LineInfoOffsets[0];
    // False means that no line was left in the temporary file, and Replace has therefore emptied
    // it. The pixel checks below can then succeed only from the new main file or the cache.
    EXPECT_FALSE(Replace(file));
    for (auto& m : models) {
        for (uint32_t L = 0; L < lines; ++L) {
            EXPECT_EQ(m->GetLineInfo(L).boInTmpFile, 0) << L;
            EXPECT_FALSE(m->IsLineDirty(L)) << L;
        }
    }
    EXPECT_EQ(models[0]->GetLineInfo(0).ui64Offset, 8u);
    EXPECT_EQ(package->m_vui64FirstBitmapOffsets[1],
              8 + models[0]->GetModelSize());
    const std::vector<uint8_t> main = package->FileBytes("main.bin");
    EXPECT_EQ(ReadU64(main, table0), 8u);
    ExpectPixelsAsBefore();

    // The file's tables alone give the same lines.
    package->CloseFiles();
    auto fresh = std::make_unique<TestModelContainerRoot>(lines, length, PixmapType_L08Compressed, 2);
    fresh->OpenFiles(main);
    for (uint16_t i = 0; i < 2; ++i) {
        // The tag file of the fresh package is empty, so LoadLineInfo reads the table from the
        // main file at its current position. Without the seek it would take other bytes for the
        // table.
        fresh->mainFile.Seek(static_cast<LONGLONG>(package->m_vui64LineInfoOffsets[i]), 0);
        CImageModel<uint8_t> m(fresh.get(), 10, 1, i, 0);
        m.LoadLineInfo();
        EXPECT_EQ(AllPixels<uint8_t>(&m, lines, length), before[i]) << i;
    }
}

TEST_F(SavedBitmap, LinesStoredOrHeldAfterStagingStayAsTheyAre)
{
    Build(30, 8, 10);
    CBinFileArchiver file;
    file.Open("new.bin", FileService_File64, CFileArchiver::kModeReadWrite);
    // Model 1's line 3 is held during the save with a change not yet given back.
    ILineData* held = nullptr;
    // The change goes straight into the held line and is reported only by WriteLines after the
    // save. Until then the model cannot know that the line differs from what it stages.
    ASSERT_EQ(models[1]->ReadLines(3, 1, &held), S_OK);
    ASSERT_EQ(held->SetPixel(7, 99), S_OK);
    SaveInto(file);
    held->Release();
    ASSERT_EQ(models[1]->WriteLines(3, 1), S_OK);
    // Model 0's line 5 changes and is stored into the temporary file after the save.
    PutPixel<uint8_t>(models[0].get(), 5, 6, 77);
    models[0]->FlushDirtyLines();
    EXPECT_TRUE(Replace(file));  // the temporary file must be kept

    EXPECT_EQ(models[0]->GetLineInfo(5).boInTmpFile, 1);
    EXPECT_EQ(models[0]->GetLineInfo(4).boInTmpFile, 0);
    EXPECT_TRUE(models[1]->IsLineDirty(3));
    EXPECT_EQ(models[1]->GetLineInfo(3).boInTmpFile, 0);
    // Enters the two late changes into the expected pixels. Everything else must be as it was
    // before the save.
    before[0][5][6] = 77;
    before[1][3][7] = 99;
    ExpectPixelsAsBefore();
}

// Gives nothing above a size, as an allocator short of large blocks does.
class ShortAllocator : public IStagingAllocator {
public:
    void* Allocate(size_t bytes) override
    {
        // Recorded before the limit is checked, so that refused requests appear in the list as
        // well.
        asked.push_back(bytes);
        if (bytes > limit) {
            // Thrown as a pointer in the MFC manner, so the code that catches it has to delete it.
            throw new CMemoryException();
        }
        return std::malloc(bytes);
    }
    void Free(void* block) override { std::free(block); }
    size_t limit = 0;
    std::vector<size_t> asked;
};

TEST_F(SavedBitmap, TheStagingBufferIsSizedByTheMemoryManager)
{
    Build(30, 8, 30);
    CComPtr<IMemMgr> previous;
    DllGetMemMgr(&previous);
    CComPtr<FakeMemMgr> memMgr = FakeMemMgr::Make();
    memMgr->continuousMegabytes = 0;  // none in one piece: two full-height lines
    DllSetMemMgr(memMgr);
    ShortAllocator recording;
    // No request is refused here. The allocator only records which sizes SaveBitmap asks for.
    recording.limit = ~size_t{0};
    IStagingAllocator* saved = g_pStagingAllocator;
    g_pStagingAllocator = &recording;
    CBinFileArchiver file;
    file.Open("new.bin", FileService_File64, CFileArchiver::kModeReadWrite);
    models[1]->SaveBitmap(&file);
    // 32 megabytes is far more than this small model needs, so the second request is bounded by
    // the model's size and not by the free memory.
    memMgr->continuousMegabytes = 32;
    models[1]->SaveBitmap(&file);
    // Both globals are restored before the assertions. A failing ASSERT leaves the function at
    // once, and the allocator pointer would then refer to a destroyed local object.
    g_pStagingAllocator = saved;
    DllSetMemMgr(previous);
    ASSERT_EQ(recording.asked.size(), 2u);
    EXPECT_EQ(recording.asked[0], 2u * 8);
    EXPECT_EQ(recording.asked[1], models[1]->GetModelSize());  // never more than the model
    models[1]->DropSavedLines();
}

TEST_F(SavedBitmap, ALineLongerThanTheStagingBufferIsWrittenWhole)
{
    constexpr uint32_t n = 6, h = 40;
    package = std::make_unique<TestModelContainerRoot>(n, h, PixmapType_L08Compressed);
    package->OpenFiles();
    package->m_uiDesignHeight = 4;  // a floor of 8 bytes
    UseHeader();
    header->saveBitmap = 1;
    CImageModel<uint8_t> model(package.get(), n, 2, 0, 0);
    for (uint32_t p = 0; p < h; ++p) {
        // Neighbours differ by 37 modulo 256, which leaves no runs to compress. The stored line
        // thus stays longer than 16 bytes, the largest buffer the allocator grants.
        PutPixel<uint8_t>(&model, 2, p, (p * 37 + 1) % 256);  // no two neighbours equal
    }
    const auto expected = AllPixels<uint8_t>(&model, n, h);
    ShortAllocator shortOne;
    shortOne.limit = 16;
    IStagingAllocator* saved = g_pStagingAllocator;
    g_pStagingAllocator = &shortOne;
    WriteEmpty("new.bin");
    CBinFileArchiver file;
    file.Open("new.bin", FileService_File64, CFileArchiver::kModeReadWrite);
    model.SaveBitmap(&file);
    g_pStagingAllocator = saved;
    ASSERT_GE(shortOne.asked.size(), 2u);  // halved after the memory exception
    EXPECT_GT(model.GetLineInfo(2).ui64SavedSize, 16u);
    model.SaveLineInfo(&file);
    file.Close();

    package->CloseFiles();
    auto fresh = std::make_unique<TestModelContainerRoot>(n, h, PixmapType_L08Compressed);
    std::ifstream in("new.bin", std::ios::binary);
    // Only the bytes of the saved file go into the new package, so the comparison cannot be met
    // from the old model's cache or temporary file.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fresh->OpenFiles(bytes);
    fresh->mainFile.Seek(static_cast<LONGLONG>(package->m_vui64LineInfoOffsets[0]), 0);
    CImageModel<uint8_t> loaded(fresh.get(), n, 1, 0, 0);
    loaded.LoadLineInfo();
    EXPECT_EQ(AllPixels<uint8_t>(&loaded, n, h), expected);
}

// The export of one model under main ID 500, read back as a legacy record.
class Export : public StorageOps {
protected:
    template <class T>
    std::vector<uint8_t> Save(CImageModel<T>& model, bool table)
    {
        package->m_usMainId = kExportedModelMainId;
        WriteEmpty("export.bin");
        CBinFileArchiver file;
        file.Open("export.bin", FileService_File64, CFileArchiver::kModeReadWrite);
        file.SetIntel(false);
        model.GetModelSize();
        // The table precedes the lines in the file, so it is written first. Without it the export
        // consists of the pixel data alone.
        if (table) {
            model.SaveLineTable(&file);
        }
        package->m_vui64FirstBitmapOffsets.assign(1, 0);
        model.SaveBitmap(&file);
        file.Close();
        std::ifstream in("export.bin", std::ios::binary);
        return {(std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()};
    }
    // A legacy package over the exported bytes, body at 0, Motorola.
    std::unique_ptr<TestModelContainerRoot> Legacy(uint32_t n, uint32_t h, _EPixmapType type,
                                                   const std::vector<uint8_t>& bytes)
    {
        package->CloseFiles();
        auto legacy = std::make_unique<TestModelContainerRoot>(n, h, type);
        legacy->m_usMainId = kLegacyId;
        legacy->m_ui64RawBitmapPos = 0;
        legacy->m_sColorInfoType = kColorInfoShifted;
        legacy->OpenFiles(bytes);
        // The byte order is set on the main file after OpenFiles has opened it, and before any
        // table or line is read.
        legacy->mainFile.SetIntel(false);
        return legacy;
    }
};

uint32_t BE32(const std::vector<uint8_t>& b, size_t at)
{
    // The bytes 0, 0, 0, 24 give 24. The widening to 32 bits before the shift keeps a high first
    // byte out of a sign bit, and at() turns a read past the end into an exception.
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 | b.at(at + 3);
}

TEST_F(Export, A32BitCompressedModelWritesItsTableAndShiftedLines)
{
    constexpr uint32_t n = 3, h = 9;
    auto model = Make<uint32_t>(n, h, PixmapType_TrCCompressed, n, 2);
    PutPixel<uint32_t>(model.get(), 0, 0, 0x123456);
    PutPixel<uint32_t>(model.get(), 0, 4, 0x0000AA);
    PutPixel<uint32_t>(model.get(), 2, 1, 0x654321);
    PutPixel<uint32_t>(model.get(), 2, 2, 0x111111);
    PutPixel<uint32_t>(model.get(), 2, 6, 0x222222);
    const auto cached = AllPixels<uint32_t>(model.get(), n, h);
    const std::vector<uint8_t> bytes = Save(*model, true);

    uint32_t sizes[n];
    uint32_t offset = 8 * n;
    for (uint32_t i = 0; i < n; ++i) {
        sizes[i] = static_cast<uint32_t>(model->GetLineInfo(i).ui64SavedSize);
        EXPECT_EQ(BE32(bytes, 4 * i), offset) << i;
        EXPECT_EQ(BE32(bytes, 4 * n + 4 * i), sizes[i]) << i;
        // Line 0's pixel goes out shifted left by 8, most significant byte first.
        bool found = false;
        for (uint32_t u = 0; u < sizes[i]; ++u) {
            found = found || BE32(bytes, offset + 4 * u) == (0x123456u << 8);
        }
        EXPECT_EQ(found, i == 0) << i;
        // Sizes count 4-byte units while offsets count bytes, hence the factor. After the last
        // line the sum must equal the length of the file.
        offset += 4 * sizes[i];
    }
    EXPECT_EQ(bytes.size(), offset);
    // Guards the test itself: with equal sizes, a table that mixed up its lines could still pass.
    EXPECT_NE(sizes[0], sizes[1]);
    EXPECT_EQ(AllPixels<uint32_t>(model.get(), n, h), cached);  // the cache keeps its pixels

    auto legacy = Legacy(n, h, PixmapType_TrCCompressed, bytes);
    CImageModel<uint32_t> back(legacy.get(), n, 1, 0, 0);
    // No seek is needed, because the table lies at the start of the file.
    back.LoadLineInfo();
    EXPECT_EQ(AllPixels<uint32_t>(&back, n, h), cached);
}

TEST_F(Export, A16BitModelInMotorolaOrderHoldsBigEndianUnits)
{
    constexpr uint32_t n = 4, h = 5;
    auto model = Make<uint16_t>(n, h, PixmapType_L12Expanded, n, 2);
    // Scale 16 carries some values past one byte, such as 31 * 16 = 496, or 0x01F0. A wrong byte
    // order then changes the pixel.
    Paint<uint16_t>(model.get(), n, 16);
    const auto cached = AllPixels<uint16_t>(model.get(), n, h);
    const std::vector<uint8_t> bytes = Save(*model, false);
    ASSERT_EQ(bytes.size(), 2u * n * h);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t p = 0; p < h; ++p) {
            const size_t at = 2 * (i * h + p);
            EXPECT_EQ(uint16_t(bytes[at] << 8 | bytes[at + 1]), cached[i][p]) << i << " " << p;
        }
    }
    // The records of an expanded legacy model say only that its lines lie by position.
    std::vector<uint8_t> withTable = bytes;
    // Appends four offsets of 0 and then four sizes of 5, each as 4 bytes with the highest first.
    // Only the last byte is filled, which is enough while h is below 256.
    for (uint32_t i = 0; i < 2 * n; ++i) {
        const uint32_t v = i < n ? 0 : h;
        withTable.insert(withTable.end(), {0, 0, 0, static_cast<uint8_t>(v)});
    }
    auto legacy = Legacy(n, h, PixmapType_L12Expanded, withTable);
    // The table was appended behind 2 * 4 * 5 = 40 bytes of pixels, so reading has to start there.
    legacy->mainFile.Seek(static_cast<LONGLONG>(bytes.size()), 0);
    CImageModel<uint16_t> back(legacy.get(), n, 1, 0, 0);
    back.LoadLineInfo();
    EXPECT_EQ(AllPixels<uint16_t>(&back, n, h), cached);
}

TEST_F(Export, An8BitCompressedExportLoadsBackAsALegacyRecord)
{
    constexpr uint32_t n = 7, h = 11;
    // The cache holds 3 of the 7 lines, so the export has to gather lines from outside the cache
    // too.
    auto model = Make<uint8_t>(n, h, PixmapType_L08Compressed, 3, 2);
    Paint<uint8_t>(model.get(), n);
    const auto cached = AllPixels<uint8_t>(model.get(), n, h);
    const std::vector<uint8_t> bytes = Save(*model, true);
    auto legacy = Legacy(n, h, PixmapType_L08Compressed, bytes);
    CImageModel<uint8_t> back(legacy.get(), n, 1, 0, 0);
    back.LoadLineInfo();
    EXPECT_EQ(AllPixels<uint8_t>(&back, n, h), cached);
}

}  // namespace
}  // namespace modeltest
