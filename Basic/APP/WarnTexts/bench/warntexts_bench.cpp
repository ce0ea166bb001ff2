// GetWarningString against its yardstick in the same run: a CString built from the very text the
// call returns. Every call that hands out a CString of the text pays that copy, so the ratio is
// what finding the text adds (the string-table look-up in the thread's language). The look-up is
// measured once as the process finds it and once with 200 more environment variables, since the
// user default language comes from the environment and must not be read again per call.
// BM_GetWarningStringVsCString takes the figure in alternating rounds of one benchmark
// (bench/Interleaved.h, on the thread's own time), the large environment in place, so that the
// other processes of a loaded machine fall on neither side; its "ratio" counter is the look-up's
// time over the yardstick's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "Basic/APP/WarnTexts/WarnTexts.h"
#include "bench/Interleaved.h"
#include "platform/mfc/StringTable.h"

namespace {

void BM_GetWarningString(benchmark::State& state)
{
    SetThreadLocale(MAKELCID(0x0407, SORT_DEFAULT));
    for (auto _ : state) {
        CString text = GetWarningString(16);
        benchmark::DoNotOptimize(text.GetLength());
    }
}
BENCHMARK(BM_GetWarningString);

void BM_GetWarningString_LargeEnvironment(benchmark::State& state)
{
    for (int i = 0; i < 200; ++i)
        setenv(("TARVO_BENCH_FILLER_" + std::to_string(i)).c_str(), "some value of a usual length", 1);
    SetThreadLocale(MAKELCID(0x0407, SORT_DEFAULT));
    for (auto _ : state) {
        CString text = GetWarningString(16);
        benchmark::DoNotOptimize(text.GetLength());
    }
    for (int i = 0; i < 200; ++i)
        unsetenv(("TARVO_BENCH_FILLER_" + std::to_string(i)).c_str());
}
BENCHMARK(BM_GetWarningString_LargeEnvironment);

// The yardstick: a CString built from the text that the call above returns.
void BM_CStringFromText(benchmark::State& state)
{
    SetThreadLocale(MAKELCID(0x0407, SORT_DEFAULT));
    CString source = GetWarningString(16);
    const char* text = source;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        CString copy(text);
        benchmark::DoNotOptimize(copy.GetLength());
    }
}
BENCHMARK(BM_CStringFromText);

void BM_GetWarningStringVsCString(benchmark::State& state)
{
    for (int i = 0; i < 200; ++i)
        setenv(("TARVO_BENCH_FILLER_" + std::to_string(i)).c_str(), "some value of a usual length", 1);
    SetThreadLocale(MAKELCID(0x0407, SORT_DEFAULT));
    CString source = GetWarningString(16);
    const char* text = source;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 4096,
        [] {
            CString found = GetWarningString(16);
            benchmark::DoNotOptimize(found.GetLength());
        },
        [&] {
            benchmark::DoNotOptimize(text);
            CString copy(text);
            benchmark::DoNotOptimize(copy.GetLength());
        });
    for (int i = 0; i < 200; ++i)
        unsetenv(("TARVO_BENCH_FILLER_" + std::to_string(i)).c_str());
}
BENCHMARK(BM_GetWarningStringVsCString)->UseManualTime();

}  // namespace
