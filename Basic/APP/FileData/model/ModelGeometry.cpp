#include "Basic/APP/FileData/model/ModelGeometry.h"

#include <algorithm>

CCacheGeometry ComputeCacheGeometry(uint32_t cacheWidth, uint32_t lines)
{
    CCacheGeometry geometry;
    // A model without lines gets no block either: a block of 0 lines would make every line
    // lookup divide by zero.
    if (cacheWidth == 0 || lines == 0) {
        return geometry;
    }
    if (cacheWidth >= lines) {
        geometry.uiBlockCount = 1;
        geometry.uiLinesPerBlock = lines;
    } else {
        geometry.uiBlockCount = std::min(cacheWidth, kMaxCacheBlocks);
        geometry.uiLinesPerBlock = cacheWidth / geometry.uiBlockCount;
    }
    geometry.uiCacheLines = geometry.uiLinesPerBlock * geometry.uiBlockCount;
    return geometry;
}

uint32_t ReduceLine(int64_t line, uint32_t lines)
{
    if (lines == 0) {
        return 0;
    }
    const int64_t n = lines;
    const int64_t m = line % n;
    return static_cast<uint32_t>(m < 0 ? m + n : m);
}

int32_t ToModelLine(int32_t x, uint32_t designWidth, uint32_t offsetX, uint32_t shapeWidth)
{
    const int64_t n = designWidth;
    const int64_t m = ReduceLine(x, designWidth);
    const int64_t o = offsetX;
    const int64_t w = shapeWidth;
    if (o + w < n) {
        return (m >= o && m < o + w) ? static_cast<int32_t>(m - o) : -1;
    }
    if (m < o && m >= o + w - n) {
        return -1;
    }
    return n == 0 ? 0 : static_cast<int32_t>((n - o + m) % n);
}

CLinePlacement PlaceModelLine(const CShapePlacement& shape, uint32_t modelLine)
{
    const int64_t h = shape.uiDesignHeight;
    int64_t y = shape.uiOffsetY;
    if (int64_t{shape.uiOffsetX} + modelLine >= int64_t{shape.uiDesignWidth}) {
        if (h == 0) {
            y = 0;
        } else {
            y = (int64_t{shape.uiOffsetY} - shape.inDrop) % h;
            if (y < 0) {
                y += h;
            }
        }
    }
    CLinePlacement placement;
    placement.uiStart = static_cast<uint32_t>(y);
    const int64_t length = shape.uiLineLength;
    if (y + length < h) {
        placement.uiFirstCount = shape.uiLineLength;
        return placement;
    }
    placement.uiFirstCount = static_cast<uint32_t>(std::max<int64_t>(h - y, 0));
    // A shape taller than the repeat would wrap onto its own start; the second part stops
    // where the first began, so no copy runs past the design-height line.
    placement.uiSecondCount = static_cast<uint32_t>(std::min({length - placement.uiFirstCount, y, h}));
    return placement;
}
