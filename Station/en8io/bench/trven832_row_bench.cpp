// The engraving job's row path against yardsticks in the same run, on the emulated KO7000 with
// TIFF output, through the library's exports as a station program calls them:
//   (a) TRVEN8IO_EngraveAllFiles of a 2000-row bilevel .SEP with 12800-pixel rows, against
//       libtiff's TIFFWriteScanline of the same 2000 lines into a PackBits file (the emulation
//       writes the same picture through the same library);
//   (b) the same with a 2000-row grey .GRT (2 x 6400 pixels, circle at 15 degrees, 20 lines/cm
//       at 20 p/mm: 12753-pixel screened rows), against those TIFF writes and, measured alone,
//       the raster engine's screening of the same rows.
//   (c) memory: a 256 MB grey design (8000 x 32000 pixels, 2 repeats) engraved without TIFF
//       output; the rise of the peak resident size (VmHWM, reset through /proc/self/clear_refs
//       before the job) against the read cache + 8 MiB;
// and for the plotting and KOR90xx jobs:
//   (d) a 2000-row bilevel plot with 12800-pixel rows on the emulated WRP70x1 with TIFF output,
//       against the same TIFF writes as (a);
//   (e) the KOR90xx job on the emulated KOR9112_EL8000 over the grey design of (b), against a
//       plain CEngTheFiles job object made for the same rows and machine (the share of the
//       cooling checks every 20th row);
//   (f) memory: a 20000-row bilevel plot, measured as (c).
// One iteration is one whole job; the ratio of each job to its yardstick is what the targets
// name. The memory figures are counters of one job each: peak_rise_MiB against limit_MiB.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fstream>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/JobFactory.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/TrvDevice/TrvDev32.h"
#include "Station/trverr32/Trverr32.h"
#include "bench/BenchRoot.h"
#include "bench/PeakResident.h"
#include "platform/trvrst/TrvRst32.h"
#include "platform/win32/Path.h"
#include "testing/ports/DeviceName.h"
#include "testing/ports/LogLines.h"

namespace {

constexpr DWORD kRows = 2000;
constexpr DWORD kSepPixels = 12800;
constexpr DWORD kGreyPixels = 6400;

// The bilevel row r: runs of 1 to 31 pixels, shifting with the row.
bool SepSet(DWORD r, DWORD p) { return ((p + r * 7) / (1 + (r + p / 97) % 31)) % 2 == 1; }
BYTE GreyValue(DWORD r, DWORD p) { return static_cast<BYTE>((r / 8 + p / 25) % 256); }

int Quiet(WORD, double, LONG) { return 1; }

// The design files of the benchmarks.
struct Design {
    const char* path;
    DWORD rows;
    DWORD pixels;   // a row as stored
    bool grey;
    bool plotter;   // the plotter's parameters
    double resolution;   // of the file, and of the output along the axis
    WORD repeats;
    double outputResY;   // of the output around the drum (0: the file's)
};
constexpr Design kSep = {"C:\\BENCH.SEP", kRows, kSepPixels, false, false, 20.0, 1, 0.0};
constexpr Design kGrt = {"C:\\BENCH.GRT", kRows, kGreyPixels, true, false, 20.0, 2, 0.0};
constexpr Design kPlot = {"C:\\PLOT.SEP", kRows, kSepPixels, false, true, 20.0, 1, 0.0};
// 8000 rows of 32000 grey pixels, 256 MB, at 100 p/mm: every row is output (100 p/mm along the
// axis), 2 repeats of 320 mm around the 640 mm drum screened at 20 p/mm.
constexpr Design kBigGrt = {"C:\\BIG.GRT", 8000, 32000, true, false, 100.0, 2, 20.0};
constexpr Design kLongPlot = {"C:\\LONG.SEP", 20000, kSepPixels, false, true, 20.0, 1, 0.0};

HTRV WriteFile(const Design& design);

struct Engine {
    TRVJobInitRecord record;
    std::string device;
    std::vector<HTRV> files;
    Engine()
    {
        bench::UseBenchRoot();
        if (std::getenv("TRVEN832_BENCH_LOG") != nullptr)
            testing_support::SendLogToFile();
        record.dwEmulation = 1;
        record.dwOutputFile = 1;
        record.callback = Quiet;
    }
    // The engine started on the emulated machine of that name.
    void Use(const char* name)
    {
        if (device == name)
            return;
        if (!device.empty())
            TRVEN8IO_ClearEn8io();
        HDWSETUP_CleanUpDLL();
        testing_support::SetDeviceName(name);
        if (std::getenv("TRVEN832_BENCH_LOG") != nullptr)
            testing_support::SendLogToFile();
        device = name;
        HDWSETUP_SetSetupValue(34, 1);
        HDWSETUP_SetSetupValue(43, 10);
        // The KOR90xx laser: full power rules and cooling limits the emulated readings meet.
        HDWSETUP_SetSetupValue(91, 0.1);
        HDWSETUP_SetSetupValue(92, 10.0);
        HDWSETUP_SetSetupValue(93, 24.0);
        HDWSETUP_SetSetupValue(111, 100);
        HDWSETUP_SetSetupValue(112, 0);
        HDWSETUP_SetSetupValue(113, 80);
        HDWSETUP_SetSetupValue(115, 150);
        HDWSETUP_SetSetupValue(130, 300);
        TRVEN8IO_InitEn8ioSoftware(&record);
        TRVEN8IO_InitEn8ioHardware();
    }
    ~Engine()
    {
        // Files still open at exit would be closed after the platform's handle table is gone.
        for (HTRV h : files)
            TRVFILE_DeleteHandle(h);
        TRVEN8IO_ClearEn8io();
    }
    // With TRVEN832_BENCH_LOG set, the log of the benchmark so far, printed and emptied.
    static void PrintLog()
    {
        if (std::getenv("TRVEN832_BENCH_LOG") == nullptr)
            return;
        for (const std::string& line : testing_support::LogLines())
            std::printf("%s\n", line.c_str());
        std::ofstream(win32::ToHostPath(testing_support::kLogFile).path, std::ios::trunc);
    }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// The design's file, written at its first use.
HTRV FileOf(const Design& design)
{
    static std::vector<std::pair<const Design*, HTRV>> written;
    for (const auto& [d, h] : written)
        if (d == &design)
            return h;
    HTRV h = WriteFile(design);
    TheEngine().files.push_back(h);
    written.emplace_back(&design, h);
    return h;
}

HTRV WriteFile(const Design& design)
{
    const bool grey = design.grey;
    const DWORD pixels = design.pixels;
    CREATEPARAMS params;
    std::strncpy(params.szFileName, design.path, sizeof(params.szFileName) - 1);
    params.dwPixelX = design.rows;
    params.dwPixelY = pixels;
    params.dResX = params.dResY = design.resolution;
    params.wScreenCount = 1;
    HTRV h = TRVFILE_CreateTRVStruct(&params);
    CBuffer row(128000);
    for (DWORD r = 0; r < design.rows; ++r) {
        if (grey) {
            for (DWORD p = 0; p < pixels; ++p)
                row.SetByte(p, GreyValue(r, p));
            TRVFILE_WriteRow(h, r, row, pixels);
        } else {
            row.Fill(pixels / 8, 0);
            for (DWORD p = 0; p < pixels; ++p)
                if (SepSet(r, p))
                    row.GetData()[p / 8] |= static_cast<BYTE>(0x80 >> (p % 8));
            TRVFILE_WriteRow(h, r, row, pixels / 8);
        }
    }
    TRVFILE_CloseTRVStruct(h, &params);
    TRVFILE_DeleteHandle(h);
    HTRV opened = TRVFILE_GetHandle(design.path);
    TRVFILE_OpenTRVEx(opened, 0, 0);
    const WORD valid = 1;
    const double width = design.rows / design.resolution;  // step 1
    const double height = pixels / design.resolution;
    TRVFILE_SetParameter(opened, 10, WORD{0}, valid);
    if (design.plotter) {
        TRVFILE_SetParameter(opened, 34, width, valid);
        TRVFILE_SetParameter(opened, 35, height, valid);
        TRVFILE_SetParameter(opened, 36, 0.0, valid);
        TRVFILE_SetParameter(opened, 37, design.resolution, valid);
        TRVFILE_SetParameter(opened, 38, design.resolution, valid);
        TRVFILE_SetParameter(opened, 39, width, valid);
        TRVFILE_SetParameter(opened, 40, height, valid);
        TRVFILE_SetParameter(opened, 41, 0.0, valid);
        TRVFILE_SetParameter(opened, 42, WORD{0}, valid);
        TRVFILE_SetParameter(opened, 43, 0.0, valid);
        TRVFILE_SetParameter(opened, 44, 0.0, valid);
        TRVFILE_SetParameter(opened, 45, 50.0, valid);
        TRVFILE_SetParameter(opened, 47, 80.0, valid);
    } else {
        TRVFILE_SetParameter(opened, 16, width, valid);
        TRVFILE_SetParameter(opened, 17, height, valid);
        TRVFILE_SetParameter(opened, 18, 0.0, valid);
        TRVFILE_SetParameter(opened, 19, design.repeats, valid);
        TRVFILE_SetParameter(opened, 20, design.resolution, valid);
        TRVFILE_SetParameter(opened, 21, design.outputResY != 0.0 ? design.outputResY : design.resolution, valid);
        TRVFILE_SetParameter(opened, 22, 0.0, valid);
        TRVFILE_SetParameter(opened, 23, width, valid);
        TRVFILE_SetParameter(opened, 24, WORD{0}, valid);
        TRVFILE_SetParameter(opened, 26, 100.0, valid);
        TRVFILE_SetParameter(opened, 27, 50.0, valid);
    }
    if (grey) {
        for (WORD i = 0; i < 256; ++i)
            TRVFILE_SetRastergraph(opened, i, i, valid);
        TRVFILE_SetParameter(opened, 71, WORD{5}, valid);
        TRVFILE_SetParameter(opened, 72, WORD{127}, valid);
        TRVFILE_SetParameter(opened, 73, 20.0, valid);
        TRVFILE_SetParameter(opened, 74, 15.0, valid);
    }
    return opened;
}

// A speed the machine runs exactly on 640 mm, so that no 4 s speed notice is timed.
void SetPossibleSpeed(HTRV h, bool plotter)
{
    const WORD valid = 1;
    const double speed = TRVDEVIC_GetPossibleSpeedMS(plotter ? 2.0 : 4.8, 640.0);
    TRVFILE_SetParameter(h, plotter ? 46 : 25, speed, valid);
}

CEngraveSetup SetupFor(HTRV h)
{
    CEngraveSetup setup;
    setup.dbUmfang = 640.0;
    setup.wFileCount = 1;
    setup.hFiles[0] = h;
    for (int i = 0; i < kFokusSteps; ++i)
        setup.FokusTab[i][0] = setup.FokusTab[i][1] = static_cast<WORD>(100 + i);
    for (int i = 0; i < 256; ++i)
        setup.DeviceGraph[i] = static_cast<BYTE>(i);
    return setup;
}

// One job of the design on the emulated machine, to the end; false (the benchmark skipped) when
// it fails.
bool EngraveOnce(benchmark::State& state, CEngraveSetup& setup)
{
    if (TRVEN8IO_EngraveAllFiles(&setup, 0) == 1)
        return true;
    static std::string message;
    message = "the job failed with " + std::to_string(TRVERROR_GetLastError());
    state.SkipWithError(message.c_str());
    return false;
}

void Engrave(benchmark::State& state, const char* device, const Design& design)
{
    Engine& engine = TheEngine();
    engine.Use(device);
    engine.record.dwOutputFile = 1;
    HTRV file = FileOf(design);
    SetPossibleSpeed(file, design.plotter);
    CEngraveSetup setup = SetupFor(file);
    for (auto _ : state)
        if (!EngraveOnce(state, setup))
            break;
    state.SetItemsProcessed(state.iterations() * design.rows);
    Engine::PrintLog();
}

void BM_EngraveSep(benchmark::State& state) { Engrave(state, "KO7000", kSep); }
void BM_EngraveGrt(benchmark::State& state) { Engrave(state, "KO7000", kGrt); }
void BM_PlotSep(benchmark::State& state) { Engrave(state, "WRP70x1", kPlot); }
void BM_Kor90xxGrt(benchmark::State& state) { Engrave(state, "KOR9112_EL8000", kGrt); }

// The yardstick of (e): the base job object on the same machine, made in place of the
// KOR90xx one.
void BM_Kor90xxGrtAsBaseJob(benchmark::State& state)
{
    en8io::SetJobCreatorForBenchmarks([]() -> CEngTheFiles* { return new CEngTheFiles(); });
    Engrave(state, "KOR9112_EL8000", kGrt);
    en8io::SetJobCreatorForBenchmarks(nullptr);
}

// One job of the design without TIFF output (the emulation's TIFF writer is not the job's
// memory); the rise of the peak resident size against the read cache + 8 MiB.
void Memory(benchmark::State& state, const char* device, const Design& design)
{
    Engine& engine = TheEngine();
    engine.Use(device);
    HTRV file = FileOf(design);
    SetPossibleSpeed(file, design.plotter);
    CEngraveSetup setup = SetupFor(file);
    engine.record.dwOutputFile = 0;
    long rise = 0;
    for (auto _ : state) {
        if (!bench::ResetPeakResident()) {
            state.SkipWithError("the peak resident size cannot be reset");
            break;
        }
        const long before = bench::PeakResidentKib();
        if (!EngraveOnce(state, setup))
            break;
        rise = bench::PeakResidentKib() - before;
    }
    engine.record.dwOutputFile = 1;
    const double cacheMiB = HDWSETUP_GetSetupValue(33) * 1000.0 / (1024.0 * 1024.0);
    state.counters["peak_rise_MiB"] = rise / 1024.0;
    state.counters["limit_MiB"] = cacheMiB + 8.0;
    state.SetItemsProcessed(state.iterations() * design.rows);
    Engine::PrintLog();
}

void BM_MemoryBigGrt(benchmark::State& state) { Memory(state, "KO7000", kBigGrt); }
void BM_MemoryLongPlot(benchmark::State& state) { Memory(state, "WRP70x1", kLongPlot); }

// The yardstick: the 2000 lines of `width` bytes (0 set, 255 unset) into a PackBits TIFF.
void WriteTiff(benchmark::State& state, DWORD width, const std::vector<std::vector<uint8_t>>& lines)
{
    const std::string path = (bench::UseBenchRoot().root / "yardstick.tif").string();
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kRows);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        for (DWORD r = 0; r < kRows; ++r)
            TIFFWriteScanline(tif, const_cast<uint8_t*>(lines[r].data()), r, 0);
        TIFFClose(tif);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TiffYardstickSep(benchmark::State& state)
{
    static const std::vector<std::vector<uint8_t>> lines = [] {
        std::vector<std::vector<uint8_t>> all(kRows, std::vector<uint8_t>(kSepPixels));
        for (DWORD r = 0; r < kRows; ++r)
            for (DWORD p = 0; p < kSepPixels; ++p)
                all[r][p] = SepSet(r, p) ? 0 : 255;
        return all;
    }();
    WriteTiff(state, kSepPixels, lines);
}

tagSONFLYDATA GreyBlock()
{
    tagSONFLYDATA block{};
    block.dwInputLength = 2 * kGreyPixels;
    block.dwOutputLength = 12800;
    block.dbWidth = 100.0;
    block.dbResX = block.dbResY = 20.0;
    block.dbAngle = 15.0;
    block.dbRuling = 20.0;
    block.wRasterKind = 5;
    block.wLevel = 127;
    block.pszDotPath = "";
    return block;
}

// The screened lines of the grey design as the TIFF receives them.
const std::vector<std::vector<uint8_t>>& GreyLines()
{
    static const std::vector<std::vector<uint8_t>> lines = [] {
        tagSONFLYDATA block = GreyBlock();
        TRVRST_OpenRasterEngine(&block);
        const DWORD length = block.dwOutputLength;
        std::vector<std::vector<uint8_t>> all(kRows, std::vector<uint8_t>(length));
        std::vector<BYTE> grey(2 * kGreyPixels), out(length / 8 + 8);
        for (DWORD r = 0; r < kRows; ++r) {
            for (DWORD p = 0; p < 2 * kGreyPixels; ++p)
                grey[p] = GreyValue(r, p % kGreyPixels);
            DWORD set = 0;
            TRVRST_RasterOneRow(grey.data(), out.data(), r, r, &set);
            for (DWORD p = 0; p < length; ++p)
                all[r][p] = out[p / 8] & (0x80 >> (p % 8)) ? 0 : 255;
        }
        TRVRST_CloseRasterEngine();
        return all;
    }();
    return lines;
}

void BM_TiffYardstickGrt(benchmark::State& state)
{
    const auto& lines = GreyLines();
    WriteTiff(state, static_cast<DWORD>(lines[0].size()), lines);
}

// The screening alone: the 2000 repeated grey rows through the engine's row call.
void BM_ScreenYardstickGrt(benchmark::State& state)
{
    std::vector<std::vector<BYTE>> rows(kRows, std::vector<BYTE>(2 * kGreyPixels));
    for (DWORD r = 0; r < kRows; ++r)
        for (DWORD p = 0; p < 2 * kGreyPixels; ++p)
            rows[r][p] = GreyValue(r, p % kGreyPixels);
    tagSONFLYDATA block = GreyBlock();
    TRVRST_OpenRasterEngine(&block);
    std::vector<BYTE> out(block.dwOutputLength / 8 + 8);
    for (auto _ : state) {
        for (DWORD r = 0; r < kRows; ++r) {
            DWORD set = 0;
            benchmark::DoNotOptimize(TRVRST_RasterOneRow(rows[r].data(), out.data(), r, r, &set));
        }
    }
    TRVRST_CloseRasterEngine();
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_EngraveSep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffYardstickSep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngraveGrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffYardstickGrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenYardstickGrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotSep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kor90xxGrt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Kor90xxGrtAsBaseJob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryBigGrt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MemoryLongPlot)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
