// CopyBlockToBuffer of a 150 x 150 overview from a 10,000 x 10,000 8-bit model whose lines are
// cached (a real package of the models' module), against the same nearest-neighbour sampling
// from plain arrays of the lines it reads (target ratio at most 2). Both rounds run interleaved
// on the thread's own clock (bench/Interleaved.h); "ratio" is the stand-in's time over the
// yardstick's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/designinfo/fuzz/AnnotationHarness.h"
#include "Includes/RawDataItf.h"
#include "Includes/RepeaterItf.h"
#include "bench/Interleaved.h"
#include "testing/model/TestPackage.h"

namespace {

using annottest::AnnotationHarness;

constexpr int kSide = 10000;
constexpr int kBlock = 150;

void BM_CopyBlock150Of10000(benchmark::State& state)
{
    auto& h = AnnotationHarness::Get();
    if (FAILED(com::RegisterServerModule(TARVO_LINEWORKS_SERVER)) ||
        FAILED(com::RegisterServerModule(TARVO_REPEATER_SERVER))) {
        state.SkipWithError("modules not registered");
        return;
    }
    CComPtr<FakePattern> pattern = FakePattern::Make();
    CComPtr<IRawData> raw = h.New<IRawData>(CLSID_RawData);
    raw->SetResX(10.0);
    raw->SetResY(10.0);
    raw->SetWidthPixel(kSide, 0);
    raw->SetHeightPixel(kSide, 0);
    pattern->rawData = raw;
    auto files = std::make_unique<modeltest::TestModelContainerRoot>(1, 1, PixmapType_L08Compressed);
    files->OpenFiles();
    CComPtr<IImageModelContainer> package;
    modeltest::MakePackage(package, *files, kSide, kSide);
    USHORT index = 0;
    if (!package || FAILED(package->AddModel(PixmapType_L08Expanded, ModelType_Screen, 0x40, &index))) {
        state.SkipWithError("no model");
        return;
    }
    pattern->packageZero = package;
    CComPtr<IRepeater> repeater = h.New<IRepeater>(CLSID_Repeater);
    CComPtr<IOmbraCreate> create;
    RepeaterCreateInfo info{DropKind_Side, pattern};
    if (!repeater || FAILED(repeater->QueryInterface(IID_IOmbraCreate, reinterpret_cast<void**>(&create))) ||
        FAILED(create->Create(reinterpret_cast<BYTE*>(&info), sizeof info))) {
        state.SkipWithError("no repeater");
        return;
    }
    const double zoom = static_cast<double>(kBlock) / kSide;
    std::vector<BYTE> buffer(kBlock * kBlock);
    auto copy = [&] {
        repeater->CopyBlockToBuffer(0, index, 0, 0, buffer.data(), kBlock, kBlock, 0, 0, kBlock, kBlock, zoom, zoom,
                                    BufferMode_HorizLines_OrgLB);
    };
    copy();  // fills the cache

    // The yardstick's plain arrays: the lines the copy reads, as they are in the model.
    std::vector<std::vector<uint8_t>> lines(kSide);
    for (int i = 0; i < kBlock; ++i)
        lines[static_cast<size_t>(i / zoom)].assign(kSide, 0x40);
    std::vector<BYTE> plain(kBlock * kBlock);
    bench::RunInterleaved<bench::ThreadClock>(state, 1, copy, [&] {
        for (int i = 0; i < kBlock; ++i) {
            const uint8_t* line = lines[static_cast<size_t>(i / zoom)].data();
            for (int j = 0; j < kBlock; ++j)
                plain[static_cast<size_t>((kBlock - 1 - j) * kBlock + i)] = line[static_cast<size_t>(j / zoom)];
        }
        benchmark::DoNotOptimize(plain.data());
    });
    if (buffer != plain)
        state.SkipWithError("the copy differs from the plain sampling");

    repeater.Release();
    pattern->packageZero.Release();
    modeltest::EndPackage(package);
    pattern->rawData.Release();
    h.End(raw);
}
BENCHMARK(BM_CopyBlock150Of10000)->UseManualTime();

}  // namespace
