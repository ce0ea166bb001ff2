// Benchmarks of the model's line cache against yardsticks measured in the same run:
//
//   HitReadDiscard   ReadLines + DiscardLines of a cached free line on one thread, against
//                    locking a std::mutex, indexing a vector of line pointers, setting a flag and
//                    unlocking, then the same to clear it: the least a locked hand-out can cost,
//                    so the ratio is the price of the model's bookkeeping. Thread time,
//                    interleaved rounds (bench/Interleaved.h).
//   ParallelReads    8 threads each read their eighth of a 16-bit expanded model held whole in
//                    the cache (per line GetUncompressedPart into the thread's buffer, a sum,
//                    DiscardLines), against the same work on one thread: the counter "speedup"
//                    is the one-thread time over the 8-thread time, wall clock.
//   FaultInFromTmp   every line in order of an 8-bit compressed design-like model whose lines
//                    all lie in the temporary file, cache 64 × 5 lines, against pread of the same
//                    extents in the same order plus ValidateCompressedLine: the same bytes read
//                    and checked, so the ratio is the cost of the cache around them.
//   WriteBack        storing every dirty line of an 8-bit compressed design-like model into the
//                    temporary file (FlushDirtyLines: hole search, write, release of the old
//                    extent), against pwrite of the same bytes to a file of its own in the same
//                    order: the bytes written are the same, so the ratio is the cost of the free
//                    list and the records. The counter "holes" is the free list's length after
//                    100,000 rewrites of random lines with new content.
//   PassMemory       one pass over every line of a 20,000-line 8-bit expanded model of 10,000
//                    pixels whose lines lie in the main file, with a cache of 320 lines: the peak
//                    of the heap during the pass above what it was before ("peak_MiB"), counted
//                    by this program's global operator new, against the limit of the cache's
//                    bytes + 16 MiB ("limit_MiB"); "within" is 1 when the peak stays below it.
//
// ParallelReads, FaultInFromTmp and WriteBack run on models of 10,000 lines of 10,000 pixels.
// Run pinned to one core for the one-thread rows (taskset -c K), ParallelReads on all eight,
// and with --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

#include "Basic/APP/FileData/model/ImageModel.h"
#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "bench/Interleaved.h"
#include "testing/lines/LineContent.h"
#include "testing/model/ModelsProcess.h"
#include "testing/model/TestModelContainerRoot.h"

namespace {

constexpr uint32_t kLines = 10000;
constexpr uint32_t kPixels = 10000;

// The heap as this program's operator new sees it: bytes live now and the most since Reset.
struct HeapCount {
    std::atomic<int64_t> live{0};
    std::atomic<int64_t> peak{0};
    void Add(int64_t bytes)
    {
        const int64_t now = live.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        int64_t seen = peak.load(std::memory_order_relaxed);
        while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
        }
    }
    void ResetPeak() { peak.store(live.load()); }
};
HeapCount& Heap()
{
    static HeapCount heap;
    return heap;
}

void HitReadDiscard(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(64, 64, PixmapType_L08Compressed);
    package.OpenFiles();
    CImageModel<uint8_t> model(&package, 64, 2, 0, 0);
    std::mutex mutex;
    std::vector<ILineData*> pointers(64, nullptr);
    std::vector<uint8_t> flags(64, 0);
    int k = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 1000,
        [&] {
            ILineData* line = nullptr;
            model.ReadLines(k, 1, &line);
            line->Release();
            model.DiscardLines(k, 1);
            k = (k + 1) & 63;
        },
        [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                benchmark::DoNotOptimize(pointers[static_cast<size_t>(k)]);
                flags[static_cast<size_t>(k)] = 1;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                benchmark::DoNotOptimize(pointers[static_cast<size_t>(k)]);
                flags[static_cast<size_t>(k)] = 0;
            }
            k = (k + 1) & 63;
        });
}
BENCHMARK(HitReadDiscard)->UseManualTime();

uint64_t SumLines(CImageModel<uint16_t>& model, uint32_t first, uint32_t count)
{
    std::vector<uint16_t> buffer(kPixels);
    uint64_t sum = 0;
    for (uint32_t i = first; i < first + count; ++i) {
        ILineData* line = nullptr;
        model.ReadLines(static_cast<int>(i), 1, &line);
        line->GetUncompressedPart(0, buffer.data(), 0, kPixels);
        line->Release();
        for (uint16_t v : buffer) {
            sum += v;
        }
        model.DiscardLines(static_cast<int>(i), 1);
    }
    return sum;
}

void ParallelReads(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(kLines, kPixels, PixmapType_L12Expanded);
    package.OpenFiles();
    CImageModel<uint16_t> model(&package, kLines, 2, 0, 7);
    double one = 0;
    double eight = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SumLines(model, 0, kLines));
        one += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < 8; ++t) {
            threads.emplace_back([&model, t] {
                CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                benchmark::DoNotOptimize(SumLines(model, t * (kLines / 8), kLines / 8));
                CoUninitialize();
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        eight += took;
        state.SetIterationTime(took);
    }
    state.counters["one_thread_ms"] = one * 1e3 / static_cast<double>(state.iterations());
    state.counters["eight_threads_ms"] = eight * 1e3 / static_cast<double>(state.iterations());
    state.counters["speedup"] = one / eight;
}
BENCHMARK(ParallelReads)->UseManualTime()->Iterations(5);

void FaultInFromTmp(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(kLines, kPixels, PixmapType_L08Compressed);
    package.OpenFiles();
    CImageModel<uint8_t> model(&package, 320, 2, 0, 0);  // 64 blocks of 5 lines
    for (uint32_t i = 0; i < kLines; ++i) {
        const std::vector<uint8_t> pixels = lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, kPixels, i);
        ILineData* line = nullptr;
        model.ReadLines(static_cast<int>(i), 1, &line);
        line->Uncompress();
        void* buffer = nullptr;
        line->GetLine(&buffer);
        std::copy(pixels.begin(), pixels.end(), static_cast<uint8_t*>(buffer));
        line->Release();
        model.WriteLines(static_cast<int>(i), 1);
    }
    model.FlushDirtyLines();
    package.tmpFile.Close();  // the extents are on disk for both sides
    package.tmpFile.Open("tmp.bin", FileService_File64, 0x0002);
    const int fd = ::open("tmp.bin", O_RDONLY);
    std::vector<uint8_t> buffer(2 * kPixels + 2);
    uint32_t next = 0;
    bench::RunInterleaved<bench::ThreadClock>(
        state, 200,
        [&] {
            ILineData* line = nullptr;
            model.ReadLines(static_cast<int>(next), 1, &line);
            line->Release();
            model.DiscardLines(static_cast<int>(next), 1);
            next = (next + 1) % kLines;
        },
        [&] {
            const CModelLineInfo& r = model.GetLineInfo(next);
            const ssize_t got = ::pread(fd, buffer.data(), r.ui64StoredSize, static_cast<off_t>(r.ui64Offset));
            benchmark::DoNotOptimize(
                ValidateCompressedLine(buffer.data(), static_cast<uint32_t>(got), kPixels));
            next = (next + 1) % kLines;
        });
    ::close(fd);
}
BENCHMARK(FaultInFromTmp)->UseManualTime();

// Gives every line new design-like content (seeded by `round`) and writes it back dirty.
void RewriteLines(CImageModel<uint8_t>& model, uint32_t first, uint32_t count, uint64_t round)
{
    for (uint32_t i = first; i < first + count; ++i) {
        const std::vector<uint8_t> pixels =
            lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, kPixels, round * kLines + i);
        ILineData* line = nullptr;
        model.ReadLines(static_cast<int>(i), 1, &line);
        line->Uncompress();
        void* buffer = nullptr;
        line->GetLine(&buffer);
        std::copy(pixels.begin(), pixels.end(), static_cast<uint8_t*>(buffer));
        line->Release();
        model.WriteLines(static_cast<int>(i), 1);
    }
}

void WriteBack(benchmark::State& state)
{
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(kLines, kPixels, PixmapType_L08Compressed);
    package.OpenFiles();
    CImageModel<uint8_t> model(&package, kLines, 2, 0, 0);  // every line cached: only the stores
    const int fd = ::open("pwrite.bin", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<uint8_t> bytes(2 * kPixels + 2, 0x5A);
    double mine = 0;
    double theirs = 0;
    uint64_t round = 0;
    for (auto _ : state) {
        RewriteLines(model, 0, kLines, ++round);
        std::vector<uint64_t> sizes(kLines);
        for (uint32_t i = 0; i < kLines; ++i) {
            CComPtr<ILineData> line;
            {
                CModelLock lock(&package);
                line = model.GetCachedLine(i);
            }
            unsigned int used = 0;
            line->GetUsedSize(&used);
            sizes[i] = used;
        }
        auto start = std::chrono::steady_clock::now();
        model.FlushDirtyLines();
        const double stored = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        off_t at = 1;
        for (uint32_t i = 0; i < kLines; ++i) {
            benchmark::DoNotOptimize(::pwrite(fd, bytes.data(), sizes[i], at));
            at += static_cast<off_t>(sizes[i]);
        }
        const double written = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        mine += stored;
        theirs += written;
        state.SetIterationTime(stored + written);
    }
    ::close(fd);
    state.counters["subject_ms"] = mine * 1e3 / static_cast<double>(state.iterations());
    state.counters["yardstick_ms"] = theirs * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = mine / theirs;
    // The free list after 100,000 rewrites of random lines, each stored at once.
    lines::LineRandom random(7);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t line = static_cast<uint32_t>(random.Next() % kLines);
        RewriteLines(model, line, 1, 1000 + static_cast<uint64_t>(i));
        model.FlushDirtyLines();
    }
    state.counters["holes"] = static_cast<double>(package.freeList.GetCount());
}
BENCHMARK(WriteBack)->UseManualTime()->Iterations(3);

void PassMemory(benchmark::State& state)
{
    constexpr uint32_t lines = 20000;
    constexpr uint32_t pixels = 10000;
    constexpr uint32_t cache = 320;
    modeltest::EnsureModelsProcess();
    modeltest::TestModelContainerRoot package(lines, pixels, PixmapType_L08Expanded);
    // The main file: byte 0 unused (offset 0 is a line never stored), then every line expanded.
    {
        std::FILE* main = std::fopen("main.bin", "wb");
        std::vector<uint8_t> line(pixels);
        std::fputc(0, main);
        for (uint32_t i = 0; i < lines; ++i) {
            std::fill(line.begin(), line.end(), static_cast<uint8_t>(i));
            std::fwrite(line.data(), 1, line.size(), main);
        }
        std::fclose(main);
    }
    std::vector<uint64_t> offsets(lines);
    std::vector<uint32_t> sizes(lines, pixels);
    for (uint32_t i = 0; i < lines; ++i) {
        offsets[i] = 1 + uint64_t{i} * pixels;
    }
    package.mainFile.Open("main.bin", FileService_File64, 0x0002);
    std::fclose(std::fopen("tmp.bin", "wb"));
    package.tmpFile.Open("tmp.bin", FileService_File64, 0x0002);
    {
        std::FILE* tag = std::fopen("tag.bin", "wb");
        const std::vector<uint8_t> table = modeltest::LineInfoTableBytes(offsets, sizes);
        std::fwrite(table.data(), 1, table.size(), tag);
        std::fclose(tag);
    }
    package.tagFile.Open("tag.bin", FileService_File64, 0x0002);
    CImageModel<uint8_t> model(&package, cache, 3, 0, 0);
    model.LoadLineInfo();
    const double limit = double(uint64_t{package.m_uiCacheWidth} * pixels) + 16.0 * 1024 * 1024;
    double worst = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        const int64_t before = Heap().live.load();
        Heap().ResetPeak();
        for (uint32_t i = 0; i < lines; ++i) {
            ILineData* line = nullptr;
            model.ReadLines(static_cast<int>(i), 1, &line);
            void* buffer = nullptr;
            line->GetLine(&buffer);
            sum += static_cast<const uint8_t*>(buffer)[pixels / 2];
            line->Release();
            model.DiscardLines(static_cast<int>(i), 1);
        }
        worst = std::max(worst, double(Heap().peak.load() - before));
    }
    benchmark::DoNotOptimize(sum);
    state.counters["peak_MiB"] = worst / (1024.0 * 1024.0);
    state.counters["limit_MiB"] = limit / (1024.0 * 1024.0);
    state.counters["within"] = worst <= limit ? 1 : 0;
}
BENCHMARK(PassMemory)->Iterations(1);

}  // namespace

// Every operator new of the program (the Lines module's lines included) goes through the count;
// a header in front of each block keeps its size for the delete.
namespace {
constexpr size_t kHeader = 16;
void* CountedNew(size_t size, bool nothrow)
{
    void* block = std::malloc(size + kHeader);
    if (!block) {
        if (nothrow) {
            return nullptr;
        }
        throw std::bad_alloc();
    }
    *static_cast<size_t*>(block) = size;
    Heap().Add(static_cast<int64_t>(size));
    return static_cast<char*>(block) + kHeader;
}
void CountedDelete(void* p) noexcept
{
    if (!p) {
        return;
    }
    void* block = static_cast<char*>(p) - kHeader;
    Heap().Add(-static_cast<int64_t>(*static_cast<size_t*>(block)));
    std::free(block);
}
}  // namespace

void* operator new(size_t size) { return CountedNew(size, false); }
void* operator new[](size_t size) { return CountedNew(size, false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedNew(size, true); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedNew(size, true); }
void operator delete(void* p) noexcept { CountedDelete(p); }
void operator delete[](void* p) noexcept { CountedDelete(p); }
void operator delete(void* p, size_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, size_t) noexcept { CountedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }
