// The output parameter sets on their hot paths, each against a yardstick in the same run:
//   - save plus load of an engrave set with a 4096-entry graph through a memory archive in
//     Motorola order, against memcpy of the same record bytes plus a 16-bit byte swap of them:
//     the least any reader of a big-endian record of 16-bit values must do, so the ratio shows
//     what the record code adds over moving and swapping the bytes;
//   - GetRasterGraph of 4096 entries plus CoTaskMemFree, against malloc + memcpy + free of the
//     same 8 KB: the copy handed to a caller, without the interface call and the allocator;
//   - the build of a set from the raw data and the settings (through the service locator),
//     reported without a yardstick.
// Subject and yardstick run in alternating rounds of one benchmark, timed on the thread's own
// clock (bench/ThreadTime.h), so that the load of a shared machine falls on neither side; the
// counter "speed" is the yardstick's time over the subject's (the target is a lower bound on
// it). Buffers come from YardstickBuffers.h.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Basic/APP/FileData/rawdata/tests/DesignHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "bench/ThreadTime.h"
#include "bench/YardstickBuffers.h"
#include "platform/com/TaskMem.h"

namespace {

using rawdatatest::DesignHarness;

// Rounds of `round` calls of subject and yardstick, in ABBA order, on the thread clock.
template <class Subject, class Yardstick>
void RunAgainst(benchmark::State& state, int round, Subject&& subject, Yardstick&& yardstick)
{
    auto timeRound = [round](auto& call) {
        const double start = bench::ThreadSeconds();
        for (int i = 0; i < round; ++i)
            call();
        return bench::ThreadSeconds() - start;
    };
    double mine = 0;
    double theirs = 0;
    bool subjectFirst = true;
    for (auto _ : state) {
        if (subjectFirst) {
            mine += timeRound(subject);
            theirs += timeRound(yardstick);
        } else {
            theirs += timeRound(yardstick);
            mine += timeRound(subject);
        }
        subjectFirst = !subjectFirst;
    }
    const double calls = double(state.iterations()) * round;
    if (calls > 0 && mine > 0) {
        state.counters["subject_ns"] = mine * 1e9 / calls;
        state.counters["yardstick_ns"] = theirs * 1e9 / calls;
        state.counters["speed"] = theirs / mine;
    }
}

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
    RunAgainst(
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
BENCHMARK(BM_SaveLoadEngrave4096);

void BM_GetRasterGraph4096(benchmark::State& state)
{
    DesignHarness& design = DesignHarness::Get();
    CComPtr<IOutputParam> set = design.NewSet(20, 4096);
    // malloc hands the yardstick the same block every round: its source sits 2 KiB off that
    // block modulo 4 KiB, as YardstickBuffers.h places every yardstick's buffers.
    const size_t bytes = 4096 * sizeof(uint16_t);
    void* probe = std::malloc(bytes);
    bench::YardstickTarget<uint16_t> source(4096, probe);
    std::free(probe);
    uint16_t* graph = source.data();
    std::fill(graph, graph + 4096, uint16_t{7});
    RunAgainst(
        state, 256,
        [&] {
            int size = 0;
            USHORT* values = nullptr;
            set->GetRasterGraph(&size, &values);
            benchmark::DoNotOptimize(values);
            CoTaskMemFree(values);
        },
        [&] {
            void* copy = std::malloc(bytes);
            std::memcpy(copy, graph, bytes);
            benchmark::DoNotOptimize(copy);
            std::free(copy);
        });
    design.End(set);
}
BENCHMARK(BM_GetRasterGraph4096);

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
