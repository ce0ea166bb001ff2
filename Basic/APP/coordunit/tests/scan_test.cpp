// The scan-line intersections, the inside test, rectangle clipping and path crossings of
// CoordPolygon, and a design outline built as a caller builds one.
#include <gtest/gtest.h>

#include <cmath>

#include "Basic/APP/coordunit/tests/CoordTestSupport.h"
#include "Includes/OmbraGlobals.h"
#include "testing/fwhost/FwServiceHost.h"

using namespace coordtest;

namespace {

class ScanTest : public ::testing::Test {
protected:
    FwServiceHost host;
};

// The corners run counter-clockwise. With the default resolution of the Polygon helper a
// millimetre is one pixel, so the tests below use the same numbers for both.
const std::vector<PointMM> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Runs the column form from an empty buffer, with values from slot 0 and the outline closed. When
// a failure is expected the count and buffer are not read, and the list comes back empty.
std::vector<int> ColumnX(ICoordPolygon* polygon, int x, HRESULT expect = S_OK)
{
    TaskBuffer buffer;
    int count = -1;
    EXPECT_EQ(polygon->CalcIntersectionsX(x, &buffer.p, &buffer.capacity, &count, 0, 1), expect);
    return expect == S_OK ? buffer.Values(0, count) : std::vector<int>{};
}

std::vector<int> RowY(ICoordPolygon* polygon, int y)
{
    TaskBuffer buffer;
    int count = -1;
    EXPECT_EQ(polygon->CalcIntersectionsY(y, &buffer.p, &buffer.capacity, &count, 0, 1), S_OK);
    return buffer.Values(0, count);
}

TEST_F(ScanTest, ColumnsAndRowsOfTheSquareAndTheTriangle)
{
    CComPtr<ICoordPolygon> square = Polygon(kSquare);
    using V = std::vector<int>;
    EXPECT_EQ(ColumnX(square, 5), (V{0, 10}));
    EXPECT_EQ(ColumnX(square, 0), (V{0, 10}));
    // Columns count on both side edges, but rows only on the lower one: row 0 gives values and row
    // 10, the top edge, none. Code that walks rows must allow for this empty last row.
    EXPECT_EQ(ColumnX(square, 10), (V{0, 10}));
    EXPECT_EQ(RowY(square, 5), (V{0, 10}));
    EXPECT_EQ(RowY(square, 0), (V{0, 10}));
    EXPECT_EQ(RowY(square, 10), V{});
    // The column touches only the tip, where two edges meet. Each gives a 5, which keeps the count
    // even.
    EXPECT_EQ(ColumnX(Polygon({{0, 0}, {10, 5}, {0, 10}}), 10), (V{5, 5}));

    // A column beyond the outline: count 0, the buffer untouched.
    TaskBuffer buffer;
    // The buffer is task memory because the callee may have to grow it. The 77 and the saved
    // pointer show whether it was written to or replaced.
    buffer.p = static_cast<int*>(CoTaskMemAlloc(2 * sizeof(int)));
    buffer.p[0] = 77;
    buffer.capacity = 2;
    int* before = buffer.p;
    int count = -1;
    EXPECT_EQ(square->CalcIntersectionsX(11, &buffer.p, &buffer.capacity, &count, 0, 1), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer.p, before);
    EXPECT_EQ(buffer.p[0], 77);
}

TEST_F(ScanTest, BuffersGrowByHalfPlusFive)
{
    CComPtr<ICoordPolygon> square = Polygon(kSquare);
    struct Case {
        bool column;
        int start, capacity;
    } cases[] = {{true, 0, 8}, {false, 0, 5}, {true, 3, 12}};
    for (const Case& c : cases) {
        TaskBuffer buffer;
        int count = 0;
        const HRESULT hr = c.column ? square->CalcIntersectionsX(5, &buffer.p, &buffer.capacity, &count, c.start, 1)
                                    : square->CalcIntersectionsY(5, &buffer.p, &buffer.capacity, &count, c.start, 1);
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(buffer.capacity, c.capacity) << c.column << c.start;
        // Values begin at the start slot. Those before it are left to the caller, who uses them to
        // collect several rows in one buffer.
        EXPECT_EQ(buffer.Values(c.start, count), (std::vector<int>{0, 10}));
    }
    TaskBuffer buffer;
    int count = 0;
    // A negative start is refused before anything is allocated, so the pointer is still null.
    EXPECT_EQ(square->CalcIntersectionsX(5, &buffer.p, &buffer.capacity, &count, -1, 1), E_FAIL);
    EXPECT_EQ(ErrorOf(square), 5);
    EXPECT_EQ(buffer.p, nullptr);
}

TEST_F(ScanTest, MultiColumnsAndRowsConcatenateTheSingleForms)
{
    CComPtr<ICoordPolygon> square = Polygon(kSquare);
    TaskBuffer buffer, perRow;
    int rows = 0, total = 0, withValues = 0;
    EXPECT_EQ(square->CalcMultiInterSectionsX(0, 10, &buffer.p, &buffer.capacity, &perRow.p, &perRow.capacity, &rows,
                                              &total, &withValues, 1),
              S_OK);
    EXPECT_EQ(rows, 11);
    // Eleven columns from 0 to 10, both ends included, give two values each.
    EXPECT_EQ(total, 22);
    EXPECT_EQ(withValues, 11);
    EXPECT_EQ(perRow.capacity, 11);

    EXPECT_EQ(square->CalcMultiIntersectionsY(0, 10, &buffer.p, &buffer.capacity, &perRow.p, &perRow.capacity, &rows,
                                              &total, &withValues, 1),
              S_OK);
    EXPECT_EQ(rows, 11);
    EXPECT_EQ(total, 20);  // row 10 is the top edge: none
    EXPECT_EQ(withValues, 10);
    EXPECT_EQ(perRow.p[10], 0);

    // A range whose end lies before its start is no error: it has zero rows, and the buffer from
    // the last call stays in place.
    int* untouched = perRow.p;
    EXPECT_EQ(square->CalcMultiIntersectionsY(5, 4, &buffer.p, &buffer.capacity, &perRow.p, &perRow.capacity, &rows,
                                              &total, &withValues, 1),
              S_OK);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(perRow.p, untouched);
}

TEST_F(ScanTest, OddRowIsLoggedOnceAndRepaired)
{
    // A y resolution that is not a number (as a damaged file gives) makes every sloped edge of
    // the triangle count: three crossings, logged and repaired by repeating the last one.
    CComPtr<ICoordPolygon> polygon = Polygon({{0, 0}, {10, 5}, {0, 10}}, 1, RoundMode_None);
    // The resolution is changed after the points are set because SetRes does not compute them
    // again, so their coordinates stay good numbers.
    EXPECT_EQ(polygon->SetRes(1, std::nan("")), S_OK);
    // Lines may have been logged already, so the test counts from here instead of expecting an
    // empty log.
    const size_t before = host.logger->Lines().size();
    TaskBuffer buffer;
    int count = 0;
    EXPECT_EQ(polygon->CalcIntersectionsY(5, &buffer.p, &buffer.capacity, &count, 0, 1), S_OK);
    // The repeated value makes the crossings pair up again, as code that fills between them needs:
    // 3 become 4.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(buffer.p[3], buffer.p[2]);
    ASSERT_EQ(host.logger->Lines().size(), before + 1);
    EXPECT_EQ(host.logger->Lines().back().text, "CalcIntersection of closed CoordPolygon has odd Intersections !?! ");
    EXPECT_EQ(host.logger->Lines().back().level, 4096);
    // Without ClosePolygon the odd count stays.
    EXPECT_EQ(polygon->CalcIntersectionsY(5, &buffer.p, &buffer.capacity, &count, 0, 0), S_OK);
    EXPECT_EQ(count, 3);
}

TEST_F(ScanTest, InsideTestIncludesTheBoundary)
{
    CComPtr<ICoordPolygon> square = Polygon(kSquare);
    struct Case {
        double x, y;
        char inside;
    } cases[] = {{5, 5, 1}, {5, 10, 1}, {11, 5, 0}, {0, 0, 1}, {5, 11, 0}};
    for (const Case& c : cases) {
        char inside = 7;
        EXPECT_EQ(square->IsPointInside(Pair(c.x, c.y), &inside), S_OK);
        EXPECT_EQ(inside, c.inside) << c.x << "," << c.y;
    }
}

TEST_F(ScanTest, ClippingToRectangles)
{
    CComPtr<ICoordPolygon> square = Polygon(kSquare);
    CComPtr<ICoordPolygon> result = NewPolygon();
    EXPECT_EQ(square->ClipWithRectanglePolygon(Pair(2, 2), Pair(8, 8), result), S_OK);
    std::vector<PointFP> clipped = PointsFP(result);
    std::vector<PointFP> expected = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    ASSERT_EQ(clipped.size(), 4u);
    size_t first = 0;
    // The clip may start at any corner, so the test looks for the first expected one and compares
    // from there round. The order of the corners still counts.
    while (first < 4 && !(clipped[first] == expected[0]))
        ++first;
    ASSERT_LT(first, 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(clipped[(first + i) % 4], expected[i]) << i;
    // The form with a result polygon must leave its source alone.
    EXPECT_EQ(PointsMM(square).size(), 4u);

    // The result still holds four points from the clip before, so a rectangle that misses the
    // square has to empty it.
    EXPECT_EQ(square->ClipWithRectanglePolygon(Pair(20, 20), Pair(30, 30), result), S_OK);
    EXPECT_TRUE(PointsMM(result).empty());
    // The polygon cannot be its own result here; ClipWithRectangle below is the form that works in
    // place.
    EXPECT_EQ(square->ClipWithRectanglePolygon(Pair(2, 2), Pair(8, 8), square), E_FAIL);
    EXPECT_EQ(ErrorOf(square), 6);

    EXPECT_EQ(square->ClipWithRectangle(Pair(2, 2), Pair(8, 8)), S_OK);
    EXPECT_EQ(PointsMM(square).size(), 4u);
    for (const PointMM& p : PointsMM(square)) {
        EXPECT_TRUE(p.x == 2 || p.x == 8);
        EXPECT_TRUE(p.y == 2 || p.y == 8);
    }
}

TEST_F(ScanTest, PathCrossings)
{
    double distance = 0;
    // The distance is measured along the path the call is made on: the crossing at (5, 5) is 5
    // from its start at (0, 5).
    EXPECT_EQ(Polygon({{0, 5}, {10, 5}})->Intersects(Polygon({{5, 0}, {5, 10}}), &distance), S_OK);
    EXPECT_EQ(distance, 5.0);
    EXPECT_EQ(Polygon({{0, 5}, {10, 5}})->Intersects(Polygon({{0, 6}, {10, 6}}), &distance), S_OK);
    // No crossing is reported as a distance of -1 with S_OK, so callers have to test the value and
    // not the result code.
    EXPECT_EQ(distance, -1.0);
    // The first crossed segment is crossed twice: the nearer crossing counts, whichever the
    // other path meets first.
    EXPECT_EQ(Polygon({{0, 0}, {10, 0}})->Intersects(Polygon({{8, -1}, {8, 1}, {3, 1}, {3, -1}}), &distance), S_OK);
    EXPECT_EQ(distance, 3.0);
    // A crossing exactly at the last point of either path counts.
    EXPECT_EQ(Polygon({{0, 0}, {4, 0}})->Intersects(Polygon({{4, -1}, {4, 1}}), &distance), S_OK);
    EXPECT_EQ(distance, 4.0);
    EXPECT_EQ(Polygon({{0, 0}, {10, 0}})->Intersects(Polygon({{6, 3}, {6, 0}}), &distance), S_OK);
    EXPECT_EQ(distance, 6.0);
}

TEST_F(ScanTest, DesignOutlineAsACallerBuildsIt)
{
    CComPtr<ICoordPolygon> outline = NewPolygon();
    EXPECT_EQ(outline->SetRes(10, 10), S_OK);
    {
        CComPtr<ICoordPair> pair;
        DllGetCoordPairSetRes(&pair, __FILE__, __LINE__, 10, 10);
        ASSERT_TRUE(pair);
        // An area of 800 by 600 pixels has its last pixels at 799 and 599. These corners run
        // clockwise, unlike the square's.
        const PointFP corners[] = {{0, 0}, {0, 599}, {799, 599}, {799, 0}};
        for (const PointFP& c : corners) {
            // One pair serves all four corners. AddPoint has to take its values at once, or the
            // next SetFP would change the points already added.
            EXPECT_EQ(pair->SetFP(c.x, c.y), S_OK);
            EXPECT_EQ(outline->AddPoint(pair), S_OK);
        }
    }
    unsigned int size = 0;
    double* xs = nullptr;
    EXPECT_EQ(outline->GetPointBufferMMX(&size, &xs), S_OK);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(xs[0], 0.0);
    EXPECT_EQ(xs[1], 0.0);
    // Pixel 799 at 10 pixels per millimetre is 79.9 mm.
    EXPECT_DOUBLE_EQ(xs[2], 79.9);
    EXPECT_DOUBLE_EQ(xs[3], 79.9);
    CoTaskMemFree(xs);

    CComPtr<ICoordPair> probe;
    DllGetCoordPairSetRes(&probe, __FILE__, __LINE__, 10, 10);
    EXPECT_EQ(probe->SetFP(400, 300), S_OK);
    char inside = 0;
    EXPECT_EQ(outline->IsPointInside(probe, &inside), S_OK);
    EXPECT_EQ(inside, 1);
    probe.Release();

    TaskBuffer buffer, perRow;
    int rows = 0, total = 0, withValues = 0;
    EXPECT_EQ(outline->CalcMultiIntersectionsY(0, 599, &buffer.p, &buffer.capacity, &perRow.p, &perRow.capacity,
                                               &rows, &total, &withValues, 1),
              S_OK);
    EXPECT_EQ(rows, 600);
    // Rows 0 to 598 give two values each, 599 * 2 = 1198. Row 599 is the far edge and gives none.
    EXPECT_EQ(total, 1198);
    for (int r = 0; r < 599; ++r) {
        // The value index 2 * r holds only while each row before has exactly two values, so a
        // wrong count stops the test.
        ASSERT_EQ(perRow.p[r], 2) << r;
        EXPECT_EQ(buffer.p[2 * r], 0);
        EXPECT_EQ(buffer.p[2 * r + 1], 799);
    }
    EXPECT_EQ(perRow.p[599], 0);

    EXPECT_EQ(outline->ClipWithRectangle(Pair(10, 10, 10), Pair(20, 20, 10)), S_OK);
    // The rectangle from 10 to 20 mm becomes pixels 100 to 200. The corners are listed clockwise
    // because the clipped outline keeps the direction of the original.
    const std::vector<PointFP> expected = {{100, 200}, {200, 200}, {200, 100}, {100, 100}};
    std::vector<PointFP> clipped = PointsFP(outline);
    ASSERT_EQ(clipped.size(), 4u);
    size_t first = 0;
    while (first < 4 && !(clipped[first] == expected[0]))
        ++first;
    ASSERT_LT(first, 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(clipped[(first + i) % 4], expected[i]) << i;
}

}  // namespace
