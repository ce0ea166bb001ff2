// FakeObserver: delivery order, sinks that remove themselves, disabled objects, its failures.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Defines/ObserverItf.h"
#include "testing/fwhost/FwHost.h"

namespace {

// A sink that writes its name into a shared list and may act during delivery.
class Sink : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl, public IObservingImpl<Sink> {
public:
    BEGIN_COM_MAP(Sink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE InformedAction(ULONG source, _EObserverEvent, void*, int) override
    {
        // The name is noted before `during` runs, so a sink that removes itself still counts as
        // told.
        heard->push_back(name);
        sources.push_back(source);
        if (during)
            during();
        return S_OK;
    }

    int name = 0;
    // Borrowed from the test and used without a null check: set it before the first delivery and
    // keep the vector alive as long as the sink can be told.
    std::vector<int>* heard = nullptr;
    // The ids this sink was given, one a delivery, in order.
    std::vector<ULONG> sources;
    std::function<void()> during;
};

CComPtr<Sink> MakeSink(int name, std::vector<int>* heard)
{
    CComObject<Sink>* made = nullptr;
    // CreateInstance returns the object with a reference count of zero; the CComPtr built on
    // return takes the first reference.
    CComObject<Sink>::CreateInstance(&made);
    made->name = name;
    made->heard = heard;
    return CComPtr<Sink>(made);
}

// Registration and removal go through the same cast, so both pass the identical interface pointer
// for a sink.
IObserverSink* SinkOf(Sink* s) { return static_cast<IObserverSink*>(s); }

TEST(FwTestHostFakeObserver, DeliversInRegistrationOrderAndSurvivesRemovalDuringDelivery)
{
    FwHostScope host;
    std::vector<int> heard;
    // The observed object is a Sink as well, but it is never registered with itself, so its name 0
    // is not expected in the list.
    CComPtr<Sink> observed = MakeSink(0, &heard);
    CComPtr<Sink> first = MakeSink(1, &heard);
    CComPtr<Sink> second = MakeSink(2, &heard);
    CComPtr<Sink> third = MakeSink(3, &heard);
    for (Sink* s : {first.p, second.p, third.p})
        ASSERT_EQ(observed->AddObserver(SinkOf(s)), S_OK);

    // The second removes itself and the third while it is told.
    second->during = [&] {
        // Delivery is at the second of three sinks here. The third is still registered when the
        // round starts, yet must not be told once it is removed, so the round gives 1, 2 and not
        // 1, 2, 3.
        observed->RemoveObserver(SinkOf(second));
        observed->RemoveObserver(SinkOf(third));
    };
    ASSERT_EQ(observed->InformObservers(ObserverEvent_PatternChanged, nullptr, 0), S_OK);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
    ULONG id = 0;
    observed->GetObserverID(&id);
    // The sink is told the observed object's own id, once, as only one round has run.
    EXPECT_EQ(first->sources, (std::vector<ULONG>{id}));

    // A second round shows that the removals last beyond the delivery they were made in.
    heard.clear();
    ASSERT_EQ(observed->InformObservers(ObserverEvent_PatternChanged, nullptr, 0), S_OK);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    observed->RemoveObserver(SinkOf(first));
}

TEST(FwTestHostFakeObserver, NothingIsDeliveredWhileDisabled)
{
    FwHostScope host;
    std::vector<int> heard;
    CComPtr<Sink> observed = MakeSink(0, &heard);
    CComPtr<Sink> sink = MakeSink(1, &heard);
    ASSERT_EQ(observed->AddObserver(SinkOf(sink)), S_OK);
    ASSERT_EQ(observed->DisableObserver(), S_OK);
    // Informing a disabled object succeeds and is simply not delivered; nothing is kept back,
    // since the round after enabling is heard once, not twice.
    ASSERT_EQ(observed->InformObservers(ObserverEvent_AddMask, nullptr, 0), S_OK);
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(observed->EnableObserver(), S_OK);
    ASSERT_EQ(observed->InformObservers(ObserverEvent_AddMask, nullptr, 0), S_OK);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    // The undelivered call is counted as well: one while disabled and one after.
    EXPECT_EQ(host.observer->CountOf(FakeObserver::Op::Inform), 2);
    observed->RemoveObserver(SinkOf(sink));
}

TEST(FwTestHostFakeObserver, DuplicatesAndMissingPairsFailWithTheirRecords)
{
    FwHostScope host;
    std::vector<int> heard;
    CComPtr<Sink> observed = MakeSink(0, &heard);
    CComPtr<Sink> sink = MakeSink(1, &heard);
    // From here the calls go straight to the service, with the object's IObserving pointer as the
    // key, so the test sees the service's own results.
    IObserving* key = static_cast<IObserving*>(observed);
    CComPtr<IObserver> observer(host.observer.p);
    int error = 0;
    EXPECT_EQ(observer->AddObserver(key, SinkOf(sink)), S_OK);
    EXPECT_EQ(observer->AddObserver(key, SinkOf(sink)), E_FAIL);
    EXPECT_EQ(host.observer->GetError(&error), S_OK);
    EXPECT_EQ(error, 4350);
    EXPECT_EQ(observer->RemoveObserver(key, SinkOf(sink)), S_OK);
    EXPECT_EQ(observer->RemoveObserver(key, SinkOf(sink)), E_FAIL);
    EXPECT_EQ(host.observer->GetError(&error), S_OK);
    EXPECT_EQ(error, 4351);
    // The same missing pair that makes RemoveObserver fail is only S_FALSE here.
    EXPECT_EQ(observer->TryRemoveObserver(key, SinkOf(sink)), S_FALSE);
    // An id that names no live object is refused.
    EXPECT_EQ(observer->CopyObservers(key, 0), E_HANDLE);
    // A scripted failure hits the next call of its operation only.
    host.observer->FailNext(FakeObserver::Op::Enable, 4260);
    EXPECT_EQ(observer->EnableObserver(key), E_FAIL);
    EXPECT_EQ(host.observer->GetError(&error), S_OK);
    EXPECT_EQ(error, 4260);
    EXPECT_EQ(observer->EnableObserver(key), S_OK);
    // Two adds, two removes, one try, one copy and two enables make eight: refused calls are
    // logged too, while GetError is not.
    EXPECT_EQ(host.observer->Calls().size(), 8u);
}

}  // namespace
