// The pattern object's hot paths, each against its yardstick in the same run (bench/Interleaved.h;
// "ratio" is the subject's time over the yardstick's):
//   - GetMarkColor through a Pattern proxy, against a call with one out value through the proxy of
//     a thread probe living in the same pattern apartment: the bare cross-apartment round trip
//     (target at most 1.2);
//   - GetRawData and Release inside the apartment, against a virtual call that hands out an
//     AddRef'ed pointer and its Release (at most 2);
//   - SetMarkColor (three notifications, one no-op sink), against three InformObservers calls on
//     the pattern's observing mix-in (at most 1.5);
//   - creating and ending a PatternInAnySTA, against creating and ending its six sub-objects
//     directly (at most 1.3);
//   - creating and ending a Pattern from another apartment, against the same PatternInAnySTA
//     work: "added_ns" is the cost of the posted request and the marshalling;
//   - the apartment thread's first start and a restart after it stopped (reported only:
//     "start_ns" is the first creation less a creation on a running thread).
// One process-wide host made on first use (its own data root, the host's services, the design
// modules registered); every benchmark runs on the main thread, in its single-threaded apartment.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "Defines/AtlExt.h"
#include "Includes/DesignInfoItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/VectorObjListItf.h"
#include "bench/Interleaved.h"
#include "testing/TestHome.h"
#include "testing/fwhost/PatternTesting.h"

namespace {

using patterntest::DesignDocCanUnloadNow;
using patterntest::EndPattern;
using patterntest::MakePattern;
using patterntest::PatternHost;
using patterntest::ProbeIn;
using patterntest::WaitUntil;

struct Harness {
    Harness() : home(std::make_unique<testing_support::TestHome>()), host(std::make_unique<PatternHost>()) {}
    std::unique_ptr<testing_support::TestHome> home;
    std::unique_ptr<PatternHost> host;
};

// Never destroyed: at exit the apartment and the class objects are gone before static objects
// would be ended.
Harness& TheHarness()
{
    static Harness* harness = new Harness();
    return *harness;
}

// The observer double records every call: its record is emptied between iterations.
void ClearObserverCalls()
{
    TheHarness().host->host.observer->ClearCalls();
}

// A sink that ignores every notification.
class NoopSink : public CComObjectRootEx<CComSingleThreadModel>, public IObserverSink {
public:
    BEGIN_COM_MAP(NoopSink)
    COM_INTERFACE_ENTRY(IObserverSink)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE GetObserverID(ULONG* u_pulObserverID) override
    {
        *u_pulObserverID = 0x5EED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }
    virtual ~NoopSink() = default;
};

// The yardstick of GetRawData: a virtual call that hands out an AddRef'ed member.
struct Holder {
    virtual ~Holder() = default;
    virtual HRESULT Get(IRawData** out);
    CComPtr<IRawData> member;
};
__attribute__((noinline)) HRESULT Holder::Get(IRawData** out)
{
    if (!out)
        return E_POINTER;
    *out = member;
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

// True once no apartment thread runs (or the module is not loaded yet).
bool ThreadStopped()
{
    return WaitUntil([] { return DesignDocCanUnloadNow() != S_FALSE; }, 10000);
}

void BM_ApartmentStart(benchmark::State& state)
{
    TheHarness();
    double first = 0, warm = 0, restart = 0;
    int restarts = 0;
    for (auto _ : state) {
        if (!ThreadStopped()) {
            state.SkipWithError("the apartment thread did not stop");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        CComPtr<IPattern> a = MakePattern(CLSID_Pattern);
        const double made = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        CComPtr<IPattern> b = MakePattern(CLSID_Pattern);
        const double again = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!a || !b) {
            state.SkipWithError("no pattern");
            return;
        }
        EndPattern(b);
        EndPattern(a);
        if (first == 0) {
            first = made;
        } else {
            restart += made;
            ++restarts;
        }
        warm += again;
        state.SetIterationTime(made);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_start_ns"] = (first - warm / n) * 1e9;
    if (restarts)
        state.counters["restart_ns"] = (restart / restarts - warm / n) * 1e9;
    state.counters["warm_creation_ns"] = warm / n * 1e9;
}
// First: the thread has never run before it.
BENCHMARK(BM_ApartmentStart)->UseManualTime()->Iterations(50);

void BM_GetMarkColorThroughProxy(benchmark::State& state)
{
    TheHarness();
    CComPtr<IPattern> pattern = MakePattern(CLSID_Pattern);
    CComPtr<IFwThreadProbe> probe = pattern ? ProbeIn(pattern) : nullptr;
    if (!probe) {
        state.SkipWithError("no pattern or probe");
    } else {
        UINT mark = 0;
        DWORD thread = 0;
        bench::RunInterleaved(
            state, 200, [&] { benchmark::DoNotOptimize(pattern->GetMarkColor(&mark)); },
            [&] { benchmark::DoNotOptimize(probe->GetCallThread(&thread)); });
    }
    probe.Release();
    if (pattern)
        EndPattern(pattern);
    ThreadStopped();  // serves the apartment's last calls to this one until the thread has ended
}
BENCHMARK(BM_GetMarkColorThroughProxy)->UseManualTime();

void BM_GetRawDataInApartment(benchmark::State& state)
{
    TheHarness();
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    Holder holder;
    if (pattern)
        pattern->GetRawData(&holder.member);
    if (!holder.member) {
        state.SkipWithError("no pattern");
    } else {
        Holder* yardstick = &holder;
        benchmark::DoNotOptimize(yardstick);
        bench::RunInterleaved<bench::ThreadClock>(
            state, 10000,
            [&] {
                IRawData* raw = nullptr;
                benchmark::DoNotOptimize(pattern->GetRawData(&raw));
                raw->Release();
            },
            [&] {
                IRawData* raw = nullptr;
                benchmark::DoNotOptimize(yardstick->Get(&raw));
                raw->Release();
            });
    }
    holder.member.Release();
    if (pattern)
        EndPattern(pattern);
}
BENCHMARK(BM_GetRawDataInApartment)->UseManualTime();

void BM_SetMarkColor(benchmark::State& state)
{
    TheHarness();
    CComPtr<IPattern> pattern = MakePattern(CLSID_PatternInAnySTA);
    CComPtr<IObserving> observing;
    CComObject<NoopSink>* sink = nullptr;
    CComObject<NoopSink>::CreateInstance(&sink);
    CComPtr<IObserverSink> sinkRef(sink);
    if (pattern)
        pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing));
    if (!observing || FAILED(observing->AddObserver(sinkRef))) {
        state.SkipWithError("no pattern or observer");
    } else {
        UINT mark = 1;
        UINT payload = 0;
        bench::RunInterleaved<bench::ThreadClock>(
            state, 1000, [&] { benchmark::DoNotOptimize(pattern->SetMarkColor(++mark)); },
            [&] {
                observing->InformObservers(ObserverEvent_BeforeDocChanged, nullptr, 0);
                payload = ++mark;
                observing->InformObservers(ObserverEvent_MarkColorChanged, &payload, sizeof payload);
                benchmark::DoNotOptimize(observing->InformObservers(ObserverEvent_DocChanged, nullptr, 0));
            },
            ClearObserverCalls);
        observing->RemoveObserver(sinkRef);
    }
    observing.Release();
    ClearObserverCalls();
    if (pattern)
        EndPattern(pattern);
}
BENCHMARK(BM_SetMarkColor)->UseManualTime();

// The six sub-objects a pattern makes, made and ended the way it does.
void SixSubObjects(IPattern* owner)
{
    CComPtr<IRawData> rawData;
    CComPtr<IPolygonTag> polygonTag;
    CComPtr<IAutoCutTag> autoCutTag;
    CComPtr<ILyrEmbeddedProfile> profile;
    CComPtr<IVectorObjList> vectorObjList;
    CComPtr<ILyrEmbeddedObjList> embeddedObjList;
    rawData.CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER);
    polygonTag.CoCreateInstance(CLSID_PolygonTag, nullptr, CLSCTX_INPROC_SERVER);
    autoCutTag.CoCreateInstance(CLSID_AutoCutTag, nullptr, CLSCTX_INPROC_SERVER);
    profile.CoCreateInstance(CLSID_LyrEmbeddedProfile, nullptr, CLSCTX_INPROC_SERVER);
    VectorObjListCreateInfo vectorInfo{};
    vectorInfo.pattern = owner;
    CreateTemplateComponent(vectorObjList, CLSID_VectorObjList, &vectorInfo);
    LyrEmbeddedObjListCreateInfo embeddedInfo{};
    embeddedInfo.pattern = owner;
    CreateTemplateComponent(embeddedObjList, CLSID_LyrEmbeddedObjList, &embeddedInfo);
    rawData->SetPattern(owner);
    DestroyAndFinalRelease(embeddedObjList);
    DestroyAndFinalRelease(vectorObjList);
    DestroyAndFinalRelease(rawData);
}

void MakeAndEnd(REFCLSID clsid)
{
    CComPtr<IPattern> pattern = MakePattern(clsid);
    EndPattern(pattern);
}

void BM_CreateAndEndPatternInAnySTA(benchmark::State& state)
{
    TheHarness();
    CComPtr<FakePattern> owner = FakePattern::Make(1);
    try {
        bench::RunInterleaved<bench::ThreadClock>(
            state, 20, [&] { MakeAndEnd(CLSID_PatternInAnySTA); }, [&] { SixSubObjects(owner); },
            ClearObserverCalls);
    } catch (COmbraException* e) {
        state.SkipWithError("a sub-object failed");
        e->Delete();
    }
    ClearObserverCalls();
}
BENCHMARK(BM_CreateAndEndPatternInAnySTA)->UseManualTime();

void BM_CreateAndEndPatternFromAnotherApartment(benchmark::State& state)
{
    TheHarness();
    // A pattern kept alive keeps the apartment thread running.
    HRESULT hr = S_OK;
    CComPtr<IPattern> keeper = MakePattern(CLSID_Pattern, &hr);
    if (!keeper) {
        state.SkipWithError(("no pattern: " + std::to_string(hr)).c_str());
        return;
    }
    bench::RunInterleaved(
        state, 20, [&] { MakeAndEnd(CLSID_Pattern); }, [&] { MakeAndEnd(CLSID_PatternInAnySTA); },
        ClearObserverCalls);
    state.counters["added_ns"] = state.counters["subject_ns"] - state.counters["yardstick_ns"];
    EndPattern(keeper);
    ThreadStopped();
    ClearObserverCalls();
}
BENCHMARK(BM_CreateAndEndPatternFromAnotherApartment)->UseManualTime();

}  // namespace
