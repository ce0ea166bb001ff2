// The codec's walks over a line in segment form (first header neither 0 nor T), on the segment
// walk of LineFormat.h: the whole-line check, and seeking the segment that holds a pixel,
// trusted or bounded by the used units.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Basic/APP/Modifier/linekit/LineFormat.h"

namespace linekit::detail {

// The whole-line check of ValidateCompressedLine.
template <class T>
LineFault ValidateLine(const T* line, uint32_t used, uint32_t length)
{
    if (used == 0)
        return length == 0 ? LineFault::Ok : LineFault::TooFewPixels;
    if (length == 0)
        return LineFault::TrailingUnits;
    const T h0 = line[0];
    if (h0 == LineFormat<T>::kUniformHeader)
        return used == 2 ? LineFault::Ok : LineFault::WholeFormSize;
    if (h0 == LineFormat<T>::kRawHeader)
        return uint64_t(used) == uint64_t(length) + 1 ? LineFault::Ok : LineFault::WholeFormSize;
    return CheckSegments(line, used, length);
}

// Moves `at` forward to the segment holding pixel pos (pos >= at.pixel) of a line the caller
// trusts.
template <class T>
SegmentPoint SeekTrusted(const T* p, SegmentPoint at, uint64_t pos)
{
    size_t i = at.unit;
    uint64_t pix = at.pixel;
    for (;;) {
        const T h = p[i];
        const uint32_t k = HeaderCount(h);
        if (pos < pix + k)
            return {i, pix};
        pix += k;
        i += SegmentUnits(h);
    }
}

// As SeekTrusted inside [0, used): the segment walk up to pixel pos. A broken segment met on the
// way, or the units ending before pos, gives that fault and leaves `at` where the walk stopped.
template <class T>
inline LineFault SeekBounded(const T* p, size_t used, SegmentPoint& at, uint64_t pos)
{
    const SegmentWalk walk = JudgeSegments(p, used, pos + 1, at);
    switch (walk.fault) {
    case LineFault::BadHeader:
    case LineFault::Overrun:
    case LineFault::TooFewPixels:
        at = walk.stop;
        return walk.fault;
    default:
        // The walk reached pixel pos: the last segment it accepted holds it.
        at = walk.last;
        return LineFault::Ok;
    }
}

}  // namespace linekit::detail
