// The codec's hot paths for each width and content kind, against memcpy of the same expanded
// bytes in the same run. Real case: a set of 185,000-pixel lines of at least 64 MiB expanded,
// one line an iteration, so every operation runs from memory. Reported only: one 16,384-pixel
// line in cache. The counter vs_memcpy is memcpy's time for a line over the operation's time
// (1.0: as fast as copying the expanded pixels), timed over the benchmark's own loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "testing/lines/LineContent.h"
#include "testing/lines/LineModel.h"

using lines::LineContent;
using lines::OwnedLine;

namespace {

constexpr uint32_t kRowPixels = 185000;
constexpr uint32_t kCachePixels = 16384;
constexpr size_t kSetBytes = size_t(64) << 20;
constexpr uint64_t kSeed = 42;
constexpr size_t kDistinctLines = 8;

// A destination of n pixels that starts 2 KiB past its source modulo 4 KiB, so that no copy
// between the two meets the slow case of string moves between nearby 4 KiB offsets.
template <class T>
class Target {
public:
    Target(size_t n, const T* source) : storage_(n + 4096 / sizeof(T))
    {
        const uintptr_t want = (reinterpret_cast<uintptr_t>(source) + 2048) % 4096;
        const uintptr_t have = reinterpret_cast<uintptr_t>(storage_.data()) % 4096;
        data_ = storage_.data() + ((want + 4096 - have) % 4096) / sizeof(T);
    }
    T* data() { return data_; }

private:
    std::vector<T> storage_;
    T* data_;
};

template <class T>
struct LineSet {
    uint32_t pixels = 0;
    std::vector<std::vector<T>> expanded;
    std::vector<Target<T>> targets;
    std::vector<std::unique_ptr<OwnedLine<T>>> compressed;
    std::vector<std::unique_ptr<OwnedLine<T>>> recompressed;  // CompressLine's reused buffers
    std::vector<std::vector<T>> originals;                    // the compressed lines before any edit
    std::vector<uint32_t> edits;                              // edits of each line since its restore
    std::vector<uint32_t> positions;                          // random pixels for the edits
    double memcpySeconds = 0;                                 // per line

    size_t Count() const { return expanded.size(); }

    // Every 64 edits a line gets its first encoding back, so that repeated edits measure edits
    // of a real row rather than of a line split ever finer. The copy is timed with the edits.
    void Edited(size_t i)
    {
        if (++edits[i] < 64)
            return;
        edits[i] = 0;
        OwnedLine<T>& line = *compressed[i];
        if (line.capacity < originals[i].size())
            line.Assign(originals[i]);
        std::memcpy(line.units, originals[i].data(), originals[i].size() * sizeof(T));
        line.used = uint32_t(originals[i].size());
    }
};

template <class T>
void MeasureMemcpy(LineSet<T>& set)
{
    const size_t bytes = set.pixels * sizeof(T);
    const size_t rounds = std::max<size_t>(3, (size_t(256) << 20) / (bytes * set.Count()));
    std::vector<double> passes;
    for (int pass = 0; pass < 5; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t r = 0; r < rounds; ++r)
            for (size_t i = 0; i < set.Count(); ++i) {
                std::memcpy(set.targets[i].data(), set.expanded[i].data(), bytes);
                benchmark::ClobberMemory();
            }
        passes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         double(rounds * set.Count()));
    }
    std::sort(passes.begin(), passes.end());
    set.memcpySeconds = passes[passes.size() / 2];
}

// Frees the set built last, of whatever width.
void (*g_releaseSet)() = nullptr;

// The set of the last (width, kind, scope) asked for; building the next one frees it.
template <class T>
LineSet<T>& SetFor(LineContent kind, bool inCache)
{
    static std::unique_ptr<LineSet<T>> set;
    static LineContent setKind;
    static bool setInCache = false;
    if (set && setKind == kind && setInCache == inCache)
        return *set;
    if (g_releaseSet)
        g_releaseSet();
    g_releaseSet = [] { set.reset(); };
    set = std::make_unique<LineSet<T>>();
    setKind = kind;
    setInCache = inCache;
    set->pixels = inCache ? kCachePixels : kRowPixels;
    const size_t count = inCache ? 1 : (kSetBytes + set->pixels * sizeof(T) - 1) / (set->pixels * sizeof(T));
    std::vector<std::vector<T>> distinct;
    for (size_t d = 0; d < std::min(count, kDistinctLines); ++d)
        distinct.push_back(lines::MakeLineContent<T>(kind, set->pixels, kSeed + d));
    for (size_t i = 0; i < count; ++i) {
        set->expanded.push_back(distinct[i % distinct.size()]);
        set->targets.emplace_back(set->pixels, set->expanded.back().data());
        auto line = std::make_unique<OwnedLine<T>>();
        CompressLine(set->expanded.back().data(), set->pixels, &line->units, &line->used, &line->capacity);
        set->originals.push_back(line->Units());
        set->edits.push_back(0);
        set->compressed.push_back(std::move(line));
        auto again = std::make_unique<OwnedLine<T>>();
        CompressLine(set->expanded.back().data(), set->pixels, &again->units, &again->used, &again->capacity);
        set->recompressed.push_back(std::move(again));
    }
    lines::LineRandom rng(kSeed);
    for (int i = 0; i < 4096; ++i)
        set->positions.push_back(uint32_t(rng.Below(set->pixels - 16)));
    MeasureMemcpy(*set);
    return *set;
}

// Times the benchmark's loop, for the ratio to memcpy.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_;
};

template <class T>
void Report(benchmark::State& state, const LineSet<T>& set, const Stopwatch& loop)
{
    const double seconds = loop.Seconds();
    if (seconds > 0)
        state.counters["vs_memcpy"] = set.memcpySeconds * double(state.iterations()) / seconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * set.pixels * int64_t(sizeof(T)));
}

template <class T>
void BenchMemcpy(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        std::memcpy(set.targets[i].data(), set.expanded[i].data(), set.pixels * sizeof(T));
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop);
}

template <class T>
void BenchUncompress(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        UncompressLine(set.compressed[i]->units, set.targets[i].data(), set.pixels);
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop);
}

template <class T>
void BenchUncompressBounded(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        UncompressLine(set.compressed[i]->units, set.compressed[i]->used, set.targets[i].data(), set.pixels);
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop);
}

// The bounded decode against the trusted one, interleaved line by line so that load on the
// machine touches both alike: each line is decoded by both, into two targets not just written,
// the order alternating so that each line is decoded first as often by either. Reports bounded
// time / trusted time.
template <class T>
void BenchBoundedOverTrusted(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    const size_t n = set.Count();
    double trusted = 0;
    double bounded = 0;
    size_t i = 0;
    size_t cycle = 0;
    for (auto _ : state) {
        OwnedLine<T>& line = *set.compressed[i];
        const bool trustedFirst = ((i + cycle) & 1) == 0;
        for (int pass = 0; pass < 2; ++pass) {
            const bool runTrusted = (pass == 0) == trustedFirst;
            T* target = set.targets[pass == 0 ? i : (i + n / 2) % n].data();
            const Stopwatch one;
            if (runTrusted)
                UncompressLine(line.units, target, set.pixels);
            else
                UncompressLine(line.units, line.used, target, set.pixels);
            benchmark::ClobberMemory();
            (runTrusted ? trusted : bounded) += one.Seconds();
        }
        if (++i == n) {
            i = 0;
            ++cycle;
        }
    }
    if (trusted > 0)
        state.counters["bounded_over_trusted"] = bounded / trusted;
}

// The element-by-element decode loop that the wide stores are measured against.
template <class T>
void BenchUncompressPlainLoop(benchmark::State& state, LineContent kind, bool inCache)
{
    constexpr T top = T(T(1) << (sizeof(T) * 8 - 1));
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        const T* s = set.compressed[i]->units;
        T* d = set.targets[i].data();
        T* const end = d + set.pixels;
        while (d < end) {
            const T h = *s;
            const size_t n = h & T(top - 1);
            if (h & top) {
                for (size_t k = 0; k < n; ++k)
                    *d++ = s[1 + k];
                s += n + 1;
            } else {
                for (size_t k = 0; k < n; ++k)
                    *d++ = s[1];
                s += 2;
            }
        }
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop);
}

template <class T>
void BenchCompress(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        OwnedLine<T>& out = *set.recompressed[i];
        CompressLine(set.expanded[i].data(), set.pixels, &out.units, &out.used, &out.capacity);
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop);
}

template <class T>
void BenchValidate(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ValidateCompressedLine(set.compressed[i]->units, set.compressed[i]->used,
                                                        set.pixels));
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop);
}

// One pixel set as the line object sets it: a one-pixel run put with mode None.
template <class T>
void BenchSetPixel(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    size_t p = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        OwnedLine<T>& line = *set.compressed[i];
        const uint32_t pos = set.positions[p];
        const T run[] = {T(1), T(pos)};
        PutCompressedPart(run, 2, &line.units, set.pixels, &line.used, &line.capacity, pos, 1, OptimizeMode_None);
        set.Edited(i);
        i = i + 1 == set.Count() ? 0 : i + 1;
        p = (p + 1) & 4095;
    }
    Report(state, set, loop);
}

// A 16-pixel compressed part put at a random place.
template <class T>
void BenchPut16(benchmark::State& state, LineContent kind, bool inCache, _EOptimizeMode mode)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    const std::vector<T> pixels = lines::MakeLineContent<T>(LineContent::DesignLike, 16, 7);
    OwnedLine<T> part;
    CompressPart(pixels.data(), 16, &part.units, &part.used, &part.capacity);
    size_t i = 0;
    size_t p = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        OwnedLine<T>& line = *set.compressed[i];
        PutCompressedPart(part.units, part.used, &line.units, set.pixels, &line.used, &line.capacity,
                          set.positions[p], 16, mode);
        set.Edited(i);
        i = i + 1 == set.Count() ? 0 : i + 1;
        p = (p + 1) & 4095;
    }
    Report(state, set, loop);
}

template <class T>
const char* WidthName()
{
    return sizeof(T) == 1 ? "8" : sizeof(T) == 2 ? "16" : "32";
}

template <class T>
void RegisterWidth()
{
    for (const bool inCache : {false, true}) {
        for (const LineContent kind : lines::kAllLineContents) {
            const std::string suffix = std::string("/") + WidthName<T>() + "bit/" + lines::LineContentName(kind) +
                                       (inCache ? "/cache16k" : "/row185k");
            benchmark::RegisterBenchmark(("memcpy" + suffix).c_str(), BenchMemcpy<T>, kind, inCache);
            benchmark::RegisterBenchmark(("UncompressLine" + suffix).c_str(), BenchUncompress<T>, kind, inCache);
            benchmark::RegisterBenchmark(("UncompressLineBounded" + suffix).c_str(), BenchUncompressBounded<T>, kind,
                                         inCache);
            benchmark::RegisterBenchmark(("UncompressBoundedOverTrusted" + suffix).c_str(),
                                         BenchBoundedOverTrusted<T>, kind, inCache);
            benchmark::RegisterBenchmark(("CompressLine" + suffix).c_str(), BenchCompress<T>, kind, inCache);
            benchmark::RegisterBenchmark(("ValidateCompressedLine" + suffix).c_str(), BenchValidate<T>, kind,
                                         inCache);
            if (kind == LineContent::DesignLike) {
                benchmark::RegisterBenchmark(("UncompressPlainLoop" + suffix).c_str(), BenchUncompressPlainLoop<T>,
                                             kind, inCache);
                benchmark::RegisterBenchmark(("SetPixel" + suffix).c_str(), BenchSetPixel<T>, kind, inCache);
                benchmark::RegisterBenchmark(("PutCompressedPart16" + suffix).c_str(), BenchPut16<T>, kind, inCache,
                                             OptimizeMode_None);
                benchmark::RegisterBenchmark(("PutCompressedPart16Joinings" + suffix).c_str(), BenchPut16<T>, kind,
                                             inCache, OptimizeMode_Joinings);
            }
        }
    }
}

const bool kRegistered = [] {
    RegisterWidth<uint8_t>();
    RegisterWidth<uint16_t>();
    RegisterWidth<uint32_t>();
    return true;
}();

}  // namespace
