// The output parameter sets on their hot paths, each against a yardstick in the same run:
//   - save plus load of an engrave set with a 4096-entry graph through a memory archive in
//     Motorola order, against memcpy of the same record bytes plus a 16-bit byte swap of them:
//     the least any reader of a big-endian record of 16-bit values must do, so the ratio shows
//     what the record code adds over moving and swapping the bytes;
//   - GetRasterGraph of 4096 entries plus CoTaskMemFree, against malloc + memcpy + free of the
//     same 8 KB: the copy handed to a caller, without the interface call and the allocator;
//   - the build of a set from the raw data and the settings (through the service locator),
//     reported without a yardstick.
// Subject and yardstick run interleaved (bench/Interleaved.h), buffers from YardstickBuffers.h.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Basic/APP/FileData/rawdata/tests/DesignHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "bench/Interleaved.h"
#include "bench/YardstickBuffers.h"
#include "platform/com/TaskMem.h"

namespace {

using rawdatatest::DesignHarness;

void BM_SaveLoadEngrave4096(benchmark::State& state)
{
    DesignHarness& design = DesignHarness::Get();
    design.pattern->screenInfo->shades[1] = 4096;
    CComPtr<IOutputParam> set = design.NewSet(20, 4096);
    CComPtr<ITagObject> tag;
    set->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    CBinFileArchiver archive;
    archive.Open("", FileService_MemFile, 0);
    archive.SetIntel(false);
    tag->SaveTagObjAt_COM(&archive, 0);
    const size_t bytes = static_cast<size_t>(archive.GetLength());
    bench::YardstickPair<uint16_t> pair((bytes + 1) / 2);
    archive.Seek(0, 0, false);
    archive.LoadBuffer(reinterpret_cast<char*>(pair.source()), static_cast<UINT>(bytes));
    bench::RunInterleaved(
        state, 64,
        [&] {
            tag->SaveTagObjAt_COM(&archive, 0);
            tag->LoadTagObjFrom_COM(&archive, 0);
        },
        [&] {
            uint16_t* to = pair.destination();
            std::memcpy(to, pair.source(), bytes);
            for (size_t i = 0; i < pair.size(); ++i)
                to[i] = static_cast<uint16_t>(to[i] << 8 | to[i] >> 8);
            benchmark::DoNotOptimize(to);
            benchmark::ClobberMemory();
        });
    design.End(set);
}
BENCHMARK(BM_SaveLoadEngrave4096)->UseManualTime();

void BM_GetRasterGraph4096(benchmark::State& state)
{
    DesignHarness& design = DesignHarness::Get();
    CComPtr<IOutputParam> set = design.NewSet(20, 4096);
    std::vector<uint16_t> graph(4096, 7);
    bench::RunInterleaved(
        state, 256,
        [&] {
            int size = 0;
            USHORT* values = nullptr;
            set->GetRasterGraph(&size, &values);
            benchmark::DoNotOptimize(values);
            CoTaskMemFree(values);
        },
        [&] {
            void* copy = std::malloc(graph.size() * sizeof(uint16_t));
            std::memcpy(copy, graph.data(), graph.size() * sizeof(uint16_t));
            benchmark::DoNotOptimize(copy);
            std::free(copy);
        });
    design.End(set);
}
BENCHMARK(BM_GetRasterGraph4096)->UseManualTime();

void BM_BuildEngraveSet(benchmark::State& state)
{
    DesignHarness& design = DesignHarness::Get();
    CComPtr<IOutputParam> set = design.NewSet(20, 256);
    for (auto _ : state)
        benchmark::DoNotOptimize(set->SetDefaultFromRawData());
    design.End(set);
}
BENCHMARK(BM_BuildEngraveSet);

}  // namespace
