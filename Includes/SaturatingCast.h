// Conversions of doubles to integers that never leave the target's range: a value beyond it
// becomes the nearest end, NaN becomes 0, and the fraction is cut toward zero (TruncateTo) or
// rounded half away from zero (RoundTo). Used wherever a computed or loaded double becomes a
// stored integer, so that no value of a file or a caller makes the conversion undefined.
// Header-only, stateless.
#pragma once

#include <cmath>
#include <limits>

template <class Int>
constexpr Int TruncateTo(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    constexpr double low = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<Int>::max());
    if (value <= low)
        return std::numeric_limits<Int>::min();
    if (value >= high)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// R(v): v + 0.5 cut toward zero for v >= 0, v - 0.5 cut toward zero below, saturated.
template <class Int>
constexpr Int RoundTo(double value) noexcept
{
    return TruncateTo<Int>(value >= 0 ? value + 0.5 : value - 0.5);
}
