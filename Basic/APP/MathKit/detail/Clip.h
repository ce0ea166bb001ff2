// The one clipping rule of the kernels: a w x h rectangle is cut to every buffer that has a
// geometry, in 64-bit signed arithmetic, so that no origin, size or sum of them can reach
// outside a buffer. Header-only, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace mathkit::detail {

// A buffer's size in pixels and the rectangle's origin in it.
struct Geometry {
    int64_t stride;
    int64_t height;
    int64_t x;
    int64_t y;
};

inline Geometry Geo(uint32_t stride, uint32_t height, uint32_t x, uint32_t y)
{
    return {stride, height, x, y};
}

// The processed part of a rectangle; empty when either side is 0.
struct Extent {
    size_t w = 0;
    size_t h = 0;
    bool Empty() const { return w == 0 || h == 0; }
};

// Width = the least of w and every buffer's stride - x, height likewise; a negative result is 0.
// For buffers that start inside, this is the rule min(min(stride1, x1 + w) - x1 + x2, stride2) - x2.
inline Extent Clip(int64_t w, int64_t h, std::initializer_list<Geometry> buffers)
{
    for (const Geometry& g : buffers) {
        if (g.stride - g.x < w) w = g.stride - g.x;
        if (g.height - g.y < h) h = g.height - g.y;
    }
    if (w <= 0 || h <= 0) return {};
    return {static_cast<size_t>(w), static_cast<size_t>(h)};
}

// The element index of the first pixel of row `row` of the rectangle in a buffer of geometry g.
inline size_t RowOffset(const Geometry& g, size_t row)
{
    return (static_cast<size_t>(g.y) + row) * static_cast<size_t>(g.stride) + static_cast<size_t>(g.x);
}

// The first element of row `row` of the rectangle in a buffer of geometry g.
template <class T>
T* RowStart(T* buf, const Geometry& g, size_t row)
{
    return buf + RowOffset(g, row);
}

}  // namespace mathkit::detail
