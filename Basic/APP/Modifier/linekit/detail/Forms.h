// Writing a stretch of pixels as segments of at most M pixels: the pixels of a uniform line as
// runs, those of a raw line as literal groups (their units: RunsUnits and GroupsUnits of
// LineFormat.h). SplitCompressedLine, WritePixelSegments and the edits of whole-line forms use
// them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Basic/APP/Modifier/linekit/detail/Units.h"

namespace linekit::detail {

// Writes runs of v covering `pixels` pixels; returns the unit behind them.
template <class T>
T* WriteRuns(T* out, T v, uint64_t pixels)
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
template <class T>
T* WriteGroups(T* out, const T* src, uint64_t pixels)
{
    while (pixels > 0) {
        const uint64_t k = pixels < LineFormat<T>::kMaxCount ? pixels : LineFormat<T>::kMaxCount;
        out[0] = T(LineFormat<T>::kLiteralFlag + k);
        CopyUnits(out + 1, src, size_t(k));
        out += k + 1;
        src += k;
        pixels -= k;
    }
    return out;
}

}  // namespace linekit::detail
