// The exposer jobs' block layouts against yardsticks in the same run:
//   (a) the ZEB byte transpose (ReorganizeMemoryC) of 160 x 128 000 and 256 x 65 536 blocks,
//       against memcpy of the block's bytes (ratio_memcpy, subject time over memcpy time) and
//       against a plain two-loop transpose measured beside it (ratio_plain);
//   (b) TRVEN8IO_EngraveAllFiles of a 2000-row .SEP (2 x 6400 pixels a row) on the emulated
//       ZEB8000 with 160 valves, block move, with the memory board's emulation file, against
//       libtiff's TIFFWriteScanline of the same lines (read back from that file beforehand)
//       into a PackBits file (ratio). The job's time holds its own writing of those lines
//       and the emulated board's decoding of every fired block into lines;
//   (c) FlexoKOR's nibble packing of three 128 000-byte channel rows, against memcpy of the
//       same bytes (ratio_memcpy);
//   (d) memory: the rise of the peak resident size (VmHWM, reset through /proc/self/clear_refs
//       before the job) over job (b), against RequestMemory's buffers + the read cache + 8 MiB
//       (peak_rise_MiB against limit_MiB).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/ZebTheFiles.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "bench/BenchRoot.h"
#include "bench/PeakResident.h"
#include "platform/win32/Path.h"
#include "testing/ports/DeviceName.h"

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void PlainTranspose(const BYTE* block, BYTE* target, DWORD channels, DWORD bytes)
{
    for (DWORD i = 0; i < channels; ++i)
        for (DWORD j = 0; j < bytes; ++j)
            target[static_cast<size_t>(j) * channels + i] = block[static_cast<size_t>(i) * bytes + j];
}

void Setup(const char* device)
{
    bench::UseBenchRoot();
    testing_support::SetDeviceName(device);
}

void BM_ZebTranspose(benchmark::State& state)
{
    Setup("ZEB8000");
    const DWORD channels = static_cast<DWORD>(state.range(0));
    const DWORD bytes = static_cast<DWORD>(state.range(1));
    HDWSETUP_SetSetupValue(42, channels == 256 ? 1 : 0);
    CZebTheFiles job;
    std::vector<BYTE> block(static_cast<size_t>(channels) * bytes);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i * 31 + i / 977);
    std::vector<BYTE> target(block.size());
    std::vector<BYTE> copy(block.size());
    double mine = 0.0;
    double copied = 0.0;
    double plain = 0.0;
    for (auto _ : state) {
        double start = Now();
        job.ReorganizeMemoryC(block.data(), target.data(), channels, bytes);
        benchmark::DoNotOptimize(target.data());
        const double run = Now() - start;
        start = Now();
        std::memcpy(copy.data(), block.data(), block.size());
        benchmark::DoNotOptimize(copy.data());
        const double yard = Now() - start;
        start = Now();
        PlainTranspose(block.data(), copy.data(), channels, bytes);
        benchmark::DoNotOptimize(copy.data());
        plain += Now() - start;
        mine += run;
        copied += yard;
        state.SetIterationTime(run);
    }
    state.counters["ratio_memcpy"] = mine / copied;
    state.counters["ratio_plain"] = mine / plain;
}
BENCHMARK(BM_ZebTranspose)->Args({160, 128000})->Args({256, 65536})->UseManualTime()->Unit(benchmark::kMillisecond);

// The FlexoKOR job in FlexoKOR mode needs a grey file; the packing is measured through a job
// whose mode is forced.
class NibbleJob : public CFlexoKORTheFiles {
public:
    int IsFlexoKorMode() override { return 1; }
};

void BM_FlexoKorNibblePacking(benchmark::State& state)
{
    Setup("GFE8131");
    constexpr DWORD kBytes = 128000;
    NibbleJob job;
    std::vector<BYTE> block(4 * static_cast<size_t>(kBytes));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<BYTE>(i * 7);
    std::vector<BYTE> target(2 * static_cast<size_t>(kBytes));
    std::vector<BYTE> copy(3 * static_cast<size_t>(kBytes));
    double mine = 0.0;
    double copied = 0.0;
    for (auto _ : state) {
        double start = Now();
        job.ReorganizeMemoryC(block.data(), target.data(), 4, kBytes);
        benchmark::DoNotOptimize(target.data());
        const double run = Now() - start;
        start = Now();
        std::memcpy(copy.data(), block.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        copied += Now() - start;
        mine += run;
        state.SetIterationTime(run);
    }
    state.counters["ratio_memcpy"] = mine / copied;
}
BENCHMARK(BM_FlexoKorNibblePacking)->UseManualTime();

// --- (b) and (d): the whole job on the emulated ZEB8000 ------------------------------------

constexpr DWORD kSepRows = 2000;
constexpr DWORD kSepPixels = 6400;
constexpr WORD kSepRepeats = 2;
constexpr DWORD kZebValves = 160;
constexpr double kZebValveDistance = 0.473301055;
constexpr DWORD kZebFactor = 3;

int Quiet(WORD, double, LONG) { return 1; }

bool SepPixel(DWORD r, DWORD p) { return (p / 7 + r / 3) % 5 < 2 || (p + r) % 97 == 0; }

struct ZebEngine {
    TRVJobInitRecord record;
    CEngraveSetup setup;
    HTRV file = nullptr;
    double resolution = 0.0;
    ZebEngine()
    {
        Setup("ZEB8000");
        HDWSETUP_SetSetupValue(34, 1);
        HDWSETUP_SetSetupValue(41, 0);
        HDWSETUP_SetSetupValue(42, 0);
        HDWSETUP_SetSetupValue(8, kZebValves);
        HDWSETUP_SetSetupValue(7, kZebValveDistance);
        HDWSETUP_SetSetupValue(6, kZebValveDistance);
        HDWSETUP_SetSetupValue(25, 0);
        HDWSETUP_SetSetupValue(38, 10.0);
        // 5 to 60 rpm on the drum; the valves' fire frequency allows the file's speed.
        HDWSETUP_SetSetupValue(0, 5);
        HDWSETUP_SetSetupValue(20, 100);
        HDWSETUP_SetSetupValue(22, 60);
        HDWSETUP_SetSetupValue(37, 100000);
        record.dwEmulation = 1;
        record.dwOutputFile = 1;
        record.callback = Quiet;
        TRVEN8IO_InitEn8ioSoftware(&record);
        TRVEN8IO_InitEn8ioHardware();
        std::vector<TRVMultibeamResolution> table(
            TRVEN8IO_GenerateMultibeamResolutions(nullptr, kZebValves, kZebValveDistance));
        TRVEN8IO_GenerateMultibeamResolutions(table.data(), kZebValves, kZebValveDistance);
        for (const TRVMultibeamResolution& entry : table)
            if (entry.dwFactor == kZebFactor)
                resolution = entry.dbResolution;
        file = WriteFile(resolution);
        setup.dbUmfang = 640.0;
        setup.dwCalibValue = 1800;
        setup.dbCalibParameter = 640.0;
        setup.dwInvers = 1;
        setup.wFileCount = 1;
        setup.hFiles[0] = file;
        for (int i = 0; i < kFokusSteps; ++i)
            setup.FokusTab[i][0] = setup.FokusTab[i][1] = static_cast<WORD>(100 + i);
        for (int i = 0; i < 256; ++i)
            setup.DeviceGraph[i] = static_cast<BYTE>(i);
    }
    ~ZebEngine()
    {
        TRVFILE_DeleteHandle(file);
        TRVEN8IO_ClearEn8io();
    }
    static HTRV WriteFile(double resolution)
    {
        CREATEPARAMS params;
        std::strncpy(params.szFileName, "C:\\ZEB.SEP", sizeof(params.szFileName) - 1);
        params.dwPixelX = kSepRows;
        params.dwPixelY = kSepPixels;
        params.dResX = params.dResY = 20.0;
        params.wScreenCount = 1;
        HTRV h = TRVFILE_CreateTRVStruct(&params);
        CBuffer row(128000);
        for (DWORD r = 0; r < kSepRows; ++r) {
            std::memset(row.GetData(), 0, kSepPixels / 8);
            for (DWORD p = 0; p < kSepPixels; ++p)
                if (SepPixel(r, p))
                    row.GetData()[p / 8] = static_cast<BYTE>(row.GetData()[p / 8] | (0x80 >> (p % 8)));
            TRVFILE_WriteRow(h, r, row, kSepPixels / 8);
        }
        TRVFILE_CloseTRVStruct(h, &params);
        TRVFILE_DeleteHandle(h);
        HTRV opened = TRVFILE_GetHandle("C:\\ZEB.SEP");
        TRVFILE_OpenTRVEx(opened, 0, 0);
        const WORD valid = 1;
        const double width = kSepRows / resolution;  // one file row an output row
        TRVFILE_SetParameter(opened, 10, WORD{0}, valid);
        TRVFILE_SetParameter(opened, 16, width, valid);
        TRVFILE_SetParameter(opened, 17, kSepPixels / 20.0, valid);
        TRVFILE_SetParameter(opened, 18, 0.0, valid);
        TRVFILE_SetParameter(opened, 19, kSepRepeats, valid);
        TRVFILE_SetParameter(opened, 20, resolution, valid);
        TRVFILE_SetParameter(opened, 21, 20.0, valid);
        TRVFILE_SetParameter(opened, 22, 0.0, valid);
        TRVFILE_SetParameter(opened, 23, width, valid);
        TRVFILE_SetParameter(opened, 24, WORD{0}, valid);
        TRVFILE_SetParameter(opened, 25, TRVDEVIC_GetPossibleSpeedMS(0.5, 640.0), valid);
        TRVFILE_SetParameter(opened, 26, 100.0, valid);
        TRVFILE_SetParameter(opened, 27, 50.0, valid);
        return opened;
    }
};

// The emulation file's lines, read whole.
std::vector<std::vector<BYTE>> ReadLines(const char* path)
{
    std::vector<std::vector<BYTE>> lines;
    const win32::HostPath host = win32::ToHostPath(path);
    TIFF* tif = host ? TIFFOpen(host.path.c_str(), "r") : nullptr;
    if (tif == nullptr)
        return lines;
    uint32_t width = 0;
    uint32_t length = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    lines.assign(length, std::vector<BYTE>(std::max<tsize_t>(TIFFScanlineSize(tif), width)));
    for (uint32_t i = 0; i < length; ++i)
        TIFFReadScanline(tif, lines[i].data(), i, 0);
    for (auto& line : lines)
        line.resize(width);
    TIFFClose(tif);
    return lines;
}

// The yardstick of (b): the same lines into an 8-bit PackBits file, as the emulation writes.
double WriteLines(const std::vector<std::vector<BYTE>>& lines)
{
    const double start = Now();
    const win32::HostPath host = win32::ToHostPath("C:\\_Yardstick.tif");
    TIFF* tif = TIFFOpen(host.path.c_str(), "w");
    const uint32_t width = static_cast<uint32_t>(lines[0].size());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(lines.size()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu);
    for (size_t i = 0; i < lines.size(); ++i)
        TIFFWriteScanline(tif, const_cast<BYTE*>(lines[i].data()), static_cast<uint32_t>(i), 0);
    TIFFClose(tif);
    return Now() - start;
}

void BM_ZebEngraveAllFiles(benchmark::State& state)
{
    static ZebEngine engine;
    if (engine.resolution == 0.0) {
        state.SkipWithError("no resolution with the factor");
        return;
    }
    // One run first for the emulation file's lines, the yardstick's input; its rise counts for
    // (d) as well. Before each measured job the allocator gives its free pages back, so that
    // memory left resident by earlier runs (or benchmarks) does not hide the job's own.
    malloc_trim(0);
    bench::ResetPeakResident();
    const long first = bench::PeakResidentKib();
    if (TRVEN8IO_EngraveAllFiles(&engine.setup, 0) != 1) {
        state.SkipWithError(("the job failed with " + std::to_string(TRVERROR_GetLastError())).c_str());
        return;
    }
    long rise = bench::PeakResidentKib() - first;
    const auto lines = ReadLines("C:\\_Emulate_01.tif");
    if (lines.empty()) {
        state.SkipWithError("no emulation file");
        return;
    }
    double mine = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        malloc_trim(0);
        bench::ResetPeakResident();
        const long before = bench::PeakResidentKib();
        const double start = Now();
        if (TRVEN8IO_EngraveAllFiles(&engine.setup, 0) != 1) {
            state.SkipWithError(("the job failed with " + std::to_string(TRVERROR_GetLastError())).c_str());
            return;
        }
        const double run = Now() - start;
        rise = std::max(rise, bench::PeakResidentKib() - before);
        mine += run;
        theirs += WriteLines(lines);
        state.SetIterationTime(run);
    }
    state.counters["ratio"] = mine / theirs;
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["peak_rise_MiB"] = rise / 1024.0;
    // Block and reorganised block (160 valve rows of the output row), factor + 1 block-row
    // buffers of a bit a byte, the ZEB's read cache of 10 000 KB.
    const double block = static_cast<double>(kZebValves) * kSepPixels * kSepRepeats;
    const double buffers = 2.0 * block + (kZebFactor + 1.0) * (block / 8 + 1);
    state.counters["limit_MiB"] = (buffers + 10000e3) / 1048576.0 + 8.0;
}
BENCHMARK(BM_ZebEngraveAllFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
