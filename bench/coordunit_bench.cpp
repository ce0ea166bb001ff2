// CoordUnit's hot paths against yardsticks on the same data in the same run: the inside test on
// a 1,000-point star against a plain even-odd loop over doubles, the multi-column scan of a
// 5,000-point outline against a plain per-column loop over all edges, and the pool's loan
// against creating a pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchRoot.h"
#include "Includes/CoordItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"

namespace {

struct Host {
    CComPtr<ICoordPool> pool;
    Host()
    {
        bench::UseBenchRoot();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        com::RegisterServerModule(TARVO_COORDUNIT_SERVER);
        pool.CoCreateInstance(CLSID_CoordPool, nullptr, CLSCTX_INPROC_SERVER);
        DllSetCoordPool(pool);
    }
};

Host& TheHost()
{
    static Host* host = new Host();
    return *host;
}

struct Star {
    std::vector<double> x, y;
    CComPtr<ICoordPolygon> polygon;
    explicit Star(int n, double res)
    {
        TheHost();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> radius(20, 40);
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            const double r = radius(rng);
            x.push_back(50 + r * std::cos(a));
            y.push_back(50 + r * std::sin(a));
        }
        polygon.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER);
        polygon->SetPointBuffersMM(x.data(), y.data(), static_cast<unsigned>(n), RoundMode_FP, res, res);
        unsigned size = 0;
        double* mm = nullptr;
        polygon->GetPointBufferMMX(&size, &mm);
        std::copy(mm, mm + size, x.begin());
        CoTaskMemFree(mm);
        polygon->GetPointBufferMMY(&size, &mm);
        std::copy(mm, mm + size, y.begin());
        CoTaskMemFree(mm);
    }
};

void BM_IsPointInside(benchmark::State& state)
{
    static Star star(1000, 10);
    CComPtr<ICoordPair> pair;
    DllGetCoordPairSetRes(&pair, __FILE__, __LINE__, 10, 10);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> at(10, 90);
    for (auto _ : state) {
        pair->SetMM(at(rng), at(rng));
        char inside = 0;
        star.polygon->IsPointInside(pair, &inside);
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_IsPointInside);

void BM_EvenOddYardstick(benchmark::State& state)
{
    static Star star(1000, 10);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> at(10, 90);
    const size_t n = star.x.size();
    for (auto _ : state) {
        const double px = at(rng), py = at(rng);
        bool inside = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if ((star.y[i] > py) != (star.y[j] > py) &&
                px < (star.x[j] - star.x[i]) * (py - star.y[i]) / (star.y[j] - star.y[i]) + star.x[i])
                inside = !inside;
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_EvenOddYardstick);

void BM_MultiColumns(benchmark::State& state)
{
    static Star outline(5000, 20);
    int* buffer = nullptr;
    int* perRow = nullptr;
    int capacity = 0, perRowCapacity = 0, rows = 0, total = 0, with = 0;
    for (auto _ : state) {
        outline.polygon->CalcMultiInterSectionsX(600, 2599, &buffer, &capacity, &perRow, &perRowCapacity, &rows,
                                                 &total, &with, 1);
        benchmark::DoNotOptimize(total);
    }
    CoTaskMemFree(buffer);
    CoTaskMemFree(perRow);
}
BENCHMARK(BM_MultiColumns)->Unit(benchmark::kMillisecond);

void BM_PerColumnYardstick(benchmark::State& state)
{
    static Star outline(5000, 20);
    const size_t n = outline.x.size();
    std::vector<int> values;
    for (auto _ : state) {
        values.clear();
        for (int column = 600; column <= 2599; ++column) {
            const size_t first = values.size();
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                double ax = outline.x[i] * 20, ay = outline.y[i] * 20, bx = outline.x[j] * 20, by = outline.y[j] * 20;
                if (ax > bx) {
                    std::swap(ax, bx);
                    std::swap(ay, by);
                }
                if (ax < column && column < bx)
                    values.push_back(static_cast<int>(std::lround(ay + (by - ay) * (column - ax) / (bx - ax))));
            }
            std::sort(values.begin() + static_cast<std::ptrdiff_t>(first), values.end());
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_PerColumnYardstick)->Unit(benchmark::kMillisecond);

void BM_PoolLoan(benchmark::State& state)
{
    TheHost();
    std::vector<CComPtr<ICoordPair>> held(19);  // 20 pairs in the pool, the last one free
    for (auto& pair : held)
        DllGetCoordPair(&pair, __FILE__, __LINE__);
    for (auto _ : state) {
        CComPtr<ICoordPair> pair;
        DllGetCoordPair(&pair, __FILE__, __LINE__);
        benchmark::DoNotOptimize(pair.p);
    }
}
BENCHMARK(BM_PoolLoan);

void BM_CreatePairYardstick(benchmark::State& state)
{
    TheHost();
    for (auto _ : state) {
        CComPtr<ICoordPair> pair;
        pair.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER);
        benchmark::DoNotOptimize(pair.p);
    }
}
BENCHMARK(BM_CreatePairYardstick);

}  // namespace
