// The exposer jobs' block layouts against yardsticks in the same run:
//   (a) the ZEB byte transpose (ReorganizeMemoryC) of 160 x 128 000 and 256 x 65 536 blocks,
//       against memcpy of the block's bytes (ratio_memcpy, subject time over memcpy time) and
//       against a plain two-loop transpose measured beside it (ratio_plain);
//   (c) FlexoKOR's nibble packing of three 128 000-byte channel rows, against memcpy of the
//       same bytes (ratio_memcpy).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Station/en8io/ZebTheFiles.h"
#include "Station/hwconf32/Hwconf32.h"
#include "bench/BenchRoot.h"
#include "testing/ports/DeviceName.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void PlainTranspose(const BYTE* block, BYTE* target, DWORD channels, DWORD bytes)
{
    for (DWORD i = 0; i < channels; ++i)
        for (DWORD j = 0; j < bytes; ++j)
            target[static_cast<size_t>(j) * channels + i] = block[static_cast<size_t>(i) * bytes + j];
}

void Setup(const char* device)
{
    bench::UseBenchRoot();
    testing_support::SetDeviceName(device);
}

void BM_ZebTranspose(benchmark::State& state)
{
    Setup("ZEB8000");
    const DWORD channels = static_cast<DWORD>(state.range(0));
    const DWORD bytes = static_cast<DWORD>(state.range(1));
    HDWSETUP_SetSetupValue(42, channels == 256 ? 1 : 0);
    CZebTheFiles job;
    std::vector<BYTE> block(static_cast<size_t>(channels) * bytes);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i * 31 + i / 977);
    std::vector<BYTE> target(block.size());
    std::vector<BYTE> copy(block.size());
    double mine = 0.0;
    double copied = 0.0;
    double plain = 0.0;
    for (auto _ : state) {
        double start = Now();
        job.ReorganizeMemoryC(block.data(), target.data(), channels, bytes);
        benchmark::DoNotOptimize(target.data());
        const double run = Now() - start;
        start = Now();
        std::memcpy(copy.data(), block.data(), block.size());
        benchmark::DoNotOptimize(copy.data());
        const double yard = Now() - start;
        start = Now();
        PlainTranspose(block.data(), copy.data(), channels, bytes);
        benchmark::DoNotOptimize(copy.data());
        plain += Now() - start;
        mine += run;
        copied += yard;
        state.SetIterationTime(run);
    }
    state.counters["ratio_memcpy"] = mine / copied;
    state.counters["ratio_plain"] = mine / plain;
}
BENCHMARK(BM_ZebTranspose)->Args({160, 128000})->Args({256, 65536})->UseManualTime()->Unit(benchmark::kMillisecond);

// The FlexoKOR job in FlexoKOR mode needs a grey file; the packing is measured through a job
// whose mode is forced.
class NibbleJob : public CFlexoKORTheFiles {
public:
    int IsFlexoKorMode() override { return 1; }
};

void BM_FlexoKorNibblePacking(benchmark::State& state)
{
    Setup("GFE8131");
    constexpr DWORD kBytes = 128000;
    NibbleJob job;
    std::vector<BYTE> block(4 * static_cast<size_t>(kBytes));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i * 7);
    std::vector<BYTE> target(2 * static_cast<size_t>(kBytes));
    std::vector<BYTE> copy(3 * static_cast<size_t>(kBytes));
    double mine = 0.0;
    double copied = 0.0;
    for (auto _ : state) {
        double start = Now();
        job.ReorganizeMemoryC(block.data(), target.data(), 4, kBytes);
        benchmark::DoNotOptimize(target.data());
        const double run = Now() - start;
        start = Now();
        std::memcpy(copy.data(), block.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        copied += Now() - start;
        mine += run;
        state.SetIterationTime(run);
    }
    state.counters["ratio_memcpy"] = mine / copied;
}
BENCHMARK(BM_FlexoKorNibblePacking)->UseManualTime();

}  // namespace
