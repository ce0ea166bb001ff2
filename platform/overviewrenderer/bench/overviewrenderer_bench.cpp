// The renderer's 150-pixel overview of a 10,000 x 10,000 8-bit screen model, against reading the
// 150 lines it samples, summing the 150 pixels it samples from each and giving the lines back
// (target ratio at most 1.5). Both
// rounds run interleaved on the thread's own clock (bench/Interleaved.h); "ratio" is the
// renderer's time over the yardstick's.
#include <benchmark/benchmark.h>

#include <vector>

#include "Basic/APP/FileData/designinfo/fuzz/AnnotationHarness.h"
#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/RawDataItf.h"
#include "bench/Interleaved.h"
#include "testing/fwhost/DesignDoubles.h"

namespace {

using annottest::AnnotationHarness;

// Times Render against a bare loop that reads the same lines and pixels without blending, so the
// ratio shows what the renderer adds to the line access.
void BM_Render150Of10000(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<IRawData> raw = h.New<IRawData>(CLSID_RawData);
    raw->SetResX(10.0);
    raw->SetResY(10.0);
    raw->SetWidthPixel(10000, 0);
    raw->SetHeightPixel(10000, 0);
    pattern->rawData = raw;
    CComPtr<FakeColorInfo> colorInfo = FakeColorInfo::Make();
    // Entry 1 is the base colour of screen 1, the screen the model is given below.
    colorInfo->colorways[0]->trcColors[1] = 0x00FF0000;
    pattern->colorInfo = colorInfo;
    pattern->screenInfoHeader = pattern->screenInfo;
    // The key is model position, then package. Without this entry the 8-bit model would have no
    // screen number and Render would skip it, reading no lines at all.
    pattern->screenInfo->screenOfModel[{0, 0}] = 1;
    CComPtr<FakeImageModel> lines = FakeImageModel::Make(10000, 10000, false, 128);
    if (!lines) {
        state.SkipWithError("no model");
        return;
    }
    pattern->containers[0]->models.push_back(CComPtr<IImageModel>(lines.p));
    CComPtr<IOverviewRenderer> renderer = h.New<IOverviewRenderer>(CLSID_OverviewRenderer);
    _ModelPosition positions[] = {{0, 0}};
    renderer->SetSource(pattern, 0, 1, positions);
    std::vector<unsigned int> buffer(150 * 150);
    // The scale is 0.015, so picture index 1 samples design pixel 66 and index 149 samples 9933.
    // The largest index stays below 10000, which is why the yardstick needs no clamp.
    const double scale = 150.0 / 10000;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { renderer->Render(0, 0, buffer.data(), 0, 150, 150, 150, 150, scale, scale); },
        [&] {
            // Uses the renderer's sampling formula on both axes, so both sides touch the same 150
            // x 150 pixels.
            for (unsigned int i = 0; i < 150; ++i) {
                const int x = static_cast<int>(i / scale);
                ILineData* line = nullptr;
                lines->ReadLines(x, 1, &line);
                if (line) {
                    void* data = nullptr;
                    line->GetLine(&data);
                    const auto* pixels = static_cast<const unsigned char*>(data);
                    unsigned int sum = 0;
                    // The null test keeps a line that gives no pixels from being read; its sum
                    // stays 0.
                    for (unsigned int j = 0; pixels && j < 150; ++j)
                        sum += pixels[static_cast<unsigned int>(j / scale)];
                    // Keeps the compiler from dropping the sum, and the pixel reads with it, as
                    // unused.
                    benchmark::DoNotOptimize(sum);
                    line->Release();
                }
                lines->DiscardLines(x, 1);
            }
        },
        [&] { lines->log.clear(); });
    // The pattern lets go of the model, the screen header and the raw data before the harness ends
    // the raw data object.
    pattern->containers[0]->models.clear();
    pattern->screenInfoHeader = nullptr;
    pattern->rawData.Release();
    h.End(raw);
}
// The reported time comes from the values set during the run, not from the library's own timer
// around the loop.
BENCHMARK(BM_Render150Of10000)->UseManualTime();

}  // namespace
