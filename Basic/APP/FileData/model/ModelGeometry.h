// The arithmetic of a model's lines: how a cache width becomes blocks, how a caller's line number
// wraps onto the model, how a design line maps onto the lines of a secondary package's shape,
// and where a model line lies inside a design-height line. Pure functions, safe from any thread.
#pragma once

#include <cstdint>

// At most this many blocks make a model's cache.
constexpr uint32_t kMaxCacheBlocks = 64;

struct CCacheGeometry {
    uint32_t uiBlockCount = 0;
    uint32_t uiLinesPerBlock = 0;
    uint32_t uiCacheLines = 0;  // lines per block × block count
};

// The blocks for a cache width on a model of `lines` lines: none for a width of 0 or a model
// without lines; one block of every line when the width reaches the line count; else
// min(width, 64) blocks of width / blocks lines.
CCacheGeometry ComputeCacheGeometry(uint32_t cacheWidth, uint32_t lines);

// A caller's line number reduced onto 0 .. lines - 1 (negative numbers count from the end), in
// 64-bit arithmetic; 0 when there are no lines.
uint32_t ReduceLine(int64_t line, uint32_t lines);

// The model line of design line x in a shape of `shapeWidth` lines from `offsetX` in a repeat of
// `designWidth` lines, -1 outside the shape. A shape that runs past the right edge of the repeat
// continues from its left edge.
int32_t ToModelLine(int32_t x, uint32_t designWidth, uint32_t offsetX, uint32_t shapeWidth);

// Where model line L's pixels lie in a line of the design height: `uiFirstCount` pixels from
// `uiStart`, then `uiSecondCount` pixels from 0 when the line runs past the bottom of the repeat.
struct CLinePlacement {
    uint32_t uiStart = 0;
    uint32_t uiFirstCount = 0;
    uint32_t uiSecondCount = 0;
};

struct CShapePlacement {
    uint32_t uiDesignWidth = 0;
    uint32_t uiDesignHeight = 0;
    int32_t inDrop = 0;
    uint32_t uiOffsetX = 0;
    uint32_t uiOffsetY = 0;
    uint32_t uiLineLength = 0;  // the shape height
};

// The part of the shape beyond the right edge of the repeat is shifted down by the drop.
CLinePlacement PlaceModelLine(const CShapePlacement& shape, uint32_t modelLine);
