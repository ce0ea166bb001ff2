// The text manager's hot path against its yardstick in the same run (interleaved rounds,
// bench/Interleaved.h; the "ratio" counter is the figure):
//   BM_GetStringVsSingleString   ITextManager::GetString in the manager's apartment against
//                                GetSingleString and the BSTR of its text.
// The manager is built in and made without a settings store (English).
#include <benchmark/benchmark.h>

#include "Basic/TEXT/TextHub/TextManager.h"
#include "bench/Interleaved.h"
#include "platform/texts/TextLibraries.h"
#include "testing/com/StaThread.h"

namespace {

void BM_GetStringVsSingleString(benchmark::State& state)
{
    testing_support::StaThread sta;
    sta.Run([&] {
        CComObject<CTextManager>* made = nullptr;
        CComObject<CTextManager>::CreateInstance(&made);
        CComPtr<ITextManager> manager(made);
        bench::RunInterleaved<bench::ThreadClock>(
            state, 2000,
            [&] {
                BSTR text = nullptr;
                manager->GetString(56, &text);
                SysFreeString(text);
            },
            [] {
                CString single = GetSingleString(56);
                BSTR text = com::BstrFromUtf8(static_cast<const char*>(single));
                SysFreeString(text);
            },
            [] {});
    });
}
BENCHMARK(BM_GetStringVsSingleString)->UseManualTime();

}  // namespace
