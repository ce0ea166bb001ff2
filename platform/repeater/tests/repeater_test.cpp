// The repeater stand-in over a real package of real image models in a pattern double with the
// real raw data: overviews and blocks against a nearest-neighbour reference with the repeat
// placed by hand, the buffer modes and value conversions, copies into lines, the errors, and the
// pattern's Destroy event after which every call fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Includes/RepeaterItf.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/LiveObjects.h"
#include "testing/model/TestPackage.h"

namespace {

using modeltest::TestModelContainerRoot;

// A value of every model pixel that differs between neighbours along both axes.
uint32_t Pattern12(int x, int y) { return static_cast<uint32_t>(x * 7 + y * 13 + 5) & 0xFFF; }

int Mod(int64_t a, int64_t m) { return static_cast<int>(((a % m) + m) % m); }

// The design position of file position (x, y) in a W x H repeat with the drop, placed by hand.
std::pair<int, int> Placed(int x, int y, int W, int H, int drop, _EDropKind kind)
{
    if (kind == DropKind_Head) {
        const int64_t row = static_cast<int64_t>(std::floor(static_cast<double>(y) / H));
        return {Mod(x - row * drop, W), Mod(y, H)};
    }
    const int64_t column = static_cast<int64_t>(std::floor(static_cast<double>(x) / W));
    return {Mod(x, W), Mod(y - (kind == DropKind_Side ? column * drop : 0), H)};
}

int ErrorOf(IUnknown* object)
{
    CComPtr<ITDError> error;
    int number = 0;
    if (SUCCEEDED(object->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&error))) && error)
        error->GetError(&number);
    return number;
}

class Repeater : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* module : {TARVO_LINES_SERVER, TARVO_LINEWORKS_SERVER, TARVO_REPEATER_SERVER})
            ASSERT_EQ(com::RegisterServerModule(module), S_OK) << module;
        liveBefore = FwLiveObjects();
        files = std::make_unique<TestModelContainerRoot>(1, 1, PixmapType_L08Compressed);
        files->OpenFiles();
        pattern = FakePattern::Make(1);
    }
    void TearDown() override
    {
        repeater.Release();
        if (pattern)
            pattern->packageZero.Release();
        modeltest::EndPackage(package);
        if (pattern && pattern->rawData)
            rawdatatest::End(pattern->rawData);
        pattern.Release();
        files.reset();
        EXPECT_EQ(FwLiveObjects(), liveBefore) << "an object is still alive";
    }

    // A design of W x H pixels with the drop, one package, and a repeater of the drop kind.
    void MakeDesign(unsigned W, unsigned H, int drop, _EDropKind kind)
    {
        // The drop is given in millimetres; at 8 pixels a millimetre it is exact.
        pattern->rawData = rawdatatest::MakeRawData(W, H, 8.0);
        ASSERT_EQ(pattern->rawData->SetAllPixel(W, H, drop / 8.0, kind, 8.0, 8.0), S_OK);
        int stored = -1;
        ASSERT_EQ(pattern->rawData->GetDropPixel(1, &stored), S_OK);
        ASSERT_EQ(stored, kind == DropKind_None ? 0 : drop);
        width = static_cast<int>(W);
        height = static_cast<int>(H);
        this->drop = stored;
        dropKind = kind;
        modeltest::MakePackage(package, *files, W, H);
        ASSERT_TRUE(package);
        pattern->packageZero = package;
        repeater = MakeRepeater(kind, pattern);
        ASSERT_TRUE(repeater);
    }
    static CComPtr<IRepeater> MakeRepeater(_EDropKind kind, IPattern* of)
    {
        CComPtr<IRepeater> made;
        EXPECT_EQ(CoCreateInstance(CLSID_Repeater, nullptr, CLSCTX_INPROC_SERVER, IID_IRepeater,
                                   reinterpret_cast<void**>(&made)),
                  S_OK);
        if (!made)
            return nullptr;
        CComPtr<IOmbraCreate> create;
        EXPECT_EQ(made->QueryInterface(IID_IOmbraCreate, reinterpret_cast<void**>(&create)), S_OK);
        RepeaterCreateInfo info{kind, of};
        EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof info), S_OK);
        return made;
    }
    // A model of the pixmap type (a screen, or for colours the picture) whose pixel (x, y) is
    // value(x, y); its position in the package.
    USHORT AddModel(_EPixmapType type, const std::function<uint32_t(int, int)>& value)
    {
        USHORT index = 0xFFFF;
        const bool colour = type == PixmapType_TrCCompressed || type == PixmapType_TrCExpanded;
        EXPECT_EQ(package->AddModel(type, colour ? ModelType_Picture : ModelType_Screen, 0, &index), S_OK)
            << ErrorOf(package);
        CComPtr<IImageModel> model;
        EXPECT_EQ(package->GetImageModel(&model, index), S_OK);
        if (!model)
            return index;
        for (int x = 0; x < width; ++x) {
            ILineData* line = nullptr;
            EXPECT_EQ(model->ReadLines(x, 1, &line), S_OK);
            if (!line)
                return index;
            char compressed = 1;
            line->IsCompressed(&compressed);
            void* pixels = nullptr;
            short bytes = 0;
            line->GetBytesPerPixel(&bytes);
            if (!compressed && line->GetLine(&pixels) == S_OK && pixels) {
                for (int y = 0; y < height; ++y) {
                    const uint32_t v = value(x, y);
                    std::memcpy(static_cast<char*>(pixels) + static_cast<size_t>(y) * bytes, &v, bytes);
                }
            } else {
                for (int y = 0; y < height; ++y)
                    line->SetPixel(static_cast<unsigned>(y), value(x, y));
            }
            line->Release();
            EXPECT_EQ(model->WriteLines(x, 1), S_OK);
        }
        return index;
    }

    rawdatatest::DesignHost design;  // one per process
    int liveBefore = 0;
    std::unique_ptr<TestModelContainerRoot> files;
    CComPtr<FakePattern> pattern;
    CComPtr<IImageModelContainer> package;
    CComPtr<IRepeater> repeater;
    int width = 0;
    int height = 0;
    int drop = 0;
    _EDropKind dropKind = DropKind_None;
};

// The overview a pattern proxy asks for: 150 x 150 of a 1,000 x 600 L12 model with a side drop,
// and a block beyond the design at zoom 1 that wraps by the repeat with its drop, both against a
// nearest-neighbour reference; for head drop and no drop the same wrap.
TEST_F(Repeater, BlocksEqualANearestNeighbourSampleOfTheRepeatWithItsDrop)
{
    struct Case {
        _EDropKind kind;
        int drop;
        unsigned W, H;
    };
    for (const Case c : {Case{DropKind_Side, 137, 1000, 600}, Case{DropKind_Head, 61, 300, 200},
                         Case{DropKind_None, 0, 300, 200}}) {
        SCOPED_TRACE(c.kind);
        TearDown();
        SetUp();
        MakeDesign(c.W, c.H, c.drop, c.kind);
        const USHORT model = AddModel(PixmapType_L12Expanded, Pattern12);

        struct Block {
            int fileX, fileY, bufW, bufH, startX, startY, w, h;
            double zoomX, zoomY;
        };
        const int regionH = static_cast<int>(150 * c.H / c.W);  // the overview of a wide design
        const Block blocks[] = {
            {0, 0, 150, 150, 0, 0, 150, regionH, 150.0 / c.W, static_cast<double>(regionH) / c.H},
            {900, 450, 300, 320, 10, 5, 280, 310, 1.0, 1.0},            // beyond both edges
            {-130, -40, 64, 64, 0, 0, 64, 64, 0.25, 0.5},               // before both edges
        };
        for (const Block& b : blocks) {
            std::vector<BYTE> buffer(static_cast<size_t>(b.bufW * b.bufH), 0xAB);
            ASSERT_EQ(repeater->CopyBlockToBuffer(0, model, b.fileX, b.fileY, buffer.data(), b.bufW, b.bufH, b.startX,
                                                  b.startY, b.w, b.h, b.zoomX, b.zoomY, BufferMode_HorizLines_OrgLT),
                      S_OK)
                << ErrorOf(repeater);
            int wrong = 0;
            for (int by = 0; by < b.bufH; ++by) {
                for (int bx = 0; bx < b.bufW; ++bx) {
                    const int i = bx - b.startX;
                    const int j = by - b.startY;
                    BYTE expected = 0xAB;
                    if (i >= 0 && i < b.w && j >= 0 && j < b.h) {
                        const int x = b.fileX + static_cast<int>(std::floor(i / b.zoomX));
                        const int y = b.fileY + static_cast<int>(std::floor(j / b.zoomY));
                        const auto [px, py] = Placed(x, y, width, height, drop, dropKind);
                        expected = static_cast<BYTE>(Pattern12(px, py) >> 4);
                    }
                    wrong += buffer[static_cast<size_t>(by * b.bufW + bx)] != expected;
                }
            }
            EXPECT_EQ(wrong, 0) << "block from " << b.fileX << ", " << b.fileY;
        }
    }
}

// Each buffer mode puts block pixel (i, j) where its name says; each pixmap type converts its
// values to one byte.
TEST_F(Repeater, BufferModesLayTheLinesAndPixmapTypesConvertTheValues)
{
    MakeDesign(20, 12, 0, DropKind_Side);
    const USHORT l08 = AddModel(PixmapType_L08Expanded, [](int x, int y) { return static_cast<uint32_t>(x * 10 + y); });
    constexpr int W = 6, H = 5, sx = 1, sy = 2, w = 4, h = 3;
    struct Mode {
        _EBufferMode mode;
        std::function<int(int bx, int by)> offset;
    };
    const Mode modes[] = {
        {BufferMode_HorizLines_OrgLT, [](int bx, int by) { return by * W + bx; }},
        {BufferMode_HorizLines_OrgLB, [](int bx, int by) { return (H - 1 - by) * W + bx; }},
        {BufferMode_VertLines_OrgLT, [](int bx, int by) { return bx * H + by; }},
        {BufferMode_VertLines_OrgLB, [](int bx, int by) { return bx * H + (H - 1 - by); }},
    };
    for (const Mode& m : modes) {
        std::vector<BYTE> buffer(W * H, 0xEE);
        ASSERT_EQ(repeater->CopyBlockToBuffer(0, l08, 3, 4, buffer.data(), W, H, sx, sy, w, h, 1.0, 1.0, m.mode), S_OK);
        std::vector<BYTE> expected(W * H, 0xEE);
        for (int i = 0; i < w && sx + i < W; ++i)
            for (int j = 0; j < h && sy + j < H; ++j)
                expected[static_cast<size_t>(m.offset(sx + i, sy + j))] = static_cast<BYTE>((3 + i) * 10 + 4 + j);
        EXPECT_EQ(buffer, expected) << "mode " << m.mode;
    }

    struct Type {
        _EPixmapType type;
        uint32_t stored;
        BYTE expected;
    };
    for (const Type t : {Type{PixmapType_L08Compressed, 0xC8, 0xC8}, Type{PixmapType_L12Expanded, 0xABC, 0xAB},
                         Type{PixmapType_L12Compressed, 0x00F, 0x00}, Type{PixmapType_TrCExpanded, 0x00302010, 0x20},
                         Type{PixmapType_TrCCompressed, 0xFF0000FF, 0x55}}) {
        const USHORT model = AddModel(t.type, [&](int, int) { return t.stored; });
        BYTE byte = 0x11;
        ASSERT_EQ(repeater->CopyBlockToBuffer(0, model, 7, 7, &byte, 1, 1, 0, 0, 1, 1, 1.0, 1.0,
                                              BufferMode_VertLines_OrgLB),
                  S_OK)
            << ErrorOf(repeater);
        EXPECT_EQ(byte, t.expected) << "pixmap type " << t.type;
    }
}

// Into lines the model's own values go, scaled and placed into the repeat, from the lines'
// start; what lies outside the block keeps its value.
TEST_F(Repeater, LinesTakeTheModelsOwnValues)
{
    MakeDesign(60, 40, 9, DropKind_Side);
    const USHORT source = AddModel(PixmapType_L12Expanded, Pattern12);
    // Compressed lines take the values pixel by pixel, expanded ones in place: both alike.
    for (_EPixmapType type : {PixmapType_L12Compressed, PixmapType_L12Expanded}) {
        SCOPED_TRACE(static_cast<int>(type));
        const USHORT target = AddModel(type, [](int, int) { return 0x777u; });
        CComPtr<IImageModel> model;
        ASSERT_EQ(package->GetImageModel(&model, target), S_OK);
        constexpr int n = 30;
        std::vector<ILineData*> lines(n, nullptr);
        ASSERT_EQ(model->ReadLines(0, n, lines.data()), S_OK);
        ASSERT_EQ(repeater->CopyBlockToLines(0, source, 50, 30, lines.data(), n, 40, 2, 3, 26, 30, 0, 2.0, 0.5), S_OK)
            << ErrorOf(repeater);
        int wrong = 0;
        for (int l = 0; l < n; ++l) {
            for (int p = 0; p < 40; ++p) {
                uint16_t value = 0;
                ASSERT_EQ(lines[l]->GetPixel(static_cast<unsigned>(p), &value), S_OK);
                uint32_t expected = 0x777;
                const int i = l - 2;
                const int j = p - 3;
                if (i >= 0 && i < 26 && j >= 0 && j < 30) {
                    const auto [px, py] = Placed(50 + i / 2, 30 + 2 * j, width, height, drop, dropKind);
                    expected = Pattern12(px, py);
                }
                wrong += value != expected;
            }
            lines[l]->Release();
        }
        EXPECT_EQ(model->WriteLines(0, n), S_OK);
        EXPECT_EQ(wrong, 0);
    }
}

// Wrong arguments fail with the error they name and leave the buffer; empty blocks and blocks
// wholly outside the buffer copy nothing; the six other slots are not implemented.
TEST_F(Repeater, BadArgumentsFailAndEmptyBlocksCopyNothing)
{
    MakeDesign(30, 20, 0, DropKind_None);
    const USHORT model = AddModel(PixmapType_L08Compressed, [](int x, int y) { return static_cast<uint32_t>(x + y); });
    std::vector<BYTE> buffer(100, 0x42);
    struct Case {
        const char* what;
        USHORT model;
        BYTE* buffer;
        int bufW, bufH, startX, w, h;
        double zoom;
        int mode;
        HRESULT hr;
        int error;
    };
    BYTE* b = buffer.data();
    const Case cases[] = {
        {"null buffer", model, nullptr, 10, 10, 0, 5, 5, 1.0, 1, E_FAIL, 7},
        {"negative width", model, b, 10, 10, 0, -1, 5, 1.0, 1, E_FAIL, 6},
        {"negative buffer", model, b, -10, 10, 0, 5, 5, 1.0, 1, E_FAIL, 6},
        {"zero zoom", model, b, 10, 10, 0, 5, 5, 0.0, 1, E_FAIL, 6},
        {"NaN zoom", model, b, 10, 10, 0, 5, 5, std::nan(""), 1, E_FAIL, 6},
        {"unknown mode", model, b, 10, 10, 0, 5, 5, 1.0, 4, E_FAIL, 6},
        {"model beyond the package", 9, b, 10, 10, 0, 5, 5, 1.0, 1, E_FAIL, 4338},
        {"zero width", model, b, 10, 10, 0, 0, 5, 1.0, 1, S_OK, 0},
        {"zero-size buffer", model, b, 0, 0, 0, 5, 5, 1.0, 1, S_OK, 0},
        {"block right of the buffer", model, b, 10, 10, 10, 5, 5, 1.0, 1, S_OK, 0},
        {"block left of the buffer", model, b, 10, 10, -5, 5, 5, 1.0, 1, S_OK, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repeater->CopyBlockToBuffer(0, c.model, 0, 0, c.buffer, c.bufW, c.bufH, c.startX, 0, c.w, c.h, c.zoom,
                                              c.zoom, static_cast<_EBufferMode>(c.mode)),
                  c.hr)
            << c.what;
        if (c.hr != S_OK) {
            EXPECT_EQ(ErrorOf(repeater), c.error) << c.what;
        }
        EXPECT_EQ(buffer, std::vector<BYTE>(100, 0x42)) << c.what;
    }
    EXPECT_EQ(repeater->CopyBlockToLines(0, model, 0, 0, nullptr, 4, 4, 0, 0, 4, 4, 0, 1.0, 1.0), E_FAIL);
    EXPECT_EQ(ErrorOf(repeater), 7);
    std::vector<ILineData*> none(4, nullptr);
    EXPECT_EQ(repeater->CopyBlockToLines(0, model, 0, 0, none.data(), 4, 4, 0, 0, 4, 4, 0, 1.0, 1.0), E_FAIL);
    EXPECT_EQ(ErrorOf(repeater), 7);
    EXPECT_EQ(repeater->CopyBlockToLines(0, model, 0, 0, none.data(), 4, 4, 0, 0, 0, 4, 0, 1.0, 1.0), S_OK);

    for (auto slot : {&IRepeater::Reserved05, &IRepeater::Reserved06, &IRepeater::Reserved07, &IRepeater::Reserved08,
                      &IRepeater::Reserved09, &IRepeater::Reserved10})
        EXPECT_EQ((repeater.p->*slot)(), E_NOTIMPL);

    CComPtr<IOmbraCreate> create;
    ASSERT_EQ(repeater->QueryInterface(IID_IOmbraCreate, reinterpret_cast<void**>(&create)), S_OK);
    RepeaterCreateInfo info{DropKind_Side, pattern};
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof info), E_FAIL);  // made already
    EXPECT_EQ(ErrorOf(repeater), 6);
    CComPtr<IRepeater> fresh;
    ASSERT_EQ(CoCreateInstance(CLSID_Repeater, nullptr, CLSCTX_INPROC_SERVER, IID_IRepeater,
                               reinterpret_cast<void**>(&fresh)),
              S_OK);
    CComPtr<IOmbraCreate> freshCreate;
    ASSERT_EQ(fresh->QueryInterface(IID_IOmbraCreate, reinterpret_cast<void**>(&freshCreate)), S_OK);
    EXPECT_EQ(freshCreate->Create(reinterpret_cast<BYTE*>(&info), 8), E_FAIL);
    EXPECT_EQ(ErrorOf(fresh), 6);
    RepeaterCreateInfo noPattern{DropKind_Side, nullptr};
    EXPECT_EQ(freshCreate->Create(reinterpret_cast<BYTE*>(&noPattern), sizeof noPattern), E_FAIL);
    EXPECT_EQ(ErrorOf(fresh), 7);
    EXPECT_EQ(fresh->CopyBlockToBuffer(0, model, 0, 0, b, 10, 10, 0, 0, 5, 5, 1.0, 1.0, BufferMode_HorizLines_OrgLB),
              E_FAIL);  // never given a pattern
    EXPECT_EQ(ErrorOf(fresh), 7);
}

// The repeater observes its pattern: another object's Destroy event changes nothing; the
// pattern's own lets it go, after which every call fails with 7, and the repeater ends when its
// holder releases it.
TEST_F(Repeater, AfterThePatternsDestroyEventEveryCallFails)
{
    MakeDesign(30, 20, 0, DropKind_None);
    const USHORT model = AddModel(PixmapType_L08Expanded, [](int x, int) { return static_cast<uint32_t>(x); });
    std::vector<BYTE> buffer(25, 0);
    CComPtr<FakePattern> other = FakePattern::Make(1);
    ASSERT_EQ(other->InformObservers(ObserverEvent_Destroy, nullptr, 0), S_OK);
    EXPECT_EQ(repeater->CopyBlockToBuffer(0, model, 0, 0, buffer.data(), 5, 5, 0, 0, 5, 5, 1.0, 1.0,
                                          BufferMode_HorizLines_OrgLT),
              S_OK);
    EXPECT_EQ(buffer[4], 4);

    ASSERT_EQ(pattern->InformObservers(ObserverEvent_Destroy, nullptr, 0), S_OK);
    std::fill(buffer.begin(), buffer.end(), BYTE{0x99});
    EXPECT_EQ(repeater->CopyBlockToBuffer(0, model, 0, 0, buffer.data(), 5, 5, 0, 0, 5, 5, 1.0, 1.0,
                                          BufferMode_HorizLines_OrgLT),
              E_FAIL);
    EXPECT_EQ(ErrorOf(repeater), 7);
    EXPECT_EQ(buffer, std::vector<BYTE>(25, 0x99));
    CComPtr<IImageModel> lines;
    ASSERT_EQ(package->GetImageModel(&lines, model), S_OK);
    ILineData* line = nullptr;
    ASSERT_EQ(lines->ReadLines(0, 1, &line), S_OK);
    EXPECT_EQ(repeater->CopyBlockToLines(0, model, 0, 0, &line, 1, 20, 0, 0, 1, 20, 0, 1.0, 1.0), E_FAIL);
    EXPECT_EQ(ErrorOf(repeater), 7);
    line->Release();
    EXPECT_EQ(lines->DiscardLines(0, 1), S_OK);
    // A second Destroy event finds nothing to let go.
    EXPECT_EQ(pattern->InformObservers(ObserverEvent_Destroy, nullptr, 0), S_OK);
    other.Release();
}

}  // namespace
