// The component kit's hot paths, each beside its yardstick:
//   Call/Unwrapped vs Call/Wrapped     a trivial method through its interface, plain and under the
//                                      method-body wrapper with the caller's ThrowIfFailed;
//   Inform/Direct vs Inform/MixIn      an event to a no-op observer, called directly and through
//                                      the observer mix-in's InformObservers;
//   Create/NoIds vs Create/Ids         making and ending an object with the observer mix-in,
//                                      without and with its id from the process-wide table, on
//                                      one thread and on eight.
#include <benchmark/benchmark.h>

#include "testing/fwhost/bench/BenchObjects.h"
#include "Defines/ObserverItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/Apartment.h"
#include "platform/com/AtlCom.h"

namespace {

// Objects with the observer mix-in fetch the process-wide observer from the service locator,
// which serves threads that are in an apartment: each benchmark thread enters the
// multi-threaded one for its run.
class BenchApartment {
public:
    BenchApartment() : entered_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~BenchApartment()
    {
        if (SUCCEEDED(entered_))
            CoUninitialize();
    }
    BenchApartment(const BenchApartment&) = delete;
    BenchApartment& operator=(const BenchApartment&) = delete;

private:
    HRESULT entered_;
};

void CallUnwrapped(benchmark::State& state)
{
    IBenchTrivial* itf = MakeTrivial();
    int value = 0;
    for (auto _ : state) {
        HRESULT hr = itf->Unwrapped(value, &value);
        benchmark::DoNotOptimize(hr);
    }
    benchmark::DoNotOptimize(value);
    itf->Release();
}
BENCHMARK(CallUnwrapped)->Name("Call/Unwrapped");

void CallWrapped(benchmark::State& state)
{
    IBenchTrivial* itf = MakeTrivial();
    int value = 0;
    for (auto _ : state) {
        HRESULT hr = itf->Wrapped(value, &value);
        ThrowIfFailed(hr, itf);
        benchmark::DoNotOptimize(hr);
    }
    benchmark::DoNotOptimize(value);
    itf->Release();
}
BENCHMARK(CallWrapped)->Name("Call/Wrapped");

void InformDirect(benchmark::State& state)
{
    BenchApartment apartment;
    IObserver* observer = MakeNoOpObserver();
    IObserving* observed = MakeObservable();
    unsigned short screen = 1;
    for (auto _ : state) {
        HRESULT hr = observer->InformObservers(observed, ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
    observed->Release();
    observer->Release();
}
BENCHMARK(InformDirect)->Name("Inform/Direct");

void InformMixIn(benchmark::State& state)
{
    BenchApartment apartment;
    IObserver* observer = MakeNoOpObserver();
    DllSetObserver(observer);
    IObserving* observed = MakeObservable();
    DllReleaseObserver();
    unsigned short screen = 1;
    for (auto _ : state) {
        HRESULT hr = observed->InformObservers(ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
    observed->Release();
    observer->Release();
}
BENCHMARK(InformMixIn)->Name("Inform/MixIn");

// The same class with and without its observer id.
template <bool kIds>
class Made : public CComObjectRootEx<CComSingleThreadModel>,
             public ITDErrorImpl,
             public IObservingImpl<Made<kIds>, kIds> {
public:
    BEGIN_COM_MAP(Made)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }
};

template <bool kIds>
void CreateAndEnd(benchmark::State& state)
{
    BenchApartment apartment;
    for (auto _ : state) {
        CComObject<Made<kIds>>* made = nullptr;
        CComObject<Made<kIds>>::CreateInstance(&made);
        made->AddRef();
        benchmark::DoNotOptimize(made);
        made->Release();
    }
}
BENCHMARK(CreateAndEnd<false>)->Name("Create/NoIds")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(CreateAndEnd<true>)->Name("Create/Ids")->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
