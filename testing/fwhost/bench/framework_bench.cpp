// The component kit's hot paths, each beside its yardstick in the same run:
//   Call/Unwrapped vs Call/Wrapped     a trivial method through its interface, plain and under the
//                                      method-body wrapper. One loop template calls both (the same
//                                      virtual call and the same ThrowIfFailed of the result), the
//                                      two bodies sit in one source apart from the loop, so the
//                                      compiler cannot see through either call, and each starts on
//                                      a cache line of its own: the machine code of the two differs
//                                      in the vtable slot alone, so the figures differ by the
//                                      wrapper alone;
//   Inform/Direct vs Inform/MixIn      an event to a no-op observer, called directly and through
//                                      the observer mix-in's InformObservers. The mix-in's call
//                                      is one more virtual call into the object, so
//   Inform/Forwarded                   a hand-written forwarder that makes only that call and
//                                      checks its answer shows the floor of any mix-in;
//   Create/NoIds vs Create/Ids         making and ending an object with the observer mix-in,
//                                      without and with its id from the process-wide table, on
//                                      one thread and on eight.
// Calls of a few nanoseconds move with the clock frequency and the other processes on the core
// from one benchmark to the next, so the figures are taken in alternating rounds of one benchmark
// (bench/Interleaved.h, on the thread's own time): Call/WrappedVsUnwrapped ("ratio" is the
// wrapped call's time over the plain one's), Inform/DirectVsMixIn and Inform/DirectVsForwarded
// ("ratio" is the direct call's time over the mix-in's or the forwarder's: the mix-in's speed as
// a share of the direct call's). Each round is one loop of kRound calls in a function of its own,
// the same loop as the single benchmarks'.
#include <benchmark/benchmark.h>

#include "bench/Interleaved.h"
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

// One loop for both methods: the same call through the interface and the same check of its
// result, so that the two figures differ only by the method-body wrapper inside the method.
template <HRESULT (STDMETHODCALLTYPE IBenchTrivial::*kMethod)(int, int*)>
__attribute__((aligned(64))) void CallTrivial(benchmark::State& state)
{
    IBenchTrivial* itf = MakeTrivial();
    int value = 0;
    for (auto _ : state) {
        HRESULT hr = (itf->*kMethod)(value, &value);
        ThrowIfFailed(hr, itf);
        benchmark::DoNotOptimize(hr);
    }
    benchmark::DoNotOptimize(value);
    itf->Release();
}
BENCHMARK(CallTrivial<&IBenchTrivial::Unwrapped>)->Name("Call/Unwrapped");
BENCHMARK(CallTrivial<&IBenchTrivial::Wrapped>)->Name("Call/Wrapped");

// Calls in one round of the interleaved figures: some 50 us, against which the two reads of the
// thread's clock around a round are small and fall on both sides alike.
constexpr int64_t kRound = 16384;

// A round of the loop of CallTrivial.
template <HRESULT (STDMETHODCALLTYPE IBenchTrivial::*kMethod)(int, int*)>
__attribute__((noinline, aligned(64))) void CallRound(IBenchTrivial* itf, int& value)
{
    for (int64_t i = 0; i < kRound; ++i) {
        HRESULT hr = (itf->*kMethod)(value, &value);
        ThrowIfFailed(hr, itf);
        benchmark::DoNotOptimize(hr);
    }
}

void CallWrappedVsUnwrapped(benchmark::State& state)
{
    IBenchTrivial* itf = MakeTrivial();
    int wrapped = 0;
    int unwrapped = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { CallRound<&IBenchTrivial::Wrapped>(itf, wrapped); },
        [&] { CallRound<&IBenchTrivial::Unwrapped>(itf, unwrapped); });
    benchmark::DoNotOptimize(wrapped + unwrapped);
    itf->Release();
}
BENCHMARK(CallWrappedVsUnwrapped)->Name("Call/WrappedVsUnwrapped")->UseManualTime();

// The objects of the Inform benchmarks: a no-op observer, an object with the observer mix-in
// and a hand-written forwarder between the two, in the benchmark thread's apartment. With
// `registered` the observer is the process-wide one while the object is made, so that the
// mix-in forwards to it.
struct InformObjects {
    explicit InformObjects(bool registered)
    {
        if (registered)
            DllSetObserver(observer);
        observed = MakeObservable();
        if (registered)
            DllReleaseObserver();
        forwarder = MakeForwarder(observer, observed);
    }
    ~InformObjects()
    {
        forwarder->Release();
        observed->Release();
        observer->Release();
    }
    InformObjects(const InformObjects&) = delete;
    InformObjects& operator=(const InformObjects&) = delete;

    BenchApartment apartment;
    IObserver* observer = MakeNoOpObserver();
    IObserving* observed = nullptr;
    IBenchForwarder* forwarder = nullptr;
};

void InformDirect(benchmark::State& state)
{
    InformObjects objects(false);
    unsigned short screen = 1;
    for (auto _ : state) {
        HRESULT hr = objects.observer->InformObservers(objects.observed, ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(InformDirect)->Name("Inform/Direct");

// The floor of the line below: a hand-written forwarder that makes the mix-in's one call into the
// observer and checks its answer, nothing else.
void InformForwarded(benchmark::State& state)
{
    InformObjects objects(false);
    unsigned short screen = 1;
    for (auto _ : state) {
        HRESULT hr = objects.forwarder->Inform(ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(InformForwarded)->Name("Inform/Forwarded");

void InformMixIn(benchmark::State& state)
{
    InformObjects objects(true);
    unsigned short screen = 1;
    for (auto _ : state) {
        HRESULT hr = objects.observed->InformObservers(ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(InformMixIn)->Name("Inform/MixIn");

// Rounds of the loops of Inform/Direct, Inform/Forwarded and Inform/MixIn.
__attribute__((noinline, aligned(64))) void InformDirectRound(IObserver* observer, IObserving* observed)
{
    unsigned short screen = 1;
    for (int64_t i = 0; i < kRound; ++i) {
        HRESULT hr = observer->InformObservers(observed, ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}

__attribute__((noinline, aligned(64))) void InformForwardedRound(IBenchForwarder* forwarder)
{
    unsigned short screen = 1;
    for (int64_t i = 0; i < kRound; ++i) {
        HRESULT hr = forwarder->Inform(ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}

__attribute__((noinline, aligned(64))) void InformMixInRound(IObserving* observed)
{
    unsigned short screen = 1;
    for (int64_t i = 0; i < kRound; ++i) {
        HRESULT hr = observed->InformObservers(ObserverEvent_AddScreen, &screen, 2);
        benchmark::DoNotOptimize(hr);
    }
}

// The direct call is the subject here, so that "ratio" is the mix-in's (or the forwarder's)
// speed as a share of the direct call's.
void InformDirectVsMixIn(benchmark::State& state)
{
    InformObjects objects(true);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { InformDirectRound(objects.observer, objects.observed); },
        [&] { InformMixInRound(objects.observed); });
}
BENCHMARK(InformDirectVsMixIn)->Name("Inform/DirectVsMixIn")->UseManualTime();

void InformDirectVsForwarded(benchmark::State& state)
{
    InformObjects objects(false);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { InformDirectRound(objects.observer, objects.observed); },
        [&] { InformForwardedRound(objects.forwarder); });
}
BENCHMARK(InformDirectVsForwarded)->Name("Inform/DirectVsForwarded")->UseManualTime();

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
