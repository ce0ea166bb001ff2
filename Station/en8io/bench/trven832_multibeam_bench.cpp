// The multi-beam job's hot paths against yardsticks in the same run, on the emulated KOX80MB:
//   (a) TRVEN8IO_EngraveAllFiles of a 2000-row grey .GRT (2 x 6400 pixels, 12800-pixel screened
//       rows) in block-move mode with the memory board's emulation file, against libtiff's
//       TIFFWriteScanline of as many lines of the block width into a PackBits file plus, measured
//       alone, the raster engine's screening of the same 2000 rows;
//   (b) the block pipeline (ReorganizeMemoryC, the PX bit coding, SwabData) of a 4 x 128 000
//       block, against memcpy of the block's bytes;
//   (c) memory: the rise of the peak resident size (VmHWM, reset through /proc/self/clear_refs
//       before the job) over job (a), against RequestMemory's buffers + the read cache + 8 MiB.
// The figure of each is the "ratio" counter (subject over yardstick), or peak_rise_MiB against
// limit_MiB. The job runs with its own default read cache (2000 KB): a cache of fewer rows than
// a set of blocks reads (valves x factor) is filled again at nearly every row.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/MultibeamTheFiles.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "bench/BenchRoot.h"
#include "bench/PeakResident.h"
#include "bench/ThreadTime.h"
#include "platform/ports/Trvasm32.h"
#include "platform/trvrst/TrvRst32.h"
#include "platform/win32/Path.h"
#include "testing/clock/VirtualClock.h"
#include "testing/ports/DeviceName.h"

namespace {

constexpr DWORD kRows = 2000;
constexpr DWORD kGreyPixels = 6400;
constexpr double kValveDistance = 0.473301055;
constexpr double kResolution = 15 / kValveDistance;

int Quiet(WORD, double, LONG) { return 1; }

BYTE GreyValue(DWORD r, DWORD p) { return static_cast<BYTE>((r / 8 + p / 25) % 256); }

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Engine {
    TRVJobInitRecord record;
    HTRV file = nullptr;
    CEngraveSetup setup;
    Engine()
    {
        bench::UseBenchRoot();
        testing_support::SetDeviceName("KOX80MB");
        HDWSETUP_SetSetupValue(34, 1);
        HDWSETUP_SetSetupValue(43, 10);
        HDWSETUP_SetSetupValue(8, 4);
        HDWSETUP_SetSetupValue(7, kValveDistance);
        HDWSETUP_SetSetupValue(6, kValveDistance);
        // No read cache size of its own: the job takes its default of 2000 KB, the size the
        // memory limit below counts.
        HDWSETUP_SetSetupValue(33, 0);
        record.dwEmulation = 1;
        record.dwOutputFile = 1;
        record.callback = Quiet;
        TRVEN8IO_InitEn8ioSoftware(&record);
        TRVEN8IO_InitEn8ioHardware();
        file = WriteFile();
        setup.dbUmfang = 640.0;
        setup.dwCalibValue = 1800;
        setup.dbCalibParameter = 640.0;
        setup.wFileCount = 1;
        setup.hFiles[0] = file;
        for (int i = 0; i < kFokusSteps; ++i)
            setup.FokusTab[i][0] = setup.FokusTab[i][1] = static_cast<WORD>(100 + i);
        for (int i = 0; i < 256; ++i)
            setup.DeviceGraph[i] = static_cast<BYTE>(i);
    }
    ~Engine()
    {
        TRVFILE_DeleteHandle(file);
        TRVEN8IO_ClearEn8io();
    }
    static HTRV WriteFile()
    {
        CREATEPARAMS params;
        std::strncpy(params.szFileName, "C:\\MB.GRT", sizeof(params.szFileName) - 1);
        params.dwPixelX = kRows;
        params.dwPixelY = kGreyPixels;
        params.dResX = params.dResY = 20.0;
        params.wScreenCount = 1;
        HTRV h = TRVFILE_CreateTRVStruct(&params);
        CBuffer row(128000);
        for (DWORD r = 0; r < kRows; ++r) {
            for (DWORD p = 0; p < kGreyPixels; ++p)
                row.SetByte(p, GreyValue(r, p));
            TRVFILE_WriteRow(h, r, row, kGreyPixels);
        }
        TRVFILE_CloseTRVStruct(h, &params);
        TRVFILE_DeleteHandle(h);
        HTRV opened = TRVFILE_GetHandle("C:\\MB.GRT");
        TRVFILE_OpenTRVEx(opened, 0, 0);
        const WORD valid = 1;
        const double width = kRows / kResolution;  // one file row an output row
        TRVFILE_SetParameter(opened, 10, WORD{0}, valid);
        TRVFILE_SetParameter(opened, 16, width, valid);
        TRVFILE_SetParameter(opened, 17, kGreyPixels / 20.0, valid);
        TRVFILE_SetParameter(opened, 18, 0.0, valid);
        TRVFILE_SetParameter(opened, 19, WORD{2}, valid);
        TRVFILE_SetParameter(opened, 20, 31.64, valid);
        TRVFILE_SetParameter(opened, 21, 20.0, valid);
        TRVFILE_SetParameter(opened, 22, 0.0, valid);
        TRVFILE_SetParameter(opened, 23, width, valid);
        TRVFILE_SetParameter(opened, 24, WORD{0}, valid);
        TRVFILE_SetParameter(opened, 25, TRVDEVIC_GetPossibleSpeedMS(4.8, 640.0), valid);
        TRVFILE_SetParameter(opened, 26, 100.0, valid);
        TRVFILE_SetParameter(opened, 27, 50.0, valid);
        for (WORD i = 0; i < 256; ++i)
            TRVFILE_SetRastergraph(opened, i, i, valid);
        TRVFILE_SetParameter(opened, 71, WORD{5}, valid);
        TRVFILE_SetParameter(opened, 72, WORD{127}, valid);
        TRVFILE_SetParameter(opened, 73, 20.0, valid);
        TRVFILE_SetParameter(opened, 74, 15.0, valid);
        return opened;
    }
};

Engine& TheEngine()
{
    static Engine engine;
    return engine;
}

// The yardstick of (a): TIFF lines of the block width, and the screening of the same rows.
void Yardstick(DWORD lines, DWORD width)
{
    const win32::HostPath host = win32::ToHostPath("C:\\_Yardstick.tif");
    TIFF* tif = TIFFOpen(host.path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, lines);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 0xFFFFFFFFu);
    std::vector<BYTE> line(width);
    for (DWORD i = 0; i < lines; ++i) {
        for (DWORD p = 0; p < width; ++p)
            line[p] = ((p + i) / 5) % 2 ? 0 : 255;
        TIFFWriteScanline(tif, line.data(), i, 0);
    }
    TIFFClose(tif);
    tagSONFLYDATA block{};
    block.dwInputLength = 2 * kGreyPixels;
    block.dwOutputLength = 12800;
    block.dbCircumference = 640.0;
    block.dbWidth = kRows / kResolution;
    block.dwOne = 1;
    block.dwByteOutput = 1;
    block.dbOne = 1.0;
    block.dbSpindleAscent = 0.00125;
    block.dbResX = kResolution;
    block.dbResY = 20.0;
    block.dbAngle = 15.0;
    block.dbRuling = 20.0;
    block.wRasterKind = 5;
    block.wLevel = 127;
    block.wCombinedRow = 1;
    block.pszDotPath = "";
    TRVRST_OpenRasterEngine(&block);
    std::vector<BYTE> grey(2 * kGreyPixels), out(block.dwOutputLength + 16);
    for (DWORD r = 0; r < kRows; ++r) {
        for (DWORD p = 0; p < 2 * kGreyPixels; ++p)
            grey[p] = GreyValue(r, p % kGreyPixels);
        DWORD set = 0;
        TRVRST_RasterOneRow(grey.data(), out.data(), r, r, &set);
        benchmark::DoNotOptimize(set);
    }
    TRVRST_CloseRasterEngine();
}

// Job and yardstick in ABBA order, each on the thread's own time (the kernel time of their file
// writes included), so that the load of a shared machine falls on neither. The job runs on the
// virtual clock: the emulated machine's own waits (here the 100 ms the shutter takes after
// opening) are machine time, not host work, and the yardstick has none; their total is the
// counter machine_wait_s.
void BM_MultibeamGreyJob(benchmark::State& state)
{
    Engine& engine = TheEngine();
    double mine = 0.0;
    double theirs = 0.0;
    double waited = 0.0;
    long rise = 0;
    bool jobFirst = true;
    auto job = [&]() -> bool {
        bench::ResetPeakResident();
        const long before = bench::PeakResidentKib();
        testing_support::ScopedVirtualClock clock;
        const double start = bench::ThreadSeconds();
        const bool done = TRVEN8IO_EngraveAllFiles(&engine.setup, 0) == 1;
        mine += bench::ThreadSeconds() - start;
        waited += clock.DelayedNanoseconds() * 1e-9;
        rise = std::max(rise, bench::PeakResidentKib() - before);
        return done;
    };
    auto yardstick = [&] {
        const double start = bench::ThreadSeconds();
        Yardstick(kRows, 12804);
        theirs += bench::ThreadSeconds() - start;
    };
    for (auto _ : state) {
        const double before = mine + theirs;
        if (!jobFirst)
            yardstick();
        if (!job()) {
            state.SkipWithError(("the job failed with " + std::to_string(TRVERROR_GetLastError())).c_str());
            return;
        }
        if (jobFirst)
            yardstick();
        jobFirst = !jobFirst;
        state.SetIterationTime(mine + theirs - before);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ratio"] = mine / theirs;
    state.counters["job_ms"] = mine * 1e3 / runs;
    state.counters["yardstick_ms"] = theirs * 1e3 / runs;
    state.counters["machine_wait_s"] = waited / runs;
    state.counters["peak_rise_MiB"] = rise / 1024.0;
    // Block, reorganised block, 16 block-row buffers, the read cache of 2000 KB.
    const double buffers = 2.0 * 4 * 12804 + 16.0 * (4 * 12804 / 8 + 1);
    state.counters["limit_MiB"] = (buffers + 2000e3) / 1048576.0 + 8.0;
}
BENCHMARK(BM_MultibeamGreyJob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The job with its block buffers, for the pipeline.
class PipelineJob : public CMultibeamTheFiles {
public:
    bool Prepare(DWORD rowLength)
    {
        m_dwValves = 4;
        m_dwFactor = 1;
        m_dwOutputRowLength = rowLength;
        return RequestMemory() == 1;
    }
    void Run()
    {
        ReorganizeMemoryC(m_pBlock, m_pReorganized, 4, GetBytesPerValveRow());
        ASM_ByteBitCodierungPX(m_pReorganized, m_ppBitRows[0], static_cast<int>(m_dwBlockSize));
        SwabData(0);
    }
    BYTE* Block() { return m_pBlock; }
    DWORD Size() const { return m_dwBlockSize; }
};

void BM_MultibeamBlockPipeline(benchmark::State& state)
{
    TheEngine();
    *en8io::State().setup = TheEngine().setup;
    PipelineJob job;
    if (!job.Prepare(128000 - 8)) {
        state.SkipWithError("no block memory");
        return;
    }
    for (DWORD i = 0; i < job.Size(); ++i)
        job.Block()[i] = (i * 13) % 7 < 3 ? 255 : 0;
    std::vector<BYTE> copy(job.Size());
    double mine = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        double start = Seconds();
        job.Run();
        const double run = Seconds() - start;
        start = Seconds();
        std::memcpy(copy.data(), job.Block(), job.Size());
        benchmark::DoNotOptimize(copy.data());
        const double copied = Seconds() - start;
        mine += run;
        theirs += copied;
        state.SetIterationTime(run + copied);
    }
    state.counters["ratio"] = mine / theirs;
}
BENCHMARK(BM_MultibeamBlockPipeline)->UseManualTime();

}  // namespace

