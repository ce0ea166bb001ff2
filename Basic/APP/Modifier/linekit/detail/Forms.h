// Writing a stretch of pixels as segments of at most M pixels: the pixels of a uniform line as
// runs, those of a raw line as literal groups. SplitCompressedLine and the edits of whole-line
// forms use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Basic/APP/Modifier/linekit/detail/Units.h"

namespace linekit::detail {

template <class T>
uint64_t SegmentsFor(uint64_t pixels)
{
    return (pixels + Units<T>::kMax - 1) / Units<T>::kMax;
}

// Units of `pixels` pixels of one value as runs of at most M.
template <class T>
uint64_t RunsUnits(uint64_t pixels)
{
    return 2 * SegmentsFor<T>(pixels);
}

// Units of `pixels` pixels as literal groups of at most M.
template <class T>
uint64_t GroupsUnits(uint64_t pixels)
{
    return pixels + SegmentsFor<T>(pixels);
}

// Writes runs of v covering `pixels` pixels; returns the unit behind them.
template <class T>
T* WriteRuns(T* out, T v, uint64_t pixels)
{
    while (pixels > 0) {
        const uint64_t k = pixels < Units<T>::kMax ? pixels : Units<T>::kMax;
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
        const uint64_t k = pixels < Units<T>::kMax ? pixels : Units<T>::kMax;
        out[0] = T(Units<T>::kTop + k);
        CopyUnits(out + 1, src, size_t(k));
        out += k + 1;
        src += k;
        pixels -= k;
    }
    return out;
}

}  // namespace linekit::detail
