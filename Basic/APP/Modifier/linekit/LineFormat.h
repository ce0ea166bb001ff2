// The pixel-line format in one place, for every code that reads or writes it: the constants of
// a unit, the segment headers, the units a stretch of pixels takes as runs or literal groups,
// and the bounded walk over the segments that judges a line. The format itself is described in
// LineKit.h. Header only and inline, so that the walk in a caller's loop costs no call.
//
// Offsets are unit indices into the line, never pointers, so a broken count cannot form an
// address outside the buffer; the walk never reads outside [line, line + used).
#pragma once

#include <cstddef>
#include <cstdint>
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

// Does nothing with an accepted segment.
struct IgnoreSegment {
    void operator()(SegmentPoint, uint32_t) const {}
};

// The segment walk, from `from` (a segment start already accepted; the line's first segment by
// default) over units [0, used): while pixels are missing to `length` and units remain, a header
// of count 0 stops it as BadHeader and a segment reaching past `used` as Overrun; every other
// segment is accepted, and visit(its start, its count) is called. Then, in this order: too few
// pixels, too many, units left behind. A `length` above every line (UINT64_MAX) walks all
// segments that lie inside the units.
template <class T, class Visit = IgnoreSegment>
inline SegmentWalk JudgeSegments(const T* line, size_t used, uint64_t length, SegmentPoint from = {},
                                 Visit&& visit = {})
{
    size_t i = from.unit;
    uint64_t pix = from.pixel;
    SegmentPoint last = from;
    while (pix < length && i < used) {
        const T h = line[i];
        const uint32_t k = HeaderCount(h);
        if (k == 0)
            return {LineFault::BadHeader, {i, pix}, last};
        const size_t size = IsLiteral(h) ? size_t(k) + 1 : 2;
        if (size > used - i)
            return {LineFault::Overrun, {i, pix}, last};
        last = {i, pix};
        visit(last, k);
        pix += k;
        i += size;
    }
    LineFault fault = LineFault::Ok;
    if (pix < length)
        fault = LineFault::TooFewPixels;
    else if (pix > length)
        fault = LineFault::TooManyPixels;
    else if (i < used)
        fault = LineFault::TrailingUnits;
    return {fault, {i, pix}, last};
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

// The fault of JudgeSegments, through the fast path first: only a line that fails it is walked
// again to name the fault.
template <class T>
inline LineFault CheckSegments(const T* line, size_t used, uint64_t length, SegmentPoint from = {})
{
    if (SegmentsValid(line, used, length, from))
        return LineFault::Ok;
    return JudgeSegments(line, used, length, from).fault;
}

}  // namespace linekit
