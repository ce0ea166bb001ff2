// Hot paths of the board library against yardsticks in the same run:
//   (a) an emulated RXA7000_DoOneRow of a 128000-pixel bit row with TIFF output, against
//       libtiff's TIFFWriteScanline of the same 128000-byte line into a PackBits file (the
//       emulation writes the same picture through the same library);
//   (b) ASM_BitByteCodierungPX, 16000 bytes to 128000 pixels, against memcpy of 128000 bytes
//       (the expansion writes as many bytes as the copy, from an eighth of the input);
//   (c) ASM_ByteBitCodierungLL and back with ASM_BitByteCodierungLL, mean run 16 (8000 runs),
//       against memcpy of the row: both read and write the row once each way. Its floor is
//       FloorStorePerRun: the stores no run-length round trip can do without, one code byte
//       per run and one 32-byte fill at every run's place, with nothing computed; beside it,
//       BoundaryMasks is the reading the coder cannot skip (see BM_RunLengthRatios);
//   (d) the hardware transfer of one row on the port simulator, against a bare loop making the
//       same backend calls.
// The memcpy buffers come from bench/YardstickBuffers.h, so the copy runs at its usual speed
// instead of the slow case of buffers a few bytes apart modulo 4 KiB.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "bench/BenchRoot.h"
#include "bench/ThreadTime.h"
#include "bench/YardstickBuffers.h"
#include "testing/ports/PortSimulator.h"
#include "Station/card7000/RXA7000.h"
#include "Station/card7000/detail/Ports.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Path.h"

namespace {

constexpr int kPixels = 128000;
constexpr int kWords = kPixels / 16;
constexpr int kLinesPerFile = 256;

// Pixels (one byte each, non-zero set) in runs of 1 to 31, mean 16.
std::vector<BYTE> RunPixels()
{
    std::mt19937 random(7);
    std::vector<BYTE> pixels(kPixels);
    bool set = false;
    for (size_t i = 0; i < pixels.size();) {
        const size_t run = 1 + random() % 31;
        for (size_t j = 0; j < run && i < pixels.size(); ++j)
            pixels[i++] = set ? 1 : 0;
        set = !set;
    }
    return pixels;
}

std::vector<WORD> BitRow()
{
    const std::vector<BYTE> pixels = RunPixels();
    std::vector<BYTE> packed(kPixels / 8);
    ASM_ByteBitCodierungPX(pixels.data(), packed.data(), kPixels);
    std::vector<WORD> words(kWords);
    std::memcpy(words.data(), packed.data(), packed.size());
    return words;
}

int Move(int, int, int) { return 1; }

RXAEngraveParams BitParams()
{
    RXAEngraveParams params{};
    params.outputRowLength = kPixels;
    params.repeatRowLength = kPixels;
    params.pulseParameter = 100e-6;
    params.speed = 2.0;
    return params;
}

void BM_EmulatedRowWithTiff(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim;
    CARD7000_CreateCardObjects();
    CARD7000_SetEmulation(1);
    RXA7000_GravurVorbereiten(BitParams());
    std::vector<WORD> row = BitRow();
    int lines = 0;
    RXA7000_OpenTIFFFiles(kLinesPerFile, kPixels, 1, 10.0, 10.0);
    for (auto _ : state) {
        if (lines == kLinesPerFile) {
            state.PauseTiming();
            RXA7000_CloseTIFFFiles(1);
            RXA7000_OpenTIFFFiles(kLinesPerFile, kPixels, 1, 10.0, 10.0);
            lines = 0;
            sim.ClearEvents();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(RXA7000_DoOneRow(row.data(), kWords, 0, 8, 0, Move));
        ++lines;
    }
    RXA7000_CloseTIFFFiles(1);
    CARD7000_DeleteCardObjects();
    ASM_SetEmulation(0);
}
BENCHMARK(BM_EmulatedRowWithTiff);

TIFF* OpenYardstick(const std::filesystem::path& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kPixels));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kLinesPerFile));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    return tif;
}

void BM_Yardstick_TiffWriteScanline(benchmark::State& state)
{
    const std::filesystem::path path = bench::UseBenchRoot().root / "yardstick.tif";
    std::vector<BYTE> line = RunPixels();
    for (BYTE& b : line)
        b = b ? 0 : 255;
    TIFF* tif = OpenYardstick(path);
    uint32_t row = 0;
    for (auto _ : state) {
        if (row == kLinesPerFile) {
            state.PauseTiming();
            TIFFClose(tif);
            tif = OpenYardstick(path);
            row = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(TIFFWriteScanline(tif, line.data(), row++, 0));
    }
    TIFFClose(tif);
}
BENCHMARK(BM_Yardstick_TiffWriteScanline);

void BM_BitByteCodierungPX(benchmark::State& state)
{
    const std::vector<WORD> row = BitRow();
    std::vector<BYTE> pixels(kPixels);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ASM_BitByteCodierungPX(reinterpret_cast<const BYTE*>(row.data()), pixels.data(), kPixels / 8, 255));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BitByteCodierungPX);

void BM_RunLengthThereAndBack(benchmark::State& state)
{
    const std::vector<BYTE> pixels = RunPixels();
    std::vector<BYTE> coded(kPixels);
    std::vector<BYTE> decoded(kPixels);
    for (auto _ : state) {
        const int length = ASM_ByteBitCodierungLL(pixels.data(), coded.data(), kPixels);
        benchmark::DoNotOptimize(ASM_BitByteCodierungLL(coded.data(), decoded.data(), length, 255));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RunLengthThereAndBack);

void BM_Yardstick_Memcpy(benchmark::State& state)
{
    bench::YardstickPair<BYTE> buffers(kPixels);
    const std::vector<BYTE> pixels = RunPixels();
    std::memcpy(buffers.source(), pixels.data(), kPixels);
    for (auto _ : state) {
        std::memcpy(buffers.destination(), buffers.source(), kPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Yardstick_Memcpy);

// The starts of the runs of a row.
std::vector<uint32_t> RunStarts(const std::vector<BYTE>& pixels)
{
    std::vector<uint32_t> starts;
    for (uint32_t i = 0; i < pixels.size(); ++i)
        if (i == 0 || (pixels[i] != 0) != (pixels[i - 1] != 0))
            starts.push_back(i);
    return starts;
}

// The stores of a round trip without any of its work, the positions worked out beforehand: one
// code byte for every run of the row (the coder's output), and one 32-byte fill at the place of
// every run (the decoder's stores, as wide as its own where the processor has them). The two run
// as two passes, as coder and decoder do. The pointers are restrict locals, so that the loops do
// nothing but the stores.
void CodeBytePerRun(const uint32_t* __restrict starts, size_t runs, BYTE* __restrict code)
{
    for (size_t k = 0; k < runs; ++k)
        code[k] = static_cast<BYTE>(starts[k]);
}

#if defined(__x86_64__)
__attribute__((target("avx2")))
#endif
void FillPerRun(const uint32_t* __restrict starts, size_t runs, BYTE* __restrict pixels)
{
#if defined(__x86_64__)
    const __m256i fill = _mm256_set1_epi8(static_cast<char>(0xFF));
    for (size_t k = 0; k < runs; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + starts[k]), fill);
#else
    BYTE fill[32];
    std::memset(fill, 0xFF, sizeof fill);
    for (size_t k = 0; k < runs; ++k)
        std::memcpy(pixels + starts[k], fill, sizeof fill);
#endif
}

void StorePerRun(const uint32_t* starts, size_t runs, BYTE* code, BYTE* pixels)
{
    CodeBytePerRun(starts, runs, code);
    FillPerRun(starts, runs, pixels);
}

// The reading the coder cannot do without: the boundary mask of every 64 pixels of the row (two
// 32-byte compares with zero, as the coder's wide path), with no code written. Returns the
// number of boundaries so that nothing is left out.
#if defined(__x86_64__)
__attribute__((target("avx2,popcnt")))
#endif
size_t BoundaryMasks(const BYTE* pixels, size_t n)
{
    size_t boundaries = 0;
    uint64_t previous = 0;
    size_t base = 0;
#if defined(__x86_64__)
    const __m256i zero = _mm256_setzero_si256();
    for (; base + 64 <= n; base += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + base));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + base + 32));
        const uint64_t set =
            ~(static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)))) |
              static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)))) << 32);
        boundaries += static_cast<size_t>(__builtin_popcountll(set ^ (set << 1 | previous)));
        previous = set >> 63;
    }
#endif
    for (; base < n; ++base) {
        const uint64_t set = pixels[base] != 0;
        boundaries += set != previous;
        previous = set;
    }
    return boundaries;
}

void BM_FloorStorePerRun(benchmark::State& state)
{
    const std::vector<uint32_t> starts = RunStarts(RunPixels());
    std::vector<BYTE> coded(starts.size());
    std::vector<BYTE> decoded(kPixels + 32);
    for (auto _ : state) {
        StorePerRun(starts.data(), starts.size(), coded.data(), decoded.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorStorePerRun);

// (c) once more as ratios taken inside one benchmark: rounds of the coder, the decoder, memcpy of
// the row, and the three parts of the floor (FloorStorePerRun's two passes and BoundaryMasks), one
// after the other in alternating order and each on the thread's own clock, so that load on a
// shared machine falls on all of them alike. Counters: the time of each per row (code_ns,
// decode_ns, memcpy_ns, code_bytes_ns, fills_ns, masks_ns); the coder over its floor (code bytes
// and masks), the decoder over its floor (the fills), the whole floor over memcpy, and the round
// trip over memcpy (trip_over_memcpy, the figure with the target).
void BM_RunLengthRatios(benchmark::State& state)
{
    const std::vector<BYTE> pixels = RunPixels();
    std::vector<BYTE> coded(kPixels);
    std::vector<BYTE> decoded(kPixels);
    bench::YardstickPair<BYTE> buffers(kPixels);
    std::memcpy(buffers.source(), pixels.data(), kPixels);
    const std::vector<uint32_t> starts = RunStarts(pixels);
    std::vector<BYTE> floorCode(starts.size());
    std::vector<BYTE> floorPixels(kPixels + 32);
    int length = ASM_ByteBitCodierungLL(pixels.data(), coded.data(), kPixels);

    constexpr int kRound = 20;
    auto timeRound = [](auto&& call) {
        const double start = bench::ThreadSeconds();
        for (int r = 0; r < kRound; ++r) {
            call();
            benchmark::ClobberMemory();
        }
        return bench::ThreadSeconds() - start;
    };
    auto code = [&] { length = ASM_ByteBitCodierungLL(pixels.data(), coded.data(), kPixels); };
    auto decode = [&] { benchmark::DoNotOptimize(ASM_BitByteCodierungLL(coded.data(), decoded.data(), length, 255)); };
    auto copy = [&] { std::memcpy(buffers.destination(), buffers.source(), kPixels); };
    auto codeBytes = [&] { CodeBytePerRun(starts.data(), starts.size(), floorCode.data()); };
    auto fills = [&] { FillPerRun(starts.data(), starts.size(), floorPixels.data()); };
    auto masks = [&] { benchmark::DoNotOptimize(BoundaryMasks(pixels.data(), kPixels)); };
    // Each call is a whole row, so the indirect call of std::function is lost in it.
    const std::function<void()> parts[] = {code, decode, copy, codeBytes, fills, masks};
    constexpr size_t kParts = std::size(parts);
    double seconds[kParts] = {};
    bool forward = true;
    for (auto _ : state) {
        for (size_t k = 0; k < kParts; ++k) {
            const size_t part = forward ? k : kParts - 1 - k;
            seconds[part] += timeRound(parts[part]);
        }
        forward = !forward;
    }
    const double rows = static_cast<double>(state.iterations()) * kRound;
    if (rows > 0 && seconds[2] > 0 && seconds[3] > 0 && seconds[4] > 0) {
        state.counters["code_ns"] = seconds[0] * 1e9 / rows;
        state.counters["decode_ns"] = seconds[1] * 1e9 / rows;
        state.counters["memcpy_ns"] = seconds[2] * 1e9 / rows;
        state.counters["code_bytes_ns"] = seconds[3] * 1e9 / rows;
        state.counters["fills_ns"] = seconds[4] * 1e9 / rows;
        state.counters["masks_ns"] = seconds[5] * 1e9 / rows;
        state.counters["code_over_floor"] = seconds[0] / (seconds[3] + seconds[5]);
        state.counters["decode_over_floor"] = seconds[1] / seconds[4];
        state.counters["floor_over_memcpy"] = (seconds[3] + seconds[4] + seconds[5]) / seconds[2];
        state.counters["trip_over_memcpy"] = (seconds[0] + seconds[1]) / seconds[2];
    }
}
BENCHMARK(BM_RunLengthRatios);

constexpr WORD kGoodStatus = 1u << 6 | 1u << 1;  // PLL in range, writing allowed

void BM_HardwareRowOnTheSimulator(benchmark::State& state)
{
    bench::UseBenchRoot();
    testing_support::PortSimulator sim(0);
    sim.SetDefaultRead(0x8300, kGoodStatus);
    card7000::ResetPortShadows();
    CARD7000_CreateCardObjects();
    CARD7000_SetEmulation(1);
    RXA7000_GravurVorbereiten(BitParams());
    std::vector<WORD> row = BitRow();
    RXA7000_DoOneRow(row.data(), kWords, 0, 8, 0, Move);
    CARD7000_SetEmulation(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RXA7000_DoOneRow(row.data(), kWords, 0, 8, 0, Move));
        state.PauseTiming();
        sim.ClearEvents();
        state.ResumeTiming();
    }
    CARD7000_DeleteCardObjects();
}
BENCHMARK(BM_HardwareRowOnTheSimulator);

void BM_Yardstick_BareBackendLoop(benchmark::State& state)
{
    testing_support::PortSimulator sim(0);
    sim.SetDefaultRead(0x8300, kGoodStatus);
    std::vector<WORD> row = BitRow();
    for (auto _ : state) {
        for (int i = 0; i < kWords; ++i) {
            benchmark::DoNotOptimize(ASM_Hin(0x8300));
            ASM_Hout(0x8300, row[static_cast<size_t>(i)]);
        }
        state.PauseTiming();
        sim.ClearEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Yardstick_BareBackendLoop);

}  // namespace
