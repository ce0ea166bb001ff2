// The unit devices' hot paths against yardsticks in the same run.
//
// Coding: the run-length coding of one 64 KiB row (32 Ki pixel words) against memcpy of the same
// row into a yardstick buffer. Both read every byte of the row once and write their result to
// memory, so the copy is the floor of any pass over the row; the coding must stay within 4x its
// time (at least a quarter of its throughput) for rows of long runs. Rows of random bits (a run
// every two bits, the worst case for the code) are reported beside them. The two are timed in
// alternating rounds on the thread's own clock (bench/Interleaved.h), so load on the machine
// falls on both alike; the figure is the "ratio" counter (coding time over copy time).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Driver/VELDDrv/detail/RunLengthCoder.h"
#include "bench/Interleaved.h"
#include "bench/YardstickBuffers.h"

namespace {

constexpr size_t kRowWords = 32 * 1024;

std::vector<uint16_t> LongRuns()
{
    std::vector<uint16_t> row(kRowWords);
    std::mt19937 rng(7);
    size_t k = 0;
    while (k < row.size()) {
        const size_t length = 8 + rng() % 56;  // runs of 128 to 1008 bits
        const uint16_t value = (rng() & 1) ? 0xFFFF : 0x0000;
        for (size_t j = 0; j < length && k < row.size(); ++j)
            row[k++] = value;
    }
    return row;
}

std::vector<uint16_t> RandomBits()
{
    std::vector<uint16_t> row(kRowWords);
    std::mt19937 rng(11);
    for (auto& w : row)
        w = static_cast<uint16_t>(rng());
    return row;
}

void CodeAgainstCopy(benchmark::State& state, const std::vector<uint16_t>& row)
{
    bench::YardstickPair<uint16_t> copy(row.size());
    std::memcpy(copy.source(), row.data(), row.size() * 2);
    std::vector<uint8_t> coded;
    coded.reserve(row.size() * 16);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 16,
        [&] {
            velddrv::CodeRow(row.data(), row.size(), coded);
            benchmark::DoNotOptimize(coded.data());
        },
        [&] {
            std::memcpy(copy.destination(), copy.source(), row.size() * 2);
            benchmark::DoNotOptimize(copy.destination());
            benchmark::ClobberMemory();
        });
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
}

void BM_CodeRowLongRuns(benchmark::State& state) { CodeAgainstCopy(state, LongRuns()); }
void BM_CodeRowRandomBits(benchmark::State& state) { CodeAgainstCopy(state, RandomBits()); }

BENCHMARK(BM_CodeRowLongRuns)->UseManualTime();
BENCHMARK(BM_CodeRowRandomBits)->UseManualTime();

}  // namespace
