// The codec's hot paths for each width and content kind, against yardsticks timed in the same
// run. Real case: a set of 185,000-pixel lines of at least 64 MiB expanded, one line an
// iteration, so every operation runs from memory. Reported only: one 16,384-pixel line in cache.
//
// What each counter compares, and why the yardstick is fair:
//   vs_memcpy    memcpy's time for a line over the operation's time (1.0: as fast as copying
//                the expanded pixels). The copy writes the same bytes to the same targets and
//                reads as many: the cost of the row had it been kept expanded. A decode reads
//                far fewer bytes, so on rows from memory it can pass 1.0. Its buffers come from
//                bench/YardstickBuffers.h (the destination 2 KiB past the source modulo 4 KiB),
//                away from the slow case of string moves between nearby 4 KiB offsets.
//   vs_plain_loop  (UncompressLine) the benchmark's own element-by-element decode of the same
//                line into the same target over UncompressLine's time: what the wide stores
//                and the branch-free short segments gain over the obvious loop.
//   vs_packbits  (UncompressLine) libtiff's PackBits decode of the same row over UncompressLine's
//                time: what a program would use instead to keep rows run-length coded. The rows
//                are strips of one row each of an in-memory TIFF that libtiff maps (no read copy),
//                decoded with TIFFReadEncodedStrip into the same target, so both sides read
//                compressed bytes from memory and write the same expanded bytes. At 16 and 32
//                bits PackBits codes the samples' bytes, in which a run of equal pixels is mostly
//                no run of equal bytes: its decode is then a copy of literal stretches.
//   bounded_over_trusted  the bounded decode's time over the trusted one's, interleaved line by
//                line.
// StoreFloor (memset of the same targets) is the floor of every decode of rows from memory:
// storing the expanded bytes, with nothing read. Its vs_packbits and vs_plain_loop are the
// ceilings of those ratios: no decode that writes the expanded row can pass them on that set.
// StoreFloorStreaming stores the same bytes with non-temporal stores, which skip reading the
// targets' lines before writing them: the floor of a decode that would give up having its row
// in the cache afterwards (which the line's next user reads).
// Every yardstick time is the median of five passes over the set, taken when the set is built.
// All ratios are of thread CPU time, so that a core shared with other work flatters neither side.
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <tiffio.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "bench/ThreadTime.h"
#include "bench/YardstickBuffers.h"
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

// The element-by-element decode loop that the wide stores are measured against.
template <class T>
[[gnu::noinline]] void PlainLoopDecode(const T* s, T* d, uint32_t pixels)
{
    constexpr T top = T(T(1) << (sizeof(T) * 8 - 1));
    T* const end = d + pixels;
    // A uniform or raw line is one segment whose header holds no count.
    if (pixels != 0 && s[0] == 0) {
        for (; d < end; ++d)
            *d = s[1];
        return;
    }
    if (pixels != 0 && s[0] == top) {
        for (size_t k = 0; k < pixels; ++k)
            d[k] = s[1 + k];
        return;
    }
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
}

// A TIFF held in memory, for libtiff's own reading and writing through client procedures; the
// reader maps it, so strips are decoded straight from the bytes held here.
class MemoryTiff {
public:
    // Writes `rows` rows of `pixels` samples of T, PackBits coded, one row a strip.
    template <class T>
    MemoryTiff(const std::vector<const T*>& rows, uint32_t pixels)
    {
        TIFF* out = Open("w");
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, pixels);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(rows.size()));
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(8 * sizeof(T)));
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        for (size_t r = 0; r < rows.size(); ++r)
            if (TIFFWriteEncodedStrip(out, uint32_t(r), const_cast<T*>(rows[r]), tmsize_t(pixels * sizeof(T))) < 0)
                throw std::runtime_error("PackBits strip not written");
        TIFFClose(out);
        position_ = 0;
        mapped_ = false;
        reader_ = Open("r");
    }
    MemoryTiff(const MemoryTiff&) = delete;
    MemoryTiff& operator=(const MemoryTiff&) = delete;
    ~MemoryTiff() { TIFFClose(reader_); }

    // Decodes row r into dst, `bytes` long.
    void ReadRow(uint32_t r, void* dst, size_t bytes) { TIFFReadEncodedStrip(reader_, r, dst, tmsize_t(bytes)); }
    // True when libtiff took the mapping, and so reads strips in place.
    bool Mapped() const { return mapped_; }

private:
    TIFF* Open(const char* mode)
    {
        TIFF* t = TIFFClientOpen("memory", mode, this, Read, Write, Seek, Close, Size, Map, Unmap);
        if (t == nullptr)
            throw std::runtime_error("in-memory TIFF not opened");
        return t;
    }
    static MemoryTiff& Of(thandle_t h) { return *static_cast<MemoryTiff*>(h); }
    static tmsize_t Read(thandle_t h, void* buf, tmsize_t n)
    {
        MemoryTiff& m = Of(h);
        const size_t k = std::min<size_t>(size_t(n), m.bytes_.size() - std::min(m.position_, m.bytes_.size()));
        std::memcpy(buf, m.bytes_.data() + m.position_, k);
        m.position_ += k;
        return tmsize_t(k);
    }
    static tmsize_t Write(thandle_t h, void* buf, tmsize_t n)
    {
        MemoryTiff& m = Of(h);
        if (m.bytes_.size() < m.position_ + size_t(n))
            m.bytes_.resize(m.position_ + size_t(n));
        std::memcpy(m.bytes_.data() + m.position_, buf, size_t(n));
        m.position_ += size_t(n);
        return n;
    }
    static toff_t Seek(thandle_t h, toff_t off, int whence)
    {
        MemoryTiff& m = Of(h);
        const size_t base = whence == SEEK_CUR ? m.position_ : whence == SEEK_END ? m.bytes_.size() : 0;
        m.position_ = size_t(base + off);
        return toff_t(m.position_);
    }
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return toff_t(Of(h).bytes_.size()); }
    static int Map(thandle_t h, void** base, toff_t* size)
    {
        MemoryTiff& m = Of(h);
        *base = m.bytes_.data();
        *size = toff_t(m.bytes_.size());
        m.mapped_ = true;
        return 1;
    }
    static void Unmap(thandle_t, void*, toff_t) {}

    std::vector<unsigned char> bytes_;
    size_t position_ = 0;
    TIFF* reader_ = nullptr;
    bool mapped_ = false;
};

template <class T>
struct LineSet {
    uint32_t pixels = 0;
    std::vector<std::vector<T>> expanded;
    std::deque<bench::YardstickTarget<T>> targets;
    std::vector<std::unique_ptr<OwnedLine<T>>> compressed;
    std::vector<std::unique_ptr<OwnedLine<T>>> recompressed;  // CompressLine's reused buffers
    std::vector<std::vector<T>> originals;                    // the compressed lines before any edit
    std::vector<uint32_t> edits;                              // edits of each line since its restore
    std::vector<uint32_t> positions;                          // random pixels for the edits
    std::unique_ptr<MemoryTiff> packBits;                     // the expanded lines, one a strip
    double memcpySeconds = 0;                                 // per line
    double plainLoopSeconds = 0;
    double packBitsSeconds = 0;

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

using bench::ThreadSeconds;

// The median over five passes of the time per line of op(i) over the set.
template <class T, class Op>
double MeasurePerLine(const LineSet<T>& set, Op op)
{
    const size_t bytes = set.pixels * sizeof(T);
    const size_t rounds = std::max<size_t>(3, (size_t(256) << 20) / (bytes * set.Count()));
    std::vector<double> passes;
    for (int pass = 0; pass < 5; ++pass) {
        const double start = ThreadSeconds();
        for (size_t r = 0; r < rounds; ++r)
            for (size_t i = 0; i < set.Count(); ++i) {
                op(i);
                benchmark::ClobberMemory();
            }
        passes.push_back((ThreadSeconds() - start) / double(rounds * set.Count()));
    }
    std::sort(passes.begin(), passes.end());
    return passes[passes.size() / 2];
}

template <class T>
void MeasureYardsticks(LineSet<T>& set)
{
    const size_t bytes = set.pixels * sizeof(T);
    set.memcpySeconds = MeasurePerLine(set, [&](size_t i) {
        std::memcpy(set.targets[i].data(), set.expanded[i].data(), bytes);
    });
    set.plainLoopSeconds = MeasurePerLine(set, [&](size_t i) {
        PlainLoopDecode(set.compressed[i]->units, set.targets[i].data(), set.pixels);
    });
    set.packBitsSeconds = MeasurePerLine(set, [&](size_t i) {
        set.packBits->ReadRow(uint32_t(i), set.targets[i].data(), bytes);
    });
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
    // Every line of the set is a strip of its own, so the compressed rows come from memory on
    // both sides.
    std::vector<const T*> rows;
    for (const std::vector<T>& row : set->expanded)
        rows.push_back(row.data());
    TIFFSetWarningHandler(nullptr);
    set->packBits = std::make_unique<MemoryTiff>(rows, set->pixels);
    if (!set->packBits->Mapped())
        throw std::runtime_error("the in-memory TIFF is not mapped");
    MeasureYardsticks(*set);
    return *set;
}

// Times the benchmark's loop, for the ratios to the yardsticks, as they are timed.
class Stopwatch {
public:
    Stopwatch() : start_(ThreadSeconds()) {}
    double Seconds() const { return ThreadSeconds() - start_; }

private:
    double start_;
};

// The counters of an operation: vs_memcpy always; for a decode of whole lines (and the store
// floor) also the ratios to the plain loop and to libtiff's PackBits.
template <class T>
void Report(benchmark::State& state, const LineSet<T>& set, const Stopwatch& loop, bool decode = false)
{
    const double seconds = loop.Seconds();
    if (seconds > 0) {
        const double perLine = seconds / double(state.iterations());
        state.counters["vs_memcpy"] = set.memcpySeconds / perLine;
        if (decode) {
            state.counters["vs_plain_loop"] = set.plainLoopSeconds / perLine;
            state.counters["vs_packbits"] = set.packBitsSeconds / perLine;
        }
    }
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
    Report(state, set, loop, true);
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
    Report(state, set, loop, true);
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

template <class T>
void BenchUncompressPlainLoop(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        PlainLoopDecode(set.compressed[i]->units, set.targets[i].data(), set.pixels);
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop);
}

// The floor of any expansion of rows from memory: the expanded bytes stored, nothing read or
// computed (memset into the same targets).
template <class T>
void BenchStoreFloor(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        std::memset(set.targets[i].data(), 0x5A, set.pixels * sizeof(T));
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop, true);
}

// The same stores, non-temporal: 16-byte streaming stores from the first 16-byte boundary, the
// edges plainly.
template <class T>
void BenchStoreFloorStreaming(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const __m128i fill = _mm_set1_epi8(0x5A);
    const Stopwatch loop;
    for (auto _ : state) {
        auto* bytes = reinterpret_cast<unsigned char*>(set.targets[i].data());
        const size_t size = set.pixels * sizeof(T);
        const size_t head = std::min(size, size_t(-reinterpret_cast<uintptr_t>(bytes) & 15));
        std::memset(bytes, 0x5A, head);
        size_t at = head;
        for (; at + 16 <= size; at += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(bytes + at), fill);
        std::memset(bytes + at, 0x5A, size - at);
        _mm_sfence();
        benchmark::ClobberMemory();
        i = i + 1 == set.Count() ? 0 : i + 1;
    }
    Report(state, set, loop, true);
}

// libtiff's PackBits decode of the same rows into the same targets.
template <class T>
void BenchPackBits(benchmark::State& state, LineContent kind, bool inCache)
{
    LineSet<T>& set = SetFor<T>(kind, inCache);
    size_t i = 0;
    const Stopwatch loop;
    for (auto _ : state) {
        set.packBits->ReadRow(uint32_t(i), set.targets[i].data(), set.pixels * sizeof(T));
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
            benchmark::RegisterBenchmark(("PackBitsLibtiff" + suffix).c_str(), BenchPackBits<T>, kind, inCache);
            benchmark::RegisterBenchmark(("UncompressBoundedOverTrusted" + suffix).c_str(),
                                         BenchBoundedOverTrusted<T>, kind, inCache);
            benchmark::RegisterBenchmark(("CompressLine" + suffix).c_str(), BenchCompress<T>, kind, inCache);
            benchmark::RegisterBenchmark(("ValidateCompressedLine" + suffix).c_str(), BenchValidate<T>, kind,
                                         inCache);
            if (kind == LineContent::DesignLike) {
                benchmark::RegisterBenchmark(("UncompressPlainLoop" + suffix).c_str(), BenchUncompressPlainLoop<T>,
                                             kind, inCache);
                benchmark::RegisterBenchmark(("StoreFloor" + suffix).c_str(), BenchStoreFloor<T>, kind, inCache);
                benchmark::RegisterBenchmark(("StoreFloorStreaming" + suffix).c_str(), BenchStoreFloorStreaming<T>,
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
