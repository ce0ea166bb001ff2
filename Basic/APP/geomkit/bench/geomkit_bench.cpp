// GeomKit against the work its inner loops cannot avoid, each pair timed in alternating rounds of
// one benchmark (bench/Interleaved.h) on the thread's own clock:
//   FindShortestLine on a uniform 2048 x 2048 zone along the diagonal, one round of fill, search
//   and trace, against a memset of the work zone's bytes: the fill alone must write every byte
//   of the work zone, so the memset is the floor of any round (target: at most 3x).
//   GetSpline of 9998 points on a circle against a bare loop doing the same 101 evaluations of
//   the two cubic polynomials per piece with the same accumulated parameter: the evaluations
//   are what the spline cannot skip, the loop has no tables, no solve and no target (target: at
//   most 2x).
// Run pinned to one core: taskset -c K geomkit_bench --benchmark_repetitions=5, and take the
// median and spread of the "ratio" counter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Basic/APP/geomkit/GeomKit.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraGlobals.h"
#include "bench/Interleaved.h"
#include "bench/YardstickBuffers.h"
#include "platform/com/Activation.h"
#include "testing/TestHome.h"
#include "testing/fwhost/MemoryZoneMover.h"

namespace {

constexpr unsigned int kSide = 2048;
constexpr int kSplinePoints = 9998;

// A new polygon of the coordinate module, as the drawing tools make one.
CComPtr<ICoordPolygon> NewPolygon()
{
    CComPtr<ICoordPolygon> polygon;
    if (FAILED(polygon.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER)))
        std::abort();
    return polygon;
}

void BM_FindShortestLineVsMemset(benchmark::State& state)
{
    CComPtr<MemoryZoneMover> image = MemoryZoneMover::Make(kSide, kSide);
    CComPtr<MemoryZoneMover> work = MemoryZoneMover::Make(kSide, kSide);
    image->FillZone(0x00404040);
    CComPtr<ICoordPolygon> line = NewPolygon();
    const size_t bytes = static_cast<size_t>(kSide) * kSide * sizeof(DWORD);
    std::vector<unsigned char> workBytes(bytes);
    bench::YardstickTarget<unsigned char> target(bytes, workBytes.data());
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            FindShortestLine(image, work, kSide, kSide, CPoint(1, 1), CPoint(kSide - 2, kSide - 2), 2, line);
        },
        [&] {
            std::memset(target.data(), 0x7F, bytes);
            benchmark::ClobberMemory();
        },
        [&] {  // the trace painted the line: give the next search the same uniform zone
            for (unsigned int i = 0; i < kSide; ++i)
                image->At(i, i) = 0x00404040;
        });
    int points = 0;
    line->GetNrOfPoints(&points);
    state.counters["line_points"] = points;
}
BENCHMARK(BM_FindShortestLineVsMemset)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bare evaluation loop: pieces 1 .. m-2 of m = n + 1, 101 or 102 samples each.
double EvaluateOnly(const std::vector<double>& coefficients, int pieces)
{
    const double h = 1.1109999999999998 / (pieces + 2);
    double sink = 0;
    double t = 2.345;
    for (int i = 0; i < pieces; ++i) {
        const double* c = &coefficients[static_cast<size_t>(i % 64) * 8];
        const double step = h * 0.01;
        for (double tau = t; tau <= t + h + step; tau += step) {
            const double u = tau - t;
            sink += c[0] + c[1] * u + c[2] * u * u + c[3] * u * u * u;
            sink += c[4] + c[5] * u + c[6] * u * u + c[7] * u * u * u;
        }
        t += h;
    }
    return sink;
}

void BM_GetSplineVsEvaluation(benchmark::State& state)
{
    std::vector<double> x(kSplinePoints), y(kSplinePoints);
    for (int i = 0; i < kSplinePoints; ++i) {
        const double a = 2 * M_PI * i / kSplinePoints;
        x[static_cast<size_t>(i)] = 60 + 50 * std::cos(a);
        y[static_cast<size_t>(i)] = 60 + 50 * std::sin(a);
    }
    CComPtr<ICoordPolygon> source = NewPolygon();
    source->SetPointBuffersMM(x.data(), y.data(), kSplinePoints, RoundMode_None, 10.0, 10.0);
    CComPtr<ICoordPolygon> target = NewPolygon();
    std::vector<double> coefficients(64 * 8);
    for (size_t i = 0; i < coefficients.size(); ++i)
        coefficients[i] = std::sin(static_cast<double>(i));
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { GetSpline(source, 1, target); },
        [&] { benchmark::DoNotOptimize(EvaluateOnly(coefficients, kSplinePoints - 1)); });
    int points = 0;
    target->GetNrOfPoints(&points);
    state.counters["spline_points"] = points;
}
BENCHMARK(BM_GetSplineVsEvaluation)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // A data root of its own with the coordinate module and a real pool, as a host sets them up.
    testing_support::TestHome home;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 0;
    {
        CComPtr<ICoordPool> pool;
        if (FAILED(com::RegisterServerModule(TARVO_COORDUNIT_SERVER)) ||
            FAILED(pool.CoCreateInstance(CLSID_CoordPool, nullptr, CLSCTX_INPROC_SERVER)))
            return 1;
        DllSetCoordPool(pool);
        benchmark::Initialize(&argc, argv);
        if (!benchmark::ReportUnrecognizedArguments(argc, argv))
            benchmark::RunSpecifiedBenchmarks();
        else
            result = 1;
        benchmark::Shutdown();
        DllReleaseCoordPool();
    }
    ReleaseGIT();
    CoUninitialize();
    return result;
}
