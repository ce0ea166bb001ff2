// Property tests of CoordPolygon against Boost.Geometry and plain reference loops: random
// star-shaped polygons and rectilinear staircases at 1000 pixels per millimetre, clipped by and
// probed in random rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "Basic/APP/coordunit/tests/CoordTestSupport.h"
#include "testing/fwhost/FwServiceHost.h"

using namespace coordtest;
namespace bg = boost::geometry;

namespace {

using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>;  // counter-clockwise
using BBox = bg::model::box<BPoint>;

// One pixel is 0.001 mm wide at this resolution, which is where the 1.0 / kRes margin and the area
// tolerance below come from.
constexpr double kRes = 1000.0;

// GoogleTest builds a new fixture for each test, so each test starts from the same seed and draws
// the same numbers whatever ran before it. Adding or removing a draw shifts the shapes of the
// later rounds in that test.
class OracleTest : public ::testing::Test {
protected:
    FwServiceHost host;
    std::mt19937 rng{20261217};

    // Values lie in [a, b). The engine's sequence is fixed by the standard but the distribution's
    // arithmetic is not, so another standard library may give other shapes.
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

    // A star-shaped polygon about (50, 50) on the pixel grid, counter-clockwise.
    std::vector<PointMM> Star(int n)
    {
        std::vector<double> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(Uniform(0, 2 * M_PI));
        // Joining the points by rising angle makes the outline go round the centre once. Unsorted
        // angles would give edges that cross one another at random.
        std::sort(angles.begin(), angles.end());
        std::vector<PointMM> points;
        for (double a : angles) {
            // Radii of 10 to 40 about 50 keep both coordinates between 10 and 90 mm.
            const double r = Uniform(10, 40);
            // Rounding to whole pixels gives CoordPolygon and the reference the same corners:
            // 12.34567 mm becomes 12345.67, then 12346 pixels, then 12.346 mm.
            points.push_back({std::round((50 + r * std::cos(a)) * kRes) / kRes,
                              std::round((50 + r * std::sin(a)) * kRes) / kRes});
        }
        return points;
    }

    // A staircase with integer corners, counter-clockwise.
    std::vector<PointMM> Staircase(int steps)
    {
        std::vector<PointMM> points{{0, 0}};
        double x = 0, y = 0;
        // Each step goes right and then up by 1 to 5 mm. A first step of 3 and 1 gives (0,0),
        // (3,0), (3,1), and with one step the last point is (0,1). The closing edge then runs down
        // x = 0.
        for (int i = 0; i < steps; ++i) {
            x += 1 + static_cast<int>(rng() % 5);
            points.push_back({x, y});
            y += 1 + static_cast<int>(rng() % 5);
            points.push_back({x, y});
        }
        points.push_back({0, y});
        return points;
    }
};

BPolygon ToBoost(const std::vector<PointMM>& points)
{
    BPolygon polygon;
    for (const PointMM& p : points)
        bg::append(polygon.outer(), BPoint(p.x, p.y));
    // The ring type is closed and counter-clockwise, while the input does not repeat its first
    // point. The correction closes the ring and sets its direction, both of which Boost's
    // algorithms rely on.
    bg::correct(polygon);
    return polygon;
}

// The sum is signed until the end, so edges walked there and back cancel and either direction
// gives the same area. The modulo adds the closing edge. The 10 by 10 square sums to 200 and gives
// 100; an empty list skips the loop and gives 0.
double Shoelace(const std::vector<PointMM>& points)
{
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointMM& a = points[i];
        const PointMM& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) / 2;
}

double Perimeter(const std::vector<PointMM>& points)
{
    double sum = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointMM& a = points[i];
        const PointMM& b = points[(i + 1) % points.size()];
        sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    return sum;
}

TEST_F(OracleTest, ClippedAreaAndVerticesMatchTheOracle)
{
    for (int round = 0; round < 30; ++round) {
        // Every third round takes a staircase of 3 to 9 steps, the others a star of 3 to 202
        // corners.
        const std::vector<PointMM> points = round % 3 == 2 ? Staircase(3 + round % 7) : Star(3 + static_cast<int>(rng() % 200));
        CComPtr<ICoordPolygon> polygon = Polygon(points, kRes);
        const double x1 = Uniform(0, 60), y1 = Uniform(0, 60);
        const double x2 = x1 + Uniform(1, 50), y2 = y1 + Uniform(1, 50);
        CComPtr<ICoordPair> low = Pair(x1, y1, kRes), high = Pair(x2, y2, kRes);
        double bx1, by1, bx2, by2;
        // The corners are read back so that Boost clips to the rectangle the pairs really hold,
        // after any rounding of the random values.
        low->GetMM(&bx1, &by1);
        high->GetMM(&bx2, &by2);
        CComPtr<ICoordPolygon> result = NewPolygon();
        ASSERT_EQ(polygon->ClipWithRectanglePolygon(low, high, result), S_OK);
        const std::vector<PointMM> clipped = PointsMM(result);

        std::vector<BPolygon> expected;
        // The intersection may come out as several parts, or none when the rectangle misses the
        // shape. No parts leave the area at 0, and the clipped polygon must then have almost none
        // either.
        bg::intersection(ToBoost(points), BBox(BPoint(bx1, by1), BPoint(bx2, by2)), expected);
        double area = 0;
        for (const BPolygon& part : expected)
            area += bg::area(part);
        // Moving an outline by a pixel changes its area by at most about its length times the
        // pixel width. With a perimeter of 200 mm and a 20 by 10 mm rectangle the allowance is
        // (200 + 60) / 1000 = 0.26 square millimetres.
        const double tolerance = (Perimeter(points) + 2 * (bx2 - bx1 + by2 - by1)) / kRes;
        EXPECT_NEAR(Shoelace(clipped), area, tolerance) << "round " << round;
        for (const PointMM& p : clipped) {
            // The area may differ by pixels but the corners may not: 1e-9 only absorbs
            // floating-point noise.
            EXPECT_GE(p.x, bx1 - 1e-9);
            EXPECT_LE(p.x, bx2 + 1e-9);
            EXPECT_GE(p.y, by1 - 1e-9);
            EXPECT_LE(p.y, by2 + 1e-9);
        }
    }
}

double DistanceToOutline(const std::vector<PointMM>& points, double x, double y)
{
    double best = 1e300;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointMM& a = points[i];
        const PointMM& b = points[(i + 1) % points.size()];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = dx * dx + dy * dy;
        // t is the place on the edge nearest to the point, clamped to the ends. For the edge
        // (0,0)-(10,0) and the point (12,0), 1.2 becomes 1 and the distance is 2. A repeated point
        // has length 0 and takes t = 0, since 0 / 0 would give a NaN.
        double t = len > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
    }
    return best;
}

TEST_F(OracleTest, InsideTestMatchesCoveredBy)
{
    for (int round = 0; round < 6; ++round) {
        const std::vector<PointMM> points = round % 2 ? Staircase(5) : Star(3 + static_cast<int>(rng() % 100));
        CComPtr<ICoordPolygon> polygon = Polygon(points, kRes);
        const BPolygon oracle = ToBoost(points);
        CComPtr<ICoordPair> probe = NewPair();
        ASSERT_EQ(probe->SetRes(kRes, kRes), S_OK);
        for (int k = 0; k < 40; ++k) {
            double x = Uniform(0, 100), y = Uniform(0, 100);
            ASSERT_EQ(probe->SetMM(x, y), S_OK);
            // The probe is read back so that both sides judge the position it holds, not the one
            // drawn.
            probe->GetMM(&x, &y);
            // Within a pixel of the outline, rounding alone can decide the answer, so such probes
            // are left out.
            if (DistanceToOutline(points, x, y) <= 1.0 / kRes)
                continue;
            // A call that left this unset would read as inside and fail at the outside probes.
            char inside = 7;
            ASSERT_EQ(polygon->IsPointInside(probe, &inside), S_OK);
            EXPECT_EQ(inside != 0, bg::covered_by(BPoint(x, y), oracle)) << x << "," << y;
        }
    }
}

TEST_F(OracleTest, ColumnsMeetingNoVertexGiveTheSortedCrossings)
{
    for (int round = 0; round < 6; ++round) {
        const std::vector<PointMM> points = Star(3 + static_cast<int>(rng() % 100));
        CComPtr<ICoordPolygon> polygon = Polygon(points, kRes);
        for (int k = 0; k < 20; ++k) {
            // Columns run from 5 to 95 mm while the stars stay within 10 to 90, so some columns
            // miss the shape and expect an empty list.
            const int column = static_cast<int>(Uniform(5, 95) * kRes);
            bool meetsVertex = false;
            for (const PointMM& p : points)
                meetsVertex = meetsVertex || std::lround(p.x * kRes) == column;
            // Two edges meet at a vertex, and how many values they give there is a counting rule
            // that this plain loop does not model.
            if (meetsVertex)
                continue;
            std::vector<int> expected;
            for (size_t i = 0; i < points.size(); ++i) {
                PointMM a = points[i], b = points[(i + 1) % points.size()];
                double ax = a.x * kRes, ay = a.y * kRes, bx = b.x * kRes, by = b.y * kRes;
                if (ax > bx) {
                    std::swap(ax, bx);
                    std::swap(ay, by);
                }
                // The strict comparison leaves out vertical edges, so bx - ax cannot be 0. An edge
                // from (1000,2000) to (3000,3000) meets column 1500 at 2000 + 1000 * 500 / 2000 =
                // 2250.
                if (std::lround(ax) < column && column < std::lround(bx))
                    expected.push_back(static_cast<int>(std::lround(ay + (by - ay) * (column - ax) / (bx - ax))));
            }
            // The loop finds crossings in edge order, but the polygon must return them ascending.
            std::sort(expected.begin(), expected.end());
            TaskBuffer buffer;
            int count = 0;
            ASSERT_EQ(polygon->CalcIntersectionsX(column, &buffer.p, &buffer.capacity, &count, 0, 1), S_OK);
            EXPECT_EQ(buffer.Values(0, count), expected) << column;
        }
    }
}

TEST_F(OracleTest, MultiFormsEqualTheSingleRowFormRowByRow)
{
    for (int round = 0; round < 4; ++round) {
        const std::vector<PointMM> points = round % 2 ? Staircase(4) : Star(3 + static_cast<int>(rng() % 60));
        CComPtr<ICoordPolygon> polygon = Polygon(points, 10.0);
        for (bool columns : {true, false}) {
            TaskBuffer all, perRow;
            int rows = 0, total = 0, withValues = 0;
            // At 10 pixels per millimetre the stars span pixels 100 to 900, so the columns cover
            // them whole and the rows stop at 700. The rows and columns beyond a shape check that
            // empty ones are counted too.
            const int from = 0, to = columns ? 1000 : 700;
            const HRESULT hr =
                columns ? polygon->CalcMultiInterSectionsX(from, to, &all.p, &all.capacity, &perRow.p, &perRow.capacity,
                                                           &rows, &total, &withValues, 1)
                        : polygon->CalcMultiIntersectionsY(from, to, &all.p, &all.capacity, &perRow.p, &perRow.capacity,
                                                           &rows, &total, &withValues, 1);
            ASSERT_EQ(hr, S_OK);
            ASSERT_EQ(rows, to - from + 1);
            // The values of all rows lie packed in one buffer, so a row starts where the counts
            // before it end.
            int offset = 0;
            for (int r = 0; r < rows; ++r) {
                TaskBuffer one;
                int count = 0;
                ASSERT_EQ(columns ? polygon->CalcIntersectionsX(from + r, &one.p, &one.capacity, &count, 0, 1)
                                  : polygon->CalcIntersectionsY(from + r, &one.p, &one.capacity, &count, 0, 1),
                          S_OK);
                // A wrong count would shift the offset of every later row, so the test stops here
                // rather than report them all.
                ASSERT_EQ(perRow.p[r], count) << r;
                EXPECT_EQ(all.Values(offset, count), one.Values(0, count)) << r;
                offset += count;
            }
            EXPECT_EQ(offset, total);
        }
    }
}

}  // namespace
