// Integer helpers of the repeat arithmetic: saturating truncation of doubles, floored division
// and remainder in 64 bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace mathkit::detail {

// trunc(v) limited to [lo, hi]; NaN gives 0.
inline int64_t SatTrunc(double v, int64_t lo, int64_t hi)
{
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(lo))
        return lo;
    if (v >= static_cast<double>(hi))
        return hi;
    return static_cast<int64_t>(v);
}

inline int32_t SatTrunc32(double v)
{
    return static_cast<int32_t>(SatTrunc(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Saturated to the range a 64-bit intermediate can hold with room for a sum of a few terms.
inline int64_t SatTrunc62(double v)
{
    return SatTrunc(v, -(int64_t{1} << 62), int64_t{1} << 62);
}

inline int32_t Clamp32(int64_t v)
{
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Floored quotient and remainder for m > 0.
inline int64_t FloorDiv(int64_t a, int64_t m)
{
    int64_t q = a / m;
    return (a % m != 0 && a < 0) ? q - 1 : q;
}
inline int64_t FloorMod(int64_t a, int64_t m)
{
    int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// A zoom that gives a usable repeat size.
inline bool ZoomUsable(double zoom)
{
    return std::isfinite(zoom) && zoom > 0;
}

}  // namespace mathkit::detail
