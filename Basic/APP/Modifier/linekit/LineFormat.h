// The pixel-line format in one place, for every code that reads or writes it: the constants of
// a unit, the segment headers, the units a stretch of pixels takes as runs or literal groups and
// the writing of them, and the bounded walk over the segments that judges a line. The format
// itself is described in LineKit.h. Header only and inline, so that the walk and the writers
// cost no call.
//
// Offsets are unit indices into the line, never pointers, so a broken count cannot form an
// address outside the buffer; the walk never reads outside [line, line + used).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// What the segment walk and ValidateCompressedLine find, in the order they judge: the first that
// applies wins.
enum class LineFault : int32_t {
    Ok = 0,
    BadHeader,      // a header 0 or T after the first segment
    Overrun,        // a segment reaching past the used units
    TooFewPixels,   // the segments end before the line's pixels do (also: used 0, length > 0)
    TooManyPixels,  // the last segment reaches past the line's pixels
    TrailingUnits,  // units left behind the segment that ends the line (also: used > 0, length 0)
    WholeFormSize,  // a uniform line whose used length is not 2, a raw one not length + 1
};

namespace linekit {

// The constants of a unit of 8, 16 or 32 bits.
template <class T>
struct LineFormat {
    static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t>);
    // T, the top bit: marks a literal group, and alone is the header of the raw line.
    static constexpr T kLiteralFlag = T(T(1) << (sizeof(T) * 8 - 1));
    // M, the largest pixel count of a segment (and the mask of the count in a header).
    static constexpr T kMaxCount = T(kLiteralFlag - 1);
    // The headers of the two whole-line forms, met only as a line's first unit.
    static constexpr T kUniformHeader = 0;
    static constexpr T kRawHeader = kLiteralFlag;
};

template <class T>
constexpr bool IsLiteral(T header)
{
    return (header & LineFormat<T>::kLiteralFlag) != 0;
}

// Pixel count of a segment header (0 for the whole-line headers).
template <class T>
constexpr uint32_t HeaderCount(T header)
{
    return uint32_t(header & LineFormat<T>::kMaxCount);
}

// Units of the segment behind `header`: 2 for a run, count + 1 for a literal group.
template <class T>
constexpr size_t SegmentUnits(T header)
{
    return IsLiteral(header) ? size_t(HeaderCount(header)) + 1 : 2;
}

// True when a line whose first unit is `first` is in one of the whole-line forms.
template <class T>
constexpr bool IsWholeLineHeader(T first)
{
    return first == LineFormat<T>::kUniformHeader || first == LineFormat<T>::kRawHeader;
}

// Segments of at most M pixels that `pixels` pixels take.
template <class T>
constexpr uint64_t SegmentsFor(uint64_t pixels)
{
    return (pixels + LineFormat<T>::kMaxCount - 1) / LineFormat<T>::kMaxCount;
}

// Units of `pixels` pixels of one value as runs of at most M.
template <class T>
constexpr uint64_t RunsUnits(uint64_t pixels)
{
    return 2 * SegmentsFor<T>(pixels);
}

// Units of `pixels` pixels as literal groups of at most M.
template <class T>
constexpr uint64_t GroupsUnits(uint64_t pixels)
{
    return pixels + SegmentsFor<T>(pixels);
}

// Copies n units with the C library; the codec passes its own wide copy instead.
struct PlainCopy {
    template <class T>
    void operator()(T* dst, const T* src, size_t n) const
    {
        std::memcpy(dst, src, n * sizeof(T));
    }
};

// Writes runs of v covering `pixels` pixels; returns the unit behind them.
template <class T>
inline T* WriteRuns(T* out, T v, uint64_t pixels)
{
    while (pixels > 0) {
        const uint64_t k = pixels < LineFormat<T>::kMaxCount ? pixels : LineFormat<T>::kMaxCount;
        out[0] = T(k);
        out[1] = v;
        out += 2;
        pixels -= k;
    }
    return out;
}

// Writes the pixels as literal groups; returns the unit behind them. `src` must not overlap
// the units written.
template <class T, class Copy = PlainCopy>
inline T* WriteGroups(T* out, const T* src, uint64_t pixels, Copy copy = {})
{
    while (pixels > 0) {
        const uint64_t k = pixels < LineFormat<T>::kMaxCount ? pixels : LineFormat<T>::kMaxCount;
        out[0] = T(LineFormat<T>::kLiteralFlag + k);
        copy(out + 1, src, size_t(k));
        out += k + 1;
        src += k;
        pixels -= k;
    }
    return out;
}

// Writes `count` pixels at `out` as segments of at most M pixels each: runs of pixels[0] when
// `runs`, else literal groups of the pixels in order; returns the unit behind them (RunsUnits or
// GroupsUnits of `count` units on). `out` has room for them and does not overlap the pixels.
template <class T>
inline T* WritePixelSegments(T* out, const T* pixels, uint64_t count, bool runs)
{
    if (count == 0)
        return out;
    return runs ? WriteRuns(out, pixels[0], count) : WriteGroups(out, pixels, count);
}

// A segment start: its unit index and the index of its first pixel.
struct SegmentPoint {
    size_t unit = 0;
    uint64_t pixel = 0;
};

// Where a segment walk ended and what it found.
struct SegmentWalk {
    LineFault fault = LineFault::Ok;  // never WholeFormSize
    // The segment refused (BadHeader, Overrun), else the unit and pixel behind the last segment
    // accepted.
    SegmentPoint stop;
    // The last segment accepted; the walk's start when none was (stop.unit is then the start's).
    SegmentPoint last;
};

// The core of every bounded walk, without pixel counts: from the segment start `from`, while
// units remain, a header of count 0 stops it as BadHeader and a segment reaching past `used` as
// Overrun, at that segment's unit; every other segment is accepted with visit(its unit, its
// header), and the walk goes on while visit returns true. Else it ends Ok, at the unit behind
// the last segment accepted.
struct SegmentStop {
    LineFault fault;
    size_t unit;
};

template <class T, class Visit>
inline SegmentStop ForEachSegment(const T* line, size_t used, size_t from, Visit&& visit)
{
    size_t i = from;
    while (i < used) {
        const T h = line[i];
        const uint32_t k = HeaderCount(h);
        if (k == 0)
            return {LineFault::BadHeader, i};
        const size_t size = IsLiteral(h) ? size_t(k) + 1 : 2;
        if (size > used - i)
            return {LineFault::Overrun, i};
        const bool more = visit(i, h);
        i += size;
        if (!more)
            break;
    }
    return {LineFault::Ok, i};
}

// The segment walk, from `from` (a segment start already accepted; the line's first segment by
// default) over units [0, used): ForEachSegment while pixels are missing to `length`. Then, in
// this order: too few pixels, too many, units left behind.
template <class T>
inline SegmentWalk JudgeSegments(const T* line, size_t used, uint64_t length, SegmentPoint from = {})
{
    uint64_t pix = from.pixel;
    SegmentPoint last = from;
    SegmentStop end{LineFault::Ok, from.unit};
    if (pix < length)
        end = ForEachSegment(line, used, from.unit, [&](size_t unit, T h) {
            last = {unit, pix};
            pix += HeaderCount(h);
            return pix < length;
        });
    if (end.fault != LineFault::Ok)
        return {end.fault, {end.unit, pix}, last};
    LineFault fault = LineFault::Ok;
    if (pix < length)
        fault = LineFault::TooFewPixels;
    else if (pix > length)
        fault = LineFault::TooManyPixels;
    else if (end.unit < used)
        fault = LineFault::TrailingUnits;
    return {fault, {end.unit, pix}, last};
}

// True exactly when JudgeSegments finds no fault: one loop without early exits, the fast path
// for the common valid line.
template <class T>
inline bool SegmentsValid(const T* line, size_t used, uint64_t length, SegmentPoint from = {})
{
    size_t i = from.unit;
    uint64_t pix = from.pixel;
    uint32_t zero = 0;
    while (i < used && pix < length) {
        const T h = line[i];
        const uint32_t k = HeaderCount(h);
        zero |= uint32_t(k == 0);
        i += IsLiteral(h) ? size_t(k) + 1 : 2;
        pix += k;
    }
    return zero == 0 && i == used && pix == length;
}

// The fault of JudgeSegments on a line that failed the fast path; kept out of line so that the
// fast loop has the registers to itself.
template <class T>
[[gnu::noinline]] LineFault NameSegmentFault(const T* line, size_t used, uint64_t length, SegmentPoint from)
{
    return JudgeSegments(line, used, length, from).fault;
}

// The fault of JudgeSegments, through the fast path first: only a line that fails it is walked
// again to name the fault.
template <class T>
inline LineFault CheckSegments(const T* line, size_t used, uint64_t length, SegmentPoint from = {})
{
    if (SegmentsValid(line, used, length, from))
        return LineFault::Ok;
    return NameSegmentFault(line, used, length, from);
}

}  // namespace linekit
