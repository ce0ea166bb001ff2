// The package of models: its record (bytes, round trip, undo/redo, legacy records and what a
// file may not make it do), the model operations with their counters and errors, and the whole-
// model line operations on a secondary package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "Basic/APP/FileData/model/ModelContainer.h"
#include "Basic/APP/FileData/model/tests/ModelTestSupport.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/model/TestPackage.h"
#include "testing/fwhost/FakeMemMgr.h"
#include "Includes/OmbraGlobals.h"

namespace modeltest {
namespace {

using ombratest::ErrorOf;

// Fixture shared by the tests below. SetUp registers one fake header and opens one set of files,
// Make builds packages over both, and TearDown ends them. Packages made in one test share the
// files, so one can save its lines and another can read them back.
class Package : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here leaves SetUp at once, and gtest then skips the test body.
        ASSERT_TRUE(scope_.Ready());
        header = FakeImageModelContainerHeader::Make();
        cookie = header->RegisterInGit();
        files = std::make_unique<TestModelContainerRoot>(1, 1, PixmapType_L08Compressed);
        files->OpenFiles();
    }
    void TearDown() override
    {
        // An exception from one package is recorded as a failure and the loop goes on, so the
        // others still end. The exceptions are thrown as pointers, so the handler has to delete
        // them.
        for (auto& p : made) {
            try {
                DestroyAndFinalRelease(p);
            } catch (COmbraException* e) {
                ADD_FAILURE() << "ending the package fails with " << e->GetError();
                e->Delete();
            }
        }
        made.clear();
        // Each package from Make carries this registration's cookie, so the header is revoked only
        // after the packages have ended.
        header->RevokeFromGit();
    }
    // A package of `width` lines of `height` pixels over the fixture's files, as the header makes
    // it; a secondary one in a design `designWidth` wide from `offsetX`.
    CImageModelContainer* Make(uint32_t width, uint32_t height, uint16_t packageNr = 0, uint32_t designWidth = 0,
                               uint32_t offsetX = 0)
    {
        // The new slot in `made` owns the package and the caller gets a plain pointer to it, good
        // until TearDown. Later calls may move the slots, but not the package itself.
        CImageModelContainer* object = MakePackage(made.emplace_back(), *files, width, height, packageNr);
        // A `designWidth` of 0 leaves the width that MakePackage has set.
        if (designWidth) {
            object->m_uiDesignWidth = designWidth;
        }
        object->m_uiShapeOffsetX = offsetX;
        object->m_gitHeader.m_dwCookie = cookie;
        return object;
    }
    // Returns a borrowed pointer: it is valid only while the package holds the model, and the
    // caller must not release it.
    static IImageModel* Model(CImageModelContainer* p, USHORT index)
    {
        IImageModel* model = nullptr;
        EXPECT_EQ(p->GetImageModel(&model, index), S_OK);
        if (model) {
            model->Release();  // the package keeps it
        }
        return model;
    }
    // Gives the number of the error the package holds, or 0 when it holds none. The tests use it
    // after an E_FAIL to tell which check refused the call.
    static int Error(CImageModelContainer* p)
    {
        const ITDErrorImpl* errors = p;
        return errors->m_pError ? errors->m_pError->inErrNumber : 0;
    }
    static USHORT Add(CImageModelContainer* p, _EPixmapType pixmap, _EModelType type, unsigned fill = 0)
    {
        // The start value is no index these tests expect, so a call that fails without setting it
        // cannot pass for model 0.
        USHORT index = 0xFFFF;
        EXPECT_EQ(p->AddModel(pixmap, type, fill, &index), S_OK) << Error(p);
        return index;
    }
    // Pixel p of line x of a package-zero model.
    template <class T>
    static void Paint(IImageModel* model, uint32_t lines, uint32_t height)
    {
        for (uint32_t x = 0; x < lines; ++x) {
            PutPixel<T>(model, static_cast<int>(x), x % height, (x * 5 + 1) & 0xFF);
        }
    }
    // Reads the model pixel by pixel into plain vectors, so that two states, or two packages, can
    // be compared with ==.
    template <class T>
    static std::vector<std::vector<T>> Lines(IImageModel* model, uint32_t lines, uint32_t height)
    {
        std::vector<std::vector<T>> all(lines);
        for (uint32_t x = 0; x < lines; ++x) {
            for (uint32_t p = 0; p < height; ++p) {
                all[x].push_back(GetPixel<T>(model, static_cast<int>(x), p));
            }
        }
        return all;
    }

    // Members are destroyed in reverse order, so being declared first makes the scope outlive the
    // header, the files and the packages.
    ModelsScope scope_;
    CComPtr<FakeImageModelContainerHeader> header;
    DWORD cookie = 0;
    std::unique_ptr<TestModelContainerRoot> files;
    std::vector<CComPtr<IImageModelContainer>> made;
};

TEST_F(Package, TheRecordHoldsTheEntriesAndALineIndexPerModel)
{
    CImageModelContainer* p = Make(100, 8);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L08Expanded, ModelType_QuickMask);
    // The same package is written in both byte orders. The sizes and positions must agree, and
    // only the order of the bytes inside a number may differ.
    for (bool intel : {true, false}) {
        files->OpenFiles();
        files->tagFile.SetIntel(intel);
        files->tagFile.Seek(0, 0, true);
        p->SetMainID(CImageModelContainer::kMainID);
        p->SaveTagObj(&files->tagFile);
        const std::vector<uint8_t> bytes = files->FileBytes("tag.bin");
        // The body starts at byte 14, after three 16-bit numbers and the 8-byte body length.
        constexpr size_t body = 2 + 2 + 2 + 8;
        // 2490 is 8 for the descriptor position, 46 for the descriptor's fixed part, 2 * 18 for
        // the entries and 2 * 12 * 100 for the line indexes, at 12 bytes a line.
        ASSERT_EQ(bytes.size(), body + 2490) << intel;
        // Puts the number together in the order the file was written in: for Intel, byte i moves
        // up by 8 * i bits; otherwise each byte pushes the earlier ones up.
        auto u64 = [&](size_t at) {
            uint64_t v = 0;
            for (int i = 0; i < 8; ++i) {
                v = intel ? v | uint64_t{bytes[at + i]} << (8 * i) : v << 8 | bytes[at + i];
            }
            return v;
        };
        auto u16 = [&](size_t at) {
            return static_cast<uint16_t>(intel ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1]);
        };
        // The body opens with the file position of the descriptor. No bitmaps are saved here, so
        // it follows directly, at 14 + 8 = 22.
        EXPECT_EQ(u64(body), body + 8);
        // The entries start at byte 68 and take 18 bytes each, with the pixmap type at offset 2
        // and the model type at offset 4.
        const size_t entries = body + 8 + 40 + 6;
        EXPECT_EQ(u16(entries + 4), ModelType_Screen);
        EXPECT_EQ(u16(entries + 18 + 4), ModelType_Mask);  // a quick mask is stored as a mask
        EXPECT_EQ(u16(entries + 18 + 2), PixmapType_L08Expanded);
    }
    // Undo/redo records hold no line index, and keep the quick mask.
    files->OpenFiles();
    p->SetUndoRedoFlag(XXdoFlag_Undo);
    p->SaveTagObj(&files->tagFile);
    const std::vector<uint8_t> undo = files->FileBytes("tag.bin");
    // 90 is 8 + 46 + 2 * 18, the sum above without the 2400 bytes of line index.
    ASSERT_EQ(undo.size(), 14u + 90);
    // Byte 90 is the low byte of the second entry's model type in Intel order.
    EXPECT_EQ(undo[14 + 8 + 46 + 18 + 4], ModelType_QuickMask);
    p->SetUndoRedoFlag(XXdoFlag_None);
}

TEST_F(Package, WithBitmapsTheDescriptorFollowsTheBitmapAreaAndCountersAreRecounted)
{
    CImageModelContainer* p = Make(10, 6);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L08Compressed, ModelType_Mask);
    Add(p, PixmapType_L08Compressed, ModelType_AlphaMask);
    Paint<uint8_t>(Model(p, 1), 10, 6);
    const auto mask = Lines<uint8_t>(Model(p, 1), 10, 6);
    // A wrong count is set on purpose: the package has one screen, and saving with bitmaps must
    // count the entries again instead of keeping the 7.
    p->SetNrOfScreens(7);
    header->saveBitmap = 1;
    p->SaveTagObj(&files->mainFile);
    header->saveBitmap = 0;
    const std::vector<uint8_t> bytes = files->FileBytes("main.bin");
    uint64_t s = 0;
    // The bitmap area holds the models one after another, so its length is the sum of their sizes.
    for (USHORT i = 0; i < 3; ++i) {
        s += p->GetStorage(i)->GetModelSize();
    }
    // The position at byte 14 now has to skip the bitmaps, which lie between it and the
    // descriptor.
    EXPECT_EQ(ReadU64(bytes, 14), 14 + 8 + s);
    // After the bitmaps come the fixed part of 46 bytes, three entries of 18 and three line
    // indexes of 12 * 10 bytes.
    EXPECT_EQ(bytes.size(), 14 + 8 + s + 46 + 3 * 18 + 3 * 12 * 10);
    uint16_t screens = 0, masks = 0, pictures = 0;
    p->GetCounters(screens, masks, pictures);
    EXPECT_EQ(screens, 1);
    // Ordinary masks count as AddModel counts them, beside the alpha mask.
    EXPECT_EQ(masks, 2);
    // The saved lines are dropped here rather than committed. The end-to-end test commits them,
    // after it has put the new file in the main file's place.
    for (USHORT i = 0; i < 3; ++i) {
        p->GetStorage(i)->DropSavedLines();
    }

    // Reloaded, the package counts its masks alike either way and the mask keeps its lines.
    CImageModelContainer* q = Make(10, 6);
    // The record has no field for the number of models, so the loader must be told it beforehand.
    // Without it the entries could not be told from the line indexes behind them.
    q->SetNrOfModels(3);
    files->mainFile.Seek(0, 0);
    q->LoadTagObj(&files->mainFile);
    q->GetCounters(screens, masks, pictures);
    EXPECT_EQ(masks, 2);
    USHORT withTemporary = 0, without = 0;
    ASSERT_EQ(q->GetNrOfMasks(&withTemporary, TRUE), S_OK);
    ASSERT_EQ(q->GetNrOfMasks(&without, FALSE), S_OK);
    EXPECT_EQ(withTemporary, 2);
    EXPECT_EQ(without, 1);  // the alpha mask counts only among all masks
    EXPECT_EQ(Lines<uint8_t>(Model(q, 1), 10, 6), mask);
}

TEST_F(Package, ASavedPackageLoadsWithItsPropertiesCountersAndLines)
{
    CImageModelContainer* p = Make(30, 7);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L12Expanded, ModelType_Screen);
    Add(p, PixmapType_TrCCompressed, ModelType_Picture);
    Paint<uint8_t>(Model(p, 0), 30, 7);
    Paint<uint16_t>(Model(p, 1), 30, 7);
    Paint<uint32_t>(Model(p, 2), 30, 7);
    const auto l0 = Lines<uint8_t>(Model(p, 0), 30, 7);
    const auto l1 = Lines<uint16_t>(Model(p, 1), 30, 7);
    const auto l2 = Lines<uint32_t>(Model(p, 2), 30, 7);
    // A record without bitmaps holds positions, not pixels. The lines must be in the files before
    // the record is written, or the second package would have nothing to read.
    ASSERT_EQ(p->SaveAllModels(), S_OK);
    p->SaveTagObj(&files->tagFile);

    CImageModelContainer* q = Make(30, 7);
    q->SetNrOfModels(3);
    files->tagFile.Seek(0, 0);
    q->LoadTagObj(&files->tagFile);
    // The version is the third 16-bit number of the record, the same value OneEntryRecord writes.
    EXPECT_EQ(q->GetVersion(), 0x65);
    USHORT n = 0;
    _ModelProperties* props = nullptr;
    ASSERT_EQ(q->GetModelsProperties(&n, &props), S_OK);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(props[1].usPixmapType, PixmapType_L12Expanded);
    EXPECT_EQ(props[2].usModelType, ModelType_Picture);
    EXPECT_EQ(props[2].boLoaded, 1);
    // The package allocates the array and the caller frees it.
    CoTaskMemFree(props);
    uint16_t screens = 0, masks = 0, pictures = 0;
    q->GetCounters(screens, masks, pictures);
    EXPECT_EQ(screens, 2);
    EXPECT_EQ(pictures, 1);
    // The second package works on the same files as the first, so it finds these pixels through
    // the loaded line indexes.
    EXPECT_EQ(Lines<uint8_t>(Model(q, 0), 30, 7), l0);
    EXPECT_EQ(Lines<uint16_t>(Model(q, 1), 30, 7), l1);
    EXPECT_EQ(Lines<uint32_t>(Model(q, 2), 30, 7), l2);

    // Without loading, every model stays unloaded.
    header->loadMode = LoadModelMode_NoLoad;
    CImageModelContainer* r = Make(30, 7);
    r->SetNrOfModels(3);
    files->tagFile.Seek(0, 0);
    r->LoadTagObj(&files->tagFile);
    for (USHORT i = 0; i < 3; ++i) {
        EXPECT_FALSE(r->GetStorage(i)->IsResident());
    }
}

// A reloaded picture of a package smaller than the design gives white outside its shape, as
// a new one does, and the others black: the fill is in no record.
TEST_F(Package, AReloadedPictureFillsOutsideItsShapeWithWhite)
{
    const auto shaped = [&](uint16_t nr) {
        CImageModelContainer* c = Make(12, 8);
        c->m_usPackageNr = nr;
        c->m_uiShapeWidth = 5;
        c->m_uiShapeHeight = 4;
        c->m_uiShapeOffsetX = 2;
        c->m_uiShapeOffsetY = 3;
        c->SetCacheWidthForModel(5);
        return c;
    };
    CImageModelContainer* p = shaped(1);
    Add(p, PixmapType_TrCCompressed, ModelType_Picture, 0xFFFFFF);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    ILineData* line = nullptr;
    ASSERT_EQ(Model(p, 0)->ReadLines(3, 1, &line), S_OK);
    line->SetPixel(4, 0x123456);
    line->Release();
    // A line obtained with ReadLines is ended with WriteLines when it was changed and with
    // DiscardLines when it was only looked at, as in the loop below.
    ASSERT_EQ(Model(p, 0)->WriteLines(3, 1), S_OK);
    ASSERT_EQ(p->SaveAllModels(), S_OK);
    p->SaveTagObj(&files->tagFile);

    CImageModelContainer* q = shaped(1);
    q->SetNrOfModels(2);
    files->tagFile.Seek(0, 0);
    q->LoadTagObj(&files->tagFile);
    struct Case {
        USHORT model;
        int line;
        uint32_t pixel;
        uint32_t expected;
    };
    for (const Case& c : {Case{0, 3, 4, 0x123456u}, Case{0, 3, 0, 0xFFFFFFu}, Case{0, 0, 4, 0xFFFFFFu},
                          Case{0, 11, 7, 0xFFFFFFu}, Case{1, 0, 4, 0u}, Case{1, 3, 0, 0u}}) {
        ASSERT_EQ(Model(q, c.model)->ReadLines(c.line, 1, &line), S_OK);
        // 1 is none of the expected values, so a GetPixel that sets nothing fails in every case.
        unsigned int v = 1;
        line->GetPixel(c.pixel, &v);
        line->Release();
        Model(q, c.model)->DiscardLines(c.line, 1);
        EXPECT_EQ(v, c.expected) << "model " << c.model << " line " << c.line << " pixel " << c.pixel;
    }
}

// A record of one entry whose pixmap and model type are given, for the bad-input cases.
std::vector<uint8_t> OneEntryRecord(uint16_t pixmap, uint16_t type, uint32_t width, uint64_t count = 1)
{
    std::vector<uint8_t> b;
    auto u16 = [&](uint16_t v) { b.push_back(static_cast<uint8_t>(v)), b.push_back(static_cast<uint8_t>(v >> 8)); };
    u16(0x41FE);
    u16(0);
    u16(0x65);
    // For one entry and a width of 4 this is 8 + 46 + 18 + 48 = 120, the size the loader should
    // find.
    const uint64_t bodyLength = 8 + 46 + 18 * count + 12 * count * width;
    AppendU64(b, bodyLength);
    // The descriptor position, 22: directly behind this number, as in a record without bitmaps.
    AppendU64(b, 14 + 8);
    b.resize(b.size() + 40, 0);
    u16(0), u16(0), u16(0);
    // Each pass writes one 18-byte entry: index, pixmap type, model type, an 8-byte number, a
    // 16-bit number and two single bytes.
    for (uint64_t i = 0; i < count; ++i) {
        u16(static_cast<uint16_t>(i));
        u16(pixmap);
        u16(type);
        AppendU64(b, 0);
        u16(100);
        b.push_back(1);
        b.push_back(0);
    }
    // Adds the line index as zeros. In the example the record grows from 86 to 134 bytes, which
    // matches the length written at its start.
    b.resize(14 + bodyLength, 0);
    return b;
}

TEST_F(Package, EntriesAFileMayNotHoldAreRefusedAndLeaveNoModel)
{
    struct Case {
        uint16_t pixmap, type;
        int error;
    };
    // The loader gives the errors AddModel gives: 4333 for known types that do not go together,
    // and 4330 for a pixmap type outside 1 to 6, tried here on both sides with 0 and 7.
    for (const Case& c : {Case{1, 2, 4333}, Case{3, 1, 4333}, Case{5, 0, 4333}, Case{0, 0, 4330}, Case{7, 0, 4330}}) {
        files->OpenFiles({}, {}, OneEntryRecord(c.pixmap, c.type, 4));
        CImageModelContainer* q = Make(4, 3);
        q->SetNrOfModels(1);
        EXPECT_EQ(ErrorOf([&] { q->LoadTagObj(&files->tagFile); }), c.error) << c.pixmap << " " << c.type;
        // A refused entry must leave no half-made model behind.
        EXPECT_EQ(q->GetStorage(0), nullptr);
    }
    // A model count the body cannot hold is refused before anything of its size is made.
    files->OpenFiles({}, {}, OneEntryRecord(1, 0, 4));
    CImageModelContainer* q = Make(4, 3);
    // 500 models of 4 lines would need 500 * 18 + 500 * 48 = 33000 bytes of entries and indexes,
    // while the body has 120 bytes in all.
    q->SetNrOfModels(500);
    EXPECT_EQ(ErrorOf([&] { q->LoadTagObj(&files->tagFile); }), 0x1044);
    EXPECT_EQ(q->GetStorage(0), nullptr);
    // So is a descriptor outside the file.
    std::vector<uint8_t> bad = OneEntryRecord(1, 0, 4);
    // Changes the low byte of the descriptor position, from 22 to 240, past the end of the
    // 134-byte file.
    bad[14] = 0xF0;
    files->OpenFiles({}, {}, bad);
    CImageModelContainer* r = Make(4, 3);
    r->SetNrOfModels(1);
    EXPECT_EQ(ErrorOf([&] { r->LoadTagObj(&files->tagFile); }), 0x1044);
}

TEST_F(Package, LegacyRecordsLoadAsTheModelTheirSubIdNames)
{
    struct Case {
        int16_t sub;
        unsigned pixmap;
        uint16_t pictures;
    };
    constexpr uint32_t w = 3, h = 2;
    // Sub IDs 0 to 50 in steps of ten name the six pixmap types. The even types are expanded and
    // the odd ones compressed, and only 40 and 50 count as pictures.
    for (const Case& c : {Case{0, 2, 0}, Case{10, 1, 0}, Case{20, 4, 0}, Case{30, 3, 0}, Case{40, 6, 1}, Case{50, 5, 0}}) {
        // Bytes per pixel: 1 for types 1 and 2, 2 for types 3 and 4, and 4 for types 5 and 6.
        const unsigned bpp = c.pixmap <= 2 ? 1 : c.pixmap <= 4 ? 2 : 4;
        std::vector<uint8_t> body;
        if (c.pixmap % 2 == 1) {  // compressed: a table of uniform lines (run of h, value 0)
            // The table holds w positions and then w lengths, 4 bytes each, so the data begins at
            // 8 * w = 24. A line is one run of two units, so with 2-byte units the lines start at
            // 24, 28 and 32.
            for (uint32_t i = 0; i < w; ++i) {
                AppendU32(body, 8 * w + 2 * bpp * i);
            }
            for (uint32_t i = 0; i < w; ++i) {
                // The length is counted in units, not bytes: one for the run length and one for
                // the value.
                AppendU32(body, 2);
            }
            body.resize(body.size() + 2 * bpp * w, 0);
            // The run length is the unit's value: 16-bit units of these records are stored most
            // significant byte first whatever the file's order, 32-bit ones in the file's order.
            for (uint32_t i = 0; i < w; ++i) {
                body[8 * w + 2 * bpp * i + (bpp == 2 ? 1 : 0)] = static_cast<uint8_t>(h);
            }
        } else {
            body.resize(size_t{w} * h * bpp, 0);
        }
        files->OpenFiles(LegacyRecordBytes(c.sub, body));
        CImageModelContainer* q = Make(w, h);
        // No number of models is set before this load, because a legacy record stands for exactly
        // one model.
        q->LoadTagObj(&files->mainFile);
        ASSERT_NE(q->GetStorage(0), nullptr) << c.sub;
        USHORT n = 0;
        _ModelProperties* props = nullptr;
        ASSERT_EQ(q->GetModelsProperties(&n, &props), S_OK);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(props[0].usPixmapType, c.pixmap) << c.sub;
        CoTaskMemFree(props);
        uint16_t screens = 0, masks = 0, pictures = 0;
        q->GetCounters(screens, masks, pictures);
        EXPECT_EQ(pictures, c.pictures) << c.sub;
        // Bit 0x4000 is masked out, so only the rest of the main ID is compared.
        EXPECT_EQ(static_cast<uint16_t>(q->GetMainID()) & ~0x4000, 0x01FE) << c.sub;
    }
    // 60 is the next step after the last known sub ID. The body has the right size for 8-bit
    // pixels, so the sub ID alone causes the refusal.
    files->OpenFiles(LegacyRecordBytes(60, std::vector<uint8_t>(6, 0)));
    CImageModelContainer* q = Make(w, h);
    EXPECT_EQ(ErrorOf([&] { q->LoadTagObj(&files->mainFile); }), 4330);
}

TEST_F(Package, AddModelChecksTheTypesAndCountsThem)
{
    CImageModelContainer* p = Make(4, 3);
    struct Case {
        _EPixmapType pixmap;
        _EModelType type;
        HRESULT hr;
        int screens, masks, pictures;
    };
    // The cases run on one package, so the three numbers are running totals after each call. A
    // refused row repeats the totals of the row before it.
    const Case cases[] = {
        {PixmapType_L08Compressed, ModelType_Screen, S_OK, 1, 0, 0},
        {PixmapType_L08Expanded, ModelType_Mask, S_OK, 1, 1, 0},
        {PixmapType_L08Compressed, ModelType_AlphaMask, S_OK, 1, 2, 0},
        {PixmapType_L08Compressed, ModelType_QuickMask, S_OK, 1, 3, 0},
        {PixmapType_L08Compressed, ModelType_Picture, E_FAIL, 1, 3, 0},
        {PixmapType_L12Compressed, ModelType_Screen, S_OK, 2, 3, 0},
        {PixmapType_L12Expanded, ModelType_Mask, E_FAIL, 2, 3, 0},
        {PixmapType_TrCCompressed, ModelType_Picture, S_OK, 2, 3, 1},
        {PixmapType_TrCExpanded, ModelType_Screen, E_FAIL, 2, 3, 1},
        {PixmapType_None, ModelType_Screen, E_FAIL, 2, 3, 1},
    };
    // Serves as both the next index and the number of models. It moves only on success, because a
    // refused model must not use up an index.
    USHORT expected = 0;
    for (const Case& c : cases) {
        USHORT index = 0xFFFF;
        EXPECT_EQ(p->AddModel(c.pixmap, c.type, 0, &index), c.hr) << c.pixmap << " " << c.type;
        if (c.hr == S_OK) {
            EXPECT_EQ(index, expected++);
        } else {
            EXPECT_EQ(Error(p), c.pixmap == PixmapType_None ? 4330 : 4333);
        }
        uint16_t s = 0, m = 0, pi = 0;
        p->GetCounters(s, m, pi);
        EXPECT_EQ(s, c.screens);
        EXPECT_EQ(m, c.masks);
        EXPECT_EQ(pi, c.pictures);
        EXPECT_EQ(p->GetModelCount(), expected);
    }
    USHORT masks = 0;
    ASSERT_EQ(p->GetNrOfMasks(&masks, FALSE), S_OK);
    EXPECT_EQ(masks, 2);  // non-temporary ordinary masks and quick masks
}

TEST_F(Package, RemovingAndReplacingModels)
{
    CImageModelContainer* p = Make(4, 3);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    // The only screen of a package cannot be removed, so two more are added before the next try.
    EXPECT_EQ(p->RemoveModel(0), E_FAIL);
    EXPECT_EQ(Error(p), 4280);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    // Removing a model only marks it temporary. The entry stays until one of the calls for
    // temporary models takes it away.
    ASSERT_EQ(p->RemoveModel(1), S_OK);
    char temporary = 0;
    ASSERT_EQ(p->IsTemporaryModel(1, &temporary), S_OK);
    EXPECT_EQ(temporary, 1);
    // Onto a temporary destination: refused, nothing changed.
    EXPECT_EQ(p->ReplaceModel(1, 1, FALSE), E_FAIL);
    EXPECT_EQ(Error(p), 4338);
    EXPECT_EQ(p->GetModelCount(), 3);

    // With the save-bitmap flag off the entry stays, empty and not loaded, and the walk passes it.
    ASSERT_EQ(p->RemoveTemporaryModel(1), S_OK);
    EXPECT_EQ(p->GetModelCount(), 3);
    EXPECT_EQ(p->GetStorage(1), nullptr);
    EXPECT_EQ(p->RemoveAllTemporaryModels(), S_OK);
    EXPECT_EQ(p->GetModelCount(), 3);

    // With it on the entry goes and the later models move down.
    header->saveBitmap = 1;
    // Kept to recognise the model after it has moved to another index.
    IImageModel* last = Model(p, 2);
    // The entries are now a screen, the empty one and the last screen. The first is marked
    // temporary and taken away, so the empty entry becomes 0 and the last screen becomes 1.
    ASSERT_EQ(p->RemoveModel(0), S_OK);
    ASSERT_EQ(p->SetTemporaryModel(1, FALSE), S_OK);
    p->SetTemporaryModel(1, TRUE);
    EXPECT_EQ(p->RemoveAllTemporaryModels(), S_OK);
    EXPECT_EQ(p->GetModelCount(), 2);  // the empty entry stays where it is
    EXPECT_EQ(p->GetStorage(0), nullptr);
    EXPECT_EQ(Model(p, 1), last);
    uint16_t s = 0, m = 0, pi = 0;
    p->GetCounters(s, m, pi);
    EXPECT_EQ(s, 2);  // the removed entry's screen goes out of the counter
}

TEST_F(Package, OnePictureAtATime)
{
    CImageModelContainer* p = Make(4, 3);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    // The screen is model 0, so the picture becomes model 1.
    ASSERT_EQ(p->AddPicture(0, CompressMode_Compressed), S_OK) << Error(p);
    EXPECT_EQ(p->AddPicture(0, CompressMode_Compressed), E_FAIL);
    EXPECT_EQ(Error(p), 4336);
    USHORT at = 0;
    p->GetPicturePosition(&at);
    EXPECT_EQ(at, 1);
    ASSERT_EQ(p->RemovePicture(), S_OK) << Error(p);
    p->GetPicturePosition(&at);
    // 0xFFFF means the package has no current picture. The removed one still has its entry but is
    // no longer found.
    EXPECT_EQ(at, 0xFFFF);
    BSTR name = nullptr;
    EXPECT_EQ(p->GetPictureName(&name), E_FAIL);
    EXPECT_EQ(Error(p), 4337);
    // The removed picture does not block a new one, although the count below still includes it.
    EXPECT_EQ(p->AddPicture(0, CompressMode_Expanded), S_OK);
    USHORT pictures = 0;
    p->GetNrOfPictures(&pictures, TRUE);
    EXPECT_EQ(pictures, 2);  // the removed one stays counted: it became temporary
}

TEST_F(Package, HistogramsCountEveryLine)
{
    constexpr uint32_t w = 20, h = 9;
    CImageModelContainer* p = Make(w, h);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_TrCCompressed, ModelType_Picture);
    Paint<uint8_t>(Model(p, 0), w, h);
    // The expected counts come from the pixels as read back. The 20 lines have distinct painted
    // values, 1 to 96 in steps of 5, so those bins hold 1 each, and the other 160 pixels fall into
    // bin 0.
    std::vector<uint64_t> reference(256, 0);
    for (const auto& line : Lines<uint8_t>(Model(p, 0), w, h)) {
        for (uint8_t v : line) {
            ++reference[v];
        }
    }
    ULONGLONG* histogram = nullptr;
    unsigned int size = 0;
    ASSERT_EQ(p->GetHistogram(0, &histogram, &size), S_OK) << Error(p);
    ASSERT_EQ(size, 256u);
    EXPECT_EQ(std::vector<uint64_t>(histogram, histogram + size), reference);
    CoTaskMemFree(histogram);
    // Asking for a picture's histogram is no error: the call succeeds with size 0 and no array, so
    // there is nothing to free.
    ASSERT_EQ(p->GetHistogram(1, &histogram, &size), S_OK);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(histogram, nullptr);
}

TEST_F(Package, AnIndexAtTheNumberOfModelsIsRefusedEverywhere)
{
    CImageModelContainer* p = Make(4, 3);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    IImageModel* model = nullptr;
    void* ext = nullptr;
    char flag = 0;
    ULONGLONG* histogram = nullptr;
    unsigned int size = 0;
    // With two models, 2 is the first index out of range. In the CopyModel call the source is
    // valid, so the destination alone has to be refused.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"GetImageModel", [&] { return p->GetImageModel(&model, 2); }},
        {"GetImageModelExt", [&] { return p->GetImageModelExt(&ext, 2); }},
        {"IsTemporaryModel", [&] { return p->IsTemporaryModel(2, &flag); }},
        {"SetTemporaryModel", [&] { return p->SetTemporaryModel(2, 1); }},
        {"UpdateLength", [&] { return p->UpdateLength(2); }},
        {"FillModel", [&] { return p->FillModel(2, 1, 0); }},
        {"CopyModel", [&] { return p->CopyModel(0, 2, 0); }},
        {"GetHistogram", [&] { return p->GetHistogram(2, &histogram, &size); }},
        {"RemoveTemporaryModel", [&] { return p->RemoveTemporaryModel(2); }},
        {"ReplaceModel", [&] { return p->ReplaceModel(2, 0, 0); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), E_FAIL) << name;
        EXPECT_EQ(Error(p), 4338) << name;
    }
}

TEST_F(Package, FillAndCopyChangeExactlyTheModelLinesOfAWrappingShape)
{
    constexpr uint32_t w = 40, h = 5;
    CImageModelContainer* p = Make(w, h, 1, 100, 80);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    ASSERT_EQ(p->FillModel(0, 9, FALSE), S_OK) << Error(p);
    ASSERT_EQ(p->CopyModel(0, 1, FALSE), S_OK) << Error(p);
    for (USHORT m = 0; m < 2; ++m) {
        IImageModel* model = Model(p, m);
        for (int x = 0; x < static_cast<int>(w); ++x) {
            ILineData* line = nullptr;
            ASSERT_EQ(model->ReadLinesFromSecondaryPackages(x, 1, &line), S_OK);
            for (uint32_t i = 0; i < h; ++i) {
                EXPECT_EQ(PixelOf<uint8_t>(line, i), 9) << m << " " << x;
            }
            line->Release();
            model->DiscardLinesFromSecondaryPackages(x, 1);
        }
    }
}

}  // namespace
}  // namespace modeltest

namespace modeltest {
namespace {

TEST_F(Package, AnUndoRedoRecordRestoresTheStoredEntriesAndMarksTheOthersTemporary)
{
    constexpr uint32_t w = 6, h = 4;
    CImageModelContainer* p = Make(w, h);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    p->SetUndoRedoFlag(XXdoFlag_Undo);
    p->SaveTagObj(&files->tagFile);  // two entries, the first a compressed 8-bit screen
    // This model is added after the record was written, so the record knows nothing of it.
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Paint<uint8_t>(Model(p, 0), w, h);
    const auto before = Lines<uint8_t>(Model(p, 0), w, h);

    // Entries of another pixel width change nothing.
    USHORT n = 0;
    _ModelProperties* props = nullptr;
    ASSERT_EQ(p->GetModelsProperties(&n, &props), S_OK);
    // Makes model 0 look like one with 2-byte pixels while the record holds a 1-byte type for it,
    // so the load must refuse.
    props[0].usPixmapType = PixmapType_L12Compressed;
    ASSERT_EQ(p->SetModelsProperties(n, props), S_OK);
    // The number of entries in the record. An undo/redo load works on the existing models, so this
    // differs from the three the package now has.
    p->SetUndoRedoInformation(2);
    files->tagFile.Seek(0, 0);
    EXPECT_EQ(ErrorOf([&] { p->LoadTagObj(&files->tagFile); }), 4333);
    props[0].usPixmapType = PixmapType_L08Compressed;
    ASSERT_EQ(p->SetModelsProperties(n, props), S_OK);
    CoTaskMemFree(props);
    // Starts at the opposite of the expected value, so the check fails if the call sets nothing.
    char temporary = 1;
    p->IsTemporaryModel(2, &temporary);
    EXPECT_EQ(temporary, 0);

    // The refused load has already read from the file, so the record is read again from its start.
    files->tagFile.Seek(0, 0);
    p->LoadTagObj(&files->tagFile);
    p->IsTemporaryModel(2, &temporary);
    EXPECT_EQ(temporary, 1);  // beyond the stored entries
    EXPECT_FALSE(p->GetStorage(2)->IsResident());
    EXPECT_EQ(p->GetModelCount(), 3);
    // Model 0 was painted after the record was written. The record holds no lines, so restoring
    // its entry must leave the pixels alone.
    EXPECT_EQ(Lines<uint8_t>(Model(p, 0), w, h), before);
    p->SetUndoRedoFlag(XXdoFlag_None);
}

TEST_F(Package, AddingAModelAdaptsTheCacheThroughTheHeaderWhenMatchingMemory)
{
    CImageModelContainer* p = Make(6, 4, 2);
    // The memory manager is shared beyond this package, so the current one is kept here and put
    // back before the test ends.
    CComPtr<IMemMgr> previous;
    DllGetMemMgr(&previous);
    CComPtr<FakeMemMgr> memMgr = FakeMemMgr::Make();
    DllSetMemMgr(memMgr);
    header->loadMode = LoadModelMode_MatchToMemory;
    header->memCacheSize = 6;
    // The recalculated size equals the present one, so the header is asked to recalculate but not
    // to reallocate, and the memory manager gets no update.
    header->recalcCacheSize = 6;
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    EXPECT_EQ(header->memoryCalls, std::vector<std::string>{"Recalc 1 2"});
    EXPECT_EQ(memMgr->updates, 0);
    // Now the result, 3, differs from the present 6, so a reallocation to 3 and one update must
    // follow.
    header->recalcCacheSize = 3;
    Add(p, PixmapType_L12Compressed, ModelType_Screen);
    EXPECT_EQ(header->memoryCalls, (std::vector<std::string>{"Recalc 1 2", "Recalc 3 2", "Realloc 3"}));
    EXPECT_EQ(memMgr->updates, 1);
    DllSetMemMgr(previous);
    // In this mode adding a model must not touch the cache, so the list of calls stays at three.
    header->loadMode = LoadModelMode_Full;
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    EXPECT_EQ(header->memoryCalls.size(), 3u);
}

TEST_F(Package, AnExportedModelLoadsBackAsALegacyPackageAndTheExporterKeepsItsLines)
{
    // Model 0 of a package exported under main ID 500 with the sub ID of its kind, in Motorola
    // order, then read by a fresh package as the legacy record it is.
    struct Case {
        _EPixmapType pixmap;
        int16_t sub;
    };
    constexpr uint32_t w = 9, h = 12;
    for (const Case& c : {Case{PixmapType_L08Expanded, 0}, Case{PixmapType_L08Compressed, 10},
                          Case{PixmapType_L12Compressed, 30}, Case{PixmapType_TrCCompressed, 50}}) {
        files->OpenFiles();
        // The free list belongs to the files just replaced, so each case starts with an empty one.
        files->freeList.Reset();
        CImageModelContainer* p = Make(w, h);
        p->SetCacheWidthForModel(3);  // most lines lie in the temporary file when exported
        Add(p, c.pixmap, c.sub == 50 ? ModelType_Picture : ModelType_Screen);
        const bool wide = c.pixmap == PixmapType_TrCCompressed;
        const bool twoBytes = c.pixmap == PixmapType_L12Compressed;
        IImageModel* model = Model(p, 0);
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t value = wide ? 0x102030u * (x + 1) : twoBytes ? 0x0301u * (x + 1) : x * 7 + 1;
            if (wide) {
                PutPixel<uint32_t>(model, static_cast<int>(x), x % h, value);
            } else if (twoBytes) {
                PutPixel<uint16_t>(model, static_cast<int>(x), x % h, value);
            } else {
                PutPixel<uint8_t>(model, static_cast<int>(x), x % h, value);
            }
        }
        // Widens each pixel to 32 bits, so that one comparison serves the three pixel sizes. The
        // inner lambdas are called on the spot because the branches of the conditional must share
        // a type.
        auto all = [&](IImageModel* m) {
            return wide       ? Lines<uint32_t>(m, w, h)
                   : twoBytes ? [&] {
                         std::vector<std::vector<uint32_t>> v;
                         for (const auto& line : Lines<uint16_t>(m, w, h)) {
                             v.emplace_back(line.begin(), line.end());
                         }
                         return v;
                     }()
                              : [&] {
                                    std::vector<std::vector<uint32_t>> v;
                                    for (const auto& line : Lines<uint8_t>(m, w, h)) {
                                        v.emplace_back(line.begin(), line.end());
                                    }
                                    return v;
                                }();
        };
        const auto before = all(model);

        { std::FILE* f = std::fopen("export.bin", "wb"); std::fclose(f); }
        CBinFileArchiver exported;
        exported.Open("export.bin", FileService_File64, 0x0002);
        exported.SetIntel(false);
        p->SetMainID(kExportedModelMainId);
        p->SetSubID(c.sub);
        ASSERT_EQ(ErrorOf([&] { p->SaveTagObj(&exported); }), 0) << c.sub;
        // The cache keeps its pixels, and the records still point where the lines are: most are
        // read back from the temporary file here.
        EXPECT_EQ(all(model), before) << c.sub;
        p->SetMainID(CImageModelContainer::kMainID);

        exported.Seek(0, 0);
        CImageModelContainer* q = Make(w, h);
        q->m_pArchiver = &exported;  // a legacy package's lines lie in its own main file
        ASSERT_EQ(ErrorOf([&] { q->LoadTagObj(&exported); }), 0) << c.sub;
        ASSERT_NE(q->GetStorage(0), nullptr) << c.sub;
        EXPECT_EQ(all(Model(q, 0)), before) << c.sub;
        // Once loaded, the package carries the ordinary main ID, not the one it was exported
        // under.
        EXPECT_EQ(static_cast<uint16_t>(q->GetMainID()), static_cast<uint16_t>(CImageModelContainer::kMainID));
        exported.Close();
    }
}

TEST_F(Package, EndToEndSaveCommitAndLoadIntoAFreshPackage)
{
    constexpr uint32_t w = 48, h = 8;
    CImageModelContainer* p = Make(w, h);
    p->SetCacheWidthForModel(12);  // lines go through the temporary file as blocks are reused
    Add(p, PixmapType_L08Compressed, ModelType_Screen);
    Add(p, PixmapType_L08Expanded, ModelType_Screen);
    Add(p, PixmapType_L08Compressed, ModelType_AlphaMask);
    Add(p, PixmapType_TrCCompressed, ModelType_Picture);
    // Three threads write lines of every model at once.
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        // Thread t takes lines t, t + 3, t + 6 and so on, 16 in each model. No two threads write
        // the same line, but they compete for the same small cache.
        writers.emplace_back([&, t] {
            // Each thread needs its own apartment before it calls the models.
            ThreadApartment apartment;
            for (USHORT m = 0; m < 4; ++m) {
                IImageModel* model = Model(p, m);
                for (uint32_t x = static_cast<uint32_t>(t); x < w; x += 3) {
                    ILineData* line = nullptr;
                    if (model->ReadLines(static_cast<int>(x), 1, &line) != S_OK) {
                        ADD_FAILURE() << "read " << m << " " << x;
                        // A failed read leaves no line to change, so the matching WriteLines must
                        // be skipped as well.
                        continue;
                    }
                    line->SetPixel(x % h, (x * 3 + m + 1) & 0xFF);
                    line->Release();
                    model->WriteLines(static_cast<int>(x), 1);
                }
            }
        });
    }
    for (auto& t : writers) {
        t.join();
    }
    std::vector<std::vector<std::vector<uint32_t>>> before(4);
    for (USHORT m = 0; m < 4; ++m) {
        for (uint32_t x = 0; x < w; ++x) {
            before[m].push_back({});
            for (uint32_t i = 0; i < h; ++i) {
                // Model 3 is the picture, with 32-bit pixels. The other models have 8-bit pixels
                // and must be read as such.
                before[m][x].push_back(m == 3 ? GetPixel<uint32_t>(Model(p, m), static_cast<int>(x), i)
                                              : GetPixel<uint8_t>(Model(p, m), static_cast<int>(x), i));
            }
        }
    }
    ASSERT_EQ(p->SaveAllModels(), S_OK);
    p->SaveTagObj(&files->tagFile);

    // A save with bitmaps into a new main file, which then replaces the old one.
    header->saveBitmap = 1;
    { std::FILE* f = std::fopen("new.bin", "wb"); std::fclose(f); }
    CBinFileArchiver next;
    next.Open("new.bin", FileService_File64, 0x0002);
    p->SaveTagObj(&next);
    next.Close();
    // The old main file is closed before the new one takes its name. The same archiver object is
    // then opened again, so the packages go on using it.
    files->mainFile.Close();
    std::rename("new.bin", "main.bin");
    files->mainFile.Open("main.bin", FileService_File64, 0x0002);
    bool keep = false;
    for (USHORT m = 0; m < 4; ++m) {
        // The call stands left of the ||, so it runs for each model. The other way round, one true
        // result would keep the remaining models from committing.
        keep = p->GetStorage(m)->CommitSavedLines() || keep;
    }
    // No model may report true, because the temporary and tag files are emptied next.
    EXPECT_FALSE(keep);
    files->tmpFile.Close();
    { std::FILE* f = std::fopen("tmp.bin", "wb"); std::fclose(f); }
    files->tmpFile.Open("tmp.bin", FileService_File64, 0x0002);
    // The temporary file is now empty, so no free room in it may be remembered.
    files->freeList.Reset();
    files->tagFile.Close();
    { std::FILE* f = std::fopen("tag.bin", "wb"); std::fclose(f); }
    files->tagFile.Open("tag.bin", FileService_File64, 0x0002);
    header->saveBitmap = 0;

    // With the other two files emptied, the pixels this package reads must come from the new main
    // file.
    CImageModelContainer* q = Make(w, h);
    q->SetNrOfModels(4);
    files->mainFile.Seek(0, 0);
    q->LoadTagObj(&files->mainFile);
    uint16_t screens = 0, masks = 0, pictures = 0;
    q->GetCounters(screens, masks, pictures);
    EXPECT_EQ(screens, 2);
    EXPECT_EQ(masks, 1);
    EXPECT_EQ(pictures, 1);
    for (USHORT m = 0; m < 4; ++m) {
        for (uint32_t x = 0; x < w; ++x) {
            for (uint32_t i = 0; i < h; ++i) {
                const uint32_t v = m == 3 ? GetPixel<uint32_t>(Model(q, m), static_cast<int>(x), i)
                                          : GetPixel<uint8_t>(Model(q, m), static_cast<int>(x), i);
                // A fatal check, so the first wrong pixel ends the test instead of up to 1536
                // failures being listed.
                ASSERT_EQ(v, before[m][x][i]) << m << " " << x << " " << i;
            }
        }
    }
}

}  // namespace
}  // namespace modeltest
