// Line access through the pattern proxy against the same calls straight on the model: ReadLines
// and WriteLines of every line of a 4,000-line model of 16 pixels, through a PatternProxy
// over a FakePattern (the model selected once, then one call into the model a line) and on the
// model itself. Both in the same apartment; interleaved rounds, the figure is the ratio counter
// (target <= 1.1).
#include <benchmark/benchmark.h>

#include "Includes/PatternProxyItf.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "testing/fwhost/FakeImageModel.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/import/ProcessHarness.h"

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
        import_testing::ProcessHarness& harness = import_testing::ProcessHarness::Get();
        // The real proxy of ImportKit, not the harness's double.
        harness.proxyClass->Revoke();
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

void BM_ProxyLineAccess(benchmark::State& state)
{
    ProxySetup& s = Setup();
    auto throughProxy = [&] {
        for (int x = 0; x < kLines; ++x) {
            CComPtr<ILineData> line;
            s.proxy->ReadLines(x, 1, 1, &line);
            s.proxy->WriteLines(x, 1);
        }
    };
    auto onModel = [&] {
        for (int x = 0; x < kLines; ++x) {
            CComPtr<ILineData> line;
            s.model->ReadLines(x, 1, &line);
            s.model->WriteLines(x, 1);
        }
    };
    // The model keeps a log of its accesses; it is emptied between rounds, untimed.
    bench::RunInterleaved<bench::ThreadClock>(state, kLines, throughProxy, onModel, [&] { s.model->log.clear(); });
}
BENCHMARK(BM_ProxyLineAccess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
