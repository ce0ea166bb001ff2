// Cache geometry, line wrapping, the shape mapping of a secondary package and the placement of a
// model line in a design-height line.
#include <gtest/gtest.h>

#include <cstdint>

#include "Basic/APP/FileData/model/ModelGeometry.h"

namespace {

TEST(ModelGeometry, CacheWidthBecomesAtMost64EqualBlocks)
{
    struct Case {
        uint32_t width, lines, blocks, perBlock, cached;
    };
    const Case cases[] = {
        {100, 1000, 64, 1, 64},  {200, 1000, 64, 3, 192}, {640, 1000, 64, 10, 640},
        {63, 1000, 63, 1, 63},   {1000, 1000, 1, 1000, 1000}, {5000, 1000, 1, 1000, 1000},
        {0, 1000, 0, 0, 0},      {5, 0, 0, 0, 0},  // no lines: no block, nothing divides by zero
    };
    for (const Case& c : cases) {
        const CCacheGeometry g = ComputeCacheGeometry(c.width, c.lines);
        EXPECT_EQ(g.uiBlockCount, c.blocks) << c.width << " of " << c.lines;
        EXPECT_EQ(g.uiLinesPerBlock, c.perBlock) << c.width << " of " << c.lines;
        EXPECT_EQ(g.uiCacheLines, c.cached) << c.width << " of " << c.lines;
    }
}

TEST(ModelGeometry, LineNumbersWrapInBothDirections)
{
    EXPECT_EQ(ReduceLine(1003, 1000), 3u);
    EXPECT_EQ(ReduceLine(-1, 1000), 999u);
    EXPECT_EQ(ReduceLine(INT32_MIN, 1000), 352u);  // -2147483648 = -2147484 × 1000 + 352
    EXPECT_EQ(ReduceLine(INT32_MAX, 7), static_cast<uint32_t>(INT32_MAX % 7));
    EXPECT_EQ(ReduceLine(12, 0), 0u);
}

TEST(ModelGeometry, DesignLinesMapOntoTheShape)
{
    struct Case {
        uint32_t offset, width;
        int32_t x, expected;
    };
    const Case cases[] = {
        // A shape inside the repeat of 100 lines.
        {10, 30, 5, -1}, {10, 30, 10, 0}, {10, 30, 39, 29}, {10, 30, 40, -1}, {10, 30, 110, 0},
        {10, 30, -90, 0},
        // A shape that runs past the right edge and goes on from the left one.
        {80, 40, 85, 5}, {80, 40, 5, 25}, {80, 40, 50, -1}, {80, 40, 19, 39}, {80, 40, 20, -1},
        // A shape that ends exactly at the edge.
        {10, 90, 5, -1}, {10, 90, 99, 89},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToModelLine(c.x, 100, c.offset, c.width), c.expected)
            << "shape (" << c.offset << ", " << c.width << ") line " << c.x;
    }
}

TEST(ModelGeometry, ModelLinesSplitAtTheBottomAndDropBeyondTheEdge)
{
    CShapePlacement shape;
    shape.uiDesignWidth = 100;
    shape.uiDesignHeight = 50;
    shape.inDrop = 15;
    shape.uiOffsetX = 80;
    shape.uiOffsetY = 10;
    shape.uiLineLength = 45;

    CLinePlacement p = PlaceModelLine(shape, 0);  // inside the repeat: from the shape's offset
    EXPECT_EQ(p.uiStart, 10u);
    EXPECT_EQ(p.uiFirstCount, 40u);
    EXPECT_EQ(p.uiSecondCount, 5u);

    p = PlaceModelLine(shape, 25);  // beyond the right edge: (10 - 15) mod 50 = 45
    EXPECT_EQ(p.uiStart, 45u);
    EXPECT_EQ(p.uiFirstCount, 5u);
    EXPECT_EQ(p.uiSecondCount, 40u);

    shape.uiLineLength = 20;  // fits below its start: one part
    p = PlaceModelLine(shape, 0);
    EXPECT_EQ(p.uiStart, 10u);
    EXPECT_EQ(p.uiFirstCount, 20u);
    EXPECT_EQ(p.uiSecondCount, 0u);

    shape.uiLineLength = 70;  // taller than the repeat: never more than the design height
    p = PlaceModelLine(shape, 0);
    EXPECT_EQ(p.uiFirstCount + p.uiSecondCount, 50u);

    shape.uiDesignHeight = 0;
    p = PlaceModelLine(shape, 25);
    EXPECT_EQ(p.uiStart, 0u);
    EXPECT_EQ(p.uiFirstCount + p.uiSecondCount, 0u);
}

}  // namespace
