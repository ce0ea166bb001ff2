// The header's record: its bytes in both orders, the stored versions, what a load creates, what a
// file may not make it do, the commit point of a save, the direct-write bracket and the teardown.
#include <gtest/gtest.h>

#include <functional>

#include "Basic/APP/FileData/model/tests/HeaderTestSupport.h"
#include "testing/fwhost/FakeOverview.h"

namespace modeltest {
namespace {

// Builds an unsigned value from `bytes` bytes beginning at `at`. With `intel` the first byte is
// the lowest, otherwise the highest, so 08 42 read as intel and 42 08 read the other way both give
// 0x4208. The index is not range checked: `at + bytes` must lie within the vector, and `bytes`
// must be at most 8.
uint64_t ReadU(const std::vector<uint8_t>& b, size_t at, int bytes, bool intel)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        // The byte is widened to 64 bits before the shift, because as a plain int it could not be
        // shifted by 32 or more for the upper half of an 8-byte value.
        v = intel ? v | uint64_t{b[at + i]} << (8 * i) : v << 8 | b[at + i];
    }
    return v;
}

using HeaderRecord = HeaderTest;

// The numbers follow from the layout: a head of 14 bytes, then a body of two 16-bit values, 100
// table entries of 52 bytes, and 16 bytes of shape plus 1 flag byte for the single package. That
// is 4 + 5200 + 16 + 1 = 5221, so the package's record begins 14 + 5221 = 5235 bytes after the
// header's start.
TEST_F(HeaderRecord, ANewHeaderSavesItsTableAndItsPackageBehindTheBody)
{
    CImageModelContainerHeader* h = Make();
    // A start other than zero tells file positions from sizes: the stored package offset must
    // include P (32 + 5235 = 5267), while the body size must not.
    constexpr uint64_t P = 32;
    for (bool intel : {true, false}) {
        const std::vector<uint8_t> b = Save(h, intel, P);
        const size_t body = P + 14;
        EXPECT_EQ(ReadU(b, P, 2, intel), 0x4208u) << intel;
        EXPECT_EQ(ReadU(b, P + 4, 2, intel), 0x67u);
        EXPECT_EQ(ReadU(b, P + 6, 8, intel), 5221u);
        EXPECT_EQ(ReadU(b, body, 2, intel), 0u);
        EXPECT_EQ(ReadU(b, body + 2, 2, intel), 1u);
        EXPECT_EQ(ReadU(b, body + 4, 8, intel), P + 5235);
        EXPECT_EQ(ReadU(b, body + 12, 2, intel), 0u);
        EXPECT_EQ(ReadU(b, body + 14, 2, intel), 0u);
        // Names are UTF-16 units low byte first in both orders.
        EXPECT_EQ(b[body + 16], '1');
        // An entry is 8 bytes of offset, 2 of model count, 2 of position and 40 of name, so the
        // name of entry 0 fills body + 16 to body + 55 and must be zero behind its one character.
        for (size_t k = 17; k < 56; ++k) {
            EXPECT_EQ(b[body + k], 0) << k;
        }
        // The 99 unused entries are filled too: offset 0, their own index as position and their
        // one-based number as name. Entry 9, at body + 472, holds position 9 and the name "10".
        for (unsigned i = 1; i < 100; ++i) {
            const size_t e = body + 4 + 52 * i;
            EXPECT_EQ(ReadU(b, e, 8, intel), 0u);
            EXPECT_EQ(ReadU(b, e + 10, 2, intel), i);
            const std::string number = std::to_string(i + 1);
            for (size_t k = 0; k < number.size(); ++k) {
                EXPECT_EQ(b[e + 12 + 2 * k], number[k]);
                EXPECT_EQ(b[e + 13 + 2 * k], 0);
            }
        }
        EXPECT_EQ(ReadU(b, body + 5204, 4, intel), 0u);
        EXPECT_EQ(ReadU(b, body + 5208, 4, intel), 0u);
        EXPECT_EQ(ReadU(b, body + 5212, 4, intel), 800u);
        EXPECT_EQ(ReadU(b, body + 5216, 4, intel), 600u);
        EXPECT_EQ(b[body + 5220], 1);
        // Stops here on a wrong size, since the reads below index into the package's record: 14
        // bytes of head and 54 of body, with nothing behind them.
        ASSERT_EQ(b.size(), P + 5235 + 14 + 54);
        EXPECT_EQ(ReadU(b, P + 5235, 2, intel), 0x41FEu);
        EXPECT_EQ(ReadU(b, P + 5235 + 6, 8, intel), 54u);
    }
}

TEST_F(HeaderRecord, ThreePackagesFollowTheBodyAndLoadBackInBothOrders)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Left", 100, 50, 300, 200);
    AddPicture(h, "Right");
    ASSERT_EQ(h->ChangePackageSequence(2, 0), S_OK);
    ASSERT_EQ(h->SetBackgroundFlag(1, 0, 0), S_OK);
    for (bool intel : {true, false}) {
        const std::vector<uint8_t> b = Save(h, intel);
        // The table has 100 entries whatever the count, so each further package adds just its
        // shape and flag: 5221 + 2 * 17 = 5255.
        EXPECT_EQ(ReadU(b, 6, 8, intel), 5255u);
        const uint64_t first = 14 + 5255;
        EXPECT_EQ(ReadU(b, 14 + 4, 8, intel), first);
        EXPECT_EQ(ReadU(b, first, 2, intel), 0x41FEu);
        // Follows the chain of packages: each record must begin where the one before ends, its
        // 14-byte head plus the size stored in that head, and the third must end at the end of the
        // file.
        const uint64_t second = ReadU(b, 14 + 4 + 52, 8, intel);
        EXPECT_EQ(ReadU(b, second, 2, intel), 0x41FEu);
        EXPECT_EQ(second, first + 14 + ReadU(b, first + 6, 8, intel));
        const uint64_t third = ReadU(b, 14 + 4 + 104, 8, intel);
        EXPECT_EQ(third, second + 14 + ReadU(b, second + 6, 8, intel));
        EXPECT_EQ(b.size(), third + 14 + ReadU(b, third + 6, 8, intel));

        CImageModelContainerHeader* loaded = Make();
        // Must come before the load and match the order of the save, as the header's numbers are
        // stored in that order.
        files->tagFile.SetIntel(intel);  // reopened by FileBytes
        ASSERT_EQ(LoadInto(loaded, files->tagFile, 0), 0) << intel;
        USHORT n = 0;
        loaded->GetNrOfPackages(&n);
        ASSERT_EQ(n, 3);
        EXPECT_EQ(Positions(loaded), Positions(h));
        for (USHORT p = 0; p < 3; ++p) {
            EXPECT_EQ(Name(loaded, p), Name(h, p));
            const auto& a = loaded->Entry(p);
            const auto& e = h->Entry(p);
            // The offsets can be compared because a save leaves the file positions it wrote in the
            // header's own entries. Other tests here rely on this when they build records from
            // `Entry(i).offset`.
            EXPECT_EQ(std::tie(a.shapeX, a.shapeY, a.shapeWidth, a.shapeHeight, a.background, a.models, a.offset),
                      std::tie(e.shapeX, e.shapeY, e.shapeWidth, e.shapeHeight, e.background, e.models, e.offset));
        }
        EXPECT_EQ(loaded->GetVersion(), 0x67);
    }
}

// Two packages stored under each older version, over the package records of a saved header (a
// stored shape keeps the saved package's size: its line index is that wide).
TEST_F(HeaderRecord, OlderVersionsGiveTheWholeDesignOrTheStoredShapesAndFlags)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    const std::vector<uint8_t> saved = Save(h, true);
    struct Case {
        int16_t version;
        std::array<uint32_t, 4> shape;
        uint8_t flag;
        std::array<uint32_t, 4> want;
        uint8_t wantFlag;
    };
    // Version 100 stores neither shape nor flag, so the package covers the design and its flag is
    // 1. 101 adds the shape, 102 the flag; the shape stored in a 102 record is ignored, and 103
    // uses both. Offset and size are checked separately: x 5 with width 800 is accepted although
    // it reaches 805.
    const Case cases[] = {
        {100, {}, 0, {0, 0, 800, 600}, 1},
        {101, {5, 5, 800, 600}, 0, {5, 5, 800, 600}, 1},
        {102, {5, 5, 10, 10}, 0, {0, 0, 800, 600}, 0},
        {103, {5, 5, 800, 600}, 0, {5, 5, 800, 600}, 0},
    };
    for (const Case& c : cases) {
        RecordWriter w;
        w.version = c.version;
        for (unsigned i = 0; i < 2; ++i) {
            // Positions are stored reversed, 1 then 0, so a loader that merely numbered the
            // packages in table order would fail the check below.
            w.entries.push_back({h->Entry(i).offset, h->Entry(i).models, static_cast<int16_t>(1 - i), "P" + std::to_string(i)});
        }
        if (c.version >= 101) {
            w.shapes = {{0, 0, 800, 600}, c.shape};
        }
        if (c.version >= 102) {
            w.flags = {1, c.flag};
        }
        std::vector<uint8_t> file = saved;
        // The old record goes behind the saved file, which leaves the package records in place, so
        // the offsets taken from `h` still lead to them.
        const uint64_t at = file.size();
        const std::vector<uint8_t> record = w.Bytes();
        file.insert(file.end(), record.begin(), record.end());
        OpenTag(file);
        CImageModelContainerHeader* loaded = Make();
        ASSERT_EQ(LoadInto(loaded, files->tagFile, at), 0) << c.version;
        const auto& e = loaded->Entry(1);
        EXPECT_EQ((std::array<uint32_t, 4>{e.shapeX, e.shapeY, e.shapeWidth, e.shapeHeight}), c.want) << c.version;
        EXPECT_EQ(e.background, c.wantFlag) << c.version;
        EXPECT_EQ(Name(loaded, 1), "P1");
        EXPECT_EQ(Positions(loaded), (std::vector<int>{1, 0}));
        // The next save writes the current form.
        const std::vector<uint8_t> again = Save(loaded, true);
        EXPECT_EQ(ReadU(again, 4, 2, true), 0x67u);
    }
}

TEST_F(HeaderRecord, ALoadCreatesOnePackagePerEntryWithTheCacheOfTheMode)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    const std::vector<uint8_t> saved = Save(h, true);
    struct Case {
        _ELoadModelMode mode;
        unsigned cache;
    };
    // The expected cache width is 800, the design's width, for the full and memory-matched modes,
    // 1 for the minimum and 0 for the other two.
    for (const Case& c : {Case{LoadModelMode_NoLoad, 0}, Case{LoadModelMode_Full, 800}, Case{LoadModelMode_Min, 1},
                          Case{LoadModelMode_NotLess, 0}, Case{LoadModelMode_MatchToMemory, 800}}) {
        memMgr->grantAll = true;
        OpenTag(saved);
        CImageModelContainerHeader* loaded = Make(c.mode);
        // Cleared after `Make` and before the load, so that the single call expected below is the
        // load's own.
        colorInfo->pictureProperties.clear();
        const int updates = memMgr->updates;
        ASSERT_EQ(LoadInto(loaded, files->tagFile, 0), 0) << c.mode;
        for (USHORT p = 0; p < 2; ++p) {
            CImageModelContainer* package = CImageModelContainer::FromInterface(Package(loaded, p));
            ASSERT_NE(package, nullptr);
            EXPECT_EQ(package->GetModelCount(), h->Entry(p).models);
            // No case expects 99, so a call that left the value unwritten would be noticed.
            unsigned cache = 99;
            package->GetCacheWidthForModel(&cache);
            EXPECT_EQ(cache, c.cache) << c.mode;
        }
        if (c.mode == LoadModelMode_MatchToMemory) {
            EXPECT_GT(memMgr->updates, updates);
        }
        // Package 1's picture is a 32-bit model: one record for it, in one call.
        ASSERT_EQ(colorInfo->pictureProperties.size(), 1u);
        ASSERT_EQ(colorInfo->pictureProperties[0].size(), 1u);
        EXPECT_EQ(colorInfo->pictureProperties[0][0].usPackageNr, 1);
        EXPECT_EQ(colorInfo->pictureProperties[0][0].eSelectedStatus, SelectStatus_On);
    }
}

// Every row of the faults a file may hold: the header stays as it was and a fresh one empty.
TEST_F(HeaderRecord, ABadRecordIsRefusedAndLeavesTheHeaderAsItWas)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    const std::vector<uint8_t> saved = Save(h, true);
    const uint64_t off0 = h->Entry(0).offset;
    const uint64_t off1 = h->Entry(1).offset;
    // A valid record over the saved packages; each case then spoils one thing in it or in the
    // file, so the error can come from that alone.
    auto base = [&] {
        RecordWriter w;
        w.entries = {{off0, h->Entry(0).models, 0, "1"}, {off1, h->Entry(1).models, 1, "Two"}};
        w.shapes = {{0, 0, 800, 600}, {0, 0, 800, 600}};
        w.flags = {1, 1};
        return w;
    };
    struct Case {
        const char* what;
        std::function<void(RecordWriter&, std::vector<uint8_t>&)> make;
        int error;
    };
    // Wrong counts, shapes and positions give 4334; the positions must be 0 to n - 1 without
    // repeats. Reads past the end give 0x1044. Offset 14 lies inside the file but is the saved
    // header's body, which starts with 0 and not with the package id 0x41FE, hence 0x1026.
    const Case cases[] = {
        {"version 500", [](RecordWriter& w, std::vector<uint8_t>&) { w.version = 500; }, 0x1025},
        {"no package", [](RecordWriter& w, std::vector<uint8_t>&) { w.storedCount = 0; }, 4334},
        {"101 packages", [](RecordWriter& w, std::vector<uint8_t>&) { w.storedCount = 101; }, 4334},
        {"offset x at the width", [](RecordWriter& w, std::vector<uint8_t>&) { w.shapes[1] = {800, 0, 10, 10}; }, 4334},
        {"height above the design", [](RecordWriter& w, std::vector<uint8_t>&) { w.shapes[1] = {0, 0, 10, 601}; }, 4334},
        {"positions 0, 0", [](RecordWriter& w, std::vector<uint8_t>&) { w.entries[1].position = 0; }, 4334},
        {"position 2 of 2", [](RecordWriter& w, std::vector<uint8_t>&) { w.entries[1].position = 2; }, 4334},
        {"offset beyond the file", [](RecordWriter& w, std::vector<uint8_t>&) { w.entries[1].offset = 1u << 30; }, 0x1044},
        {"offset not at a package", [](RecordWriter& w, std::vector<uint8_t>&) { w.entries[1].offset = 14; }, 0x1026},
        {"information part beyond the file",
         [&](RecordWriter&, std::vector<uint8_t>& file) {
             for (int i = 0; i < 8; ++i) {
                 // Overwrites the first 8 bytes of package 1's body. Low byte first, 0x7F in byte
                 // 5 makes 0x7F0000000000, far beyond the file.
                 file[off1 + 14 + i] = i == 5 ? 0x7F : 0;
             }
         },
         0x1044},
        {"more models than the record holds", [](RecordWriter& w, std::vector<uint8_t>&) { w.entries[1].models = 40000; },
         0x1044},
    };
    for (const Case& c : cases) {
        RecordWriter w = base();
        std::vector<uint8_t> file = saved;
        c.make(w, file);
        const uint64_t at = file.size();
        const std::vector<uint8_t> record = w.Bytes();
        file.insert(file.end(), record.begin(), record.end());
        OpenTag(file);
        // Holding a reference keeps the old package alive, so the pointer comparison cannot
        // succeed through a reused address.
        CComPtr<IImageModelContainer> before0 = Package(h, 0);
        EXPECT_EQ(LoadInto(h, files->tagFile, at), c.error) << c.what;
        USHORT n = 0;
        h->GetNrOfPackages(&n);
        EXPECT_EQ(n, 2) << c.what;
        EXPECT_EQ(Package(h, 0), before0) << c.what;
        EXPECT_EQ(Name(h, 1), "Two") << c.what;
        CImageModelContainerHeader* fresh = Make();
        EXPECT_EQ(LoadInto(fresh, files->tagFile, at), c.error) << c.what;
        fresh->GetNrOfPackages(&n);
        // One package is what a new header already has, so 1 means that nothing was taken from the
        // bad record.
        EXPECT_EQ(n, 1) << c.what;
        Sync(h);
    }
}

// A failed load leaves the old packages serving their lines.
TEST_F(HeaderRecord, AFailedLoadLeavesTheOldModelsServingLines)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    PutPixel<uint32_t>(model, 7, 3, 0x123456);
    const std::vector<uint8_t> saved = Save(h, true);
    RecordWriter w;
    // Everything but the 40000 models of package 1 is sound, so the load is refused for reading
    // past the end and not for a bad table.
    w.entries = {{h->Entry(0).offset, 0, 0, "1"}, {h->Entry(1).offset, 40000, 1, "Two"}};
    w.shapes = {{0, 0, 800, 600}, {0, 0, 800, 600}};
    w.flags = {1, 1};
    std::vector<uint8_t> file = saved;
    const std::vector<uint8_t> record = w.Bytes();
    file.insert(file.end(), record.begin(), record.end());
    OpenTag(file);
    EXPECT_EQ(LoadInto(h, files->tagFile, saved.size()), 0x1044);
    // `model` was fetched before the load and must still reach its line through the old package.
    EXPECT_EQ(GetPixel<uint32_t>(model, 7, 3), 0x123456u);
}

TEST_F(HeaderRecord, TheCommitMakesTheSavedRecordsLiveAndKeepsTheTmpFileForALineWrittenDuringTheSave)
{
    CImageModelContainerHeader* h = Make();
    AddPicture(h, "Two");
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    // The first coordinate selects the line, so this touches 20 different lines.
    for (int x = 0; x < 20; ++x) {
        PutPixel<uint32_t>(model, x, 1, 0xABC000u + x);
    }
    // The lines go to the temporary file first.
    ASSERT_EQ(Package(h, 1)->SaveAllModels(), S_OK);
    ASSERT_GT(h->FreeList().GetCount(), 0u);
    Save(h, true, 0, true, false);
    // The commit is a separate call here, which lets the second half change a line between save
    // and commit.
    EXPECT_EQ(h->ResetFreeListInTmpFile(), S_OK);
    // One record from the first offset with the initial size means the whole temporary file is
    // free again, as the saved file now holds the lines.
    ASSERT_EQ(h->FreeList().GetCount(), 1u);
    EXPECT_EQ(h->FreeList().GetRecord(0).ui64Offset, CFreeListInTmpFile::kFirstOffset);
    EXPECT_EQ(h->FreeList().GetRecord(0).ui64StoredSize, CFreeListInTmpFile::kInitialBytes);
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(GetPixel<uint32_t>(model, x, 1), 0xABC000u + x) << x;
    }

    // A line stored again between the save and the commit keeps its temporary record.
    Save(h, true, 0, true, false);
    PutPixel<uint32_t>(model, 4, 1, 0x77);
    ASSERT_EQ(Package(h, 1)->SaveAllModels(), S_OK);
    EXPECT_EQ(h->ResetFreeListInTmpFile(), S_FALSE);
    // The list was kept: the stored line's extent is taken from it.
    ASSERT_GE(h->FreeList().GetCount(), 1u);
    EXPECT_GT(h->FreeList().GetRecord(h->FreeList().GetCount() - 1).ui64Offset, CFreeListInTmpFile::kFirstOffset);
    EXPECT_EQ(GetPixel<uint32_t>(model, 4, 1), 0x77u);
    EXPECT_EQ(GetPixel<uint32_t>(model, 5, 1), 0xABC005u);
}

TEST_F(HeaderRecord, DirectWriteReservesTheRecordAndRewritesItWithTheFinalOffsets)
{
    CImageModelContainerHeader* h = Make();
    CComPtr<FakeOverview> overview = FakeOverview::Make();
    pattern->overview = overview;
    ASSERT_EQ(h->SetWriteDirectlyIntoFile(1), S_OK);
    files->OpenFiles(std::vector<uint8_t>(40, 0));
    files->mainFile.Seek(40, 0, true);
    ASSERT_EQ(h->StartProcessingAllPackages(), S_OK);
    // The start of the bracket reserves the full header record behind the 40 bytes already there,
    // so writing goes on at 40 + 14 + 5221 = 5275.
    EXPECT_EQ(files->mainFile.GetPosition(), 40u + 14 + 5221);
    EXPECT_EQ(h->GetFreezeCount(), 1);
    files->mainFile.Seek(0, 2, true);
    files->mainFile.SaveValue(uint64_t{0});
    const uint64_t end = files->mainFile.GetPosition();
    // The first round closes the bracket opened above, the second opens its own. A failing
    // overview must not fail the end of processing: it still returns S_OK, restores the write
    // position and lifts the freeze.
    for (bool failing : {false, true}) {
        overview->failSetOverviewTRC = failing;
        if (failing) {
            ASSERT_EQ(h->StartProcessingAllPackages(), S_OK);
            files->mainFile.Seek(static_cast<LONGLONG>(end), 0, true);
        }
        ASSERT_EQ(h->EndProcessingAllPackages(), S_OK) << failing;
        EXPECT_EQ(files->mainFile.GetPosition(), end);
        EXPECT_EQ(h->GetFreezeCount(), 0);
    }
    EXPECT_EQ(overview->setOverviewCalls, 2);
    const std::vector<uint8_t> b = files->FileBytes("main.bin");
    // The record is rewritten in its reserved place at 40, not appended, and its first entry now
    // holds the file position 5275.
    EXPECT_EQ(ReadU(b, 40, 2, true), 0x4208u);
    EXPECT_EQ(ReadU(b, 40 + 14 + 4, 8, true), 40u + 14 + 5221);
}

TEST_F(HeaderRecord, DestroyUnregistersAlsoWhenNeverRegisteredAndRevokesBothCookies)
{
    CImageModelContainerHeader* h = Make(LoadModelMode_Full);
    unsigned cookie = 0;
    unsigned patternCookie = 0;
    ASSERT_EQ(h->GetCookies(&cookie, &patternCookie), S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_NE(patternCookie, 0u);
    EXPECT_TRUE(memMgr->ids.empty());
    // The pattern's references go first, and `held` takes over the one in `made` before that is
    // popped, so that the release below can be the last.
    pattern->packageHeader.Release();
    pattern->packageZero.Release();
    CComPtr<IImageModelContainerHeader> held = made.back();
    made.pop_back();
    DestroyAndFinalRelease(held);
    // The header had no id, yet it still unregisters, with id 0.
    EXPECT_EQ(memMgr->removed, std::vector<ULONG>{0});
    CComPtr<IUnknown> gone;
    // A revoked cookie can no longer be exchanged for an interface, so both lookups must fail.
    EXPECT_NE(GetGITNoAddRef()->GetInterfaceFromGlobal(cookie, IID_IImageModelContainerHeader,
                                                       reinterpret_cast<void**>(&gone)),
              S_OK);
    EXPECT_NE(GetGITNoAddRef()->GetInterfaceFromGlobal(patternCookie, IID_IPattern, reinterpret_cast<void**>(&gone)),
              S_OK);
}

TEST_F(HeaderRecord, TheProgressFaceShowsNothingAndCancelsNothing)
{
    CImageModelContainerHeader* h = Make();
    // Starts at 1 so that the 0 below proves the call wrote it.
    char shown = 1;
    EXPECT_EQ(h->IsProgressShown(&shown), S_OK);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(h->StepProgress(50), S_OK);
}

}  // namespace
}  // namespace modeltest
