// Hot paths of the design file library against yardsticks in the same run, page cache warm:
//   (a) every row of a 100 MB run-length .SEP (4000 rows of 25000 bytes) through
//       TRVFILE_ReadRow with a 4 MiB read cache, against one sequential read() pass over the
//       same bytes in 4 MiB blocks plus a memcpy of each row out of its block: the least a
//       reader can do to hand every row to a caller in a buffer of its own;
//   (b) the same rows written through TRVFILE_WriteRow with a 1 MiB write cache into a new
//       file, against write() of the same bytes in 1 MiB blocks into a new file (both
//       create the file and the rows reach the page cache alike);
//   (c) TRVFILE_GenerateOverview of a 384000-row run-length file (150 sampled rows), against
//       150 pread() calls of those rows plus their expansion with the bounded run-length
//       decoder: the file access and decoding the overview cannot avoid.
// Subject and yardstick run in alternating rounds (bench/Interleaved.h); the figure is the
// "ratio" counter. (a) and (c) never wait (the page cache is warm), so they are timed on the
// thread's own clock, which a loaded machine does not skew; (b) on the wall clock, since a
// write may wait for the disk. Copies use bench/YardstickBuffers.h.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Station/TrvFle32/TrvFle32.h"
#include "bench/BenchRoot.h"
#include "bench/Interleaved.h"
#include "bench/YardstickBuffers.h"
#include "platform/ports/RunLength.h"
#include "platform/win32/Path.h"
#include "testing/designfiles/SepFixture.h"

namespace {

constexpr DWORD kRows = 4000;
constexpr DWORD kRowBytes = 25000;
constexpr DWORD kPixels = 64000;

bench::BenchRoot& Root()
{
    static bench::BenchRoot root;
    return root;
}

std::vector<uint8_t> CodedRow(DWORD bytes, uint8_t seed)
{
    std::vector<uint8_t> row(bytes);
    for (DWORD i = 0; i < bytes; ++i)
        row[i] = static_cast<uint8_t>(((i + seed) & 1 ? 0x80 : 0x00) | (1 + (i * 7 + seed) % 127));
    return row;
}

// Writes a run-length separation of `rows` rows of `bytes` bytes with the fixture writer.
std::string MakeFile(const char* name, DWORD rows, DWORD bytes, DWORD pixels)
{
    testing_support::SepFixture f;
    f.pixelX = rows;
    f.pixelY = pixels;
    f.flags = 3;
    for (DWORD i = 0; i < rows; ++i)
        f.rows.push_back(CodedRow(bytes, static_cast<uint8_t>(i)));
    testing_support::WriteDesignFile(name, f.Bytes());
    return win32::ToHostPath(name).path.string();
}

void BM_ReadRowsThroughTheCache(benchmark::State& state)
{
    Root();
    const std::string host = MakeFile("C:\\READ.SEP", kRows, kRowBytes, kPixels);
    HTRV h = TRVFILE_GetHandle("C:\\READ.SEP");
    if (!TRVFILE_OpenTRVEx(h, 1, 0) || TRVFILE_EnableReadCache(h, 4u << 20, 0) == 0) {
        state.SkipWithError("cannot open the file");
        return;
    }
    const DWORD first = TRVFILE_GetRowpos(h, 0);
    CBuffer row(32000);
    const size_t block = 4u << 20;
    bench::YardstickPair<uint8_t> buffers(block);
    const int fd = open(host.c_str(), O_RDONLY);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1,
        [&] {
            for (DWORD i = 0; i < kRows; ++i) {
                DWORD length = 0;
                TRVFILE_ReadRow(h, i, row, length);
            }
            benchmark::DoNotOptimize(row.GetData()[0]);
        },
        [&] {
            lseek(fd, first, SEEK_SET);
            size_t inBlock = 0, at = 0;
            for (DWORD i = 0; i < kRows; ++i) {
                if (at + kRowBytes > inBlock) {
                    std::memmove(buffers.source(), buffers.source() + at, inBlock - at);
                    inBlock -= at;
                    at = 0;
                    const ssize_t got = read(fd, buffers.source() + inBlock, block - inBlock);
                    inBlock += got > 0 ? static_cast<size_t>(got) : 0;
                }
                std::memcpy(buffers.destination(), buffers.source() + at, kRowBytes);
                at += kRowBytes;
            }
            benchmark::DoNotOptimize(buffers.destination()[0]);
        });
    close(fd);
    TRVFILE_DeleteHandle(h);
}
BENCHMARK(BM_ReadRowsThroughTheCache)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WriteRowsThroughTheCache(benchmark::State& state)
{
    Root();
    const std::vector<uint8_t> coded = CodedRow(kRowBytes, 3);
    CBuffer row(32000);
    std::memcpy(row.GetData(), coded.data(), coded.size());
    std::vector<uint8_t> block(1u << 20, 0x85);
    const std::string yardstickFile = win32::ToHostPath("C:\\PLAIN.BIN").path.string();
    bench::RunInterleaved(
        state, 1,
        [&] {
            CREATEPARAMS params;
            std::strcpy(params.szFileName, "C:\\WRITE.SEP");
            params.dwPixelX = kRows;
            params.dwPixelY = kPixels;
            params.wScreenCount = 1;
            HTRV h = TRVFILE_CreateTRVStruct(&params);
            TRVFILE_EnableWriteCache(h, 1u << 20, 0);
            for (DWORD i = 0; i < kRows; ++i)
                TRVFILE_WriteRow(h, i, row, kRowBytes);
            TRVFILE_CloseTRV(h);
            TRVFILE_DeleteHandle(h);
        },
        [&] {
            const int fd = open(yardstickFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            size_t left = size_t{kRows} * kRowBytes;
            while (left > 0) {
                const size_t now = std::min(left, block.size());
                if (write(fd, block.data(), now) <= 0)
                    break;
                left -= now;
            }
            close(fd);
        });
}
BENCHMARK(BM_WriteRowsThroughTheCache)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GenerateOverview(benchmark::State& state)
{
    Root();
    constexpr DWORD kOverviewRows = 384000, kBytes = 126, kWidth = 16000;
    const std::string host = MakeFile("C:\\OVER.SEP", kOverviewRows, kBytes, kWidth);
    HTRV h = TRVFILE_GetHandle("C:\\OVER.SEP");
    if (!TRVFILE_OpenTRVEx(h, 1, 0)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    const double step = kOverviewRows / 150.0;
    std::vector<off_t> positions;
    for (int c = 0; c < 150; ++c)
        positions.push_back(TRVFILE_GetRowpos(h, static_cast<DWORD>(c * step)));
    const int fd = open(host.c_str(), O_RDONLY);
    std::vector<uint8_t> coded(kBytes), expanded(64000);
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1, [&] { TRVFILE_GenerateOverview(h); },
        [&] {
            for (off_t at : positions) {
                if (pread(fd, coded.data(), kBytes, at) != kBytes)
                    break;
                ports::DecodeRunLengths(coded.data(), kBytes, expanded.data(), expanded.size(), 239);
            }
            benchmark::DoNotOptimize(expanded[0]);
        });
    close(fd);
    TRVFILE_DeleteHandle(h);
}
BENCHMARK(BM_GenerateOverview)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
