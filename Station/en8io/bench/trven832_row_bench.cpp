// The engraving job's row path against yardsticks in the same run, on the emulated KO7000 with
// TIFF output, through the library's exports as a station program calls them:
//   (a) TRVEN8IO_EngraveAllFiles of a 2000-row bilevel .SEP with 12800-pixel rows, against
//       libtiff's TIFFWriteScanline of the same 2000 lines into a PackBits file (the emulation
//       writes the same picture through the same library);
//   (b) the same with a 2000-row grey .GRT (2 x 6400 pixels, circle at 15 degrees, 20 lines/cm
//       at 20 p/mm: 12753-pixel screened rows), against those TIFF writes and, measured alone,
//       the raster engine's screening of the same rows.
// One iteration is one whole job; the ratio of (a) to its yardstick and of (b) to the sum of its
// two is what the targets name.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "bench/BenchRoot.h"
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

HTRV WriteFile(const char* path, DWORD pixels, bool grey);

struct Engine {
    TRVJobInitRecord record;
    HTRV sep = nullptr;
    HTRV grt = nullptr;
    Engine()
    {
        bench::UseBenchRoot();
        testing_support::SetDeviceName("KO7000");
        if (std::getenv("TRVEN832_BENCH_LOG") != nullptr)
            testing_support::SendLogToFile();
        HDWSETUP_SetSetupValue(34, 1);
        HDWSETUP_SetSetupValue(43, 10);
        record.dwEmulation = 1;
        record.dwOutputFile = 1;
        record.callback = Quiet;
        TRVEN8IO_InitEn8ioSoftware(&record);
        TRVEN8IO_InitEn8ioHardware();
    }
    ~Engine()
    {
        // Files still open at exit would be closed after the platform's handle table is gone.
        for (HTRV h : {sep, grt})
            if (h != nullptr)
                TRVFILE_DeleteHandle(h);
        TRVEN8IO_ClearEn8io();
        if (std::getenv("TRVEN832_BENCH_LOG") != nullptr)
            for (const std::string& line : testing_support::LogLines())
                std::printf("%s\n", line.c_str());
    }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

HTRV WriteFile(const char* path, DWORD pixels, bool grey)
{
    CREATEPARAMS params;
    std::strncpy(params.szFileName, path, sizeof(params.szFileName) - 1);
    params.dwPixelX = kRows;
    params.dwPixelY = pixels;
    params.dResX = params.dResY = 20.0;
    params.wScreenCount = 1;
    HTRV h = TRVFILE_CreateTRVStruct(&params);
    CBuffer row(128000);
    for (DWORD r = 0; r < kRows; ++r) {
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
    HTRV opened = TRVFILE_GetHandle(path);
    TRVFILE_OpenTRVEx(opened, 0, 0);
    const WORD valid = 1;
    TRVFILE_SetParameter(opened, 10, WORD{0}, valid);
    TRVFILE_SetParameter(opened, 16, 100.0, valid);  // 2000 rows at 20 p/mm: step 1
    TRVFILE_SetParameter(opened, 17, pixels / 20.0, valid);
    TRVFILE_SetParameter(opened, 18, 0.0, valid);
    TRVFILE_SetParameter(opened, 19, WORD{static_cast<WORD>(grey ? 2 : 1)}, valid);
    TRVFILE_SetParameter(opened, 20, 20.0, valid);
    TRVFILE_SetParameter(opened, 21, 20.0, valid);
    TRVFILE_SetParameter(opened, 22, 0.0, valid);
    TRVFILE_SetParameter(opened, 23, 100.0, valid);
    TRVFILE_SetParameter(opened, 24, WORD{0}, valid);
    TRVFILE_SetParameter(opened, 25, 4.8, valid);  // the emulated KO7000 runs 640 mm at 4.8 m/s and more
    TRVFILE_SetParameter(opened, 26, 100.0, valid);
    TRVFILE_SetParameter(opened, 27, 50.0, valid);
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

void Engrave(benchmark::State& state, bool grey)
{
    Engine& engine = TheEngine();
    HTRV& file = grey ? engine.grt : engine.sep;
    if (file == nullptr)
        file = grey ? WriteFile("C:\\BENCH.GRT", kGreyPixels, true) : WriteFile("C:\\BENCH.SEP", kSepPixels, false);
    CEngraveSetup setup = SetupFor(file);
    for (auto _ : state) {
        if (TRVEN8IO_EngraveAllFiles(&setup, 0) != 1) {
            static std::string message;
            message = "the job failed with " + std::to_string(TRVERROR_GetLastError());
            state.SkipWithError(message.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_EngraveSep(benchmark::State& state) { Engrave(state, false); }
void BM_EngraveGrt(benchmark::State& state) { Engrave(state, true); }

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

}  // namespace
