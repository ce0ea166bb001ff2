// The colour info's creation: its sub-objects in their order, what each is made with, the
// registrations, and a creation that fails part of the way.
#include <gtest/gtest.h>

#include <algorithm>

#include "Basic/APP/FileData/rawdata/tests/RawDataTestSupport.h"
#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/ScreenInfoItf.h"
#include "testing/fwhost/DesignDoubles.h"
#include "testing/fwhost/FakeCoordPolygon.h"
#include "testing/fwhost/FakeObserver.h"
#include "testing/fwhost/FakePattern.h"

namespace {

using namespace rawdatatest;

class ColorInfoHost {
public:
    explicit ColorInfoHost(bool screenInfo = true)
    {
        EXPECT_EQ(com::RegisterServerModule(TARVO_COLORINFO_SERVER), S_OK);
        if (screenInfo) {
            EXPECT_EQ(com::RegisterServerModule(TARVO_SCREENINFO_SERVER), S_OK);
        }
        EXPECT_EQ(CComObject<FakeClassObject<FakeColorwayHeader>>::CreateInstance(&colorways), S_OK);
        colorways->AddRef();
        EXPECT_EQ(colorways->Register(CLSID_ColorwayHeader), S_OK);
        FakeColorwayHeader::Created().clear();
    }
    ~ColorInfoHost()
    {
        colorways->Revoke();
        colorways->Release();
        FakeColorwayHeader::Created().clear();
    }

    // A colour info created by CLSID for the pattern; the HRESULT of Create.
    HRESULT Make(CComPtr<IColorInfo>& out, IPattern* on)
    {
        CComPtr<IOmbraCreate> create;
        EXPECT_EQ(CoCreateInstance(CLSID_ColorInfo, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                   reinterpret_cast<void**>(&create)),
                  S_OK);
        ColorInfoCreateInfo info{on};
        const HRESULT hr = create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info));
        EXPECT_EQ(create->QueryInterface(IID_IColorInfo, reinterpret_cast<void**>(&out)), S_OK);
        return hr;
    }

    DesignHost design;
    CComObject<FakeClassObject<FakeColorwayHeader>>* colorways = nullptr;
    CComPtr<FakePattern> pattern = FakePattern::Make(1);
};

// The sinks that the observer registered for the observed object, in order.
std::vector<IObserverSink*> SinksOf(FakeObserver& observer, IUnknown* observed)
{
    CComPtr<IObserving> observing;
    observed->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing));
    std::vector<IObserverSink*> sinks;
    for (const FakeObserver::Call& call : observer.Calls()) {
        if (call.op == FakeObserver::Op::Add && call.observed == observing.p)
            sinks.push_back(call.sink);
    }
    return sinks;
}

template <class Itf>
IObserverSink* SinkOf(Itf* object)
{
    CComPtr<IObserverSink> sink;
    object->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink));
    return sink;
}

template <class Itf>
void EndSubObject(CComPtr<Itf>& object)
{
    try {
        DestroyAndFinalRelease(object);
    } catch (COmbraException* e) {
        ADD_FAILURE() << "ending fails with " << e->GetError();
        e->Delete();
    }
}

void EndColorInfo(CComPtr<IColorInfo>& colorInfo)
{
    CComPtr<IScreenInfoHeader> screens;
    CComPtr<IMaskInfoHeader> masks;
    CComPtr<IColorwayHeader> colorway;
    colorInfo->GetScreenInfoHeader(&screens);
    colorInfo->GetMaskInfoHeader(&masks);
    colorInfo->GetColorwayHeader(0, &colorway);
    EndSubObject(screens);
    EndSubObject(masks);
    EndSubObject(colorway);
    // Its own teardown comes with the rest of the colour info: its five references go here.
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(colorInfo->GetFinalDestroy(&finalDestroy), S_OK);
    colorInfo.Release();
    finalDestroy->FinalDestroy();
}

TEST(ColorInfoCreate, MakesItsHeadersAndColourwayZeroInOrder)
{
    const int liveBefore = FwLiveObjects();
    {
        ColorInfoHost host;
        CComPtr<IColorInfo> colorInfo;
        ASSERT_EQ(host.Make(colorInfo, host.pattern), S_OK) << ErrorOf(colorInfo);
        USHORT n = 0;
        EXPECT_EQ(colorInfo->GetNumberOfColorways(&n), S_OK);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(colorInfo->GetCurrentColorway(&n), S_OK);
        EXPECT_EQ(n, 0);
        CComPtr<IScreenInfoHeader> screens;
        CComPtr<IMaskInfoHeader> masks;
        ASSERT_EQ(colorInfo->GetScreenInfoHeader(&screens), S_OK);
        ASSERT_EQ(colorInfo->GetMaskInfoHeader(&masks), S_OK);
        ASSERT_TRUE(screens && masks);
        EXPECT_EQ(screens->GetNrOfScreens(0, &n), S_OK);
        EXPECT_EQ(n, 0);
        USHORT ordinary = 9, alpha = 9;
        EXPECT_EQ(masks->GetNrOfMasks(&ordinary, &alpha), S_OK);
        EXPECT_EQ(ordinary + alpha, 0);
        CComPtr<IColorwayHeader> colorway;
        ASSERT_EQ(colorInfo->GetColorwayHeader(0, &colorway), S_OK);
        ASSERT_EQ(FakeColorwayHeader::Created().size(), 1u);
        const FakeColorwayHeader::Creation& made = FakeColorwayHeader::Created()[0];
        EXPECT_EQ(static_cast<IColorwayHeader*>(made.made), colorway.p);
        EXPECT_EQ(made.info.pattern, static_cast<IPattern*>(host.pattern.p));
        EXPECT_EQ(made.info.colorInfo, colorInfo.p);
        EXPECT_EQ(made.info.colorwayNumber, 0);
        EXPECT_EQ(colorInfo->GetColorwayHeader(1, &colorway), E_FAIL);
        EXPECT_EQ(ErrorOf(colorInfo), 4283);

        // The order: the colour info observes the pattern, then each header observes the
        // pattern and the colour info, screens first.
        FakeObserver& observer = *host.design.host.observer;
        EXPECT_EQ(SinksOf(observer, static_cast<IPattern*>(host.pattern.p)),
                  (std::vector<IObserverSink*>{SinkOf(colorInfo.p), SinkOf(screens.p), SinkOf(masks.p)}));
        EXPECT_EQ(SinksOf(observer, colorInfo.p), (std::vector<IObserverSink*>{SinkOf(screens.p), SinkOf(masks.p)}));

        screens.Release();
        masks.Release();
        colorway.Release();
        EndColorInfo(colorInfo);
    }
    EXPECT_EQ(FwLiveObjects(), liveBefore);
}

TEST(ColorInfoCreate, WithoutTheScreenInfoModuleNothingAfterItIsMade)
{
    ColorInfoHost host(false);
    CComPtr<IColorInfo> colorInfo;
    EXPECT_EQ(host.Make(colorInfo, host.pattern), E_FAIL);
    EXPECT_EQ(ErrorOf(colorInfo), 25);
    CComPtr<IScreenInfoHeader> screens;
    CComPtr<IMaskInfoHeader> masks;
    EXPECT_EQ(colorInfo->GetScreenInfoHeader(&screens), S_OK);
    EXPECT_EQ(colorInfo->GetMaskInfoHeader(&masks), S_OK);
    EXPECT_EQ(screens, nullptr);
    EXPECT_EQ(masks, nullptr);
    EXPECT_TRUE(FakeColorwayHeader::Created().empty());
    CComPtr<IColorwayHeader> colorway;
    EXPECT_EQ(colorInfo->GetColorwayHeader(0, &colorway), E_FAIL);
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(colorInfo->GetFinalDestroy(&finalDestroy), S_OK);
    colorInfo.Release();
    finalDestroy->FinalDestroy();
}

TEST(ColorInfoCreate, RefusesAPatternItCannotObserveAndABadBlock)
{
    ColorInfoHost host;
    CComPtr<IOmbraCreate> create;
    ASSERT_EQ(CoCreateInstance(CLSID_ColorInfo, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                               reinterpret_cast<void**>(&create)),
              S_OK);
    ColorInfoCreateInfo none{nullptr};
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&none), sizeof(none)), E_FAIL);
    EXPECT_EQ(ErrorOf(create), 17);
    ColorInfoCreateInfo info{host.pattern};
    EXPECT_EQ(create->Create(reinterpret_cast<BYTE*>(&info), sizeof(info) + 4), E_FAIL);
    EXPECT_EQ(ErrorOf(create), 6);
    EXPECT_TRUE(FakeColorwayHeader::Created().empty());
    EXPECT_TRUE(host.design.host.observer->Calls().empty() ||
                std::none_of(host.design.host.observer->Calls().begin(), host.design.host.observer->Calls().end(),
                             [](const FakeObserver::Call& c) { return c.op == FakeObserver::Op::Add; }));
    CComPtr<IFinalDestroy> finalDestroy;
    ASSERT_EQ(create->QueryInterface(IID_IFinalDestroy, reinterpret_cast<void**>(&finalDestroy)), S_OK);
    create.Release();
    finalDestroy->FinalDestroy();
}

}  // namespace
