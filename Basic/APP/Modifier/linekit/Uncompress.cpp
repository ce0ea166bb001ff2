// Expanding compressed lines: the decoder of every row read. One segment a step: a run is one
// wide fill, a literal group one block copy. Where the destination (and, on the bounded path,
// the line) has room behind the segment, whole 16-byte stores run past its end into space that
// the next segments overwrite, which spares the short segments the exact-length tail.
#include <algorithm>
#include <type_traits>

#include "Basic/APP/Modifier/linekit/detail/Codec.h"
#include "Basic/APP/Modifier/linekit/detail/Support.h"
#include "Basic/APP/Modifier/linekit/detail/Units.h"
#include "Basic/APP/Modifier/linekit/detail/Walk.h"

namespace linekit::detail {

namespace {

struct DecodeEnd {
    LineFault fault = LineFault::Ok;
    size_t next = 0;     // unit behind the last segment used
    uint64_t rest = 0;   // pixels of that segment left unwritten
};

// Units that a valid line still holds from a segment start on, when `pixels` pixels remain to
// be read from there: every M pixels take at least one run of 2 units. This lets the trusted
// path read whole vectors ahead without knowing the used length.
template <class T>
size_t UnitsAtLeast(size_t pixels)
{
    return size_t(RunsUnits<T>(pixels));
}

// Segments of up to kShortPixels pixels are written whole, as many vectors as that takes.
constexpr size_t kShortPixels = 16;

// A short segment written without a branch on its kind: the run's value broadcast and the
// literal's pixels loaded whole, one of the two chosen by the header's top bit. Needs
// 1 + kShortPixels readable units at the segment and kShortPixels writable pixels at d.
template <class T>
inline void ShortSegment(const T* segment, T* d)
{
#if LINEKIT_SSE2
    using Signed = std::make_signed_t<T>;
    const T literalMask = T(Signed(segment[0]) >> (sizeof(T) * 8 - 1));
    const __m128i mask = Broadcast(literalMask);
    const __m128i run = _mm_andnot_si128(mask, Broadcast(segment[1]));
    for (size_t v = 0; v < kShortPixels * sizeof(T) / 16; ++v) {
        const __m128i literal = Load16(segment + 1 + v * Units<T>::kLanes);
        Store16(d + v * Units<T>::kLanes, _mm_or_si128(_mm_and_si128(mask, literal), run));
    }
#else
    const size_t k = HeaderCount(segment[0]);
    if (IsLiteral(segment[0]))
        CopyUnits(d, segment + 1, k);
    else
        FillUnits(d, segment[1], k);
#endif
}

// Writes `count` pixels, starting at index `skip` of the segment at unit i, to d. Bounded: reads
// only p[0, used) and stops at the first broken segment. Trusted: the line is valid.
template <class T, bool kBounded>
DecodeEnd DecodeSegments(const T* p, size_t used, size_t i, uint64_t skip, T* d, size_t count)
{
    constexpr size_t L = Units<T>::kLanes;
    DecodeEnd end;
    T* const dEnd = d + count;
    uint64_t avail = 0;
    size_t take = 0;
#if LINEKIT_SSE2
    // Where short segments may take the vector path: kShortPixels of room at d, and
    // 1 + kShortPixels readable units at the segment (bounded: inside the used units; trusted:
    // what a valid line must still hold for the pixels left, at least 2 units for every M).
    constexpr size_t S = kShortPixels;
    constexpr uint64_t kTrustedRoom = (((S + 2) / 2) - 1) * uint64_t(LineFormat<T>::kMaxCount) + 1;
    const size_t lastFastUnit = kBounded ? (used > S ? used - S - 1 : 0) : SIZE_MAX;
    const bool anyFastUnit = kBounded ? used > S : true;
    const uint64_t needRoom = kBounded ? S : std::max<uint64_t>(S, kTrustedRoom);
    T* const lastFastPixel = count >= needRoom ? dEnd - needRoom : nullptr;
#endif
    while (d < dEnd) {
#if LINEKIT_SSE2
        // Short segments (the bulk of busy lines) one vector each, without a branch on their kind.
        if (skip == 0 && anyFastUnit && lastFastPixel != nullptr) {
            while (i <= lastFastUnit && d <= lastFastPixel) {
                const T h = p[i];
                const size_t k = HeaderCount(h);
                if (k - 1 >= S)
                    break;
                ShortSegment(p + i, d);
                d += k;
                // 2 units for a run, k + 1 for a literal group.
                const size_t literal = size_t(0) - size_t(h >> (sizeof(T) * 8 - 1));
                i += 2 + ((k - 1) & literal);
            }
            if (d >= dEnd)
                break;
        }
#endif
        const size_t room = size_t(dEnd - d);
        if constexpr (kBounded) {
            if (i >= used) {
                end.fault = LineFault::TooFewPixels;
                break;
            }
        }
        const T h = p[i];
        const uint64_t k = HeaderCount(h);
        if constexpr (kBounded) {
            // One test for both faults a segment can have: no pixels, or units past the end.
            const uint64_t size = IsLiteral(h) ? k + 1 : 2;
            if ((k == 0) | (size > used - i)) {
                end.fault = k == 0 ? LineFault::BadHeader : LineFault::Overrun;
                break;
            }
        }
        avail = k - skip;
        take = avail < room ? size_t(avail) : room;
        if (IsLiteral(h)) {
            const T* src = p + i + 1 + skip;
            const size_t atLeast = kBounded ? used - i : UnitsAtLeast<T>(room);
            const size_t readable = atLeast > 1 + skip ? atLeast - 1 - size_t(skip) : 0;
            if (room >= take + L && readable >= take + L)
                CopyUnitsWithSlack(d, src, take);
            else
                CopyUnits(d, src, take);
            i += size_t(k) + 1;
        } else {
            if (room >= take + L)
                FillUnitsWithSlack(d, p[i + 1], take);
            else
                FillUnits(d, p[i + 1], take);
            i += 2;
        }
        d += take;
        skip = 0;
    }
    end.next = i;
    end.rest = end.fault == LineFault::Ok ? avail - take : 0;
    return end;
}

[[noreturn]] void RaiseBadSegments(const char* file, int line)
{
    Raise(kLineKitBadSegments, file, line);
}

}  // namespace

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
