// PatternKit's shade colours on the simulation path against the calls they cannot avoid, timed
// in alternating rounds of one benchmark (bench/Interleaved.h) on the thread's own clock:
//   GetRGBArrayFromScreenNr of a 4096-shade screen (the screen's reads, one halftone made, given
//   its colour and given back, 4096 toRGB calls, the packing and the array) against 4096 toRGB
//   calls on one halftone of the same simulation (target: at most 1.2x).
// Run pinned to one core: taskset -c K patternkit_bench --benchmark_repetitions=5, and take the
// median and spread of the "ratio" counter.
#include <benchmark/benchmark.h>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SimulationItf.h"
#include "bench/Interleaved.h"
#include "platform/com/TaskMem.h"
#include "testing/fwhost/FakePattern.h"
#include "testing/fwhost/FakeSimulation.h"

namespace {

constexpr USHORT kShades = 4096;

void BM_ScreenShadesVsToRgb(benchmark::State& state)
{
    CComPtr<FakePattern> pattern = FakePattern::Make(1);
    pattern->overlayCalcMethod = OverlayCalcMethod_Complex;
    pattern->screenInfo->colors[1] = {20, 30, 40};
    pattern->screenInfo->shades[1] = kShades;

    ICOMSimulation* simulation = DllGetSimulation(OverlayCalcMethod_Complex);
    if (!simulation) {
        state.SkipWithError("no simulation");
        return;
    }
    CComPtr<ICOMHalftone> halftone;
    simulation->createHalftone(&halftone);
    float xyz[3] = {20, 30, 40};
    halftone->setXYZ(xyz);
    float sink = 0;
    int count = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            unsigned int* colors = nullptr;
            GetRGBArrayFromScreenNr(pattern, 1, 1, &count, &colors);
            benchmark::DoNotOptimize(colors);
            CoTaskMemFree(colors);
        },
        [&] {
            float rgb[3];
            for (int i = 0; i < kShades; ++i) {
                float* out = rgb;
                halftone->toRGB(i, &out);
                sink += rgb[0];
            }
            benchmark::DoNotOptimize(sink);
        },
        [] {});
    simulation->destroyHalftone(halftone);
    state.counters["shades"] = count;
}
BENCHMARK(BM_ScreenShadesVsToRgb)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 0;
    {
        CComPtr<FakePXMFactoryClass> factory = FakePXMFactoryClass::Make();
        factory->Register();
        benchmark::Initialize(&argc, argv);
        if (!benchmark::ReportUnrecognizedArguments(argc, argv))
            benchmark::RunSpecifiedBenchmarks();
        else
            result = 1;
        benchmark::Shutdown();
        factory->Revoke();
    }
    ReleaseGIT();
    CoUninitialize();
    return result;
}
