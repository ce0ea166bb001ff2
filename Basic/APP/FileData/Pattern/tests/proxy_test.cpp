// The pattern's sub-objects from another apartment: the colour info and what hangs below it,
// the header and its packages, taken from a Pattern through its proxy and called there; and the
// overlay records and rendering objects, which travel as lists holding interface pointers, from
// a small pattern of another apartment.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Defines/AtlExt.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/RawDataItf.h"
#include "platform/com/Marshal.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/WinError.h"
#include "testing/com/StaThread.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/PatternTesting.h"

using patterntest::DesignDocCanUnloadNow;
using patterntest::EndPattern;
using patterntest::MakePattern;
using patterntest::PatternHost;
using patterntest::WaitUntil;

namespace {

// {B2E7C4A1-5D3F-4E8B-9A16-0C7D2F4E8B35}: the class whose creation runs a piece of work.
DEFINE_GUID_TEXT(CLSID_RunOnCreate, "B2E7C4A1-5D3F-4E8B-9A16-0C7D2F4E8B35");

class Nothing : public CComObjectRootEx<CComSingleThreadModel>, public IUnknown {
public:
    BEGIN_COM_MAP(Nothing)
    COM_INTERFACE_ENTRY(IUnknown)
    END_COM_MAP()
    virtual ~Nothing() = default;
};

// An agile class object: CreateInstance runs `work` on the thread that creates the class, and
// hands out an object that does nothing.
class RunOnCreate : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(RunOnCreate)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()
    static constexpr bool _IsAgileClass() { return true; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** object) override
    {
        if (work)
            work();
        CComObject<Nothing>* made = nullptr;
        HRESULT hr = CComObject<Nothing>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        CComPtr<IUnknown> held(made->GetUnknown());
        return held->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    std::function<void()> work;
    virtual ~RunOnCreate() = default;
};

// Runs `work` with the pattern itself on the thread of the pattern's apartment.
void RunInPatternApartment(IPattern* pattern, const std::function<void(IPattern* direct)>& work)
{
    DWORD cookie = 0;
    ASSERT_EQ(GetGITNoAddRef()->RegisterInterfaceInGlobal(pattern, IID_IPattern, &cookie), S_OK);
    CComObject<RunOnCreate>* factory = nullptr;
    ASSERT_EQ(CComObject<RunOnCreate>::CreateInstance(&factory), S_OK);
    CComPtr<IClassFactory> held(factory);
    factory->work = [&] {
        CComPtr<IPattern> direct;
        ASSERT_EQ(GetGITNoAddRef()->GetInterfaceFromGlobal(cookie, IID_IPattern, reinterpret_cast<void**>(&direct)),
                  S_OK);
        work(direct);
    };
    DWORD registration = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_RunOnCreate, held, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &registration),
              S_OK);
    CLSID clsid = CLSID_RunOnCreate;
    CComPtr<IUnknown> made;
    EXPECT_EQ(pattern->CreateObjInPatternSTA(&clsid, &made), S_OK);
    EXPECT_EQ(CoRevokeClassObject(registration), S_OK);
    EXPECT_EQ(GetGITNoAddRef()->RevokeInterfaceFromGlobal(cookie), S_OK);
}

template <class I>
IUnknown* Identity(I* object)
{
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    return unknown;
}

// Keeps a module loaded, and with it the proxies of the interfaces it implements (here for
// doubles that implement them in its place).
class LoadedModule {
public:
    explicit LoadedModule(const char* path) : handle_(dlopen(path, RTLD_NOW)) { EXPECT_TRUE(handle_) << path; }
    ~LoadedModule()
    {
        if (handle_)
            dlclose(handle_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

private:
    void* handle_;
};

// The host with the modules of the colour info, its headers and colourways, and the packages.
class SubObjectHost {
public:
    SubObjectHost()
    {
        for (const char* server : {TARVO_COLORINFO_SERVER, TARVO_SCREENINFO_SERVER, TARVO_COLORWAY_SERVER,
                                   TARVO_OUTPUTPARAM_SERVER, TARVO_MODEL_SERVER})
            EXPECT_EQ(com::RegisterServerModule(server), S_OK) << server << ": " << com::ModuleLoadErrorText();
    }
    PatternHost host;
    LoadedModule model{TARVO_MODEL_SERVER};
};

// What the pattern apartment's thread saw of the sub-objects it made.
struct Direct {
    IColorInfo* colorInfo = nullptr;
    IScreenInfoHeader* screens = nullptr;
    IColorwayHeader* colorway = nullptr;
    IImageModelContainerHeader* header = nullptr;
};

// Gives the pattern (on its own thread) a real colour info, and a header double of one package
// (a real header needs the pattern's file set) whose package double has 3 screens and 1 picture.
Direct GiveSubObjects(IPattern* pattern)
{
    Direct seen;
    RunInPatternApartment(pattern, [&](IPattern* direct) {
        CComPtr<IColorInfo> colorInfo;
        ColorInfoCreateInfo info{direct};
        try {
            CreateTemplateComponent(colorInfo, CLSID_ColorInfo, &info);
        } catch (COmbraException* e) {
            ADD_FAILURE() << "creating the colour info failed with error " << e->GetError();
            e->Delete();
            return;
        }
        CComPtr<FakeImageModelContainerHeader> header = FakeImageModelContainerHeader::Make();
        header->names = {"1"};
        CComObject<FakeImageModelContainer>* container = nullptr;
        ASSERT_EQ(CComObject<FakeImageModelContainer>::CreateInstance(&container), S_OK);
        container->screens = 3;
        container->pictures = 1;
        header->containers.emplace_back(container);
        ASSERT_EQ(direct->SetColorInfo(colorInfo), S_OK);
        ASSERT_EQ(direct->SetImageModelContainerHeader(header), S_OK);
        seen.colorInfo = colorInfo;
        seen.header = header;
        CComPtr<IScreenInfoHeader> screens;
        colorInfo->GetScreenInfoHeader(&screens);
        seen.screens = screens;
        CComPtr<IColorwayHeader> colorway;
        colorInfo->GetColorwayHeader(0, &colorway);
        seen.colorway = colorway;
    });
    return seen;
}

CComPtr<IPattern> MakeSizedPattern()
{
    CComPtr<IPattern> pattern = MakePattern(CLSID_Pattern);
    EXPECT_TRUE(pattern);
    if (!pattern)
        return pattern;
    CComPtr<IRawData> rawData;
    EXPECT_EQ(pattern->GetRawData(&rawData), S_OK);
    if (rawData) {
        rawData->SetResX(1.0);
        rawData->SetResY(1.0);
        rawData->SetWidthPixel(48, 0);
        rawData->SetHeightPixel(32, 0);
    }
    return pattern;
}

TEST(DesignDocProxies, TheColourInfoAndWhatHangsBelowItAreCalledFromTheHost)
{
    SubObjectHost host;
    CComPtr<IPattern> pattern = MakeSizedPattern();
    ASSERT_TRUE(pattern);
    const Direct direct = GiveSubObjects(pattern);
    ASSERT_TRUE(direct.colorInfo && direct.screens && direct.colorway);

    CComPtr<IColorInfo> colorInfo;
    ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    ASSERT_TRUE(colorInfo);
    EXPECT_NE(static_cast<void*>(colorInfo.p), static_cast<void*>(direct.colorInfo));
    USHORT colorways = 0;
    EXPECT_EQ(colorInfo->GetNumberOfColorways(&colorways), S_OK);
    EXPECT_EQ(colorways, 1);
    EXPECT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Edit), S_OK);
    _EColorInfoMode mode{};
    EXPECT_EQ(pattern->GetColorInfoMode(&mode), S_OK);
    EXPECT_EQ(mode, ColorInfoMode_Edit);

    // The screen and mask info: each header and its per-item face are one object here as there.
    CComPtr<IScreenInfoHeader> screens;
    ASSERT_EQ(pattern->GetScreenInfoHeader(&screens), S_OK);
    ASSERT_TRUE(screens);
    EXPECT_NE(static_cast<void*>(screens.p), static_cast<void*>(direct.screens));
    short screen = 0;
    EXPECT_EQ(screens->GetScreenNrFromPosition(0, 0, &screen), S_OK);
    EXPECT_EQ(screen, -1);
    CComPtr<IScreenInfo> screenInfo;
    ASSERT_EQ(pattern->GetScreenInfo(&screenInfo), S_OK);
    ASSERT_TRUE(screenInfo);
    EXPECT_EQ(Identity(screenInfo.p), Identity(screens.p));
    CComPtr<IScreenInfoHeader> viaColorInfo;
    ASSERT_EQ(colorInfo->GetScreenInfoHeader(&viaColorInfo), S_OK);
    EXPECT_EQ(Identity(viaColorInfo.p), Identity(screens.p));
    CComPtr<IMaskInfoHeader> masks;
    ASSERT_EQ(pattern->GetMaskInfoHeader(&masks), S_OK);
    ASSERT_TRUE(masks);
    USHORT ordinary = 9, alpha = 9;
    EXPECT_EQ(masks->GetNrOfMasks(&ordinary, &alpha), S_OK);
    EXPECT_EQ(ordinary, 0);
    EXPECT_EQ(alpha, 0);
    CComPtr<IMaskInfo> maskInfo;
    ASSERT_EQ(pattern->GetMaskInfo(&maskInfo), S_OK);
    ASSERT_TRUE(maskInfo);
    EXPECT_EQ(Identity(maskInfo.p), Identity(masks.p));

    // The current colourway: a base colour of this apartment goes in (the colourway copies it,
    // calling back here), and the copy of the pattern's apartment comes out.
    CComPtr<IColorwayHeader> colorway;
    ASSERT_EQ(pattern->GetColorwayHeader(&colorway), S_OK);
    ASSERT_TRUE(colorway);
    EXPECT_NE(static_cast<void*>(colorway.p), static_cast<void*>(direct.colorway));
    CComBSTR name(u"Rose");
    EXPECT_EQ(colorway->SetName(name), S_OK);
    CComBSTR named;
    EXPECT_EQ(colorway->GetName(&named), S_OK);
    EXPECT_EQ(std::u16string(named.m_str ? named.m_str : u""), u"Rose");
    CComPtr<IBaseColor> local;
    ASSERT_EQ(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                               reinterpret_cast<void**>(&local)),
              S_OK);
    EXPECT_EQ(local->SetXYZ(20.0f, 30.0f, 40.0f), S_OK);
    EXPECT_EQ(colorway->AddScreen(local), S_OK);
    CComPtr<IColorwayColor> colors;
    ASSERT_EQ(pattern->GetColorwayColor(&colors), S_OK);
    ASSERT_TRUE(colors);
    EXPECT_EQ(Identity(colors.p), Identity(colorway.p));
    CComPtr<IBaseColor> copy;
    ASSERT_EQ(colors->GetColor(0, &copy), S_OK);
    ASSERT_TRUE(copy);
    EXPECT_NE(Identity(copy.p), Identity(local.p));
    float x = 0, y = 0, z = 0;
    EXPECT_EQ(copy->GetXYZ(&x, &y, &z), S_OK);
    EXPECT_EQ(x, 20.0f);
    EXPECT_EQ(y, 30.0f);
    EXPECT_EQ(z, 40.0f);

    // Every handed-out pointer carries its own reference: letting them go ends nothing, and the
    // pattern's end ends the sub-objects.
    for (IUnknown* held : {static_cast<IUnknown*>(copy.p), static_cast<IUnknown*>(colors.p),
                           static_cast<IUnknown*>(colorway.p), static_cast<IUnknown*>(maskInfo.p),
                           static_cast<IUnknown*>(masks.p), static_cast<IUnknown*>(viaColorInfo.p),
                           static_cast<IUnknown*>(screenInfo.p), static_cast<IUnknown*>(screens.p)}) {
        held->AddRef();
        EXPECT_GE(held->Release(), 1u);
    }
    copy.Release();
    colors.Release();
    colorway.Release();
    maskInfo.Release();
    masks.Release();
    viaColorInfo.Release();
    screenInfo.Release();
    screens.Release();
    EXPECT_EQ(colorInfo->GetNumberOfColorways(&colorways), S_OK);
    colorInfo.Release();
    EndPattern(pattern);
    EXPECT_TRUE(WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
}

TEST(DesignDocProxies, TheHeaderAndItsPackagesAreCalledFromTheHost)
{
    SubObjectHost host;
    CComPtr<IPattern> pattern = MakeSizedPattern();
    ASSERT_TRUE(pattern);
    const Direct direct = GiveSubObjects(pattern);
    ASSERT_TRUE(direct.header);

    CComPtr<IImageModelContainerHeader> header;
    ASSERT_EQ(pattern->GetImageModelContainerHeader(&header), S_OK);
    ASSERT_TRUE(header);
    EXPECT_NE(static_cast<void*>(header.p), static_cast<void*>(direct.header));
    USHORT packages = 0;
    EXPECT_EQ(header->GetNrOfPackages(&packages), S_OK);
    EXPECT_EQ(packages, 1);
    CComPtr<IImageModelContainer> container;
    ASSERT_EQ(pattern->GetImageModelContainer(0, &container), S_OK);
    ASSERT_TRUE(container);
    USHORT screens = 0, pictures = 0;
    EXPECT_EQ(container->GetNrOfScreens(&screens, 1), S_OK);
    EXPECT_EQ(container->GetNrOfPictures(&pictures, 1), S_OK);
    EXPECT_EQ(screens, 3);
    EXPECT_EQ(pictures, 1);
    CComPtr<IImageModelContainer> again;
    ASSERT_EQ(header->GetImageModelContainer(0, &again), S_OK);
    EXPECT_EQ(Identity(again.p), Identity(container.p));
    // A package the header does not have: its error comes through.
    CComPtr<IImageModelContainer> missing;
    EXPECT_EQ(pattern->GetImageModelContainer(7, &missing), E_FAIL);
    EXPECT_FALSE(missing);
    again.Release();
    container.Release();
    header.Release();
    EndPattern(pattern);
    EXPECT_TRUE(WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
}

// A proxy kept beyond its pattern: once the pattern's apartment has ended, it answers
// RPC_E_DISCONNECTED, and letting it go afterwards is safe.
TEST(DesignDocProxies, ASubObjectKeptBeyondItsApartmentIsDisconnected)
{
    SubObjectHost host;
    CComPtr<IPattern> pattern = MakeSizedPattern();
    ASSERT_TRUE(pattern);
    GiveSubObjects(pattern);
    CComPtr<IColorInfo> colorInfo;
    ASSERT_EQ(pattern->GetColorInfo(&colorInfo), S_OK);
    CComPtr<IImageModelContainer> container;
    ASSERT_EQ(pattern->GetImageModelContainer(0, &container), S_OK);
    EndPattern(pattern);
    ASSERT_TRUE(WaitUntil([] { return DesignDocCanUnloadNow() == S_OK; }));
    USHORT colorways = 0;
    EXPECT_EQ(colorInfo->GetNumberOfColorways(&colorways), RPC_E_DISCONNECTED);
    USHORT screens = 0;
    EXPECT_EQ(container->GetNrOfScreens(&screens, 1), RPC_E_DISCONNECTED);
    colorInfo.Release();
    container.Release();
}

// ---- records and lists that hold interface pointers ---------------------------------------------

std::atomic<DWORD> g_lastColorCallThread{0};

// A base colour that reports its colour and the thread of the last call.
class ThreadColor : public CComObjectRootEx<CComSingleThreadModel>, public IBaseColorNotImpl {
public:
    BEGIN_COM_MAP(ThreadColor)
    COM_INTERFACE_ENTRY(IBaseColor)
    END_COM_MAP()
    static CComPtr<IBaseColor> Make(uint32_t color)
    {
        CComObject<ThreadColor>* made = nullptr;
        EXPECT_EQ(CComObject<ThreadColor>::CreateInstance(&made), S_OK);
        made->color_ = color;
        return CComPtr<IBaseColor>(made);
    }
    HRESULT STDMETHODCALLTYPE GetTrcColor(uint32_t* u_ptrcColor) override
    {
        g_lastColorCallThread = GetCurrentThreadId();
        *u_ptrcColor = color_;
        return S_OK;
    }
    virtual ~ThreadColor() = default;

private:
    uint32_t color_ = 0;
    FwLiveObject live_;
};

// A base colour that refuses its own interface, so that it cannot be marshalled.
class UnreachableColor : public CComObjectRootEx<CComSingleThreadModel>, public IBaseColorNotImpl,
                         public IRenderingObj {
public:
    BEGIN_COM_MAP(UnreachableColor)
    COM_INTERFACE_ENTRY(IRenderingObj)
    END_COM_MAP()
    virtual ~UnreachableColor() = default;

private:
    FwLiveObject live_;
};

class RenderingObj : public CComObjectRootEx<CComSingleThreadModel>, public IRenderingObj {
public:
    BEGIN_COM_MAP(RenderingObj)
    COM_INTERFACE_ENTRY(IRenderingObj)
    END_COM_MAP()
    virtual ~RenderingObj() = default;

private:
    FwLiveObject live_;
};

// The calculators of the overlay: agile like the simulation's own (they pass as they are), or,
// with `Agile` false, bound to their apartment without a proxy (they cannot cross).
template <bool Agile>
class Halftone : public CComObjectRootEx<CComMultiThreadModel>, public ICOMHalftoneNotImpl {
public:
    BEGIN_COM_MAP(Halftone)
    COM_INTERFACE_ENTRY(ICOMHalftone)
    END_COM_MAP()
    static constexpr bool _IsAgileClass() { return Agile; }
    virtual ~Halftone() = default;

private:
    FwLiveObject live_;
};

class Overlay : public CComObjectRootEx<CComMultiThreadModel>, public ICOMOverlayNotImpl {
public:
    BEGIN_COM_MAP(Overlay)
    COM_INTERFACE_ENTRY(ICOMOverlay)
    END_COM_MAP()
    static constexpr bool _IsAgileClass() { return true; }
    virtual ~Overlay() = default;

private:
    FwLiveObject live_;
};

// A pattern of its own apartment that hands out overlay records, the calculators and rendering
// objects, and reads the records it is given.
class ListPattern : public CComObjectRootEx<CComSingleThreadModel>, public IPatternNotImpl {
public:
    BEGIN_COM_MAP(ListPattern)
    COM_INTERFACE_ENTRY(IPattern)
    END_COM_MAP()

    // Records of colourway n: n + 1 screens, each with a base colour 0x100 * k + n and a mark
    // table whose first byte is k; colourway 9 holds one colour that cannot be marshalled.
    HRESULT STDMETHODCALLTYPE GetOverlayStructForColorway(USHORT u_usColorwayNr, int* u_pinEntireLength,
                                                          int* u_pinScreenLength, int* u_pinPictureLength,
                                                          int* u_pinMaskLength, _structOverlayCalc** u_ppStructOverlayCalc,
                                                          ICOMOverlay** u_ppIOverlay) override
    {
        const int count = u_usColorwayNr == 9 ? 2 : u_usColorwayNr + 1;
        auto* records = static_cast<_structOverlayCalc*>(CoTaskMemAlloc(sizeof(_structOverlayCalc) * count));
        for (int k = 0; k < count; ++k) {
            records[k] = _structOverlayCalc{};
            records[k].usScreenNr = static_cast<USHORT>(k);
            CComPtr<IBaseColor> color = ThreadColor::Make(0x100u * k + u_usColorwayNr);
            if (u_usColorwayNr == 9 && k == 1) {
                CComObject<UnreachableColor>* refusing = nullptr;
                CComObject<UnreachableColor>::CreateInstance(&refusing);
                color = refusing;
            }
            records[k].pIBaseColor = color.Detach();
            records[k].pboMarked = static_cast<char*>(CoTaskMemAlloc(256));
            std::memset(records[k].pboMarked, k, 256);
        }
        *u_pinEntireLength = *u_pinScreenLength = count;
        *u_pinPictureLength = *u_pinMaskLength = 0;
        *u_ppStructOverlayCalc = records;
        CComObject<Overlay>* overlay = nullptr;
        CComObject<Overlay>::CreateInstance(&overlay);
        overlay->AddRef();
        *u_ppIOverlay = overlay;
        handedOverlay = overlay;
        return S_OK;
    }
    // Screen 0: an agile calculator; screen 1: one bound to this apartment.
    HRESULT STDMETHODCALLTYPE GetHalftoneCalc(USHORT u_usScreenNr, ICOMHalftone** u_pIHalfTone) override
    {
        if (u_usScreenNr == 0) {
            CComObject<Halftone<true>>* made = nullptr;
            CComObject<Halftone<true>>::CreateInstance(&made);
            made->AddRef();
            *u_pIHalfTone = handedHalftone = made;
        } else {
            CComObject<Halftone<false>>* made = nullptr;
            CComObject<Halftone<false>>::CreateInstance(&made);
            made->AddRef();
            *u_pIHalfTone = handedHalftone = made;
        }
        return S_OK;
    }
    ICOMOverlay* handedOverlay = nullptr;    // not held
    ICOMHalftone* handedHalftone = nullptr;  // not held
    HRESULT STDMETHODCALLTYPE SetStructForOverlayCalc(int u_inEntireLength, int, int, int,
                                                      _structOverlayCalc* u_pStructOverlayCalc) override
    {
        given.clear();
        for (int k = 0; k < u_inEntireLength; ++k) {
            uint32_t color = 0;
            const _structOverlayCalc& record = u_pStructOverlayCalc[k];
            if (!record.pIBaseColor || FAILED(record.pIBaseColor->GetTrcColor(&color)))
                color = 0xDEAD;
            given.push_back({color, g_lastColorCallThread.load(), record.pboMarked ? record.pboMarked[0] : -1,
                             record.usScreenNr});
        }
        // Kept as raw bytes, without references, as the pattern keeps them.
        stored.assign(u_pStructOverlayCalc, u_pStructOverlayCalc + u_inEntireLength);
        return S_OK;
    }
    // Calls the stored records' base colours again: the colours that answer, in `later`.
    HRESULT STDMETHODCALLTYPE GetLengthOfStructForOverlay(int* u_pinEntireLength) override
    {
        later.clear();
        for (const _structOverlayCalc& record : stored) {
            uint32_t color = 0;
            if (record.pIBaseColor && SUCCEEDED(record.pIBaseColor->GetTrcColor(&color)))
                later.push_back(color);
        }
        *u_pinEntireLength = static_cast<int>(stored.size());
        return S_OK;
    }
    std::vector<_structOverlayCalc> stored;
    std::vector<uint32_t> later;
    HRESULT STDMETHODCALLTYPE GetRenderingObjList(UINT* u_puiNrOfObjects, IRenderingObj*** u_ppIRenderingObj) override
    {
        *u_puiNrOfObjects = static_cast<UINT>(renderingObjs);
        *u_ppIRenderingObj = nullptr;
        if (renderingObjs == 0)
            return S_OK;
        auto** list = static_cast<IRenderingObj**>(CoTaskMemAlloc(sizeof(IRenderingObj*) * renderingObjs));
        for (int k = 0; k < renderingObjs; ++k) {
            CComObject<RenderingObj>* made = nullptr;
            CComObject<RenderingObj>::CreateInstance(&made);
            made->AddRef();
            list[k] = made;
        }
        *u_ppIRenderingObj = list;
        return S_OK;
    }

    struct Given {
        uint32_t color;
        DWORD callThread;
        int mark;
        USHORT screen;
    };
    std::vector<Given> given;
    int renderingObjs = 0;
    virtual ~ListPattern() = default;

private:
    FwLiveObject live_;
};

class DesignDocProxyLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        baseline_ = FwLiveObjects();
        CComPtr<IStream> stream;
        home_.Run([&] {
            CComObject<ListPattern>* made = nullptr;
            ASSERT_EQ(CComObject<ListPattern>::CreateInstance(&made), S_OK);
            object_ = made;
            held_ = made;
            ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPattern, made->GetUnknown(), &stream), S_OK);
        });
        ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream.Detach(), IID_IPattern, reinterpret_cast<void**>(&proxy_)),
                  S_OK);
    }
    void TearDown() override
    {
        proxy_.Release();
        home_.Run([&] {
            held_.Release();
            object_ = nullptr;
        });
        home_.Stop();
        EXPECT_EQ(FwLiveObjects(), baseline_);
    }

    PatternHost host_;
    LoadedModule colorways_{TARVO_COLORWAY_SERVER};
    testing_support::StaThread home_;
    CComObject<ListPattern>* object_ = nullptr;  // used on home_ only
    CComPtr<IPattern> held_;                      // made and let go on home_
    CComPtr<IPattern> proxy_;
    int baseline_ = 0;
};

TEST_F(DesignDocProxyLists, OverlayRecordsComeOutWithBaseColoursOfTheCaller)
{
    int entire = 0, screens = 0, pictures = 0, masks = 0;
    _structOverlayCalc* records = nullptr;
    CComPtr<ICOMOverlay> overlay;
    ASSERT_EQ(proxy_->GetOverlayStructForColorway(2, &entire, &screens, &pictures, &masks, &records, &overlay), S_OK);
    ASSERT_EQ(entire, 3);
    ASSERT_TRUE(records);
    for (int k = 0; k < entire; ++k) {
        ASSERT_TRUE(records[k].pIBaseColor);
        uint32_t color = 0;
        g_lastColorCallThread = 0;
        EXPECT_EQ(records[k].pIBaseColor->GetTrcColor(&color), S_OK);
        EXPECT_EQ(color, 0x100u * k + 2);
        EXPECT_EQ(g_lastColorCallThread.load(), home_.ThreadId()) << "record " << k;
        ASSERT_TRUE(records[k].pboMarked);
        EXPECT_EQ(records[k].pboMarked[255], k);
    }
    // The overlay is agile: the caller gets the object itself.
    EXPECT_EQ(static_cast<void*>(overlay.p), home_.Run([&] { return static_cast<void*>(object_->handedOverlay); }));
    // The caller owns what it got.
    for (int k = 0; k < entire; ++k) {
        records[k].pIBaseColor->Release();
        CoTaskMemFree(records[k].pboMarked);
    }
    CoTaskMemFree(records);
}

TEST_F(DesignDocProxyLists, AHalftoneCalculatorCrossesOnlyWhenAgile)
{
    CComPtr<ICOMHalftone> agile;
    ASSERT_EQ(proxy_->GetHalftoneCalc(0, &agile), S_OK);
    EXPECT_EQ(static_cast<void*>(agile.p), home_.Run([&] { return static_cast<void*>(object_->handedHalftone); }));
    ICOMHalftone* bound = reinterpret_cast<ICOMHalftone*>(0x1);
    EXPECT_EQ(proxy_->GetHalftoneCalc(1, &bound), REGDB_E_IIDNOTREG);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(DesignDocProxyLists, AColourThatCannotCrossFailsTheCallAndLeavesNothing)
{
    int entire = 0, screens = 0, pictures = 0, masks = 0;
    _structOverlayCalc* records = reinterpret_cast<_structOverlayCalc*>(0x1);
    CComPtr<ICOMOverlay> overlay;
    EXPECT_EQ(proxy_->GetOverlayStructForColorway(9, &entire, &screens, &pictures, &masks, &records, &overlay),
              E_NOINTERFACE);
    EXPECT_EQ(records, nullptr);
    // The records' colours and mark tables went back on the way (the live count at TearDown,
    // and the leak check of the sanitizer build).
}

TEST_F(DesignDocProxyLists, OverlayRecordsGoInWithBaseColoursOfTheCallee)
{
    char marks[2][256];
    std::memset(marks[0], 7, sizeof marks[0]);
    std::memset(marks[1], 8, sizeof marks[1]);
    CComPtr<IBaseColor> first = ThreadColor::Make(0xAA);
    _structOverlayCalc records[3] = {};
    records[0].pIBaseColor = first;
    records[0].pboMarked = marks[0];
    records[0].usScreenNr = 4;
    records[1].pboMarked = marks[1];  // no base colour
    records[1].usScreenNr = 5;
    records[2].pIBaseColor = first;
    records[2].usScreenNr = 6;
    ASSERT_EQ(proxy_->SetStructForOverlayCalc(3, 3, 0, 0, records), S_OK);
    // The callee called the base colours back in this apartment.
    std::vector<ListPattern::Given> given = home_.Run([&] { return object_->given; });
    ASSERT_EQ(given.size(), 3u);
    const DWORD here = GetCurrentThreadId();
    EXPECT_EQ(given[0].color, 0xAAu);
    EXPECT_EQ(given[0].callThread, here);
    EXPECT_EQ(given[0].mark, 7);
    EXPECT_EQ(given[0].screen, 4);
    EXPECT_EQ(given[1].color, 0xDEADu);
    EXPECT_EQ(given[1].mark, 8);
    EXPECT_EQ(given[2].color, 0xAAu);
    EXPECT_EQ(given[2].mark, -1);
    EXPECT_EQ(given[2].screen, 6);
    // The caller's records are as they were.
    EXPECT_EQ(records[0].pIBaseColor, first.p);
    EXPECT_EQ(records[1].pIBaseColor, nullptr);
    // The callee keeps the records' pointers without references of its own: through the proxy
    // they stay alive and callable until the next such call.
    int length = 0;
    ASSERT_EQ(proxy_->GetLengthOfStructForOverlay(&length), S_OK);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(home_.Run([&] { return object_->later; }), (std::vector<uint32_t>{0xAA, 0xAA}));
    first.p->AddRef();
    EXPECT_GT(first.p->Release(), 1u);
    // The next call lets them go: only the caller holds its colour again.
    ASSERT_EQ(proxy_->SetStructForOverlayCalc(0, 0, 0, 0, nullptr), S_OK);
    EXPECT_TRUE(WaitUntil([&] {
        first.p->AddRef();
        return first.p->Release() == 1u;
    }));
}

TEST_F(DesignDocProxyLists, RenderingObjectsComeOutAsProxies)
{
    for (int count : {0, 3}) {
        home_.Run([&] { object_->renderingObjs = count; });
        UINT n = 99;
        IRenderingObj** list = reinterpret_cast<IRenderingObj**>(0x1);
        ASSERT_EQ(proxy_->GetRenderingObjList(&n, &list), S_OK);
        EXPECT_EQ(n, static_cast<UINT>(count));
        if (count == 0) {
            EXPECT_EQ(list, nullptr);
            continue;
        }
        ASSERT_TRUE(list);
        for (UINT k = 0; k < n; ++k) {
            ASSERT_TRUE(list[k]);
            // A proxy of this apartment: the live object stays on the other thread.
            CComPtr<IUnknown> unknown;
            EXPECT_EQ(list[k]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
            list[k]->Release();
        }
        CoTaskMemFree(list);
    }
}

}  // namespace
