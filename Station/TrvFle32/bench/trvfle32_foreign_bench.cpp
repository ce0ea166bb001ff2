// Row paths of the uncompressed design files against libtiff and plain file reads in the same
// run, page cache warm, on 20,000 x 20,000 pictures:
//   (a) every row of a 1-bit .PUB (type 3, 2,500-byte rows, 50 MB) and of an 8-bit grey .PUB
//       (type 1, 400 MB) through TRVFILE_ReadRowEx (raw rows), and every row of the 1-bit .MST
//       through TRVFILE_ReadRow, each against TIFFReadScanline of the same bits in an
//       uncompressed TIFF of one row per strip (the standard library's cheapest row read of a
//       raster file); the .PUB rows also against one sequential read() of the rows in 4 MiB
//       blocks plus a memcpy of each row out of its block (the least any reader can do to hand
//       each row to a caller in a buffer of its own); the 8-bit .PUB once more with ROWTYPE 0,
//       the translation through the graph table that output rows get;
//   (b) writing the 1-bit .PUB's rows through TRVFILE_WriteRow into a new file against
//       TIFFWriteScanline of the same rows into a new uncompressed TIFF (both create their file
//       and end when the last row reached the page cache);
//   (c) foreign pictures, a 1-bit PackBits and an 8-bit LZW TIFF: LoadImage (handle, header,
//       the kit's decode) against libtiff decoding every strip into one buffer; then every
//       ReadRowEx of the loaded picture against a memcpy of the same bytes out of a buffer of the
//       decoded size; Rotate(90) of the loaded 8-bit picture against a plain 64 x 64-blocked
//       transpose into a second buffer;
//   peak memory: the growth of the resident set's peak (VmHWM, reset before the pass) while
//       every row of each file is read, reported in KiB ("hwm_growth_kib"); for the foreign
//       pictures while one is loaded and its rows read, and while a loaded one turns, beside its
//       decoded size ("decoded_kib").
// Subject and yardstick run in alternating rounds (bench/Interleaved.h); the figure is the
// "ratio" counter. Reads never wait (warm cache) and are timed on the thread's own clock; writes
// on the wall clock. Copies use bench/YardstickBuffers.h.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/hwconf32/Hwconf32.h"
#include "platform/imaging/ImagingKit.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "bench/PeakResident.h"
#include "bench/YardstickBuffers.h"
#include "platform/win32/Path.h"
#include "testing/designfiles/MstFixture.h"
#include "testing/designfiles/SepFixture.h"

namespace {

constexpr DWORD kSide = 20000;
constexpr DWORD kBitRowBytes = kSide / 8;

bench::BenchRoot& Root()
{
    static bench::BenchRoot root;
    return root;
}

std::string Host(const char* name) { return win32::ToHostPath(name).path.string(); }

void FillRow(uint8_t* row, DWORD bytes, DWORD r)
{
    for (DWORD i = 0; i < bytes; ++i)
        row[i] = static_cast<uint8_t>(r * 31 + i * 7);
}

// A .PUB of the type written through the library, closed; false when that failed.
bool MakePub(const char* name, PUBTYPE type, DWORD rowBytes)
{
    HTRV h = TRVFILE_CreateTRVEx(name, kSide, kSide, 1, type);
    if (h == nullptr)
        return false;
    CBuffer row(rowBytes);
    bool ok = true;
    for (DWORD r = 0; r < kSide && ok; ++r) {
        FillRow(row.GetData(), rowBytes, r);
        ok = TRVFILE_WriteRow(h, r, row, rowBytes) == 1;
    }
    ok = ok && TRVFILE_KGVToHeader(h, 1) && TRVFILE_WriteHeader(h);
    TRVFILE_DeleteHandle(h);
    return ok;
}

// The same rows as a TIFF: uncompressed with one row per strip, or compressed (PackBits, LZW) in
// libtiff's default strips with rows of short runs, so the codec has work of a design's kind.
bool MakeTiff(const std::string& path, int bits, DWORD rowBytes, int compression = COMPRESSION_NONE)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w8");
    if (tif == nullptr)
        return false;
    const bool plain = compression == COMPRESSION_NONE;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, plain ? 1u : TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<uint8_t> row(rowBytes);
    bool ok = true;
    for (DWORD r = 0; r < kSide && ok; ++r) {
        if (plain) {
            FillRow(row.data(), rowBytes, r);
        } else {
            for (DWORD i = 0; i < rowBytes; ++i)
                row[i] = static_cast<uint8_t>(((i + r) / 13) * 37);
        }
        ok = TIFFWriteScanline(tif, row.data(), r, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

bool MakeMst(const char* base)
{
    testing_support::MstFixture f;
    f.bytesPerRow = kBitRowBytes;
    f.rowPitch = 100;
    f.height = 2000;
    f.runs = {{kSide, 0}};
    testing_support::WriteDesignFile(std::string(base) + ".HD2", f.Header());
    testing_support::WriteDesignFile(std::string(base) + ".HD1", f.RunTable());
    std::ofstream out(Host((std::string(base) + ".MST").c_str()), std::ios::binary | std::ios::trunc);
    std::vector<uint8_t> row(kBitRowBytes);
    for (DWORD r = 0; r < kSide; ++r) {
        FillRow(row.data(), kBitRowBytes, r);
        out.write(reinterpret_cast<const char*>(row.data()), kBitRowBytes);
    }
    return static_cast<bool>(out);
}

// The files, made once per program.
struct Files {
    bool ok = false;
    Files()
    {
        Root();
        ok = MakePub("C:\\BIT.PUB", 3, kBitRowBytes) && MakePub("C:\\GREY.PUB", 1, kSide) &&
             MakeTiff(Host("C:\\BIT.TIF"), 1, kBitRowBytes) && MakeTiff(Host("C:\\GREY.TIF"), 8, kSide) &&
             MakeMst("C:\\BIT");
    }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

void ReadAllRows(HTRV h, CBuffer& row, ROWTYPE type)
{
    for (DWORD i = 0; i < kSide; ++i) {
        DWORD length = 0;
        TRVFILE_ReadRowEx(h, i, row, length, type);
    }
    benchmark::DoNotOptimize(row.GetData()[0]);
}

void TiffReadAllRows(TIFF* tif, std::vector<uint8_t>& row)
{
    for (DWORD i = 0; i < kSide; ++i)
        TIFFReadScanline(tif, row.data(), i, 0);
    benchmark::DoNotOptimize(row[0]);
}

void ReadAgainstTiff(benchmark::State& state, const char* name, const char* tiff, DWORD rowBytes, ROWTYPE type,
                     const char* tiffMode = "r")
{
    if (!TheFiles().ok) {
        state.SkipWithError("cannot make the files");
        return;
    }
    HTRV h = TRVFILE_GetHandle(name);
    TIFF* tif = TIFFOpen(Host(tiff).c_str(), tiffMode);
    if (!TRVFILE_OpenTRVEx(h, 1, 0) || tif == nullptr) {
        state.SkipWithError("cannot open the files");
        return;
    }
    CBuffer row(rowBytes);
    std::vector<uint8_t> tiffRow(rowBytes);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ReadAllRows(h, row, type); }, [&] { TiffReadAllRows(tif, tiffRow); });
    TIFFClose(tif);
    TRVFILE_DeleteHandle(h);
}

void BM_PubBitRowsAgainstTiff(benchmark::State& state) { ReadAgainstTiff(state, "C:\\BIT.PUB", "C:\\BIT.TIF", kBitRowBytes, 1); }
BENCHMARK(BM_PubBitRowsAgainstTiff)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PubGreyRowsAgainstTiff(benchmark::State& state) { ReadAgainstTiff(state, "C:\\GREY.PUB", "C:\\GREY.TIF", kSide, 1); }
BENCHMARK(BM_PubGreyRowsAgainstTiff)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PubGreyTranslatedRowsAgainstTiff(benchmark::State& state)
{
    ReadAgainstTiff(state, "C:\\GREY.PUB", "C:\\GREY.TIF", kSide, 0);
}
BENCHMARK(BM_PubGreyTranslatedRowsAgainstTiff)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MstRowsAgainstTiff(benchmark::State& state) { ReadAgainstTiff(state, "C:\\BIT.MST", "C:\\BIT.TIF", kBitRowBytes, 1); }
BENCHMARK(BM_MstRowsAgainstTiff)->UseManualTime()->Unit(benchmark::kMillisecond);

// libtiff maps a file it reads into memory, so its rows cost a memcpy; the same read with the
// mapping off ("rm") pays one read() per row, as the design file rows do.
void BM_PubBitRowsAgainstUnmappedTiff(benchmark::State& state)
{
    ReadAgainstTiff(state, "C:\\BIT.PUB", "C:\\BIT.TIF", kBitRowBytes, 1, "rm");
}
BENCHMARK(BM_PubBitRowsAgainstUnmappedTiff)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MstRowsAgainstUnmappedTiff(benchmark::State& state)
{
    ReadAgainstTiff(state, "C:\\BIT.MST", "C:\\BIT.TIF", kBitRowBytes, 1, "rm");
}
BENCHMARK(BM_MstRowsAgainstUnmappedTiff)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReadAgainstPlainRead(benchmark::State& state, const char* name, DWORD rowBytes)
{
    if (!TheFiles().ok) {
        state.SkipWithError("cannot make the files");
        return;
    }
    HTRV h = TRVFILE_GetHandle(name);
    if (!TRVFILE_OpenTRVEx(h, 1, 0)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    CBuffer row(rowBytes);
    const size_t block = 4u << 20;
    bench::YardstickPair<uint8_t> buffers(block);
    const int fd = open(Host(name).c_str(), O_RDONLY);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ReadAllRows(h, row, 1); },
        [&] {
            lseek(fd, 100, SEEK_SET);
            size_t inBlock = 0, at = 0;
            for (DWORD i = 0; i < kSide; ++i) {
                if (at + rowBytes > inBlock) {
                    std::memmove(buffers.source(), buffers.source() + at, inBlock - at);
                    inBlock -= at;
                    at = 0;
                    const ssize_t got = read(fd, buffers.source() + inBlock, block - inBlock);
                    inBlock += got > 0 ? static_cast<size_t>(got) : 0;
                }
                std::memcpy(buffers.destination(), buffers.source() + at, rowBytes);
                at += rowBytes;
            }
            benchmark::DoNotOptimize(buffers.destination()[0]);
        });
    close(fd);
    TRVFILE_DeleteHandle(h);
}

void BM_PubBitRowsAgainstPlainRead(benchmark::State& state) { ReadAgainstPlainRead(state, "C:\\BIT.PUB", kBitRowBytes); }
BENCHMARK(BM_PubBitRowsAgainstPlainRead)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PubGreyRowsAgainstPlainRead(benchmark::State& state) { ReadAgainstPlainRead(state, "C:\\GREY.PUB", kSide); }
BENCHMARK(BM_PubGreyRowsAgainstPlainRead)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PubBitWriteAgainstTiff(benchmark::State& state)
{
    Root();
    CBuffer row(kBitRowBytes);
    std::vector<uint8_t> tiffRow(kBitRowBytes);
    FillRow(row.GetData(), kBitRowBytes, 5);
    FillRow(tiffRow.data(), kBitRowBytes, 5);
    const std::string tiffPath = Host("C:\\WRITE.TIF");
    bench::RunInterleaved(
        state, 1,
        [&] {
            HTRV h = TRVFILE_CreateTRVEx("C:\\WRITE.PUB", kSide, kSide, 1, 3);
            for (DWORD r = 0; r < kSide; ++r)
                TRVFILE_WriteRow(h, r, row, kBitRowBytes);
            TRVFILE_DeleteHandle(h);
        },
        [&] {
            TIFF* tif = TIFFOpen(tiffPath.c_str(), "w8");
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
            for (DWORD r = 0; r < kSide; ++r)
                TIFFWriteScanline(tif, tiffRow.data(), r, 0);
            TIFFClose(tif);
        });
}
BENCHMARK(BM_PubBitWriteAgainstTiff)->UseManualTime()->Unit(benchmark::kMillisecond);

void PeakMemory(benchmark::State& state, const char* name, DWORD rowBytes)
{
    if (!TheFiles().ok) {
        state.SkipWithError("cannot make the files");
        return;
    }
    CBuffer row(rowBytes);
    long growth = 0;
    for (auto _ : state) {
        HTRV h = TRVFILE_GetHandle(name);
        TRVFILE_OpenTRVEx(h, 1, 0);
        bench::ResetPeakResident();
        const long before = bench::PeakResidentKib();
        ReadAllRows(h, row, 1);
        growth = std::max(growth, bench::PeakResidentKib() - before);
        TRVFILE_DeleteHandle(h);
    }
    state.counters["hwm_growth_kib"] = static_cast<double>(growth);
    state.counters["row_kib"] = rowBytes / 1024.0;
}

void BM_PeakMemoryPubBit(benchmark::State& state) { PeakMemory(state, "C:\\BIT.PUB", kBitRowBytes); }
BENCHMARK(BM_PeakMemoryPubBit)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_PeakMemoryPubGrey(benchmark::State& state) { PeakMemory(state, "C:\\GREY.PUB", kSide); }
BENCHMARK(BM_PeakMemoryPubGrey)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_PeakMemoryMst(benchmark::State& state) { PeakMemory(state, "C:\\BIT.MST", kBitRowBytes); }
BENCHMARK(BM_PeakMemoryMst)->Iterations(1)->Unit(benchmark::kMillisecond);


// Foreign pictures: the kit decodes the whole picture at LoadImage and rows are copied out of it.
constexpr DWORD kForeignGreyBytes = kSide;

struct ForeignFiles {
    bool ok = false;
    ForeignFiles()
    {
        Root();
        // The rotation entry at -90 with no extra turns: LoadImage keeps the picture upright.
        HDWSETUP_SetSetupValue(28, -90);
        HDWSETUP_SetSetupValue(26, 0);
        HDWSETUP_SetSetupValue(27, 0);
        HDWSETUP_SetSetupValue(29, 0);
        ok = MakeTiff(Host("C:\\FBIT.TIF"), 1, kBitRowBytes, COMPRESSION_PACKBITS) &&
             MakeTiff(Host("C:\\FGREY.TIF"), 8, kForeignGreyBytes, COMPRESSION_LZW);
    }
};

const ForeignFiles& TheForeignFiles()
{
    static ForeignFiles files;
    return files;
}

// A foreign file opened, its header read and its picture loaded; null when any step failed.
HTRV LoadForeign(const char* name)
{
    HTRV h = TRVFILE_GetHandle(name);
    if (h == nullptr)
        return nullptr;
    if (TRVFILE_OpenTRV(h, 1) != 1 || TRVFILE_ReadHeader(h, 0) != 1 || TRVFILE_HeaderToKGV(h, 0) != 1 ||
        TRVFILE_LoadImage(h, 0, false, false) != 1) {
        TRVFILE_DeleteHandle(h);
        return nullptr;
    }
    return h;
}

// libtiff's own decode of every strip into one new buffer of the picture's size: a load has to
// make the memory its picture lives in, so the yardstick does too.
void TiffDecodeAllStrips(const std::string& path, size_t bytes)
{
    std::vector<uint8_t> picture(bytes);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    const tmsize_t stripSize = TIFFStripSize(tif);
    size_t at = 0;
    for (tstrip_t s = 0; s < strips; ++s) {
        const tmsize_t got = TIFFReadEncodedStrip(tif, s, picture.data() + at,
                                                  std::min<tmsize_t>(stripSize, picture.size() - at));
        at += got > 0 ? static_cast<size_t>(got) : 0;
    }
    TIFFClose(tif);
    benchmark::DoNotOptimize(picture.data());
}

void LoadAgainstTiffStrips(benchmark::State& state, const char* name, DWORD rowBytes)
{
    if (!TheForeignFiles().ok) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    const size_t bytes = static_cast<size_t>(rowBytes) * kSide;
    const std::string path = Host(name);
    bool failed = false;
    bench::RunInterleaved(
        state, 1,
        [&] {
            HTRV h = LoadForeign(name);
            failed = failed || h == nullptr;
            if (h != nullptr)
                TRVFILE_DeleteHandle(h);
        },
        [&] { TiffDecodeAllStrips(path, bytes); });
    if (failed)
        state.SkipWithError("LoadImage failed");
}

void BM_ForeignBitLoadAgainstTiffStrips(benchmark::State& state) { LoadAgainstTiffStrips(state, "C:\\FBIT.TIF", kBitRowBytes); }
BENCHMARK(BM_ForeignBitLoadAgainstTiffStrips)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ForeignGreyLoadAgainstTiffStrips(benchmark::State& state)
{
    LoadAgainstTiffStrips(state, "C:\\FGREY.TIF", kForeignGreyBytes);
}
BENCHMARK(BM_ForeignGreyLoadAgainstTiffStrips)->UseManualTime()->Unit(benchmark::kMillisecond);

void RowsAgainstMemcpy(benchmark::State& state, const char* name, DWORD rowBytes)
{
    if (!TheForeignFiles().ok) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    HTRV h = LoadForeign(name);
    if (h == nullptr) {
        state.SkipWithError("LoadImage failed");
        return;
    }
    CBuffer row(rowBytes);
    bench::YardstickPair<uint8_t> buffers(static_cast<size_t>(rowBytes) * kSide);
    std::memset(buffers.source(), 0x5A, buffers.size());
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { ReadAllRows(h, row, 1); },
        [&] {
            for (DWORD r = 0; r < kSide; ++r)
                std::memcpy(buffers.destination(), buffers.source() + static_cast<size_t>(r) * rowBytes, rowBytes);
            benchmark::DoNotOptimize(buffers.destination()[0]);
        });
    TRVFILE_DeleteHandle(h);
}

void BM_ForeignBitRowsAgainstMemcpy(benchmark::State& state) { RowsAgainstMemcpy(state, "C:\\FBIT.TIF", kBitRowBytes); }
BENCHMARK(BM_ForeignBitRowsAgainstMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ForeignGreyRowsAgainstMemcpy(benchmark::State& state)
{
    RowsAgainstMemcpy(state, "C:\\FGREY.TIF", kForeignGreyBytes);
}
BENCHMARK(BM_ForeignGreyRowsAgainstMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

// A clockwise quarter turn of a square 8-bit picture in 64 x 64 blocks.
void BlockedTranspose(const uint8_t* from, uint8_t* to, size_t side)
{
    constexpr size_t kBlock = 64;
    for (size_t by = 0; by < side; by += kBlock) {
        for (size_t bx = 0; bx < side; bx += kBlock) {
            const size_t yEnd = std::min(by + kBlock, side);
            const size_t xEnd = std::min(bx + kBlock, side);
            for (size_t y = by; y < yEnd; ++y) {
                for (size_t x = bx; x < xEnd; ++x)
                    to[x * side + (side - 1 - y)] = from[y * side + x];
            }
        }
    }
    benchmark::DoNotOptimize(to);
}

void BM_ForeignGreyRotateAgainstBlockedTranspose(benchmark::State& state)
{
    if (!TheForeignFiles().ok) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    LBitmapBase bitmap;
    bitmap.SetFileName(Host("C:\\FGREY.TIF").c_str());
    if (bitmap.Load(0, 0, 1) != imagingkit::kSuccess) {
        state.SkipWithError("the kit could not load the picture");
        return;
    }
    bench::YardstickPair<uint8_t> buffers(static_cast<size_t>(kSide) * kSide);
    std::memset(buffers.source(), 0x5A, buffers.size());
    bool failed = false;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { failed = failed || bitmap.Rotate(90, 0) != imagingkit::kSuccess; },
        [&] { BlockedTranspose(buffers.source(), buffers.destination(), kSide); });
    if (failed)
        state.SkipWithError("Rotate failed");
}
BENCHMARK(BM_ForeignGreyRotateAgainstBlockedTranspose)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loading a picture and reading its rows, then (8 bits) a turn of the loaded picture: the peak's
// growth beside the decoded size.
void ForeignPeakMemory(benchmark::State& state, const char* name, DWORD rowBytes)
{
    if (!TheForeignFiles().ok) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    CBuffer row(rowBytes);
    long growth = 0;
    for (auto _ : state) {
        bench::ResetPeakResident();
        const long before = bench::PeakResidentKib();
        HTRV h = LoadForeign(name);
        if (h == nullptr) {
            state.SkipWithError("LoadImage failed");
            return;
        }
        ReadAllRows(h, row, 1);
        growth = std::max(growth, bench::PeakResidentKib() - before);
        TRVFILE_DeleteHandle(h);
    }
    state.counters["hwm_growth_kib"] = static_cast<double>(growth);
    state.counters["decoded_kib"] = static_cast<double>(rowBytes) * kSide / 1024.0;
}

void BM_PeakMemoryForeignBit(benchmark::State& state) { ForeignPeakMemory(state, "C:\\FBIT.TIF", kBitRowBytes); }
BENCHMARK(BM_PeakMemoryForeignBit)->Iterations(1)->Unit(benchmark::kMillisecond);
void BM_PeakMemoryForeignGrey(benchmark::State& state) { ForeignPeakMemory(state, "C:\\FGREY.TIF", kForeignGreyBytes); }
BENCHMARK(BM_PeakMemoryForeignGrey)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryForeignGreyTurn(benchmark::State& state)
{
    if (!TheForeignFiles().ok) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    long growth = 0;
    for (auto _ : state) {
        LBitmapBase bitmap;
        bitmap.SetFileName(Host("C:\\FGREY.TIF").c_str());
        if (bitmap.Load(0, 0, 1) != imagingkit::kSuccess) {
            state.SkipWithError("the kit could not load the picture");
            return;
        }
        bench::ResetPeakResident();
        const long loaded = bench::PeakResidentKib();
        if (bitmap.Rotate(90, 0) != imagingkit::kSuccess) {
            state.SkipWithError("Rotate failed");
            return;
        }
        // The peak above the resident set with the picture loaded: what the turn adds.
        growth = std::max(growth, bench::PeakResidentKib() - loaded);
    }
    state.counters["turn_growth_kib"] = static_cast<double>(growth);
    state.counters["decoded_kib"] = static_cast<double>(kForeignGreyBytes) * kSide / 1024.0;
}
BENCHMARK(BM_PeakMemoryForeignGreyTurn)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
