// The scanning engine's hot paths against yardsticks in the same run:
//   (a) each conversion (PrepareRow and ConvertOneRow) of a 12 800-pixel row, against memcpy of
//       the row's input bytes; the conversions run outside the emulation's test data, and the
//       counter px_per_us sits beside the drum's budget (1 / 6.5 us = 0.154 pixels per us for
//       the 16-bit modes, 1 / 10.5 us = 0.095 for the colour modes);
//   (b) a whole emulated 1000-row grey scan of 12 800 pixels on the WDS7000, against
//       TRVFILE_WriteRow of the same number of rows alone into a fresh file;
//   (c) BuildPaletteMedian over an overscan of 640 x 12 800 15-bit pixels, against
//       TRVFILE_ReadRow of the same rows plus a plain 32768-bin histogram pass; the cut and the
//       colour map alone (MedianCut over the built histogram) is reported in ms;
//   (d) the emulated scan source filling a 12 800-sample grey row, against memset of its bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/card7000/EmulationScanChart.h"
#include "Station/cs8io/Median.h"
#include "Station/cs8io/Scan.h"
#include "Station/cs8io/ScanFileType.h"
#include "Station/cs8io/TrvCs8io.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "bench/BenchRoot.h"
#include "testing/ports/DeviceName.h"

namespace {

constexpr DWORD kPixels = 12800;
constexpr DWORD kRows = 1000;
constexpr DWORD kOverscanRows = 640;

int Quiet(WORD, double, LONG) { return 1; }

// The engine started once on the emulated WDS7000, in a data root of its own.
struct Engine {
    TRVScanJobInitRecord record;
    TRVScanJobInitRecord real;
    Engine()
    {
        bench::UseBenchRoot();
        testing_support::SetDeviceName("WDS7000");
        const std::pair<int, double> setup[] = {{0, 100.0}, {10, 0.0}, {11, 0.0},  {13, 640.0}, {22, 1000.0},
                                                {66, 6.5},  {67, 10.5}, {68, 0.0}, {110, 0.0}};
        for (const auto& [index, value] : setup)
            HDWSETUP_SetSetupValue(index, value);
        HDWSETUP_SetSetupValueEx(12, "RGB");
        record.dwEmulation = 1;
        record.callback = Quiet;
        real.dwEmulation = 0;
        real.callback = Quiet;
        TRVCS8IO_InitCs8io(&record);
    }
    CScan& Scan() { return *cs8io::State().scan; }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

HTRV Open(const char* name)
{
    HTRV h = TRVFILE_GetHandle(name);
    if (TRVFILE_OpenTRV(h, 0) == 0 || TRVFILE_ReadHeader(h, 1) == 0 || TRVFILE_ReadRowlenInfo(h) == 0 ||
        TRVFILE_HeaderToKGV(h, 1) == 0) {
        TRVFILE_DeleteHandle(h);
        return nullptr;
    }
    return h;
}

HTRV Create(const char* name, DWORD rows, DWORD pixels)
{
    HTRV h = TRVFILE_GetHandle(name);
    TRVFILE_CreateTRV(h, rows, pixels, 0, 1);
    TRVFILE_DeleteHandle(h);
    return Open(name);
}

void Close(HTRV h)
{
    TRVFILE_KGVToHeader(h, 1);
    TRVFILE_WriteHeader(h);
    TRVFILE_WriteRowlenInfo(h);
    TRVFILE_DeleteHandle(h);
}

// (a) One conversion of the mode over a row of chart input.
struct Conversion {
    const char* name;
    WORD mode;
    WORD deviceMode;  // the chart's layout of the input
    WORD coding;
    DWORD inputBytes;
};

const Conversion kConversions[] = {
    {"grey", 1, 1, 0, 2 * kPixels},
    {"rgb15", 7, 2, 0, 2 * kPixels},
    {"xyz24_balance", 8, 3, 0, 4 * kPixels},
    {"palette8", 6, 3, 0, 4 * kPixels},
    {"separation_ll", 0, 1, 1, 2 * kPixels},
};

void BM_Conversion(benchmark::State& state)
{
    const Conversion& c = kConversions[state.range(0)];
    Engine& engine = TheEngine();
    CScan& scan = engine.Scan();
    scan.m_pInit = &engine.real;
    ScanData data;
    data.wMode = c.mode;
    data.wCoding = c.coding;
    data.dbResX = 5.0;
    data.dbResY = data.dbScannedResY = 20.0;
    data.dwRows = 1;
    data.dwRowLength = kPixels;
    data.wColourCount = 24;
    for (int i = 0; i < kScanLineworkColours; ++i)
        data.colours[i] = {static_cast<BYTE>(i * 10), static_cast<BYTE>(255 - i * 10), static_cast<BYTE>(i * 5), 0};
    data.wXYZOptic = c.mode == 8 ? 1 : 0;
    HTRV palette = nullptr;
    if (c.mode == 6)
        data.hOutput = palette = Create("C:\\BENCH.C08", 1, kPixels);
    AdvanceData advance;
    scan.m_pScanData = &data;
    scan.m_pAdvance = &advance;
    scan.m_dwLightSource = 1;
    if (c.mode == 8)
        scan.SetBalanceValues(4, -4, 10);
    if (cs8io::CreateScanFileType(scan) != 1) {
        state.SkipWithError("the conversion was not made");
        return;
    }
    card7000::FillScanChartRow(scan.m_pA->GetData(), c.deviceMode, 5, kPixels);
    std::vector<BYTE> input(scan.m_pA->GetData(), scan.m_pA->GetData() + c.inputBytes);
    CScanFileType& type = *scan.m_pFileType;
    for (auto _ : state) {
        std::memcpy(scan.m_pA->GetData(), input.data(), c.inputBytes);
        type.PrepareRow();
        type.ConvertOneRow();
        benchmark::DoNotOptimize(scan.m_pA->GetData());
        benchmark::ClobberMemory();
    }
    state.counters["px_per_us"] = benchmark::Counter(static_cast<double>(kPixels) * state.iterations() / 1e6,
                                                     benchmark::Counter::kIsRate);
    cs8io::DeleteScanFileType(scan);
    scan.SetBalanceValues(0, 0, 0);
    if (palette != nullptr)
        TRVFILE_DeleteHandle(palette);
    scan.m_pScanData = nullptr;
    scan.m_pAdvance = nullptr;
    scan.m_pInit = &engine.record;
    state.SetLabel(c.name);
}
BENCHMARK(BM_Conversion)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The yardstick of (a): the input bytes copied (the conversions include this copy, too).
void BM_ConversionYardstick(benchmark::State& state)
{
    const Conversion& c = kConversions[state.range(0)];
    std::vector<BYTE> from(c.inputBytes, 7), to(c.inputBytes + 4096);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), c.inputBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_ConversionYardstick)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// (b) A whole emulated grey scan.
void BM_GreyScan(benchmark::State& state)
{
    Engine& engine = TheEngine();
    TRVScanParamRecord params;
    TRVScanFocusRecord focus{};
    focus.wFocus = 150;
    for (auto _ : state) {
        state.PauseTiming();
        HTRV out = Create("C:\\BENCH.GRT", kRows, kPixels);
        const WORD valid = 1;
        TRVFILE_SetParameter(out, 53, WORD{1}, valid);
        TRVFILE_SetParameter(out, 54, kRows / 5.0, valid);
        TRVFILE_SetParameter(out, 55, kPixels / 20.0, valid);
        TRVFILE_SetParameter(out, 56, 0.0, valid);
        TRVFILE_SetParameter(out, 57, 5.0, valid);
        TRVFILE_SetParameter(out, 58, 20.0, valid);
        TRVFILE_SetParameter(out, 59, 10.0, valid);
        TRVFILE_SetParameter(out, 60, 0.0, valid);
        TRVFILE_SetParameter(out, 61, WORD{0}, valid);
        TRVFILE_SetParameter(out, 62, kRows / 5.0, valid);
        TRVFILE_SetParameter(out, 63, kPixels / 20.0, valid);
        TRVFILE_SetParameter(out, 64, 0.0, valid);
        TRVFILE_SetParameter(out, 65, 300.0, valid);
        TRVFILE_SetParameter(out, 66, 900.0, valid);
        TRVFILE_SetParameter(out, 10, WORD{0}, valid);
        state.ResumeTiming();
        if (TRVCS8IO_ScanTheFile(&params, out, 1, &focus) != 1) {
            state.SkipWithError("the scan failed");
            TRVFILE_DeleteHandle(out);
            break;
        }
        state.PauseTiming();
        Close(out);
        state.ResumeTiming();
    }
    (void)engine;
}
BENCHMARK(BM_GreyScan)->Unit(benchmark::kMillisecond);

void BM_GreyScanYardstick(benchmark::State& state)
{
    TheEngine();
    CBuffer row(kPixels + 64);
    row.Fill(kPixels, 100);
    for (auto _ : state) {
        state.PauseTiming();
        HTRV out = Create("C:\\YARD.GRT", kRows, kPixels);
        state.ResumeTiming();
        for (DWORD r = 0; r < kRows; ++r)
            TRVFILE_WriteRow(out, r, row, kPixels);
        TRVFILE_WriteRowlenInfo(out);
        state.PauseTiming();
        Close(out);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GreyScanYardstick)->Unit(benchmark::kMillisecond);

// (c) The median cut over an overscan file.
struct Overscan {
    Overscan()
    {
        TheEngine();
        HTRV h = Create("c:\\overscan.c15", kOverscanRows, kPixels);
        CBuffer row(2 * kPixels + 64);
        for (DWORD r = 0; r < kOverscanRows; ++r) {
            card7000::FillScanChartRow(row.GetData(), 2, r, kPixels);
            // Some noise, so that the cube is not only the chart's few colours.
            for (DWORD p = 0; p < kPixels; p += 7)
                reinterpret_cast<WORD*>(row.GetData())[p] ^= static_cast<WORD>((r * 31 + p) & 0x0C63);
            TRVFILE_WriteRow(h, r, row, 2 * kPixels);
        }
        Close(h);
    }
};

void WithMedianBuffers(const std::function<void(CScan&)>& work)
{
    Engine& engine = TheEngine();
    CScan& scan = engine.Scan();
    std::strcpy(scan.m_szTempFile, cs8io::kOverscanC15);
    scan.m_pA = scan.CreateBuffer(4 * kPixels + 64, 4);
    scan.m_pC = scan.CreateBuffer(65600, 2);
    scan.m_pD = scan.CreateBuffer(770, 1);
    work(scan);
    delete scan.m_pA;
    delete scan.m_pC;
    delete scan.m_pD;
    scan.m_pA = scan.m_pC = scan.m_pD = nullptr;
}

void BM_MedianPalette(benchmark::State& state)
{
    static Overscan overscan;
    WithMedianBuffers([&state](CScan&) {
        for (auto _ : state) {
            CMedian median;
            WORD colours = 0;
            if (median.BuildPaletteMedian(240, colours) != 1) {
                state.SkipWithError("the palette failed");
                break;
            }
            benchmark::DoNotOptimize(colours);
        }
    });
}
BENCHMARK(BM_MedianPalette)->Unit(benchmark::kMillisecond);

void BM_MedianCutAndMapAlone(benchmark::State& state)
{
    static Overscan overscan;
    WithMedianBuffers([&state](CScan&) {
        CMedian median;
        median.CreateOverscanHisto();
        for (auto _ : state) {
            WORD colours = 0;
            median.MedianCut(240, colours);
            benchmark::DoNotOptimize(colours);
        }
    });
}
BENCHMARK(BM_MedianCutAndMapAlone)->Unit(benchmark::kMillisecond);

void BM_MedianYardstick(benchmark::State& state)
{
    static Overscan overscan;
    CBuffer row(4 * kPixels + 64);
    std::vector<std::uint32_t> histogram(32768);
    for (auto _ : state) {
        HTRV h = Open("c:\\overscan.c15");
        std::fill(histogram.begin(), histogram.end(), 0u);
        for (DWORD r = 0; r < kOverscanRows; ++r) {
            DWORD length = 0;
            TRVFILE_ReadRow(h, r, row, length);
            const WORD* pixels = reinterpret_cast<const WORD*>(row.GetData());
            for (DWORD p = 0; p < kPixels; ++p)
                ++histogram[pixels[p] & 0x7FFF];
        }
        TRVFILE_DeleteHandle(h);
        benchmark::DoNotOptimize(histogram.data());
    }
}
BENCHMARK(BM_MedianYardstick)->Unit(benchmark::kMillisecond);

// (d) The emulated scan source.
void BM_ScanSource(benchmark::State& state)
{
    std::vector<BYTE> row(2 * kPixels);
    DWORD k = 1;
    for (auto _ : state) {
        card7000::FillScanChartRow(row.data(), 1, k, kPixels);
        k = k % 63 + 1;
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScanSource)->Unit(benchmark::kMicrosecond);

void BM_ScanSourceYardstick(benchmark::State& state)
{
    std::vector<BYTE> row(2 * kPixels);
    BYTE value = 1;
    for (auto _ : state) {
        std::memset(row.data(), value++, row.size());
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScanSourceYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace
