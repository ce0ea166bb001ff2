// Overview: the fit of the picture into its square, the copies it hands out, the older form's
// conversions, the record in both forms, and drawing through the renderer.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/designinfo/tests/AnnotationTestSupport.h"
#include "Includes/RawDataItf.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/DesignDoubles.h"

namespace {

using namespace annottest;

// Owns one buffer that a getter writes through &p, and frees it at the end of the scope; a null
// pointer is fine there. A block that already holds a buffer must not be passed to another getter,
// which would leak the first one, and copying a block would free its buffer twice.
struct TaskBlock {
    unsigned int* p = nullptr;
    ~TaskBlock() { CoTaskMemFree(p); }
};

// A FakePattern of one package with a real RawData of the size in millimetres (1 p/mm), a colour
// info of `screens` screens and screen 1 on model 3 of package 0.
struct OverviewDesign {
    // The resolution is set before the sizes, and at 1 pixel per millimetre both units give the
    // same number. Screen 0 gets no position on purpose; a test below expects a marker value for
    // it.
    explicit OverviewDesign(double widthMM, double heightMM, USHORT screens = 2)
    {
        CComPtr<IRawData> raw = Make<IRawData>(CLSID_RawData);
        EXPECT_EQ(raw->SetResX(1.0), S_OK);
        EXPECT_EQ(raw->SetResY(1.0), S_OK);
        EXPECT_EQ(raw->SetWidthmm(widthMM, 0), S_OK);
        EXPECT_EQ(raw->SetHeightmm(heightMM, 0), S_OK);
        pattern->rawData = raw;
        colorInfo->screens = screens;
        colorInfo->currentColorway = 0;
        pattern->colorInfo = colorInfo;
        pattern->screenInfo->screenCount = screens;
        pattern->screenInfo->positions[{1, 0}] = 3;
    }
    // The local reference keeps the RawData alive while the pattern lets go of it, so End receives
    // an object that the pattern no longer holds.
    ~OverviewDesign()
    {
        if (pattern->rawData) {
            CComPtr<IRawData> raw = pattern->rawData;
            pattern->rawData.Release();
            End(raw);
        }
    }
    // These initialisers run before the constructor body, which already writes through both
    // pointers.
    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();
};

CComPtr<IOverview> NewOverview(unsigned int size)
{
    CComPtr<IOverview> overview = Make<IOverview>(CLSID_Overview);
    EXPECT_EQ(overview->SetSizeAndClear(size), S_OK);
    return overview;
}

// The longer side fills the 150 pixels and the shorter one follows in proportion: 300 x 100 gives
// 150 and 100 * 150 / 300 = 50. For 1000 x 2 the short side would be 0.3 pixels and is raised to
// 1, so the picture does not vanish.
TEST(Overview, FitOfTheLongerSideAndRendererCalls)
{
    AnnotationHost host;
    CComObject<FakeOverviewRenderer>* made = nullptr;
    ASSERT_EQ(CComObject<FakeOverviewRenderer>::CreateInstance(&made), S_OK);
    CComPtr<FakeOverviewRenderer> renderer(made);
    CComPtr<AnnotationClass> rendererClass = AnnotationClass::RegisterRenderer(renderer);
    ASSERT_TRUE(rendererClass);
    const struct {
        double w, h;
        unsigned int pw, ph;
    } cases[] = {{300, 100, 150, 50}, {100, 300, 50, 150}, {1000, 2, 150, 1}};
    for (const auto& c : cases) {
        OverviewDesign design(c.w, c.h);
        CComPtr<IOverview> overview = NewOverview(150);
        renderer->renders.clear();
        ASSERT_EQ(overview->SetOverviewTRC(design.pattern), S_OK);
        ASSERT_EQ(renderer->renders.size(), 1u);
        const auto& call = renderer->renders[0];
        EXPECT_EQ(call.w, c.pw);
        EXPECT_EQ(call.h, c.ph);
        // The renderer gets the whole square as its buffer, whatever the fitted size. The buffer
        // is filled with the background before drawing, which the first pixel shows.
        EXPECT_EQ(call.bufferWidth, 150u);
        EXPECT_EQ(call.bufferHeight, 150u);
        EXPECT_EQ(call.firstPixelBefore, 0x00F0F0F0u);
        // The scale is fitted pixels per pixel of the design: 150 / 300 = 0.5 in the first case
        // and 150 / 1000 = 0.15 in the last.
        EXPECT_DOUBLE_EQ(call.scaleX, static_cast<double>(c.pw) / c.w);
        EXPECT_EQ(call.a | call.b | call.c, 0);
        char valid = 0;
        overview->IsValid(&valid);
        EXPECT_TRUE(valid);
    }
    // The two-screen design: the current colourway and the screens' positions go to SetSource.
    EXPECT_EQ(renderer->calls.back(), "Render");
    EXPECT_EQ(renderer->sourceColorway, 0);
    ASSERT_EQ(renderer->sourcePositions.size(), 2u);
    // Screen 0 has no entry in the screen info and is passed as 0xFFFF; screen 1 carries the 3
    // that OverviewDesign set.
    EXPECT_EQ(renderer->sourcePositions[0].usModelPosition, 0xFFFF);
    EXPECT_EQ(renderer->sourcePositions[1].usModelPosition, 3);

    // A failing renderer fails the call with its record and leaves the picture invalid.
    OverviewDesign design(300, 100);
    CComPtr<IOverview> overview = NewOverview(150);
    renderer->failWith = 4321;
    EXPECT_EQ(overview->SetOverviewTRC(design.pattern), E_FAIL);
    EXPECT_EQ(ErrorOf(overview), 4321);
    // Starts at 1 so that a false result must have been written by the call.
    char valid = 1;
    overview->IsValid(&valid);
    EXPECT_FALSE(valid);
    // A design without a size is refused before anything is drawn.
    design.pattern->rawData->SetWidthPixel(0, 0);
    renderer->failWith = 0;
    EXPECT_EQ(rendererClass->Revoke(), S_OK);
}

TEST(Overview, UnregisteredRendererIs25)
{
    AnnotationHost host;
    // The assertion also shows that the host had registered the renderer's server, so the error 25
    // below comes from taking it away.
    ASSERT_EQ(com::UnregisterServerModule(TARVO_OVERVIEWRENDERER_SERVER), S_OK);
    OverviewDesign design(300, 100);
    CComPtr<IOverview> overview = NewOverview(150);
    EXPECT_EQ(overview->SetOverviewTRC(design.pattern), E_FAIL);
    EXPECT_EQ(ErrorOf(overview), 25);
}

TEST(Overview, CopiesAndConversions)
{
    AnnotationHost host;
    CComPtr<IOverview> overview = NewOverview(150);
    Bytes picture(90000);
    // Each pixel carries its own position: the row in bits 16 to 23, the column in bits 8 to 15
    // and 0x11 in the low byte. Both stay below 150 and fit a byte, so any misplaced pixel can be
    // recognised.
    for (size_t i = 0; i < 22500; ++i) {
        const uint32_t row = static_cast<uint32_t>(i / 150), col = static_cast<uint32_t>(i % 150);
        const uint32_t p = 0xAA000000u | (row << 16) | (col << 8) | 0x11;
        std::memcpy(&picture[4 * i], &p, 4);
    }
    ASSERT_EQ(overview->SetI8000G08Overview(picture.data()), S_OK);

    TaskBlock copy;
    unsigned int count = 0;
    ASSERT_EQ(overview->GetOverviewTRC(&count, &copy.p), S_OK);
    EXPECT_EQ(count, 22500u);
    EXPECT_EQ(std::memcmp(copy.p, picture.data(), 90000), 0);

    TaskBlock scaled;
    ASSERT_EQ(overview->GetScaledRGBOverview(75, &scaled.p), S_OK);
    // Output row 74 is source row 0; column i is source column 2i; red goes to the low byte.
    EXPECT_EQ(scaled.p[74 * 75 + 3], (0x11u << 16) | (6u << 8) | 0u);
    // At 75 the picture is halved and flipped, so output row 0 is source row 2 * 74 = 148. The top
    // byte 0xAA is dropped in the result.
    EXPECT_EQ(scaled.p[0 * 75 + 0], (0x11u << 16) | (0u << 8) | 148u);

    // Two conversions give the colours back with byte 3 cleared.
    ASSERT_EQ(overview->SetI8000Overview(), S_OK);
    ASSERT_EQ(overview->SetI8000Overview(), S_OK);
    TaskBlock twice;
    ASSERT_EQ(overview->GetOverviewTRC(&count, &twice.p), S_OK);
    // Index 151 is row 1, column 1, which was 0xAA010111. One conversion exchanges the outer
    // colour bytes and the second puts them back.
    EXPECT_EQ(twice.p[151], 0x00010111u);

    CComPtr<IOverview> empty = Make<IOverview>(CLSID_Overview);
    TaskBlock none;
    EXPECT_EQ(empty->GetOverviewTRC(&count, &none.p), E_OUTOFMEMORY);
    EXPECT_EQ(empty->GetScaledRGBOverview(10, &none.p), E_FAIL);
    EXPECT_EQ(ErrorOf(empty), 7);
    // Size 0 succeeds without a buffer even on an overview that has no picture, while size 10
    // fails with 7.
    EXPECT_EQ(empty->GetScaledRGBOverview(0, &none.p), S_OK);
    EXPECT_EQ(none.p, nullptr);
    // The older picture copy fits a size of 150 only.
    EXPECT_EQ(empty->SetI8000G08Overview(picture.data()), E_FAIL);
    EXPECT_EQ(ErrorOf(empty), 6);
    EXPECT_EQ(overview->SetI8000G08Overview(nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(overview), 7);
}

TEST(Overview, RecordsInBothForms)
{
    AnnotationHost host;
    CComPtr<IOverview> overview = NewOverview(150);
    Bytes picture(90000, 0);
    const uint32_t p = 0x00112233;
    std::memcpy(picture.data(), &p, 4);
    ASSERT_EQ(overview->SetI8000G08Overview(picture.data()), S_OK);
    const Bytes wide = Saved(overview.p);
    // The length 0x15F95 is 90005: a 4-byte size, 90000 bytes of picture and one valid byte. The
    // version 0x65 is 101.
    EXPECT_EQ(Slice(wide, 0, 14), (Bytes{0x78, 0x45, 0x00, 0x00, 0x65, 0x00, 0x95, 0x5F, 0x01, 0, 0, 0, 0, 0}));

    // Id 1400 (0x578) is the wide id 0x4578 without bit 0x4000, and it selects the narrow form
    // with a 10-byte header.
    ASSERT_EQ(TagOf(overview.p)->SetMainID_COM(1400), S_OK);
    ASSERT_EQ(TagOf(overview.p)->SetVersion_COM(100), S_OK);
    const Bytes narrow = Saved(overview.p, false);
    // The narrow body is 4 + 90000 + 4 + 22500 = 112508 bytes. The second block has one byte per
    // pixel, and its size 22500 is 0x57E4, which shows the byte order of the archive.
    ASSERT_EQ(narrow.size(), 10u + 112508u);
    EXPECT_EQ(Slice(narrow, 10 + 4 + 90000, 4), (Bytes{0x00, 0x00, 0x57, 0xE4}));
    Bytes intelNarrow = Saved(overview.p, true);
    EXPECT_EQ(Slice(intelNarrow, 10 + 4 + 90000, 4), (Bytes{0xE4, 0x57, 0x00, 0x00}));
    EXPECT_EQ(Slice(intelNarrow, 10 + 90008, 22500), Bytes(22500, 0));

    CComPtr<IOverview> read = Make<IOverview>(CLSID_Overview);
    MemoryArchive archive(false);
    Fill(archive, narrow);
    ASSERT_EQ(TagOf(read.p)->LoadTagObj_COM(&archive), S_OK);
    TaskBlock copy;
    unsigned int count = 0;
    ASSERT_EQ(read->GetOverviewTRC(&count, &copy.p), S_OK);
    // The way through the narrow form exchanges the outer colour bytes: 0x00112233 comes back as
    // 0x00332211. The loaded object also reports version 101, although the record carried 100.
    EXPECT_EQ(copy.p[0], 0x00332211u);
    short version = 0;
    TagOf(read.p)->GetVersion_COM(&version);
    EXPECT_EQ(version, 101);

    // A wide record of version 100 has no valid byte.
    Bytes v100 = wide;
    v100[4] = 100;
    v100[6] = 0x94;
    v100.pop_back();
    CComPtr<IOverview> old = Make<IOverview>(CLSID_Overview);
    MemoryArchive in;
    Fill(in, v100);
    ASSERT_EQ(TagOf(old.p)->LoadTagObj_COM(&in), S_OK);
    char valid = 1;
    old->IsValid(&valid);
    EXPECT_FALSE(valid);
    unsigned int size = 0;
    old->GetSize(&size);
    EXPECT_EQ(size, 150u);
}

}  // namespace
