// Hot paths of the board library against yardsticks in the same run:
//   (a) an emulated RXA7000_DoOneRow of a 128000-pixel bit row with TIFF output, against
//       libtiff's TIFFWriteScanline of the same 128000-byte line into a PackBits file (the
//       emulation writes the same picture through the same library);
//   (b) ASM_BitByteCodierungPX, 16000 bytes to 128000 pixels, against memcpy of 128000 bytes
//       (the expansion writes as many bytes as the copy, from an eighth of the input);
//   (c) ASM_ByteBitCodierungLL and back with ASM_BitByteCodierungLL, mean run 16 (8000 runs),
//       against memcpy of the row: both read and write the row once each way. Its floor is
//       FloorStorePerRun: the stores no run-length round trip can do without, one code byte
//       and one 32-byte fill per run at the run's place, with nothing computed;
//   (d) the hardware transfer of one row on the port simulator, against a bare loop making the
//       same backend calls.
// The memcpy buffers come from bench/YardstickBuffers.h, so the copy runs at its usual speed
// instead of the slow case of buffers a few bytes apart modulo 4 KiB.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "bench/BenchRoot.h"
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

// One code byte and one 32-byte fill at the place of every run of the row, the positions worked
// out beforehand: the stores of a round trip without any of its work.
void BM_FloorStorePerRun(benchmark::State& state)
{
    const std::vector<BYTE> pixels = RunPixels();
    std::vector<uint32_t> starts;
    for (uint32_t i = 0; i < kPixels; ++i)
        if (i == 0 || (pixels[i] != 0) != (pixels[i - 1] != 0))
            starts.push_back(i);
    std::vector<BYTE> coded(starts.size());
    std::vector<BYTE> decoded(kPixels + 32);
    BYTE fill[32];
    std::memset(fill, 0xFF, sizeof fill);
    for (auto _ : state) {
        for (size_t k = 0; k < starts.size(); ++k) {
            coded[k] = static_cast<BYTE>(starts[k]);
            std::memcpy(decoded.data() + starts[k], fill, sizeof fill);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorStorePerRun);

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
