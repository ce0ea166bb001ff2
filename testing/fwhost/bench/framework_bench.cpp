// The component kit's hot paths, each beside its yardstick:
//   Call/Unwrapped vs Call/Wrapped     a trivial method through its interface, plain and under the
//                                      method-body wrapper with the caller's ThrowIfFailed;
//   Inform/Direct vs Inform/MixIn      an event to a no-op observer, called directly and through
//                                      the observer mix-in's InformObservers;
//   Create/NoIds vs Create/Ids         making and ending an object with the observer mix-in,
//                                      without and with its id from the process-wide table, on
//                                      one thread and on eight.
#include <benchmark/benchmark.h>

#include "Defines/ObserverItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/TDErrorImpl.h"
#include "com/AtlCom.h"

namespace {

struct IBenchTrivial : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Unwrapped(int value, int* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Wrapped(int value, int* result) = 0;
};
DEFINE_INTERFACE_IID(IBenchTrivial, "A46697E0-594C-44F9-936E-BC27A8BC12FF")

class Trivial : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl, public IBenchTrivial {
public:
    BEGIN_COM_MAP(Trivial)
    COM_INTERFACE_ENTRY(IBenchTrivial)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Unwrapped(int value, int* result) override
    {
        *result = value + 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Wrapped(int value, int* result) override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] { *result = value + 1; });
    }
};

template <class T>
CComPtr<T> Make()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    return CComPtr<T>(made);
}

void CallUnwrapped(benchmark::State& state)
{
    CComPtr<Trivial> object = Make<Trivial>();
    IBenchTrivial* itf = object;
    benchmark::DoNotOptimize(itf);
    int value = 0;
    for (auto _ : state) {
        HRESULT hr = itf->Unwrapped(value, &value);
        benchmark::DoNotOptimize(hr);
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(CallUnwrapped)->Name("Call/Unwrapped");

void CallWrapped(benchmark::State& state)
{
    CComPtr<Trivial> object = Make<Trivial>();
    IBenchTrivial* itf = object;
    benchmark::DoNotOptimize(itf);
    int value = 0;
    for (auto _ : state)
        ThrowIfFailed(itf->Wrapped(value, &value), itf);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(CallWrapped)->Name("Call/Wrapped");

// An observer that does nothing.
class NoOpObserver : public CComObjectRootEx<CComSingleThreadModel>, public IObserver {
public:
    BEGIN_COM_MAP(NoOpObserver)
    COM_INTERFACE_ENTRY(IObserver)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE AddObserver(IObserving*, IObserverSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveObserver(IObserving*, IObserverSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InformObservers(IObserving*, _EObserverEvent, void*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableObserver(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisableObserver(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateArming(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Disarm(IObserving*, _EObserverEvent, void*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveAllObservers(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TryRemoveObserver(IObserving*, IObserverSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CopyObservers(IObserving*, ULONG) override { return S_OK; }
};

template <bool kIds>
class Observable : public CComObjectRootEx<CComSingleThreadModel>,
                   public ITDErrorImpl,
                   public IObservingImpl<Observable<kIds>, kIds> {
public:
    BEGIN_COM_MAP(Observable)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }
};

void InformDirect(benchmark::State& state)
{
    CComPtr<NoOpObserver> observer = Make<NoOpObserver>();
    CComPtr<Observable<true>> object = Make<Observable<true>>();
    IObserver* itf = observer;
    IObserving* observed = object;
    benchmark::DoNotOptimize(itf);
    unsigned short screen = 1;
    for (auto _ : state) {
        HRESULT hr = itf->InformObservers(observed, ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(InformDirect)->Name("Inform/Direct");

void InformMixIn(benchmark::State& state)
{
    CComPtr<NoOpObserver> observer = Make<NoOpObserver>();
    DllSetObserver(observer);
    CComPtr<Observable<true>> object = Make<Observable<true>>();
    DllReleaseObserver();
    IObserving* observed = object;
    benchmark::DoNotOptimize(observed);
    unsigned short screen = 1;
    for (auto _ : state) {
        HRESULT hr = observed->InformObservers(ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(InformMixIn)->Name("Inform/MixIn");

template <bool kIds>
void CreateAndEnd(benchmark::State& state)
{
    for (auto _ : state) {
        CComObject<Observable<kIds>>* made = nullptr;
        CComObject<Observable<kIds>>::CreateInstance(&made);
        made->AddRef();
        benchmark::DoNotOptimize(made);
        made->Release();
    }
}
BENCHMARK(CreateAndEnd<false>)->Name("Create/NoIds")->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(CreateAndEnd<true>)->Name("Create/Ids")->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
