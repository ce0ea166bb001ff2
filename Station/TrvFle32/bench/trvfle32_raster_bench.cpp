// Hot paths of the grey files against yardsticks in the same run, page cache warm, on a square
// 8-bit grey image (20,000 x 20,000 pixels, 400 MB; TARVO_BENCH_SIDE sets another side):
//   (a) every row of the .GRT with row type 1 through a 4 MiB read cache, against one
//       sequential read() pass in 4 MiB blocks plus a memcpy of each row out of its block (the
//       least a reader can do to hand each row to a caller in its own buffer), and against
//       libtiff reading the same pixels from an uncompressed 8-bit TIFF in strips of about 1 MiB
//       with TIFFReadScanline (the usual library for the same job), both as libtiff opens it
//       by default (memory-mapped) and with its mapping off;
//   (b) the same with row type 0 (every byte mapped through the grey table), against (a)'s
//       read() yardstick plus a plain 256-entry table loop over each row;
//   (c) writing those rows through a 1 MiB write cache into a new file, against write() of the
//       same bytes in 1 MiB blocks into a new file, and against libtiff writing the same
//       uncompressed TIFF with TIFFWriteScanline;
//   (d) a design-like tagged .D08 (rows of runs and literals, run-length compressed) read with
//       row type 0 through a 4 MiB read cache, against libtiff decoding the same image stored
//       as a PackBits TIFF plus the same 256-entry table loop; and an uncompressed .D16 (12 of
//       16 bits, most significant byte first) against libtiff's read of the same image as a
//       16-bit big-endian TIFF plus a 4096-entry table loop. The tagged images have the side's
//       pixels a row and TARVO_BENCH_TAGGED_ROWS rows (5,000 by default: the fixture writer
//       builds the file in memory);
//   (e) TRVFILE_GenerateOverview of the .GRT, against 150 pread() calls of the sampled rows plus
//       their zoom to the overview width (the file access and zoom the overview cannot avoid).
// Subject and yardstick run in alternating rounds (bench/Interleaved.h); the figure is the
// "ratio" counter. Reads never wait (page cache warm) and are timed on the thread's own clock;
// writes on the wall clock, since a write may wait for the disk. The read benchmarks also report
// "peak_growth_mib": how far the process's peak resident set (VmHWM, reset before the subject
// round) rose while the subject read every row, which the caches, not the image, must bound.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Station/TrvFle32/TrvFle32.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "bench/PeakResident.h"
#include "bench/YardstickBuffers.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Path.h"
#include "testing/designfiles/SepFixture.h"
#include "testing/designfiles/TaggedFixture.h"

namespace {

bench::BenchRoot& Root()
{
    static bench::BenchRoot root;
    return root;
}

DWORD Side()
{
    static const DWORD side = [] {
        const char* text = std::getenv("TARVO_BENCH_SIDE");
        const long value = text != nullptr ? std::atol(text) : 0;
        return value > 0 && value <= 120000 ? static_cast<DWORD>(value) : DWORD{20000};
    }();
    return side;
}

void FillRow(BYTE* row, DWORD bytes, DWORD r)
{
    for (DWORD i = 0; i < bytes; ++i)
        row[i] = static_cast<BYTE>((r * 3 + i * 7) & 0xFF);
}

// The grey file, written once through the library; its host path.
const std::string& GreyFile()
{
    static const std::string host = [] {
        Root();
        const DWORD side = Side();
        HTRV h = TRVFILE_GetHandle("C:\\BENCH.GRT");
        TRVFILE_CreateTRV(h, side, side, 0, 1);
        TRVFILE_OpenTRVEx(h, 0, 0);
        TRVFILE_SetParameter(h, 5, 10.0, 1);
        TRVFILE_SetParameter(h, 6, 10.0, 1);
        TRVFILE_EnableWriteCache(h, 1u << 20, 0);
        CBuffer row(side);
        for (DWORD r = 0; r < side; ++r) {
            FillRow(row.GetData(), side, r);
            TRVFILE_WriteRow(h, r, row, side);
        }
        TRVFILE_KGVToHeader(h, 0);
        TRVFILE_WriteHeader(h);
        TRVFILE_DeleteHandle(h);
        return win32::ToHostPath("C:\\BENCH.GRT").path.string();
    }();
    return host;
}

uint32_t RowsPerStrip() { return std::max<uint32_t>(1, (1u << 20) / Side()); }

// Writes the image as an uncompressed 8-bit TIFF with strips of about 1 MiB.
bool WriteTiff(const std::string& path)
{
    const DWORD side = Side();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, RowsPerStrip());
    std::vector<BYTE> row(side);
    bool ok = true;
    for (DWORD r = 0; r < side && ok; ++r) {
        FillRow(row.data(), side, r);
        ok = TIFFWriteScanline(tiff, row.data(), r, 0) == 1;
    }
    TIFFClose(tiff);
    return ok;
}

const std::string& TiffFile()
{
    static const std::string path = [] {
        Root();
        const std::string p = win32::ToHostPath("C:\\BENCH.TIF").path.string();
        WriteTiff(p);
        return p;
    }();
    return path;
}

// One sequential read() pass in 4 MiB blocks from the first row, each row copied out of its
// block; `perRow` then works on the copy.
template <class PerRow>
void ReadYardstick(int fd, off_t first, DWORD rows, DWORD rowBytes, bench::YardstickPair<uint8_t>& buffers,
                   size_t block, PerRow perRow)
{
    lseek(fd, first, SEEK_SET);
    size_t inBlock = 0, at = 0;
    for (DWORD i = 0; i < rows; ++i) {
        if (at + rowBytes > inBlock) {
            std::memmove(buffers.source(), buffers.source() + at, inBlock - at);
            inBlock -= at;
            at = 0;
            while (inBlock < rowBytes) {
                const ssize_t got = read(fd, buffers.source() + inBlock, block - inBlock);
                if (got <= 0)
                    return;
                inBlock += static_cast<size_t>(got);
            }
        }
        std::memcpy(buffers.destination(), buffers.source() + at, rowBytes);
        perRow(buffers.destination());
        at += rowBytes;
    }
}

enum Yardstick { kRead, kTiff, kTiffUnmapped };

void ReadRows(benchmark::State& state, ROWTYPE rowType, Yardstick yardstick)
{
    const std::string& host = GreyFile();
    if (yardstick != kRead)
        TiffFile();
    const DWORD side = Side();
    HTRV h = TRVFILE_GetHandle("C:\\BENCH.GRT");
    if (!TRVFILE_OpenTRVEx(h, 1, 0) || TRVFILE_EnableReadCache(h, 4u << 20, 0) == 0) {
        state.SkipWithError("cannot open the file");
        return;
    }
    // The yardstick's table: what it holds does not change the cost of the loop.
    BYTE table[256];
    TRVFILE_Recalculate2LVGraph(h, 128, table);
    const off_t first = TRVFILE_GetRowpos(h, 0);
    CBuffer row(side);
    const size_t block = 4u << 20;
    bench::YardstickPair<uint8_t> buffers(block);
    const int fd = open(host.c_str(), O_RDONLY);
    // libtiff maps a file it reads by default, so its rows are one copy out of the page cache;
    // "rm" makes it read() like the others.
    TIFF* tiff = yardstick == kRead ? nullptr : TIFFOpen(TiffFile().c_str(), yardstick == kTiff ? "r" : "rm");
    std::vector<BYTE> tiffRow(side);
    long growth = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            // The phase starts without a cache, so its memory counts in the peak.
            TRVFILE_EnableReadCache(h, 0, 0);
            bench::ResetPeakResident();
            const long before = bench::PeakResidentKib();
            TRVFILE_EnableReadCache(h, 4u << 20, 0);
            for (DWORD i = 0; i < side; ++i) {
                DWORD length = 0;
                TRVFILE_ReadRowEx(h, i, row, length, rowType);
            }
            benchmark::DoNotOptimize(row.GetData()[0]);
            growth = std::max(growth, bench::PeakResidentKib() - before);
        },
        [&] {
            if (tiff != nullptr) {
                for (DWORD i = 0; i < side; ++i)
                    TIFFReadScanline(tiff, tiffRow.data(), i, 0);
                benchmark::DoNotOptimize(tiffRow[0]);
                return;
            }
            ReadYardstick(fd, first, side, side, buffers, block, [&](BYTE* copy) {
                if (rowType == 0) {
                    for (DWORD j = 0; j < side; ++j)
                        copy[j] = table[copy[j]];
                }
            });
            benchmark::DoNotOptimize(buffers.destination()[0]);
        });
    state.counters["peak_growth_mib"] = growth / 1024.0;
    if (tiff != nullptr)
        TIFFClose(tiff);
    close(fd);
    TRVFILE_DeleteHandle(h);
}

void BM_ReadRowsType1_vs_Read(benchmark::State& state) { ReadRows(state, 1, kRead); }
void BM_ReadRowsType1_vs_Tiff(benchmark::State& state) { ReadRows(state, 1, kTiff); }
void BM_ReadRowsType1_vs_TiffUnmapped(benchmark::State& state) { ReadRows(state, 1, kTiffUnmapped); }
void BM_ReadRowsType0_vs_ReadAndTable(benchmark::State& state) { ReadRows(state, 0, kRead); }
BENCHMARK(BM_ReadRowsType1_vs_Read)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRowsType1_vs_Tiff)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRowsType1_vs_TiffUnmapped)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRowsType0_vs_ReadAndTable)->UseManualTime()->Unit(benchmark::kMillisecond);

void WriteRows(benchmark::State& state, Yardstick yardstick)
{
    Root();
    const DWORD side = Side();
    CBuffer row(side);
    FillRow(row.GetData(), side, 1);
    std::vector<uint8_t> block(1u << 20, 0x85);
    const std::string plain = win32::ToHostPath("C:\\PLAIN.BIN").path.string();
    const std::string tiffPath = win32::ToHostPath("C:\\WRITE.TIF").path.string();
    long growth = 0;
    bench::RunInterleaved(
        state, 1,
        [&] {
            HTRV h = TRVFILE_GetHandle("C:\\WRITE.GRT");
            TRVFILE_CreateTRV(h, side, side, 0, 1);
            TRVFILE_OpenTRVEx(h, 0, 1);
            TRVFILE_EnableWriteCache(h, 1u << 20, 0);
            bench::ResetPeakResident();
            const long before = bench::PeakResidentKib();
            for (DWORD i = 0; i < side; ++i)
                TRVFILE_WriteRow(h, i, row, side);
            growth = std::max(growth, bench::PeakResidentKib() - before);
            TRVFILE_DeleteHandle(h);
        },
        [&] {
            if (yardstick == kTiff) {
                WriteTiff(tiffPath);
                return;
            }
            const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            size_t left = size_t{side} * side;
            while (left > 0) {
                const size_t now = std::min(left, block.size());
                if (write(fd, block.data(), now) <= 0)
                    break;
                left -= now;
            }
            close(fd);
        });
    state.counters["peak_growth_mib"] = growth / 1024.0;
}

void BM_WriteRows_vs_Write(benchmark::State& state) { WriteRows(state, kRead); }
void BM_WriteRows_vs_Tiff(benchmark::State& state) { WriteRows(state, kTiff); }
BENCHMARK(BM_WriteRows_vs_Write)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRows_vs_Tiff)->UseManualTime()->Unit(benchmark::kMillisecond);

DWORD TaggedRows()
{
    static const DWORD rows = [] {
        const char* text = std::getenv("TARVO_BENCH_TAGGED_ROWS");
        const long value = text != nullptr ? std::atol(text) : 0;
        return value > 0 && value <= 384000 ? static_cast<DWORD>(value) : DWORD{5000};
    }();
    return rows;
}

// A design-like row: stretches of one colour index (runs) between stretches of changing
// indexes (literals); 12-bit values for the wide files.
void DesignRow(size_t r, std::vector<uint16_t>& pixels, bool wide)
{
    const DWORD side = Side();
    pixels.resize(side);
    for (DWORD c = 0; c < side; ++c) {
        const DWORD stretch = (c + static_cast<DWORD>(r) * 13) / 48;
        const uint32_t value = stretch % 3 == 2 ? (static_cast<DWORD>(r) * 3 + c * 7) : stretch * 5 + static_cast<DWORD>(r) / 64;
        pixels[c] = static_cast<uint16_t>(wide ? value & 0x0FFF : value & 0xFF);
    }
}

// The tagged file of the kind, written once by the fixture writer; its Windows name.
const char* TaggedFile(bool wide)
{
    static bool made[2] = {};
    const char* name = wide ? "C:\\BENCH.D16" : "C:\\BENCH.D08";
    if (!made[wide]) {
        Root();
        testing_support::TaggedFixture f;
        f.extension = wide ? ".D16" : ".D08";
        f.rowSubId = wide ? 0 : 10;
        f.designs[0].width = TaggedRows();
        f.designs[0].height = Side();
        testing_support::TaggedScreenFixture whole, screen;
        whole.number = 0;
        screen.values.assign(wide ? 4096 : 256, 0);
        for (size_t i = 0; i < screen.values.size(); ++i)
            screen.values[i] = static_cast<int16_t>(i & 0xFF);
        screen.engraver = testing_support::TaggedParameterFixture{};
        for (int i = 0; i < 255; ++i)
            screen.engraver->graph[static_cast<size_t>(i)] = static_cast<int16_t>(i);
        f.screens = {whole, screen};
        f.rowCount = TaggedRows();
        f.rowSource = [wide](size_t r, std::vector<uint16_t>& pixels) { DesignRow(r, pixels, wide); };
        testing_support::WriteDesignFile(name, f.Bytes());
        made[wide] = true;
    }
    return name;
}

// The same image as a TIFF: 8-bit PackBits, or 16-bit uncompressed big-endian.
const std::string& TaggedTiff(bool wide)
{
    static std::string paths[2];
    if (paths[wide].empty()) {
        Root();
        const std::string p = win32::ToHostPath(wide ? "C:\\BENCH16.TIF" : "C:\\BENCHPB.TIF").path.string();
        TIFF* tiff = TIFFOpen(p.c_str(), wide ? "wb" : "w");
        const DWORD side = Side();
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, TaggedRows());
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, wide ? 16 : 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, wide ? COMPRESSION_NONE : COMPRESSION_PACKBITS);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(1, (1u << 20) / (side * (wide ? 2 : 1))));
        std::vector<uint16_t> pixels;
        std::vector<uint8_t> narrow(side);
        for (DWORD r = 0; r < TaggedRows(); ++r) {
            DesignRow(r, pixels, wide);
            if (wide) {
                TIFFWriteScanline(tiff, pixels.data(), r, 0);
            } else {
                for (DWORD c = 0; c < side; ++c)
                    narrow[c] = static_cast<uint8_t>(pixels[c]);
                TIFFWriteScanline(tiff, narrow.data(), r, 0);
            }
        }
        TIFFClose(tiff);
        paths[wide] = p;
    }
    return paths[wide];
}

void ReadTagged(benchmark::State& state, bool wide)
{
    const char* name = TaggedFile(wide);
    const std::string& tiffPath = TaggedTiff(wide);
    const DWORD side = Side(), rows = TaggedRows();
    HTRV h = TRVFILE_GetHandle(name);
    if (!TRVFILE_OpenTRVEx(h, 1, 0) || TRVFILE_EnableReadCache(h, 4u << 20, 0) == 0) {
        state.SkipWithError("cannot open the tagged file");
        return;
    }
    TIFF* tiff = TIFFOpen(tiffPath.c_str(), "r");
    std::vector<uint16_t> table(4096);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint16_t>(255 - (i & 0xFF));
    CBuffer row(2 * side);
    std::vector<uint8_t> tiffRow(2 * side), out(side);
    long growth = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            TRVFILE_EnableReadCache(h, 0, 0);
            bench::ResetPeakResident();
            const long before = bench::PeakResidentKib();
            TRVFILE_EnableReadCache(h, 4u << 20, 0);
            for (DWORD i = 0; i < rows; ++i) {
                DWORD length = 0;
                TRVFILE_ReadRowEx(h, i, row, length, 0);
            }
            benchmark::DoNotOptimize(row.GetData()[0]);
            growth = std::max(growth, bench::PeakResidentKib() - before);
        },
        [&] {
            for (DWORD i = 0; i < rows; ++i) {
                TIFFReadScanline(tiff, tiffRow.data(), i, 0);
                if (wide) {
                    const uint16_t* w = reinterpret_cast<const uint16_t*>(tiffRow.data());
                    for (DWORD j = 0; j < side; ++j)
                        out[j] = static_cast<uint8_t>(table[w[j] & 0x0FFF]);
                } else {
                    for (DWORD j = 0; j < side; ++j)
                        out[j] = static_cast<uint8_t>(table[tiffRow[j]]);
                }
            }
            benchmark::DoNotOptimize(out[0]);
        });
    state.counters["peak_growth_mib"] = growth / 1024.0;
    TIFFClose(tiff);
    TRVFILE_DeleteHandle(h);
}

void BM_ReadTaggedD08_vs_TiffPackBits(benchmark::State& state) { ReadTagged(state, false); }
void BM_ReadTaggedD16_vs_Tiff16(benchmark::State& state) { ReadTagged(state, true); }
BENCHMARK(BM_ReadTaggedD08_vs_TiffPackBits)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTaggedD16_vs_Tiff16)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GenerateOverview(benchmark::State& state)
{
    const std::string& host = GreyFile();
    const DWORD side = Side();
    HTRV h = TRVFILE_GetHandle("C:\\BENCH.GRT");
    if (!TRVFILE_OpenTRVEx(h, 1, 0)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    // A square design: 150 sampled rows of 150 pixels.
    std::vector<off_t> positions;
    for (DWORD i = 0; i < 150; ++i)
        positions.push_back(TRVFILE_GetRowpos(h, static_cast<DWORD>(i * static_cast<double>(side) / 150)));
    const int fd = open(host.c_str(), O_RDONLY);
    std::vector<BYTE> stored(side), zoomed(150);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { TRVFILE_GenerateOverview(h); },
        [&] {
            for (off_t at : positions) {
                if (pread(fd, stored.data(), side, at) != static_cast<ssize_t>(side))
                    break;
                ASM_Zoom(stored.data(), zoomed.data(), 150, side / 150.0, 1);
            }
            benchmark::DoNotOptimize(zoomed[0]);
        });
    close(fd);
    TRVFILE_DeleteHandle(h);
}
BENCHMARK(BM_GenerateOverview)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
