// GetWarningString against building a CString from the same text, in one run.
#include <benchmark/benchmark.h>

#include "Basic/APP/WarnTexts/WarnTexts.h"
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

}  // namespace
