// The PatternProxy class over FakePattern: the last-screen rule by the parameter's width, the
// output set by device, the colourway of a colour call, the screen-model cache, the picture and
// selection answers, the fixed answers, the texts, and both overviews.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/TaskMem.h"
#include "platform/overviewrenderer/OverviewRendererItf.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakeOverview.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/ScreenDoubles.h"
#include "testing/import/FakeComments.h"
#include "testing/import/ImportTestHost.h"
#include "testing/import/PictureWriters.h"

namespace {

using namespace import_testing;

// The expected logs are compared as text, so the format matters: %g drops trailing zeros and gives
// "2.5" and "0.2", where std::to_string would give "2.500000". It keeps six significant digits.
std::string Num(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Calls `call` with a BSTR of the text, which the caller owns and frees after the call.
template <class Call>
HRESULT WithText(const char* text, Call call)
{
    BSTR bstr = com::BstrFromUtf8(text);
    // The result is kept so that the string can be freed before returning. Whatever `call` passes
    // the BSTR to must copy it if the text is to outlast the call.
    const HRESULT hr = call(bstr);
    SysFreeString(bstr);
    return hr;
}

// CreateInstance hands out an object with a reference count of zero. The returned CComPtr takes
// the first reference, so the object lives until the last such pointer lets go.
template <class T>
CComPtr<T> MakeObject()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

// Geometry of the design: pixels and millimetres as set; SetAllPixel is logged.
class ProxyRawData : public CComObjectRootEx<CComSingleThreadModel>, public IRawDataNotImpl, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(ProxyRawData)
    COM_INTERFACE_ENTRY(IRawData)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetWidthPixel(unsigned int* v) override { *v = width; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetHeightPixel(unsigned int* v) override { *v = height; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWidthmm(double* v) override { *v = widthMm; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetHeightmm(double* v) override { *v = heightMm; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDropmm(double* v) override { *v = drop; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* v) override { *v = kind; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetResX(double* v) override { *v = resX; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetResY(double* v) override { *v = resY; return S_OK; }
    // Stores the values in the fields that the getters above read, so a later query sees what was
    // set. The millimetre size is not recomputed from them; a test that needs another one sets
    // widthMm or heightMm itself.
    HRESULT STDMETHODCALLTYPE SetAllPixel(unsigned int w, unsigned int h, double d, _EDropKind k, double rx,
                                          double ry) override
    {
        width = w;
        height = h;
        drop = d;
        kind = k;
        resX = rx;
        resY = ry;
        return S_OK;
    }
    // The defaults agree with each other: 2000 pixels at 10 per mm are 200 mm, and 1000 are 100
    // mm. The overview tests work out their regions and scales from these sizes.
    unsigned int width = 2000, height = 1000;
    double widthMm = 200, heightMm = 100, drop = 0, resX = 10, resY = 10;
    _EDropKind kind = DropKind_Head;
    virtual ~ProxyRawData() = default;
};

// Screen info: every call by screen number logged as "Name(screen)" (setters with their value),
// devices and drops kept, output sets made per (screen, device), model positions from a table.
class ProxyScreenInfo : public CComObjectRootEx<CComSingleThreadModel>, public IScreenInfoNotImpl,
                        public IScreenInfoHeaderNotImpl, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(ProxyScreenInfo)
    COM_INTERFACE_ENTRY(IScreenInfo)
    COM_INTERFACE_ENTRY(IScreenInfoHeader)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE SetOutputDrop(USHORT s, double d) override
    {
        drops[s] = d;
        return Log("SetOutputDrop(" + std::to_string(s) + ", " + Num(d) + ")");
    }
    // A screen whose drop was not set answers 0, because operator[] adds a zero entry for it.
    HRESULT STDMETHODCALLTYPE GetOutputDrop(USHORT s, double* d) override
    {
        *d = drops[s];
        return Log("GetOutputDrop(" + std::to_string(s) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetRasterParameter(USHORT s, double, double, _RasterMode, _RasterCorr, double) override
    {
        return Log("SetRasterParameter(" + std::to_string(s) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetDevice(USHORT s, _OutputDevice d) override
    {
        devices[s] = static_cast<int>(d);
        return Log("SetDevice(" + std::to_string(s) + ", " + std::to_string(static_cast<int>(d)) + ")");
    }
    // Not logged, so the expected call lists leave it out. A screen without an entry is an
    // engraver screen. The map holds plain ints so that a test can store a value outside the known
    // devices, such as 7.
    HRESULT STDMETHODCALLTYPE GetDevice(USHORT s, _OutputDevice* d) override
    {
        *d = static_cast<_OutputDevice>(devices.count(s) ? devices[s] : DeviceEngraver);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetName(USHORT s, BSTR name) override
    {
        return Log("SetName(" + std::to_string(s) + ", " + com::BstrToUtf8(name) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetOutputable(USHORT s, char v) override
    {
        return Log("SetOutputable(" + std::to_string(s) + ", " + std::to_string(int(v)) + ")");
    }
    HRESULT STDMETHODCALLTYPE GetPlotter(USHORT s, IOutputParam** set) override { return Set(s, DevicePlotter, set); }
    HRESULT STDMETHODCALLTYPE GetEngraver(USHORT s, IOutputParam** set) override { return Set(s, DeviceEngraver, set); }
    HRESULT STDMETHODCALLTYPE GetExposer(USHORT s, IOutputParam** set) override { return Set(s, DeviceExposer, set); }
    HRESULT STDMETHODCALLTYPE SetNrOfShades(USHORT s, USHORT shades) override
    {
        return Log("SetNrOfShades(" + std::to_string(s) + ", " + std::to_string(shades) + ")");
    }
    // A screen without an entry answers S_OK with -1, which stands for "no model". The package
    // number goes into the log but has no influence on the answer.
    HRESULT STDMETHODCALLTYPE GetImageModelPosition(USHORT s, USHORT p, short* model) override
    {
        *model = positions.count(s) ? positions[s] : -1;
        return Log("GetImageModelPosition(" + std::to_string(s) + ", " + std::to_string(p) + ")");
    }

    std::vector<std::string> calls;
    std::map<USHORT, double> drops;
    std::map<USHORT, int> devices;
    std::map<USHORT, short> positions;  // screen -> model of package 0
    // An entry appears when a set is first asked for, so a missing key proves that the set of that
    // screen and device was not requested.
    std::map<std::pair<USHORT, int>, CComPtr<RecordingOutputParam>> sets;
    virtual ~ProxyScreenInfo() = default;

private:
    HRESULT Log(std::string call)
    {
        calls.push_back(std::move(call));
        return S_OK;
    }
    // The first request makes the set and later ones return the same object, so its recorded calls
    // add up. The extra AddRef is the reference the caller receives and must release; the map
    // keeps its own.
    HRESULT Set(USHORT s, int device, IOutputParam** out)
    {
        auto& set = sets[{s, device}];
        if (!set)
            set = RecordingOutputParam::Make();
        *out = set;
        set->AddRef();
        return S_OK;
    }
};

// Colour info: the current colourway, SetCurrentColorway and SetColor logged; SetColor fails
// with 4711 while `failSetColor` is set.
class ProxyColorInfo : public CComObjectRootEx<CComSingleThreadModel>, public IColorInfoNotImpl, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(ProxyColorInfo)
    COM_INTERFACE_ENTRY(IColorInfo)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetCurrentColorway(USHORT* c) override
    {
        *c = current;
        return S_OK;
    }
    // Really switches `current`, because SetColor here and ProxyColorwayColor::GetColor write into
    // their logs which colourway was in force when they ran.
    HRESULT STDMETHODCALLTYPE SetCurrentColorway(USHORT c, char update) override
    {
        current = c;
        calls.push_back("SetCurrentColorway(" + std::to_string(c) + ", " + std::to_string(int(update)) + ")");
        return S_OK;
    }
    // The call is logged before the failure is decided, so a failing SetColor still shows up in
    // the order of calls. SetError leaves the record that the test then expects to read from the
    // proxy.
    HRESULT STDMETHODCALLTYPE SetColor(USHORT s, IBaseColor*) override
    {
        calls.push_back("SetColor(" + std::to_string(s) + ") in " + std::to_string(current));
        if (failSetColor) {
            SetError(4711, __LINE__, "ProxyColorInfo");
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNumberOfScreens(USHORT, USHORT* screens) override
    {
        *screens = screenCount;
        return S_OK;
    }
    // A new screen with a model of `lines` x `height` in package 0, as the colour info adds it.
    HRESULT STDMETHODCALLTYPE AddScreenAndForceCompressMode(_EHalftoneMode mode, IBaseColor*, unsigned int,
                                                            USHORT, char, USHORT, int, char, char,
                                                            _ECompressMode) override
    {
        calls.push_back("AddScreen(" + std::to_string(static_cast<int>(mode)) + ")");
        // The model's index is taken after the push and the screen's number before the increment.
        // With only the background present, the first call gives screen 1 the model 0, then raises
        // screenCount to 2 and sets the container's count to 1, as that count leaves out screen 0.
        CComPtr<FakeImageModel> model = FakeImageModel::Make(lines, height, false, 0);
        container->models.push_back(CComPtr<IImageModel>(model.p));
        screenInfo->positions[screenCount] = static_cast<short>(container->models.size() - 1);
        ++screenCount;
        container->screens = static_cast<USHORT>(screenCount - 1);
        return S_OK;
    }
    // Starts at 2 so that a test can tell a restored colourway from the 0 and 1 it switches to.
    USHORT current = 2;
    bool failSetColor = false;
    std::vector<std::string> calls;
    USHORT screenCount = 1;  // screen 0, the background
    int lines = 0, height = 0;
    // Both plain pointers lead to objects that the same Design keeps alive. MakeDesign sets them,
    // and they must be set before a screen is added.
    FakeImageModelContainer* container = nullptr;  // not held
    ProxyScreenInfo* screenInfo = nullptr;         // not held
    virtual ~ProxyColorInfo() = default;
};

// The current colourway's colours: GetColor logged with the colourway current at the call.
class ProxyColorwayColor : public CComObjectRootEx<CComSingleThreadModel>, public IColorwayColorNotImpl {
public:
    BEGIN_COM_MAP(ProxyColorwayColor)
    COM_INTERFACE_ENTRY(IColorwayColor)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetColor(USHORT s, IBaseColor** color) override
    {
        // Hands out a null colour with S_OK; the tests look at the log, which names the colourway
        // that was current during the call.
        calls.push_back("GetColor(" + std::to_string(s) + ") in " + std::to_string(colorInfo->current));
        *color = nullptr;
        return S_OK;
    }
    ProxyColorInfo* colorInfo = nullptr;
    std::vector<std::string> calls;
    virtual ~ProxyColorwayColor() = default;
};

constexpr GUID kRendererClass = CLSID_OverviewRenderer;

// Logs both calls and paints every pixel of the buffer's w x h block with `paint`; Render fails
// with E_FAIL while `failRender` is set.
class RecordingRenderer : public CComObjectRootEx<CComSingleThreadModel>, public IOverviewRenderer {
public:
    BEGIN_COM_MAP(RecordingRenderer)
    COM_INTERFACE_ENTRY(IOverviewRenderer)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE SetSource(IPattern* pattern, USHORT colorway, USHORT count,
                                        _ModelPosition* positions) override
    {
        // The colourway arrives as an unsigned 16-bit number; the cast to short makes 0xFFFF
        // appear as -1 in the log. The pattern is compared by address, so expectedPattern has to
        // be set before the call.
        calls.push_back(std::string("SetSource(") + (pattern == expectedPattern ? "pattern" : "other") + ", " +
                        std::to_string(static_cast<short>(colorway)) + ", " + std::to_string(count) + ", " +
                        (positions ? "list" : "null") + ")");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Render(int x, int y, unsigned int* buffer, int flags, unsigned int bufWidth,
                                     unsigned int bufHeight, unsigned int width, unsigned int height, double scaleX,
                                     double scaleY) override
    {
        calls.push_back("Render(" + std::to_string(x) + ", " + std::to_string(y) + ", buf, " + std::to_string(flags) +
                        ", " + std::to_string(bufWidth) + ", " + std::to_string(bufHeight) + ", " +
                        std::to_string(width) + ", " + std::to_string(height) + ", " + Num(scaleX) + ", " +
                        Num(scaleY) + ")");
        // Looked at before anything is painted, since the caller must hand over a zeroed buffer.
        // The flag is sticky: one non-zero pixel in one call keeps it false for the rest of the
        // test.
        for (unsigned int i = 0; i < bufWidth * bufHeight; ++i)
            sawOnlyZero = sawOnlyZero && buffer[i] == 0;
        // Fails after logging and before painting, so the buffer is left as it came.
        if (failRender)
            return E_FAIL;
        // Rows lie bufWidth apart, not width. In a 400 x 300 buffer with a 400 x 200 block, the
        // last painted index is 199 * 400 + 399 = 79999, and everything from 80000 on keeps its
        // zeros.
        for (unsigned int r = 0; r < height; ++r) {
            for (unsigned int c = 0; c < width; ++c)
                buffer[r * bufWidth + c] = paint;
        }
        return S_OK;
    }
    IPattern* expectedPattern = nullptr;
    std::vector<std::string> calls;
    bool failRender = false;
    bool sawOnlyZero = true;
    unsigned int paint = 0x00112233;
    virtual ~RecordingRenderer() = default;
};

// Gives each test a design built of doubles and a real PatternProxy already attached to it. Tests
// steer the doubles through `design` before or between proxy calls, then compare the calls the
// doubles logged with the expected ones.
class PatternProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real proxy of ImportKit, not the scope's double.
        scope.proxyClass->Revoke();
        // The double's registration has to be gone before MakeProxy runs, since CoCreateInstance
        // takes a registered class object for the same class first.
        scope.proxyClass = nullptr;
        pattern = MakePattern();
        proxy = MakeProxy();
        ASSERT_TRUE(proxy);
        // SetData takes the pattern as an integer, so no conversion happens on the way. The cast
        // to IPattern* must come first: the address of that base can differ from the address of
        // the FakePattern object, and GetData is later compared with the IPattern address.
        ASSERT_EQ(proxy->SetData(reinterpret_cast<UINT_PTR>(static_cast<IPattern*>(pattern))), S_OK);
    }

    // Holds a reference to each double, so tests can reach them by their concrete types and the
    // plain pointers between them stay valid as long as the Design does.
    struct Design {
        CComPtr<FakePattern> pattern;
        CComPtr<ProxyRawData> raw;
        CComPtr<ProxyScreenInfo> screens;
        CComPtr<ProxyColorInfo> colors;
        CComPtr<ProxyColorwayColor> colorwayColors;
    };
    // Builds the doubles and links them to one pattern. With the default value the models of
    // screens 1 to 4 are filled with 11 to 14, and with 100 they are filled with 101 to 104, so
    // one pixel tells both the screen and the design it came from.
    Design MakeDesign(uint8_t modelValue = 10)
    {
        Design d;
        d.pattern = FakePattern::Make(1);
        d.raw = MakeObject<ProxyRawData>();
        d.screens = MakeObject<ProxyScreenInfo>();
        d.colors = MakeObject<ProxyColorInfo>();
        d.colorwayColors = MakeObject<ProxyColorwayColor>();
        d.colorwayColors->colorInfo = d.colors;
        d.colors->container = d.pattern->containers[0];
        d.colors->screenInfo = d.screens;
        d.pattern->rawData = d.raw;
        d.pattern->screenInfoHeader = d.screens;
        d.pattern->colorInfo = d.colors;
        d.pattern->colorwayColor = d.colorwayColors;
        // The container counts 3 screens although 4 models follow. The last screen is therefore 3,
        // and a test can raise the count to 4 and find a model ready for the added screen.
        d.pattern->containers[0]->screens = 3;
        // Screens 1 to 4 have the models 0 to 3, each of its own value.
        for (int s = 1; s <= 4; ++s) {
            CComPtr<FakeImageModel> model = FakeImageModel::Make(4, 2, false, static_cast<uint8_t>(modelValue + s));
            d.pattern->containers[0]->models.push_back(CComPtr<IImageModel>(model.p));
            d.screens->positions[static_cast<USHORT>(s)] = static_cast<short>(s - 1);
        }
        return d;
    }
    // Replaces the fixture's `design`, so `pattern` and `design.pattern` are the same object.
    CComPtr<FakePattern> MakePattern()
    {
        design = MakeDesign();
        return design.pattern;
    }
    static CComPtr<IPatternProxy> MakeProxy()
    {
        // EXPECT is used because gtest's ASSERT macros can't return from a function with a result.
        // If creation fails, the pointer is null and the ASSERT_TRUE in SetUp ends the test.
        CComPtr<IPatternProxy> made;
        EXPECT_EQ(CoCreateInstance(CLSID_PatternProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IPatternProxy,
                                   reinterpret_cast<void**>(&made)),
                  S_OK);
        return made;
    }
    // The first pixel of the line that ReadLines hands out for the screen number.
    int FirstPixelRead(unsigned short screenNr)
    {
        CComPtr<ILineData> line;
        if (FAILED(proxy->ReadLines(0, 1, screenNr, &line)) || !line)
            return -1;
        uint8_t pixel = 0;
        line->GetPixel(0, &pixel);
        return pixel;
    }

    // Members are destroyed in reverse order: the proxy goes first, then the pattern and the
    // design, and the scope they were created in goes last.
    ImportScope scope;
    Design design;
    CComPtr<FakePattern> pattern;
    CComPtr<IPatternProxy> proxy;
};

TEST_F(PatternProxyTest, MinusOneNamesTheLastScreenInTheParametersOwnWidth)
{
    // With 3 screens in the container, 0xFFFF in a 16-bit parameter reaches the screen info as 3.
    EXPECT_EQ(proxy->SetOutputDrop(0xFFFF, 2.5), S_OK);
    EXPECT_EQ(proxy->SetRasterParameter(0xFFFF, 45, 60, static_cast<_RasterMode>(0), RasterCorrNone, 1), S_OK);
    EXPECT_EQ(proxy->SetDevice(0xFFFF, DeviceExposer), S_OK);
    EXPECT_EQ(WithText("Rot", [&](BSTR t) { return proxy->SetScreenName(0xFFFF, t); }), S_OK);
    // The proxy takes the value first and the screen second, while the log has the screen first:
    // (1, -1) becomes "SetOutputable(3, 1)".
    EXPECT_EQ(proxy->SetOutputable(1, -1), S_OK);
    // Only all 32 bits name the last screen of the int parameter; 0xFFFF is a screen number there.
    EXPECT_EQ(proxy->SetOutputable(1, 0xFFFF), S_OK);
    EXPECT_EQ(proxy->SetOutputDrop(2, 1.5), S_OK);
    double drop = 0;
    EXPECT_EQ(proxy->GetOutputDrop(0xFFFF, &drop), S_OK);
    EXPECT_EQ(drop, 2.5);
    const std::vector<std::string> expected = {"SetOutputDrop(3, 2.5)", "SetRasterParameter(3)", "SetDevice(3, 2)",
                                               "SetName(3, Rot)",       "SetOutputable(3, 1)",
                                               "SetOutputable(65535, 1)", "SetOutputDrop(2, 1.5)",
                                               "GetOutputDrop(3)"};
    EXPECT_EQ(design.screens->calls, expected);
}

TEST_F(PatternProxyTest, TheOutputCountGoesToTheSetOfTheScreensDevice)
{
    // Number -1 is screen 3, now a plotter screen, so the count of 5 must arrive at its plotter
    // set. The engraver set of that screen must not even be asked for.
    design.screens->devices[3] = DevicePlotter;
    EXPECT_EQ(proxy->SetNrOfOutputs(5, -1), S_OK);
    ASSERT_TRUE(design.screens->sets.count({3, DevicePlotter}));
    const auto plotterSet = std::make_pair(USHORT{3}, int{DevicePlotter});
    EXPECT_EQ(design.screens->sets[plotterSet]->calls, (std::vector<std::string>{"SetNrOfOutputs(5)"}));
    EXPECT_FALSE(design.screens->sets.count({3, DeviceEngraver}));

    // 99 is a marker that shows the answer was written. Screen 1 has no entry in `devices`, so its
    // count is read from an engraver set.
    unsigned int outputs = 99;
    EXPECT_EQ(proxy->GetNrOfOutputs(1, &outputs), S_OK);  // screen 1 is an engraver screen
    EXPECT_EQ(outputs, 3u);

    // A device value that selects no set: 0 outputs, and a count is dropped.
    design.screens->devices[2] = 7;
    outputs = 99;
    EXPECT_EQ(proxy->GetNrOfOutputs(2, &outputs), S_OK);
    EXPECT_EQ(outputs, 0u);
    EXPECT_EQ(proxy->SetNrOfOutputs(4, 2), S_OK);
    EXPECT_FALSE(design.screens->sets.count({2, 7}));
}

TEST_F(PatternProxyTest, TheScreenModelIsCachedByTheCallersNumber)
{
    // Writing needs the model that an earlier ReadLines fetched; before the first read there is
    // none, and the call fails with error 3.
    EXPECT_EQ(proxy->WriteLines(0, 1), E_FAIL);
    EXPECT_EQ(RecordOf(proxy).error, 3);

    EXPECT_EQ(FirstPixelRead(0xFFFF), 13);  // the last of 3 screens
    // After this the last screen is 4, with pixels of 14. The next read by -1 still gives 13,
    // because the cache compares the number as the caller passed it, not the screen it stood for.
    design.pattern->containers[0]->screens = 4;  // a screen is added
    EXPECT_EQ(FirstPixelRead(0xFFFF), 13);  // -1 keeps the model it named
    EXPECT_EQ(FirstPixelRead(4), 14);       // a number fetches afresh
    EXPECT_EQ(proxy->WriteLines(0, 1), S_OK);
    EXPECT_EQ(proxy->DiscardLines(0, 1), E_FAIL);  // the fake model has no discard

    // Another pattern: the same number fetches from it.
    Design other = MakeDesign(100);
    ASSERT_EQ(proxy->SetData(reinterpret_cast<UINT_PTR>(static_cast<IPattern*>(other.pattern))), S_OK);
    // SetData has dropped the cached model, so writing fails again until a read. Number 4 was also
    // the last one used on the old pattern; a kept model would give 14 below instead of 104.
    EXPECT_EQ(proxy->WriteLines(0, 1), E_FAIL);
    EXPECT_EQ(FirstPixelRead(4), 104);
}

TEST_F(PatternProxyTest, PixmapTypeAndSelectionAnswers)
{
    // 77 is a marker: in both cases the call succeeds and leaves the variable alone, so a caller
    // has to preset the type. Screen 9 has no entry in `positions` and gets -1 there.
    _EPixmapType type = static_cast<_EPixmapType>(77);
    EXPECT_EQ(proxy->GetPixmapType(0xFFFF, &type), S_OK);  // no picture
    EXPECT_EQ(static_cast<int>(type), 77);
    EXPECT_EQ(proxy->GetPixmapType(9, &type), S_OK);  // a screen without model
    EXPECT_EQ(static_cast<int>(type), 77);

    struct Row {
        _ESelectStatus status;
        char expected;
    };
    // Only SelectStatus_On counts as selected; Ignore is answered like Off. The preset 5 proves
    // that the 0 is really written. The key {0, 2} is model 2 of package 0, so the proxy is asked
    // about a model, not a screen.
    for (const Row& row : {Row{SelectStatus_Off, 0}, Row{SelectStatus_Ignore, 0}, Row{SelectStatus_On, 1}}) {
        design.pattern->selected[{0, 2}] = row.status;
        char yes = 5;
        EXPECT_EQ(proxy->IsModelSelected(2, &yes), S_OK);
        EXPECT_EQ(yes, row.expected) << row.status;
    }
    design.pattern->deletedModels.push_back({0, 1});
    char deleted = 0;
    EXPECT_EQ(proxy->IsModelDeleted(1, &deleted), S_OK);
    EXPECT_EQ(deleted, 1);
}

TEST_F(PatternProxyTest, AColourCallRestoresTheCurrentColourway)
{
    // The arguments are screen, colour and colourway. All 32 bits set name the last screen, 3, and
    // the log shows the round trip: switch to colourway 0, set the colour, return to 2.
    EXPECT_EQ(proxy->SetColor(0xFFFFFFFFu, nullptr, 0), S_OK);
    design.colors->failSetColor = true;
    // The restore must run after a failure too. It comes after the failing call, so the proxy has
    // to preserve that call's error record across it.
    EXPECT_EQ(proxy->SetColor(1, nullptr, 1), E_FAIL);
    EXPECT_EQ(RecordOf(proxy).error, 4711);  // the colour info's own record, not the restore's
    const std::vector<std::string> expected = {"SetCurrentColorway(0, 0)", "SetColor(3) in 0", "SetCurrentColorway(2, 0)",
                                               "SetCurrentColorway(1, 0)", "SetColor(1) in 1", "SetCurrentColorway(2, 0)"};
    EXPECT_EQ(design.colors->calls, expected);
    EXPECT_EQ(design.colors->current, 2);

    design.colors->calls.clear();
    IBaseColor* color = nullptr;
    // Colourway -1 means the current one, so nothing is switched and the colour is read in 2.
    // Colourway 1 needs the switch and the way back.
    EXPECT_EQ(proxy->GetColor(4, &color, -1), S_OK);
    EXPECT_TRUE(design.colors->calls.empty());
    EXPECT_EQ(proxy->GetColor(4, &color, 1), S_OK);
    EXPECT_EQ(design.colors->calls,
              (std::vector<std::string>{"SetCurrentColorway(1, 0)", "SetCurrentColorway(2, 0)"}));
    EXPECT_EQ(design.colorwayColors->calls, (std::vector<std::string>{"GetColor(4) in 2", "GetColor(4) in 1"}));
}

TEST_F(PatternProxyTest, TextsSizeAndTheFixedAnswers)
{
    auto comments = FakeComments::Make();
    design.pattern->comments = comments;
    EXPECT_EQ(WithText("Müller", [&](BSTR t) { return proxy->SetCustomer(t); }), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(proxy->GetCustomer(&text), S_OK);
    EXPECT_EQ(com::BstrToUtf8(text), "Müller");
    SysFreeString(text);
    // Names the one method of the double that fails; its error record must come through the proxy
    // unchanged.
    comments->failing = "SetRemarks";
    EXPECT_EQ(WithText("x", [&](BSTR t) { return proxy->SetRemarks(t); }), E_FAIL);
    EXPECT_EQ(RecordOf(proxy).error, 4711);

    // SetPixel has no parameter for the kind of drop. The design starts with DropKind_Head and
    // reads back DropKind_Side, so the proxy supplies the kind itself.
    EXPECT_EQ(proxy->SetPixel(640, 480, 3, 10, 20), S_OK);
    unsigned int w = 0, h = 0;
    double drop = 0, rx = 0, ry = 0;
    _EDropKind kind = DropKind_Head;
    EXPECT_EQ(proxy->GetAllPixel(&w, &h, &drop, &kind, &rx, &ry), S_OK);
    EXPECT_EQ(std::vector<double>({double(w), double(h), drop, rx, ry}), std::vector<double>({640, 480, 3, 10, 20}));
    EXPECT_EQ(kind, DropKind_Side);
    EXPECT_EQ(proxy->SetPatternOpacity(10, 0), S_OK);
    EXPECT_EQ(design.pattern->blendOpacity, 10);

    // The non-null marker makes sure that the null expected after SetData(0) was written by
    // GetData.
    unsigned int* held = reinterpret_cast<unsigned int*>(1);
    EXPECT_EQ(proxy->GetData(&held), S_OK);
    EXPECT_EQ(reinterpret_cast<IPattern*>(held), static_cast<IPattern*>(pattern));
    // From here on the proxy has no pattern. The three fixed answers below must still succeed,
    // while the customer text fails with error 3.
    EXPECT_EQ(proxy->SetData(0), S_OK);
    EXPECT_EQ(proxy->GetData(&held), S_OK);
    EXPECT_EQ(held, nullptr);
    unsigned int start = 9;
    EXPECT_EQ(proxy->GetStartPixelValue(1, &start), S_OK);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(proxy->DensityToPixelValue(1, 2), S_OK);
    EXPECT_EQ(proxy->SortColorways(), S_OK);
    // Everything else needs a pattern.
    EXPECT_EQ(WithText("y", [&](BSTR t) { return proxy->SetCustomer(t); }), E_FAIL);
    EXPECT_EQ(RecordOf(proxy).error, 3);

    // Any live object can serve as the outer one. COM requires an aggregating caller to ask for
    // IUnknown, so with IID_IUnknown the refusal can only be about aggregation itself.
    CComPtr<IUnknown> outer;
    proxy->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&outer));
    CComPtr<IUnknown> aggregated;
    EXPECT_EQ(CoCreateInstance(CLSID_PatternProxy, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&aggregated)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(PatternProxyTest, TheStoredOverviewAndItsFailure)
{
    auto overview = FakeOverview::Make();
    design.pattern->overview = overview;
    unsigned int size = 0;
    unsigned int* pixels = nullptr;
    EXPECT_EQ(proxy->GetOverviewTRC(&size, &pixels), S_OK);
    // The size counts pixels here: 150 * 150 = 22500, and index 22499 is the last one.
    // GetRenderedBlockAsTRC reports bytes instead. The caller frees the block with CoTaskMemFree.
    EXPECT_EQ(size, 22500u);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[22499], overview->pixel);
    CoTaskMemFree(pixels);
    overview->failGetOverviewTRC = true;
    EXPECT_EQ(proxy->GetOverviewTRC(&size, &pixels), E_FAIL);
    EXPECT_EQ(RecordOf(proxy).error, 4711);
}

TEST_F(PatternProxyTest, TheScreenOverviewFillsItsRegionAndZeroesTheRest)
{
    auto repeater = MakeObject<FakeRepeater>();
    design.pattern->repeater = repeater;
    // Screen 1's model: 2000 lines of 1000 pixels of 0x40.
    CComPtr<FakeImageModel> model = FakeImageModel::Make(2000, 1000, false, 0x40);
    // Screen 1 has model 0, so this replaces what the screen shows. The repeater double gets the
    // same model, as it delivers the pixels.
    design.pattern->containers[0]->models[0] = model.p;
    repeater->models = {{model}};

    struct Row {
        double widthMm, heightMm;
        int regionWidth, regionHeight;
    };
    // The longer side of the design fills 150 pixels and the other follows in proportion: 200 x
    // 100 mm gives 150 x 75, since 150 * 100 / 200 = 75. A width of 0 mm gives no region at all.
    for (const Row& row : {Row{200, 100, 150, 75}, Row{100, 200, 75, 150}, Row{0, 100, 0, 0}}) {
        SCOPED_TRACE(row.widthMm);
        design.raw->widthMm = row.widthMm;
        design.raw->heightMm = row.heightMm;
        repeater->calls.clear();
        unsigned int size = 0;
        unsigned char* bytes = nullptr;
        ASSERT_EQ(proxy->GetOverviewScreen(1, &size, &bytes), S_OK);
        EXPECT_EQ(size, 22500u);
        ASSERT_NE(bytes, nullptr);
        int wrong = 0;
        for (int r = 0; r < 150; ++r) {
            for (int c = 0; c < 150; ++c) {
                const bool in = c < row.regionWidth && r < row.regionHeight;
                // The overview inverts the model's values: 0x40 is 64, so bytes in the region are
                // 255 - 64 = 191 and the rest are 0. Counting the wrong bytes gives one failure
                // instead of up to 22500.
                wrong += bytes[r * 150 + c] != (in ? 255 - 0x40 : 0);
            }
        }
        EXPECT_EQ(wrong, 0);
        CoTaskMemFree(bytes);
        // Without a region the call still succeeds with a zeroed block, and the repeater is not
        // asked.
        if (row.regionWidth == 0) {
            EXPECT_TRUE(repeater->calls.empty());
            continue;
        }
        ASSERT_EQ(repeater->calls.size(), 1u);
        const FakeRepeater::Call& call = repeater->calls[0];
        EXPECT_EQ(std::vector<int>({call.package, call.model, call.fileStartX, call.fileStartY, call.bufWidth,
                                    call.bufHeight, call.bufStartX, call.bufStartY, call.width, call.height}),
                  std::vector<int>({0, 0, 0, 0, 150, 150, 0, 0, row.regionWidth, row.regionHeight}));
        // The two zooms are separate: the first row gives 0.075 for both, the second 75 / 2000 =
        // 0.0375 across and 150 / 1000 = 0.15 down.
        EXPECT_DOUBLE_EQ(call.zoomX, row.regionWidth / 2000.0);
        EXPECT_DOUBLE_EQ(call.zoomY, row.regionHeight / 1000.0);
        EXPECT_EQ(call.mode, BufferMode_HorizLines_OrgLB);
    }
}

TEST_F(PatternProxyTest, TheRenderedBlockShowsTheWholeDesignOrNothing)
{
    auto renderer = MakeObject<RecordingRenderer>();
    renderer->expectedPattern = pattern;
    // Puts the test's renderer behind the class ID, so the proxy gets this very object. The
    // registration must stand for all calls below and is revoked at the end.
    CComPtr<InstanceClass> rendererClass = InstanceClass::Register(kRendererClass, renderer->GetUnknown());

    // The design of 2000 x 1000 pixels is fitted into 400 x 300: the full width of 400 leads to a
    // height of 200 and a scale of 400 / 2000 = 0.2. The start values 5 and 0 must give the same
    // call, so they don't move the block.
    const std::string render = "Render(0, 0, buf, 0, 400, 300, 400, 200, 0.2, 0.2)";
    for (int start : {5, 0}) {
        renderer->calls.clear();
        unsigned int size = 0;
        unsigned int* buffer = nullptr;
        ASSERT_EQ(proxy->GetRenderedBlockAsTRC(start, start + 4, 400, 300, &size, &buffer), S_OK);
        EXPECT_EQ(renderer->calls, (std::vector<std::string>{"SetSource(pattern, -1, 0, null)", render}));
        EXPECT_EQ(size, 4u * 400 * 300);
        ASSERT_NE(buffer, nullptr);
        // The first check is the last pixel of the 200 painted rows, the second the first pixel
        // below them.
        EXPECT_EQ(buffer[199 * 400 + 399], renderer->paint);
        EXPECT_EQ(buffer[200 * 400], 0u);
        CoTaskMemFree(buffer);
    }
    EXPECT_TRUE(renderer->sawOnlyZero);

    unsigned int size = 7;
    unsigned int* buffer = reinterpret_cast<unsigned int*>(1);
    // An empty block is a success without a buffer; the pointer is set to null, so the caller has
    // nothing to free.
    EXPECT_EQ(proxy->GetRenderedBlockAsTRC(0, 0, 0, 300, &size, &buffer), S_OK);
    EXPECT_EQ(buffer, nullptr);

    // When rendering fails the pointer must be null again, not the marker and not a buffer the
    // caller would have to free.
    renderer->failRender = true;
    buffer = reinterpret_cast<unsigned int*>(1);
    EXPECT_EQ(proxy->GetRenderedBlockAsTRC(0, 0, 40, 30, &size, &buffer), E_FAIL);
    EXPECT_EQ(buffer, nullptr);

    // A design of no size in mm: a zero-filled buffer and no renderer.
    renderer->failRender = false;
    renderer->calls.clear();
    design.raw->widthMm = 0;
    ASSERT_EQ(proxy->GetRenderedBlockAsTRC(0, 0, 40, 30, &size, &buffer), S_OK);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(renderer->calls.empty());
    bool allZero = true;
    for (int i = 0; i < 40 * 30; ++i)
        allZero = allZero && buffer[i] == 0;
    EXPECT_TRUE(allZero);
    CoTaskMemFree(buffer);
    rendererClass->Revoke();
}

// A host's whole import of a grey TIFF through ImportKit and the real proxy: the filter adds
// screen 1 through the proxy, and the host's line loop through a second proxy fills its model
// with the ink of each TIFF row.
TEST_F(PatternProxyTest, AGreyTiffImportsThroughTheProxiesIntoTheScreensModel)
{
    // Three strips of 16 rows make up the 48 rows. In TIFF, unit 2 is the inch, so 254 per inch is
    // 254 / 25.4 = 10 pixels per mm, the value GetResX is tested for.
    TiffPicture rose;
    rose.width = 64;
    rose.height = 48;
    rose.compression = 5;
    rose.rowsPerStrip = 16;
    rose.resolutionUnit = 2;
    rose.xResolution = 254;
    rose.yResolution = 254;
    // The cast wraps at 256, so neighbouring rows differ: row 0 starts with 3, row 1 with 64 * 7 +
    // 3 = 451, stored as 195. A shifted or swapped row would show up in the final comparison.
    rose.pixels.resize(size_t{64} * 48);
    for (size_t i = 0; i < rose.pixels.size(); ++i)
        rose.pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    ASSERT_TRUE(WriteTiff(HostOf("C:\\IMPORT\\ROSE.TIF"), rose));
    // The design's screens: only the background so far; a new screen's model is 48 lines of 64.
    design.pattern->containers[0]->models.clear();
    // Count, models and positions are emptied together, so that the next added screen becomes
    // number 1 with model 0.
    design.pattern->containers[0]->screens = 0;
    design.screens->positions.clear();
    design.colors->lines = 48;
    design.colors->height = 64;

    CComPtr<IOmbraCreate> filter = MakeImportFilter("C:\\IMPORT\\ROSE.TIF");
    CComPtr<IImportFilter> inner = InnerOf(filter);
    ASSERT_TRUE(inner);
    ASSERT_EQ(inner->ReadImportHeader(), S_OK) << RecordOf(filter).text;
    unsigned int width = 0, height = 0;
    inner->GetWidthPixel(&width);
    inner->GetHeightPixel(&height);
    // The picture is turned on import: its 48 rows become the width and its 64 columns the height,
    // so one TIFF row is one line of the design.
    EXPECT_EQ(width, 48u);
    EXPECT_EQ(height, 64u);
    double resX = 0;
    inner->GetResX(&resX);
    EXPECT_NEAR(resX, 10.0, 1e-5);
    ASSERT_EQ(proxy->SetPixel(width, height, 0, 10, 10), S_OK);

    CComPtr<IImportFilterOmbra> ombra;
    ASSERT_EQ(filter->QueryInterface(IID_IImportFilterOmbra, reinterpret_cast<void**>(&ombra)), S_OK);
    // The filter needs the pattern before PreImportLines, which sets the opacity and adds the
    // screen there.
    ASSERT_EQ(ombra->SetPattern(pattern), S_OK);
    ASSERT_EQ(inner->PreImportLines(), S_OK) << RecordOf(filter).text;
    EXPECT_EQ(design.pattern->blendOpacity, 10);
    EXPECT_EQ(design.colors->calls.back(), "AddScreen(" + std::to_string(HalftoneMode_256) + ")");
    ASSERT_EQ(design.pattern->containers[0]->models.size(), 1u);

    for (unsigned int x = 0; x < width; ++x) {
        CComPtr<ILineData> line;
        // ReadLines hands out the line and makes the proxy remember screen 1's model; ImportLine
        // fills the line, and WriteLines works on the remembered model. The order can't change, as
        // writing without a prior read fails. The line is released at the end of each pass.
        ASSERT_EQ(proxy->ReadLines(static_cast<int>(x), 1, 1, &line), S_OK);
        ASSERT_EQ(inner->ImportLine(x, line, 0, 0, 1), S_OK) << RecordOf(filter).text;
        ASSERT_EQ(proxy->WriteLines(static_cast<int>(x), 1), S_OK);
    }
    EXPECT_EQ(inner->PostImportLines(), S_OK);
    EXPECT_EQ(inner->CleanUp(), S_OK);

    // The cast holds because AddScreenAndForceCompressMode made this model as a FakeImageModel.
    auto* model = static_cast<FakeImageModel*>(design.pattern->containers[0]->models[0].p);
    for (unsigned int x = 0; x < width; ++x) {
        std::vector<uint8_t> expected(64);
        // Grey becomes ink by inversion, with columns kept in order: the first pixel of row 0 is 3
        // and must arrive as 252, that of row 1 is 195 and must arrive as 60.
        for (unsigned int y = 0; y < 64; ++y)
            expected[y] = static_cast<uint8_t>(255 - rose.pixels[size_t{x} * 64 + y]);
        ASSERT_EQ(model->Pixels(static_cast<int>(x)), expected) << "line " << x;
    }
}

}  // namespace
