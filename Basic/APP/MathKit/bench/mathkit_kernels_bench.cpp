// MathKit's pixel kernels against the memcpy yardstick, measured in the same run.
//
// What it compares: each kernel on one buffer set against memcpy of the kernel's destination
// bytes. Buffer sets: "mem" 4096 x 4096 (memory-bound), "line" 1 x 185,000 (the size the line
// appliers call the kernels with; the targets below are for this set) and "cache" 256 x 256
// (in cache, reported only). Every kernel benchmark reports
//   vs_memcpy:    memcpy time of the destination's bytes divided by the kernel's time (higher
//                 is better; the targets are ratios of it);
//   target:       the ratio the kernel is meant to reach on the line set (0 where none is set);
//   vs_memcpy_fastest: the same ratio from the fastest call of each block on both sides; on a
//                 machine shared with other work a block's mean also holds the time the core
//                 spent on other threads, which the fastest call leaves out;
//   vs_reference: on the cache set, the scalar reference model's time divided by the kernel's.
// Targets on the line set: masked and weighted blends and mask application 0.35, look-up tables
// 0.25, tone kernels 0.2; fills and conversions have none.
//
// Floors ("floor/..."), measured the same way in the same run: for each pattern of buffers the
// kernels read and write, a row that does nothing but load every vector of those buffers and
// store the written ones (an XOR of what it loads), so its vs_memcpy is the best any kernel of that
// pattern can reach on the set. On the line set three or four 8-bit rows of 185 KB (with the copy
// a call is restored from) outgrow the core's 512 KiB second-level cache that memcpy's two fit,
// and a kernel that takes a 32-bit row into an 8-bit one moves 3.5 times the bytes of its
// destination's copy, so floors there can lie well below 1. "floor/LUT shuffles" is the
// look-up's instruction floor instead: the sixteen byte shuffles and their XORs per
// vector that a 256-entry table costs with 16-entry shuffles (AVX2 has no wider byte table),
// without the blends that pick among them. "floor/issue, N vector instructions" is the
// instruction floor of the blend and tone rows: a row of N cheap vector instructions per 32
// bytes, so that a kernel whose loop holds about as many can reach at most its vs_memcpy.
//
// Why the yardstick is fair: memcpy runs on buffers of the same size as the kernel's
// destination, warm, on the same core, in the same run. Its source and destination come from
// bench/YardstickBuffers.h, which puts them 2 KiB apart modulo 4 KiB: glibc's copy slows down
// by an order of magnitude on this processor class when the two lie a few bytes apart modulo
// 4 KiB, which is where two equal heap blocks tend to land, and a slowed yardstick inflates every
// ratio. The kernel's own buffers are placed by the same rule (see Planes), so that neither side
// pays the misplacement. The kernel, memcpy and the reference run in alternating warm blocks of
// at least 20 ms, five times; each counter is the median of the five ratios, so that load on the
// machine during the run affects both sides alike. Each call is timed on its own: the buffers a
// kernel changes are restored before every call, outside the timed part, so every call sees the
// same pixels. The reported time is the kernel's median time per call.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Basic/APP/MathKit/MathKitKernels.h"
#include "Basic/APP/MathKit/tests/reference/ReferenceKernels.h"
#include "bench/YardstickBuffers.h"

#define MK_CALL(useRef, name, ...) ((useRef) ? ref::name(__VA_ARGS__) : ::name(__VA_ARGS__))

namespace {

struct Set {
    const char* name;
    uint32_t w;
    uint32_t h;
};

const Set kSets[] = {{"mem", 4096, 4096}, {"line", 185000, 1}, {"cache", 256, 256}};

uint64_t g_state = 0x9E3779B97F4A7C15u;

uint32_t Next()
{
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return static_cast<uint32_t>(g_state);
}

// The buffers of one set, all w x h, random (12-bit values within 0 ... 4095). Buffers of the
// same element size never share their offset modulo 4 KiB: a kernel that reads one and writes
// another would otherwise meet the same false load/store dependency that slows a misplaced
// memcpy. They are placed by the yardstick rule: each destination 2 KiB past its source, the
// 8-bit mask 1 KiB past the 8-bit source (placed as the target of a point 3 KiB into it).
struct Planes {
    uint32_t w = 0;
    uint32_t h = 0;
    size_t n = 0;
    std::vector<uint8_t> s8Store;
    bench::YardstickTarget<uint8_t> m8Store;
    bench::YardstickTarget<uint8_t> d8Store;
    std::vector<uint16_t> s16Store;
    bench::YardstickTarget<uint16_t> d16Store;
    std::vector<uint32_t> s32Store;
    bench::YardstickTarget<uint32_t> d32Store;
    uint8_t* s8;
    uint8_t* m8;
    uint8_t* d8;
    uint16_t* s16;
    uint16_t* d16;
    uint32_t* s32;
    uint32_t* d32;
    std::vector<uint8_t> lut8;
    std::vector<uint16_t> lut16;
    uint8_t protect[256] = {};

    explicit Planes(const Set& set)
        : w(set.w), h(set.h), n(size_t{set.w} * set.h), s8Store(n), m8Store(n, s8Store.data() + 3072),
          d8Store(n, s8Store.data()), s16Store(n), d16Store(n, s16Store.data()), s32Store(n),
          d32Store(n, s32Store.data()), s8(s8Store.data()), m8(m8Store.data()), d8(d8Store.data()),
          s16(s16Store.data()), d16(d16Store.data()), s32(s32Store.data()), d32(d32Store.data())
    {
        for (size_t i = 0; i < n; ++i) {
            s8[i] = static_cast<uint8_t>(Next());
            m8[i] = static_cast<uint8_t>(Next());
            d8[i] = static_cast<uint8_t>(Next());
            s16[i] = static_cast<uint16_t>(Next() & 0xFFF);
            d16[i] = static_cast<uint16_t>(Next() & 0xFFF);
            s32[i] = Next();
            d32[i] = Next();
        }
        lut8.resize(256);
        lut16.resize(4096);
        for (auto& v : lut8) v = static_cast<uint8_t>(Next());
        for (auto& v : lut16) v = static_cast<uint16_t>(Next() & 0xFFF);
        for (int i = 0; i < 256; i += 5) protect[i] = 1;
    }

    // The pixel buffers a kernel may write, with their sizes in bytes.
    std::vector<std::pair<void*, size_t>> Writable()
    {
        return {{s8, n}, {m8, n}, {d8, n}, {s16, 2 * n}, {d16, 2 * n}, {s32, 4 * n}, {d32, 4 * n}};
    }
};

// The buffers one kernel changes, each with a copy of its first contents: restored before every
// call, so that in-place kernels see the same pixels on every call instead of values that drift
// (toward the blend target, the table's cycles, black or white) over the run.
class Restore {
public:
    Restore(Planes& p, const std::function<void(Planes&)>& run)
    {
        std::vector<std::vector<uint8_t>> before;
        for (const auto& [data, bytes] : p.Writable()) {
            const auto* b = static_cast<const uint8_t*>(data);
            before.emplace_back(b, b + bytes);
        }
        run(p);
        size_t k = 0;
        for (const auto& [data, bytes] : p.Writable()) {
            if (std::memcmp(data, before[k].data(), bytes) != 0) {
                std::memcpy(data, before[k].data(), bytes);
                saved_.push_back({data, std::move(before[k])});
            }
            ++k;
        }
    }
    void operator()()
    {
        for (auto& [data, bytes] : saved_) std::memcpy(data, bytes.data(), bytes.size());
    }

private:
    std::vector<std::pair<void*, std::vector<uint8_t>>> saved_;
};

// The planes of the set in use; a new set frees the previous one.
Planes& PlanesOf(const Set& set)
{
    static std::unique_ptr<Planes> planes;
    static const Set* current = nullptr;
    if (current != &set) {
        planes.reset();
        planes = std::make_unique<Planes>(set);
        current = &set;
    }
    return *planes;
}

// The mean and the fastest time of one call in a warm block of calls.
struct CallTime {
    double mean;
    double fastest;
};

// The time of one call, from a warm block of calls lasting at least `at_least`; `prepare` runs
// before each call, outside the timed part.
CallTime TimePerCall(const std::function<void()>& f, std::chrono::milliseconds at_least,
                     const std::function<void()>& prepare = nullptr)
{
    using Clock = std::chrono::steady_clock;
    if (prepare) prepare();
    f();  // warm up
    int calls = 0;
    Clock::duration spent{};
    Clock::duration fastest = Clock::duration::max();
    do {
        if (prepare) prepare();
        benchmark::ClobberMemory();
        const auto start = Clock::now();
        f();
        benchmark::ClobberMemory();
        const auto took = Clock::now() - start;
        spent += took;
        fastest = std::min(fastest, took);
        ++calls;
    } while (spent < at_least || calls < 3);
    return {std::chrono::duration<double>(spent).count() / calls, std::chrono::duration<double>(fastest).count()};
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// memcpy of `bytes` between two buffers of that size, placed by the shared yardstick rule.
struct Yardstick {
    explicit Yardstick(size_t n) : buffers(n)
    {
        std::memset(buffers.source(), 1, n);
        std::memset(buffers.destination(), 2, n);
    }
    void operator()() { std::memcpy(buffers.destination(), buffers.source(), buffers.size()); }
    bench::YardstickPair<uint8_t> buffers;
};


// ---- Floors ----

// One buffer of a floor row: T its pixels, kWritten whether the row writes it.
template <class T, bool kWritten>
struct Stream {
    T* data;
    static constexpr size_t kVectors = sizeof(T);  // 32-byte vectors per 32 pixels
    static constexpr bool kWrites = kWritten;
};

template <class T>
Stream<T, false> R(T* d)
{
    return {d};
}
template <class T>
Stream<T, true> W(T* d)
{
    return {d};
}

// The XOR of the vectors of a read-only stream at pixel i (nothing for a written one).
template <class S>
__attribute__((target("avx2"), always_inline)) inline __m256i FloorLoad(const S& s, size_t i)
{
    __m256i acc = _mm256_setzero_si256();
    if constexpr (!S::kWrites) {
        const auto* at = reinterpret_cast<const uint8_t*>(s.data + i);
        for (size_t v = 0; v < S::kVectors; ++v)
            acc = _mm256_xor_si256(acc, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * v)));
    }
    return acc;
}

// A written stream's vectors at pixel i, each XORed with `with` (nothing for a read-only one).
template <class S>
__attribute__((target("avx2"), always_inline)) inline void FloorStore(const S& s, size_t i, __m256i with)
{
    if constexpr (S::kWrites) {
        auto* at = reinterpret_cast<uint8_t*>(s.data + i);
        for (size_t v = 0; v < S::kVectors; ++v) {
            auto* vec = reinterpret_cast<__m256i*>(at + 32 * v);
            _mm256_storeu_si256(vec, _mm256_xor_si256(_mm256_loadu_si256(vec), with));
        }
    }
}

template <class S>
void FloorTail(const S& s, size_t i, size_t n)
{
    if constexpr (S::kWrites)
        for (; i < n; ++i) s.data[i] ^= 1;
}

// Loads every 32-byte vector of every stream, 32 pixels a step, and stores into each written one
// its own vector XORed with those of the read-only streams: the memory traffic of a kernel of
// that buffer pattern, with one cheap operation per vector. The tail runs pixel by pixel.
template <class... S>
__attribute__((target("avx2"))) void FloorRow(size_t n, S... streams)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i with = _mm256_xor_si256(_mm256_set1_epi8(1), (_mm256_setzero_si256() ^ ... ^ FloorLoad(streams, i)));
        (FloorStore(streams, i, with), ...);
    }
    (FloorTail(streams, i, n), ...);
}

// The sixteen shuffles of a 256-entry byte table per vector, XORed together, in place.
__attribute__((target("avx2"))) void LutShuffleFloor(uint8_t* p, const uint8_t* table, size_t n)
{
    __m256i rows[16];
    for (int k = 0; k < 16; ++k)
        rows[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
    const __m256i low = _mm256_set1_epi8(0x0F);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), low);
        __m256i acc[4] = {_mm256_shuffle_epi8(rows[0], v), _mm256_shuffle_epi8(rows[1], v),
                          _mm256_shuffle_epi8(rows[2], v), _mm256_shuffle_epi8(rows[3], v)};
        for (int k = 4; k < 16; ++k) acc[k % 4] = _mm256_xor_si256(acc[k % 4], _mm256_shuffle_epi8(rows[k], v));
        const __m256i r = _mm256_xor_si256(_mm256_xor_si256(acc[0], acc[1]), _mm256_xor_si256(acc[2], acc[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), r);
    }
    for (; i < n; ++i) p[i] = table[p[i] & 15];
}

// K + 4 vector instructions per vector of 32 bytes on the "mask, rw 8-bit" pattern (two loads,
// a store, and K + 1 of the cheapest operations, 16-bit adds, XORs and two unpacks, which every
// vector pipe runs, in four independent chains): the fastest the core issues that many vector
// instructions. A kernel whose loop holds as many vector instructions a vector reaches at most
// this row's vs_memcpy; its multiplies, shuffles and blends, which fewer pipes run, keep it
// below.
template <int K>
__attribute__((target("avx2"))) void IssueFloor(const uint8_t* m, uint8_t* d, size_t n)
{
    static_assert(K % 4 == 0);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i mv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + i));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i c[4] = {mv, dv, _mm256_unpackhi_epi8(mv, dv), _mm256_unpacklo_epi8(dv, mv)};
        for (int step = 0; step < K / 4 - 1; ++step) {
            for (auto& chain : c) {
                chain = step % 2 == 0 ? _mm256_add_epi16(chain, mv) : _mm256_xor_si256(chain, dv);
            }
        }
        const __m256i r = _mm256_xor_si256(_mm256_xor_si256(c[0], c[1]), _mm256_xor_si256(c[2], c[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r);
    }
    for (; i < n; ++i) d[i] ^= m[i];
}

using Kernel = std::function<void(Planes&, bool reference)>;

struct KernelCase {
    const char* category;
    const char* name;
    size_t dstBytes;  // bytes per destination pixel
    Kernel run;
};

const bool kSome[3] = {true, true, false};
const bool kAll[3] = {true, true, true};

#define P(v) (v), p.w, p.h, 0u, 0u
#define G p.w, p.h, 0u, 0u
#define WH p.w, p.h

std::vector<KernelCase> KernelCases()
{
    return {
        {"fill", "FillTRCBuffer", 4, [](Planes& p, bool r) { MK_CALL(r, FillTRCBuffer, P(p.d32), WH, 0x80FF8000u); }},
        {"fill", "ChessboardFillTRCBuffer", 4,
         [](Planes& p, bool r) { MK_CALL(r, ChessboardFillTRCBuffer, P(p.d32), WH, 3, 5, 0xFFFFFFFFu, 0xFF808080u, 8); }},
        {"conversion", "ConvertL012ToL08", 1, [](Planes& p, bool r) { MK_CALL(r, ConvertL012ToL08, P(p.s16), P(p.d8), WH); }},
        {"conversion", "ConvertL12To2LevelL08", 1,
         [](Planes& p, bool r) { MK_CALL(r, ConvertL12To2LevelL08, P(p.s16), P(p.d8), WH); }},
        {"conversion", "ConvertL08To2LevelL08", 1,
         [](Planes& p, bool r) { MK_CALL(r, ConvertL08To2LevelL08, P(p.s8), P(p.d8), WH); }},
        {"conversion", "ConvertL08To2LevelL08 in place", 1,
         [](Planes& p, bool r) { MK_CALL(r, ConvertL08To2LevelL08, P(p.d8), WH); }},
        {"conversion", "ConvertL12To2LevelL12", 2,
         [](Planes& p, bool r) { MK_CALL(r, ConvertL12To2LevelL12, P(p.s16), P(p.d16), WH); }},
        {"conversion", "ConvertL12To2LevelL12 in place", 2,
         [](Planes& p, bool r) { MK_CALL(r, ConvertL12To2LevelL12, P(p.d16), WH); }},
        {"conversion", "CopyTRCToTRCIfNotKeyColor", 4,
         [](Planes& p, bool r) { MK_CALL(r, CopyTRCToTRCIfNotKeyColor, P(p.s32), P(p.d32), WH, p.s32[7]); }},
        {"conversion", "ConvertBufferFrom32To24Bits", 3,
         [](Planes& p, bool r) {
             static std::vector<uint8_t> out;
             out.resize(size_t{p.w} * p.h * 3);
             MK_CALL(r, ConvertBufferFrom32To24Bits, p.s32, out.data(), p.w * p.h);
         }},
        {"conversion", "PostApplyAlpha L08", 1,
         [](Planes& p, bool r) { MK_CALL(r, PostApplyAlpha, p.m8, p.d8, p.w * p.h); }},
        {"conversion", "PostApplyAlpha L12", 2,
         [](Planes& p, bool r) { MK_CALL(r, PostApplyAlpha, p.m8, p.d16, p.w * p.h); }},
        {"blend", "AlphaBlendTRCToTRC", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendTRCToTRC, P(p.s32), P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendTRCToTRCNoAlpha", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendTRCToTRCNoAlpha, P(p.s32), P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendTRCWithAlphaBufferToTRC", 4,
         [](Planes& p, bool r) {
             MK_CALL(r, AlphaBlendTRCWithAlphaBufferToTRC, P(p.s32), P(p.m8), P(p.d32), 200, WH, true);
         }},
        {"blend", "AlphaBlendL08ToTRC", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendL08ToTRC, P(p.m8), 0x00336699u, P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendL08ToTRCInverted", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendL08ToTRCInverted, P(p.m8), 0x00336699u, P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendL12ToTRC", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendL12ToTRC, P(p.s16), 0x00336699u, P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendColorWithConstAlphaToTRC", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendColorWithConstAlphaToTRC, 0x80336699u, P(p.d32), WH, true); }},
        {"blend", "AlphaBlendColorToTRC", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendColorToTRC, 0x00336699u, P(p.m8), P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendColorToTRCInverted", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendColorToTRCInverted, 0x00336699u, P(p.m8), P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendColorToTRCFlat", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendColorToTRCFlat, 0x00336699u, P(p.m8), P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendAlphaToTRC", 4,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendAlphaToTRC, 0x40, P(p.m8), P(p.d32), 200, WH, true); }},
        {"blend", "AlphaBlendDensityToL08", 1,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendDensityToL08, 170, P(p.m8), P(p.d8), 200, WH, true); }},
        {"blend", "AlphaBlendDensityToL08Inverted", 1,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendDensityToL08Inverted, 170, P(p.m8), P(p.d8), 200, WH, true); }},
        {"blend", "AlphaBlendDensityToL12", 2,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendDensityToL12, 3000, P(p.m8), P(p.d16), 200, WH, true); }},
        {"blend", "AlphaBlendDensityToL12Inverted", 2,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendDensityToL12Inverted, 3000, P(p.m8), P(p.d16), 200, WH, true); }},
        {"blend", "AlphaBlendDensityToL08Flat", 1,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendDensityToL08Flat, 170, P(p.m8), P(p.d8), WH); }},
        {"blend", "AlphaBlendDensityToL08FlatInverted", 1,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendDensityToL08FlatInverted, 170, P(p.m8), P(p.d8), WH); }},
        {"blend", "AlphaBlendDensityToL12Flat", 2,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendDensityToL12Flat, 3000, P(p.m8), P(p.d16), WH); }},
        {"blend", "AlphaBlendL08ToL08 opacity", 1,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendL08ToL08, p.s8, nullptr, G, P(p.d8), 200, 1, false, WH, true); }},
        {"blend", "AlphaBlendL08ToL08 mask", 1,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendL08ToL08, P(p.s8), P(p.m8), P(p.d8), 200, 0, true, WH, true); }},
        {"blend", "AlphaBlendL12ToL12 opacity", 2,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendL12ToL12, p.s16, nullptr, G, P(p.d16), 200, 1, false, WH, true); }},
        {"blend", "AlphaBlendL12ToL12 mask", 2,
         [](Planes& p, bool r) { MK_CALL(r, AlphaBlendL12ToL12, P(p.s16), P(p.m8), P(p.d16), 200, 0, true, WH, true); }},
        {"blend", "MotionCopyL08ToL08", 1,
         [](Planes& p, bool r) {
             MK_CALL(r, MotionCopyL08ToL08, P(p.s8), P(p.m8), P(p.d8), 200, false, WH, MotionCopyMode_BottomUpRightLeft, true);
         }},
        {"blend", "MotionCopyL12ToL12", 2,
         [](Planes& p, bool r) {
             MK_CALL(r, MotionCopyL12ToL12, P(p.s16), P(p.m8), P(p.d16), 200, false, WH, MotionCopyMode_BottomUpLeftRight, true);
         }},
        {"blend", "MotionCopyTRCWithAlphaBufferToTRC", 4,
         [](Planes& p, bool r) {
             MK_CALL(r, MotionCopyTRCWithAlphaBufferToTRC, P(p.s32), P(p.m8), P(p.d32), 200, WH,
                     MotionCopyMode_TopDownRightLeft, true);
         }},
        {"blend", "ApplyAlphaToL08", 1,
         [](Planes& p, bool r) { MK_CALL(r, ApplyAlphaToL08, p.d8, p.m8, G, 200, false, WH, true); }},
        {"blend", "ApplyAlphaToL12", 2,
         [](Planes& p, bool r) { MK_CALL(r, ApplyAlphaToL12, p.d16, p.m8, G, 200, WH, true); }},
        {"lut", "ApplyLUTToL08", 1, [](Planes& p, bool r) { MK_CALL(r, ApplyLUTToL08, P(p.d8), WH, p.lut8.data()); }},
        {"lut", "ApplyLUTToL12", 2, [](Planes& p, bool r) { MK_CALL(r, ApplyLUTToL12, P(p.d16), WH, p.lut16.data()); }},
        {"tone", "DarkerL08WithAlpha ranges", 1,
         [](Planes& p, bool r) { MK_CALL(r, DarkerL08WithAlpha, P(p.m8), P(p.d8), 200, WH, kSome); }},
        {"tone", "DarkerL08WithAlpha all", 1,
         [](Planes& p, bool r) { MK_CALL(r, DarkerL08WithAlpha, P(p.m8), P(p.d8), 200, WH, kAll); }},
        {"tone", "LighterL08WithAlpha ranges", 1,
         [](Planes& p, bool r) { MK_CALL(r, LighterL08WithAlpha, P(p.m8), P(p.d8), 200, WH, kSome); }},
        {"tone", "DarkerL12WithAlpha ranges", 2,
         [](Planes& p, bool r) { MK_CALL(r, DarkerL12WithAlpha, P(p.m8), P(p.d16), 200, WH, kSome); }},
        {"tone", "LighterL12WithAlpha ranges", 2,
         [](Planes& p, bool r) { MK_CALL(r, LighterL12WithAlpha, P(p.m8), P(p.d16), 255, WH, kSome); }},
        {"tone", "TransferToneL08ToL08", 1,
         [](Planes& p, bool r) {
             MK_CALL(r, TransferToneL08ToL08, p.m8, 0, G, p.s8, p.d8, G, 200, false, false, WH,
                     nullptr);
         }},
        {"tone", "MoveToneL08ToL08Prot", 1,
         [](Planes& p, bool r) {
             MK_CALL(r, MoveToneL08ToL08Prot, P(p.m8), p.s8, p.d8, G, 200, false, WH, p.protect);
         }},
        {"trc tone", "DarkerTRCWithAlpha ranges", 4,
         [](Planes& p, bool r) { MK_CALL(r, DarkerTRCWithAlpha, P(p.m8), P(p.d32), 200, WH, kSome); }},
        {"trc tone", "LighterTRCWithAlpha all", 4,
         [](Planes& p, bool r) { MK_CALL(r, LighterTRCWithAlpha, P(p.m8), P(p.d32), 255, WH, kAll); }},
        {"trc tone", "TransferToneL08ToTRC", 4,
         [](Planes& p, bool r) {
             MK_CALL(r, TransferToneL08ToTRC, p.m8, 0, G, p.s8, p.d32, G, 200, false, 0u, WH);
         }},
        {"trc tone", "TransferToneTRCToL08", 1,
         [](Planes& p, bool r) {
             MK_CALL(r, TransferToneTRCToL08, p.m8, 0, G, p.s32, p.d8, G, 200, false, WH);
         }},
        // The floors of the kernels' buffer patterns (the reference runs the same row).
        {"floor", "rw 8-bit (ApplyLUTToL08)", 1, [](Planes& p, bool) { FloorRow(p.n, W(p.d8)); }},
        {"floor", "LUT shuffles (ApplyLUTToL08)", 1, [](Planes& p, bool) { LutShuffleFloor(p.d8, p.lut8.data(), p.n); }},
        {"floor", "rw 16-bit (ApplyLUTToL12)", 2, [](Planes& p, bool) { FloorRow(p.n, W(p.d16)); }},
        {"floor", "issue, 28 vector instructions a vector (mask, rw 8-bit)", 1,
         [](Planes& p, bool) { IssueFloor<24>(p.m8, p.d8, p.n); }},
        {"floor", "issue, 52 vector instructions a vector (mask, rw 8-bit)", 1,
         [](Planes& p, bool) { IssueFloor<48>(p.m8, p.d8, p.n); }},
        {"floor", "mask, rw 8-bit (L08 tone, density blends)", 1,
         [](Planes& p, bool) { FloorRow(p.n, R(p.m8), W(p.d8)); }},
        {"floor", "8-bit, mask, rw 8-bit (AlphaBlendL08ToL08 mask, MotionCopyL08ToL08)", 1,
         [](Planes& p, bool) { FloorRow(p.n, R(p.s8), R(p.m8), W(p.d8)); }},
        {"floor", "mask, rw 8-bit, rw 8-bit (TransferToneL08ToL08, MoveToneL08ToL08Prot)", 1,
         [](Planes& p, bool) { FloorRow(p.n, R(p.m8), W(p.s8), W(p.d8)); }},
        {"floor", "mask, rw 16-bit (L12 tone, density blends)", 2,
         [](Planes& p, bool) { FloorRow(p.n, R(p.m8), W(p.d16)); }},
        {"floor", "16-bit, mask, rw 16-bit (AlphaBlendL12ToL12 mask, MotionCopyL12ToL12)", 2,
         [](Planes& p, bool) { FloorRow(p.n, R(p.s16), R(p.m8), W(p.d16)); }},
        {"floor", "rw 32-bit (AlphaBlendColorWithConstAlphaToTRC)", 4, [](Planes& p, bool) { FloorRow(p.n, W(p.d32)); }},
        {"floor", "32-bit, rw 32-bit (AlphaBlendTRCToTRC)", 4,
         [](Planes& p, bool) { FloorRow(p.n, R(p.s32), W(p.d32)); }},
        {"floor", "mask, rw 32-bit (TRC tone, masked colour blends)", 4,
         [](Planes& p, bool) { FloorRow(p.n, R(p.m8), W(p.d32)); }},
        {"floor", "16-bit, rw 32-bit (AlphaBlendL12ToTRC)", 4,
         [](Planes& p, bool) { FloorRow(p.n, R(p.s16), W(p.d32)); }},
        {"floor", "32-bit, mask, rw 32-bit (AlphaBlendTRCWithAlphaBufferToTRC, MotionCopyTRC)", 4,
         [](Planes& p, bool) { FloorRow(p.n, R(p.s32), R(p.m8), W(p.d32)); }},
        {"floor", "mask, rw 8-bit, rw 32-bit (TransferToneL08ToTRC)", 4,
         [](Planes& p, bool) { FloorRow(p.n, R(p.m8), W(p.s8), W(p.d32)); }},
        {"floor", "mask, 32-bit, rw 8-bit (TransferToneTRCToL08)", 1,
         [](Planes& p, bool) { FloorRow(p.n, R(p.m8), R(p.s32), W(p.d8)); }},
    };
}

// The line-set target of a kernel category, as a ratio of memcpy (0: none).
double TargetOf(const std::string& category)
{
    if (category == "blend") return 0.35;
    if (category == "lut") return 0.25;
    if (category == "tone" || category == "trc tone") return 0.2;
    return 0;
}

void Register()
{
    for (const Set& set : kSets) {
        for (const KernelCase& entry : KernelCases()) {
            const std::string name = std::string(entry.category) + "/" + entry.name + "/" + set.name;
            benchmark::RegisterBenchmark(name.c_str(), [&set, entry](benchmark::State& state) {
                Planes& p = PlanesOf(set);
                const size_t bytes = size_t{set.w} * set.h * entry.dstBytes;
                Yardstick memcpyOf(bytes);
                const bool cache = std::string(set.name) == "cache";
                const std::chrono::milliseconds block(20);
                Restore restore(p, [&entry](Planes& q) { entry.run(q, false); });
                std::vector<double> kernel, vsMemcpy, vsMemcpyFastest, vsReference;
                for (auto _ : state) {
                    for (int rep = 0; rep < 5; ++rep) {
                        const CallTime k = TimePerCall([&] { entry.run(p, false); }, block, std::ref(restore));
                        const CallTime m = TimePerCall([&] { memcpyOf(); }, block);
                        kernel.push_back(k.mean);
                        vsMemcpy.push_back(m.mean / k.mean);
                        vsMemcpyFastest.push_back(m.fastest / k.fastest);
                        if (cache) {
                            vsReference.push_back(
                                TimePerCall([&] { entry.run(p, true); }, block, std::ref(restore)).mean / k.mean);
                        }
                    }
                    state.SetIterationTime(Median(kernel));
                }
                state.counters["vs_memcpy"] = Median(vsMemcpy);
                state.counters["vs_memcpy_fastest"] = Median(vsMemcpyFastest);
                if (std::string(set.name) == "line") state.counters["target"] = TargetOf(entry.category);
                if (cache) state.counters["vs_reference"] = Median(vsReference);
            })->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
        }
    }
}

// Registered before the benchmark library's main runs.
const bool kRegistered = (Register(), true);

}  // namespace
