// Line access through the pattern proxy against the same calls straight on the model: ReadLines
// and WriteLines of every line of a 4,000-line model of 16 pixels, through a PatternProxy (the
// model selected once, then one call into the model a line) and on the model itself.
// Interleaved rounds; the figure is the ratio counter.
//   FakePattern, and a real PatternInAnySTA, in the bench's own apartment (target <= 1.1).
//   A real Pattern in the pattern apartment, reached through its proxies (the ratio is reported
//     only, beside the COM layer's round trip: one call of the pattern across apartments against
//     the same call on a pattern of the caller's apartment).
#include <benchmark/benchmark.h>

#include "Includes/PatternProxyItf.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/import/PatternImportHost.h"

namespace {

constexpr int kLines = 4000;
constexpr int kHeight = 16;

struct ProxySetup {
    CComPtr<FakePattern> pattern;
    CComPtr<FakeImageModel> model;
    CComPtr<IPatternProxy> proxy;
};

ProxySetup& Setup()
{
    static ProxySetup* setup = [] {
        bench::UseBenchRoot();
        import_testing::PatternImportHost::Get();  // the real proxy of ImportKit
        auto* made = new ProxySetup;
        made->pattern = FakePattern::Make(1);
        made->pattern->screenInfo = FakeScreenInfo::Make();
        made->pattern->screenInfo->positions[{1, 0}] = 0;
        made->model = FakeImageModel::Make(kLines, kHeight, false, 7);
        made->pattern->containers[0]->models.push_back(CComPtr<IImageModel>(made->model.p));
        made->pattern->containers[0]->screens = 1;
        CoCreateInstance(CLSID_PatternProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IPatternProxy,
                         reinterpret_cast<void**>(&made->proxy));
        if (!made->proxy)
            std::abort();
        made->proxy->SetData(reinterpret_cast<UINT_PTR>(static_cast<IPattern*>(made->pattern)));
        return made;
    }();
    return *setup;
}

// One pass of every line through the proxy (screen 1), and the same pass on the model.
void ProxyPass(IPatternProxy* proxy)
{
    for (int x = 0; x < kLines; ++x) {
        CComPtr<ILineData> line;
        proxy->ReadLines(x, 1, 1, &line);
        proxy->WriteLines(x, 1);
    }
}
void ModelPass(IImageModel* model)
{
    for (int x = 0; x < kLines; ++x) {
        CComPtr<ILineData> line;
        model->ReadLines(x, 1, &line);
        model->WriteLines(x, 1);
    }
}

void BM_ProxyLineAccess(benchmark::State& state)
{
    ProxySetup& s = Setup();
    auto throughProxy = [&] { ProxyPass(s.proxy); };
    auto onModel = [&] { ModelPass(s.model); };
    // The model keeps a log of its accesses; it is emptied between rounds, untimed.
    bench::RunInterleaved<bench::ThreadClock>(state, kLines, throughProxy, onModel, [&] { s.model->log.clear(); });
}
BENCHMARK(BM_ProxyLineAccess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- real patterns

struct RealSetup {
    CComPtr<IPattern> pattern;
    CComPtr<IImageModel> model;  // screen 1's
    CComPtr<IPatternProxy> proxy;
};

// A new design of kLines x kHeight with screen 1 of 256 shades, of the class asked for.
RealSetup& Real(bool otherApartment)
{
    static RealSetup* setups[2] = {};
    RealSetup*& setup = setups[otherApartment ? 1 : 0];
    if (!setup) {
        bench::UseBenchRoot();
        import_testing::PatternImportHost::Get();
        setup = new RealSetup;
        setup->pattern = import_testing::NewPattern(otherApartment ? CLSID_Pattern : CLSID_PatternInAnySTA, kLines,
                                                    kHeight, HalftoneMode_256);
        if (!setup->pattern)
            std::abort();
        setup->model = import_testing::ScreenModel(setup->pattern, 1);
        setup->proxy = import_testing::ProxyOn(setup->pattern);
        if (!setup->model || !setup->proxy)
            std::abort();
    }
    return *setup;
}

void RealLineAccess(benchmark::State& state, bool otherApartment)
{
    RealSetup& s = Real(otherApartment);
    auto throughProxy = [&] { ProxyPass(s.proxy); };
    auto onModel = [&] { ModelPass(s.model); };
    // The wall clock: across apartments the call's work runs on the pattern apartment's thread.
    bench::RunInterleaved<bench::WallClock>(state, 1, throughProxy, onModel);
}

void BM_ProxyLineAccessPatternSameApartment(benchmark::State& state)
{
    RealLineAccess(state, false);
}
void BM_ProxyLineAccessPatternOtherApartment(benchmark::State& state)
{
    RealLineAccess(state, true);
}
BENCHMARK(BM_ProxyLineAccessPatternSameApartment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ProxyLineAccessPatternOtherApartment)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The COM layer's round trip: one getter of the pattern across apartments against the same getter
// on a pattern of the caller's apartment (subject_ns is the round trip's time a call).
void BM_PatternRoundTrip(benchmark::State& state)
{
    RealSetup& other = Real(true);
    RealSetup& same = Real(false);
    char flag = 0;
    bench::RunInterleaved<bench::WallClock>(
        state, kLines, [&] { other.pattern->GetModifiedFlag(&flag); }, [&] { same.pattern->GetModifiedFlag(&flag); });
}
BENCHMARK(BM_PatternRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
