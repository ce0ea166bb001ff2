// Segment walks over a line in segment form (first header neither 0 nor T): the whole-line
// check, and seeking the segment that holds a pixel, trusted or bounded by the used units.
// Offsets are unit indices into the line, never pointers, so a broken count cannot form an
// address outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Basic/APP/Modifier/linekit/LineKit.h"
#include "Basic/APP/Modifier/linekit/detail/Units.h"

namespace linekit::detail {

// A segment start: its unit index and the index of its first pixel.
struct WalkPoint {
    size_t unit = 0;
    uint64_t pixel = 0;
};

// The walk of the line check, exactly: while pixels are missing and units remain, a header of
// count 0 ends it as a bad header and a segment past the used units as an overrun; then too
// few pixels, too many, units left behind. Starts at `at`, a segment start already accepted.
template <class T>
LineFault JudgeWalk(const T* p, size_t used, uint64_t length, WalkPoint at)
{
    size_t i = at.unit;
    uint64_t pix = at.pixel;
    while (pix < length && i < used) {
        const T h = p[i];
        const uint32_t k = HeaderCount(h);
        if (k == 0)
            return LineFault::BadHeader;
        const size_t size = IsLiteral(h) ? size_t(k) + 1 : 2;
        if (size > used - i)
            return LineFault::Overrun;
        pix += k;
        i += size;
    }
    if (pix < length)
        return LineFault::TooFewPixels;
    if (pix > length)
        return LineFault::TooManyPixels;
    if (i < used)
        return LineFault::TrailingUnits;
    return LineFault::Ok;
}

// JudgeWalk with a fast path: one loop without early exits for the common valid line; only a
// line that fails it is walked again to name the fault.
template <class T>
LineFault WalkSegments(const T* p, size_t used, uint64_t length, WalkPoint at = {})
{
    size_t i = at.unit;
    uint64_t pix = at.pixel;
    uint32_t zero = 0;
    while (i < used && pix < length) {
        const T h = p[i];
        const uint32_t k = HeaderCount(h);
        zero |= uint32_t(k == 0);
        i += IsLiteral(h) ? size_t(k) + 1 : 2;
        pix += k;
    }
    if (zero == 0 && i == used && pix == length)
        return LineFault::Ok;
    return JudgeWalk(p, used, length, at);
}

// The whole-line check of ValidateCompressedLine.
template <class T>
LineFault ValidateLine(const T* line, uint32_t used, uint32_t length)
{
    if (used == 0)
        return length == 0 ? LineFault::Ok : LineFault::TooFewPixels;
    if (length == 0)
        return LineFault::TrailingUnits;
    const T h0 = line[0];
    if (h0 == 0)
        return used == 2 ? LineFault::Ok : LineFault::WholeFormSize;
    if (h0 == Units<T>::kTop)
        return uint64_t(used) == uint64_t(length) + 1 ? LineFault::Ok : LineFault::WholeFormSize;
    return WalkSegments(line, used, length);
}

// Moves `at` forward to the segment holding pixel pos (pos >= at.pixel) of a line the caller
// trusts.
template <class T>
WalkPoint SeekTrusted(const T* p, WalkPoint at, uint64_t pos)
{
    size_t i = at.unit;
    uint64_t pix = at.pixel;
    for (;;) {
        const T h = p[i];
        const uint32_t k = HeaderCount(h);
        if (pos < pix + k)
            return {i, pix};
        pix += k;
        i += IsLiteral(h) ? size_t(k) + 1 : 2;
    }
}

// As SeekTrusted inside [0, used): a broken segment met on the way, or the units ending before
// pos, gives that fault and leaves `at` where the walk stopped.
template <class T>
LineFault SeekBounded(const T* p, size_t used, WalkPoint& at, uint64_t pos)
{
    size_t i = at.unit;
    uint64_t pix = at.pixel;
    while (i < used) {
        const T h = p[i];
        const uint32_t k = HeaderCount(h);
        const size_t size = IsLiteral(h) ? size_t(k) + 1 : 2;
        if (k == 0) {
            at = {i, pix};
            return LineFault::BadHeader;
        }
        if (size > used - i) {
            at = {i, pix};
            return LineFault::Overrun;
        }
        if (pos < pix + k) {
            at = {i, pix};
            return LineFault::Ok;
        }
        pix += k;
        i += size;
    }
    at = {i, pix};
    return LineFault::TooFewPixels;
}

}  // namespace linekit::detail
