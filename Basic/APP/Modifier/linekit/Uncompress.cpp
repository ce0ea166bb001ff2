// Expanding compressed lines: the decoder of every row read. One segment a step: a run is one
// wide fill, a literal group one block copy. Where the destination (and, on the bounded path,
// the line) has room behind the segment, whole 16-byte stores run past its end into space that
// the next segments overwrite, which spares the short segments the exact-length tail. Short
// segments take a loop of their own that writes each with a fixed number of whole vectors; it
// comes in a 16-byte form and a 32-byte one, the widest the processor runs chosen at load.
#include <algorithm>
#include <atomic>
#include <type_traits>

#include "Basic/APP/Modifier/linekit/detail/Codec.h"
#include "Basic/APP/Modifier/linekit/detail/Support.h"
#include "Basic/APP/Modifier/linekit/detail/Units.h"
#include "Basic/APP/Modifier/linekit/detail/Walk.h"

#if LINEKIT_SSE2
#include <immintrin.h>
#endif

namespace linekit::detail {

namespace {

struct DecodeEnd {
    LineFault fault = LineFault::Ok;
    size_t next = 0;     // unit behind the last segment used
    uint64_t rest = 0;   // pixels of that segment left unwritten
};

// Units that a valid line still holds from a segment start on, when `pixels` pixels remain to
// be read from there: every M pixels take at least one run of 2 units.
template <class T>
size_t UnitsAtLeast(size_t pixels)
{
    return size_t(RunsUnits<T>(pixels));
}

// The bytes of the longest segment the 16-byte loop writes whole. Wider takes more of a
// design's runs (mean 32 pixels) off the long path, but costs the shortest segments, which store
// them all, and every unit it reads ahead must be proved: 64 bytes is the better balance at 8 and
// 32 bits, 32 at 16 bits.
template <class T>
constexpr size_t kShortBytes = sizeof(T) == 2 ? 32 : 64;

#if LINEKIT_SSE2
// Short segments with 16-byte vectors, without a branch on their kind: the run's value broadcast
// and the literal's pixels loaded whole, one of the two chosen by the header's top bit. Reads
// 1 + kPixels units at the segment.
struct Sse2Short {
    template <class T>
    static constexpr size_t kPixels = kShortBytes<T> / sizeof(T);
    template <class T>
    static constexpr bool kReadsAhead = true;

    template <class T>
    [[gnu::always_inline]] static inline void Write(const T* segment, T* d)
    {
        using Signed = std::make_signed_t<T>;
        const T literalMask = T(Signed(segment[0]) >> (sizeof(T) * 8 - 1));
        const __m128i mask = Broadcast(literalMask);
        const __m128i run = _mm_andnot_si128(mask, Broadcast(segment[1]));
        for (size_t v = 0; v < kShortBytes<T> / 16; ++v) {
            const __m128i literal = Load16(segment + 1 + v * Units<T>::kLanes);
            Store16(d + v * Units<T>::kLanes, _mm_or_si128(_mm_and_si128(mask, literal), run));
        }
    }
};

#define LINEKIT_AVX2 __attribute__((target("avx2")))

template <class T>
LINEKIT_AVX2 inline __m256i Broadcast32(T v)
{
    if constexpr (sizeof(T) == 1)
        return _mm256_set1_epi8(char(v));
    else if constexpr (sizeof(T) == 2)
        return _mm256_set1_epi16(short(v));
    else
        return _mm256_set1_epi32(int(v));
}

// The bytes of the longest segment the 32-byte loop writes whole. At 16 and 32 bits it reads
// no units ahead, so its cost grows only by a masked load and a store for each 32 bytes, while
// every segment it leaves to the long path costs a mispredicted branch or two: on rows of
// design-like content, whose runs (mean 32 pixels) no branch predictor can learn, 64 pixels is
// the better balance at both widths (it takes 87 % of the runs), twice to three times as fast
// as 16 pixels at 16 bits and 32 at 32 bits. On rows of one- and two-pixel segments those
// stores are most of the cost, so the decode also has a 16-pixel form (one vector at 16 bits,
// two at 32) that it switches to where the segments are that short (see DecodeSegments.inl).
template <class T, size_t kWindow>
constexpr size_t kWideShortBytes = sizeof(T) == 1 ? 64 : kWindow * sizeof(T);

// Short segments with 32-byte vectors. At 8 bits as Sse2Short; at 16 and 32 bits a literal's
// pixels come through masked loads that read the group's own units only (at 16 bits rounded up
// to whole 4 bytes: one unit past an odd group, where the loop has a pixel, so a segment, left;
// a group of kPixels, which leaves none, is even), and a run reads none, so that the trusted
// path needs no proof of units ahead.
template <size_t kWindow>
struct Avx2Short {
    template <class T>
    static constexpr size_t kPixels = kWideShortBytes<T, kWindow> / sizeof(T);
    template <class T>
    static constexpr bool kReadsAhead = sizeof(T) == 1;

    template <class T>
    [[gnu::always_inline]] LINEKIT_AVX2 static inline void Write(const T* segment, T* d)
    {
        constexpr size_t kBytes = kWideShortBytes<T, kWindow>;
        const T h = segment[0];
        const __m256i run = Broadcast32(segment[1]);
        auto* out = reinterpret_cast<unsigned char*>(d);
        if constexpr (sizeof(T) == 1) {
            const __m256i mask = Broadcast32(T(int8_t(h) >> 7));
            const __m256i runPart = _mm256_andnot_si256(mask, run);
            auto* in = reinterpret_cast<const unsigned char*>(segment + 1);
            for (size_t v = 0; v < kBytes / 32; ++v) {
                const __m256i literal = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * v));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * v),
                                    _mm256_or_si256(_mm256_and_si256(mask, literal), runPart));
            }
        } else {
            // The literal's 4-byte words, none for a run. Each vector's mask compares them with
            // the vector's own word numbers, and takes the literal's words where it is set and
            // the run's value elsewhere (behind a literal group: slack). No branch on the kind:
            // on rows of one- and two-pixel segments it would miss every other time.
            const int literal = -int(h >> (sizeof(T) * 8 - 1));
            const __m256i words = _mm256_set1_epi32(int((HeaderCount(h) * sizeof(T) + 3) / 4) & literal);
            const int* in = reinterpret_cast<const int*>(segment + 1);
            for (size_t v = 0; v < kBytes / 32; ++v) {
                const int w = int(8 * v);
                const __m256i lanes = _mm256_setr_epi32(w, w + 1, w + 2, w + 3, w + 4, w + 5, w + 6, w + 7);
                const __m256i mask = _mm256_cmpgt_epi32(words, lanes);
                const __m256i pixels = _mm256_maskload_epi32(in + 8 * v, mask);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * v), _mm256_blendv_epi8(run, pixels, mask));
            }
        }
    }
};
#endif

namespace sse2 {
#if LINEKIT_SSE2
using ShortKernel = Sse2Short;
using NarrowKernel = Sse2Short;
#endif
#define LINEKIT_DECODE_TARGET
#include "Basic/APP/Modifier/linekit/detail/DecodeSegments.inl"
#undef LINEKIT_DECODE_TARGET
}  // namespace sse2

#if LINEKIT_SSE2
namespace avx2 {
using ShortKernel = Avx2Short<64>;
using NarrowKernel = Avx2Short<16>;
#define LINEKIT_DECODE_TARGET LINEKIT_AVX2
#include "Basic/APP/Modifier/linekit/detail/DecodeSegments.inl"
#undef LINEKIT_DECODE_TARGET
}  // namespace avx2

bool Avx2Supported()
{
    // Also runs from load-time constructors, before the compiler's own CPU detection has run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

// The decoder in use: the widest the processor runs, chosen when the library is loaded (the
// 16-byte one until then).
std::atomic<bool> g_wideDecode{Avx2Supported()};
#endif

template <class T, bool kBounded>
DecodeEnd DecodeSegments(const T* p, size_t used, size_t i, uint64_t skip, T* d, size_t count)
{
#if LINEKIT_SSE2
    if (g_wideDecode.load(std::memory_order_relaxed))
        return avx2::DecodeSegments<T, kBounded>(p, used, i, skip, d, count);
#endif
    return sse2::DecodeSegments<T, kBounded>(p, used, i, skip, d, count);
}

[[noreturn]] void RaiseBadSegments(const char* file, int line)
{
    Raise(kLineKitBadSegments, file, line);
}

}  // namespace

bool SetWideDecode(bool on)
{
#if LINEKIT_SSE2
    if (on && !Avx2Supported())
        return false;
    g_wideDecode.store(on, std::memory_order_relaxed);
    return true;
#else
    return !on;
#endif
}

template <class T>
void UncompressPartT(const T* line, uint32_t first, T* dst, uint32_t offset, uint32_t count)
{
    if (line == nullptr || dst == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (count == 0)
        return;
    T* d = dst + offset;
    const T h0 = line[0];
    if (h0 == 0) {
        FillUnits(d, line[1], count);
    } else if (h0 == LineFormat<T>::kRawHeader) {
        CopyUnits(d, line + 1 + size_t(first), count);
    } else {
        const SegmentPoint at = SeekTrusted(line, {}, first);
        DecodeSegments<T, false>(line, 0, at.unit, first - at.pixel, d, count);
    }
}

template <class T>
void UncompressPartBoundedT(const T* line, uint32_t used, uint32_t first, T* dst, uint32_t offset, uint32_t count)
{
    if (line == nullptr || dst == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (count == 0)
        return;
    if (used == 0)
        RaiseBadSegments(__FILE__, __LINE__);
    T* d = dst + offset;
    const T h0 = line[0];
    if (h0 == 0) {
        if (used != 2)
            RaiseBadSegments(__FILE__, __LINE__);
        FillUnits(d, line[1], count);
    } else if (h0 == LineFormat<T>::kRawHeader) {
        if (uint64_t(first) + count + 1 > used)
            RaiseBadSegments(__FILE__, __LINE__);
        CopyUnits(d, line + 1 + size_t(first), count);
    } else {
        SegmentPoint at;
        if (SeekBounded(line, used, at, first) != LineFault::Ok)
            RaiseBadSegments(__FILE__, __LINE__);
        if (DecodeSegments<T, true>(line, used, at.unit, first - at.pixel, d, count).fault != LineFault::Ok)
            RaiseBadSegments(__FILE__, __LINE__);
    }
}

template <class T>
void UncompressLineBoundedT(const T* line, uint32_t used, T* dst, uint32_t count)
{
    if (line == nullptr || dst == nullptr)
        LINEKIT_RAISE(kLineKitNullPointer);
    if (used == 0 || count == 0) {
        if (used != count)
            RaiseBadSegments(__FILE__, __LINE__);
        return;
    }
    const T h0 = line[0];
    if (h0 == 0) {
        if (used != 2)
            RaiseBadSegments(__FILE__, __LINE__);
        FillUnits(dst, line[1], count);
    } else if (h0 == LineFormat<T>::kRawHeader) {
        if (uint64_t(count) + 1 != used)
            RaiseBadSegments(__FILE__, __LINE__);
        CopyUnits(dst, line + 1, count);
    } else {
        const DecodeEnd end = DecodeSegments<T, true>(line, used, 0, 0, dst, count);
        if (end.fault != LineFault::Ok || end.rest != 0 || end.next != used)
            RaiseBadSegments(__FILE__, __LINE__);
    }
}

#define LINEKIT_INSTANTIATE(T)                                                                \
    template void UncompressPartT<T>(const T*, uint32_t, T*, uint32_t, uint32_t);            \
    template void UncompressPartBoundedT<T>(const T*, uint32_t, uint32_t, T*, uint32_t, uint32_t); \
    template void UncompressLineBoundedT<T>(const T*, uint32_t, T*, uint32_t);
LINEKIT_FOR_EACH_UNIT(LINEKIT_INSTANTIATE)
#undef LINEKIT_INSTANTIATE

}  // namespace linekit::detail

#define LINEKIT_EXPORT(T)                                                                      \
    void UncompressPart(const T* line, uint32_t first, T* dst, uint32_t offset, uint32_t count) \
    {                                                                                          \
        linekit::detail::UncompressPartT(line, first, dst, offset, count);                     \
    }                                                                                          \
    void UncompressPart(const T* line, uint32_t used, uint32_t first, T* dst, uint32_t offset, \
                        uint32_t count)                                                        \
    {                                                                                          \
        linekit::detail::UncompressPartBoundedT(line, used, first, dst, offset, count);        \
    }                                                                                          \
    void UncompressLine(const T* line, T* dst, uint32_t count)                                 \
    {                                                                                          \
        linekit::detail::UncompressPartT(line, 0, dst, 0, count);                              \
    }                                                                                          \
    void UncompressLine(const T* line, uint32_t used, T* dst, uint32_t count)                  \
    {                                                                                          \
        linekit::detail::UncompressLineBoundedT(line, used, dst, count);                       \
    }
LINEKIT_FOR_EACH_UNIT(LINEKIT_EXPORT)
#undef LINEKIT_EXPORT
