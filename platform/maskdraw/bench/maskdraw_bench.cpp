// Polygon masks: SetPolygon of a circle of radius 1500 px on a compressed 4000 x 4000 8-bit mask
// (a fake image model over real LineData lines), with a soft edge (In, distance 16, Ellipse) and
// as a hard fill, each against one pass of LineKit's UncompressLine plus CompressLine over all
// 4000 lines of the same mask. The yardstick is what any drawing into a compressed mask must at
// least do for the lines it touches, on the same lines in the same run, so the ratio says how
// much the drawing adds to the codec work (targets: soft edge at most 10 passes, hard fill at
// most 2). Rounds alternate subject and yardstick (bench/Interleaved.h) on the thread's own
// time. Run pinned to one core: taskset -c K maskdraw_bench --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/MaskHarness.h"
#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Includes/CoordPolygonItf.h"
#include "bench/Interleaved.h"
#include "testing/fwhost/FakeImageModel.h"

namespace {

constexpr int kSide = 4000;

struct MaskBench {
    MaskBench()
    {
        masktest::MaskHarness& harness = masktest::MaskHarness::Get();
        if (FAILED(com::RegisterServerModule(TARVO_LINES_SERVER)) ||
            FAILED(com::RegisterServerModule(TARVO_MASKDRAW_SERVER)))
            std::abort();
        FakePattern* pattern = harness.Pattern();
        pattern->rawData->SetResX(1);
        pattern->rawData->SetResY(1);
        pattern->rawData->SetWidthPixel(kSide, 0);
        pattern->rawData->SetHeightPixel(kSide, 0);
        model = FakeImageModel::Make(kSide, kSide, true);
        if (!model)
            std::abort();
        pattern->containers[0]->models.push_back(static_cast<IImageModel*>(model.p));
        CComObject<FakeRepeater>* made = nullptr;
        CComObject<FakeRepeater>::CreateInstance(&made);
        pattern->repeater = made;
        header = harness.NewHeader();
        if (!header || FAILED(header->AddMask(0)))
            std::abort();
        header->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&info));
        if (FAILED(CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordPolygon,
                                    reinterpret_cast<void**>(&circle))) ||
            !info)
            std::abort();
        std::vector<double> xs, ys;
        const double pi = std::acos(-1.0);
        const int points = 2000;
        for (int i = 0; i < points; ++i) {
            xs.push_back(1500 + 1500 * std::cos(2 * pi * i / points));
            ys.push_back(1500 + 1500 * std::sin(2 * pi * i / points));
        }
        circle->SetPointBuffersMM(xs.data(), ys.data(), points, RoundMode_None, 1.0, 1.0);
        pixels.resize(kSide);
    }

    void Draw(unsigned distance, benchmark::State& state)
    {
        if (info->SetPolygon(0, 500, 500, circle, distance, SoftType_Linear, -1, -1, BodyType_Ellipse,
                             PolygonMaskDirection_In, 255, 0, 0) != S_OK)
            state.SkipWithError("SetPolygon failed");
    }

    void CodecPass()
    {
        for (int x = 0; x < kSide; ++x) {
            CComPtr<ILineData> line = model->Line(x);
            void* units = nullptr;
            line->GetLine(&units);
            UncompressLine(static_cast<const uint8_t*>(units), pixels.data(), kSide);
            CompressLine(pixels.data(), kSide, &codecBuffer, &codecUsed, &codecCapacity);
        }
    }

    CComPtr<FakeImageModel> model;
    CComPtr<IMaskInfoHeader> header;
    CComPtr<IMaskInfo> info;
    CComPtr<ICoordPolygon> circle;
    std::vector<uint8_t> pixels;
    uint8_t* codecBuffer = nullptr;
    uint32_t codecUsed = 0;
    uint32_t codecCapacity = 0;
};

MaskBench& Bench()
{
    static MaskBench* bench = new MaskBench();
    return *bench;
}

void BM_SoftEdgeAgainstCodecPass(benchmark::State& state)
{
    MaskBench& bench = Bench();
    bench.Draw(16, state);  // the mask in its steady state before the rounds
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { bench.Draw(16, state); }, [&] { bench.CodecPass(); });
}
BENCHMARK(BM_SoftEdgeAgainstCodecPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_HardFillAgainstCodecPass(benchmark::State& state)
{
    MaskBench& bench = Bench();
    bench.Draw(0, state);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { bench.Draw(0, state); }, [&] { bench.CodecPass(); });
}
BENCHMARK(BM_HardFillAgainstCodecPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
