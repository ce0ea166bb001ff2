// CoordPolygon of the registered CoordUnit module: points, buffers, copies, measures and
// transforms, through the interface only.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "Basic/APP/coordunit/tests/CoordTestSupport.h"
#include "Basic/APP/geomkit/GeomKit.h"
#include "testing/fwhost/FwServiceHost.h"
#include "platform/com/Marshal.h"
#include "platform/com/TaskMem.h"

using namespace coordtest;

namespace {

class PolygonTest : public ::testing::Test {
protected:
    FwServiceHost host;
};

// The -1 start keeps a call that writes nothing from passing for a capacity of 0.
int Capacity(ICoordPolygon* polygon)
{
    int capacity = -1;
    EXPECT_EQ(polygon->GetNrOfPointsMax(&capacity), S_OK);
    return capacity;
}

TEST_F(PolygonTest, NewPolygonAndTheGrowthSteps)
{
    CComPtr<ICoordPolygon> polygon = NewPolygon();
    int n = -1;
    EXPECT_EQ(polygon->GetNrOfPoints(&n), S_OK);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Capacity(polygon), 0);
    // With no colour set the call answers S_FALSE and leaves the caller's variable alone, which
    // the 42 shows.
    int colour = 42;
    EXPECT_EQ(polygon->GetColor(&colour), S_FALSE);
    EXPECT_EQ(colour, 42);
    EXPECT_EQ(polygon->SetColor(7), S_OK);
    EXPECT_EQ(polygon->GetColor(&colour), S_OK);
    EXPECT_EQ(colour, 7);

    CComPtr<ICoordPair> pair = Pair(1, 2);
    EXPECT_EQ(polygon->AddPoint(pair), S_OK);
    EXPECT_EQ(Capacity(polygon), 10);
    // Points 2 to 10 fill the first block exactly; only the eleventh makes it grow by another 10.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(polygon->AddPoint(pair), S_OK);
    EXPECT_EQ(Capacity(polygon), 10);
    EXPECT_EQ(polygon->AddPoint(pair), S_OK);
    EXPECT_EQ(Capacity(polygon), 20);
    // Points 12 to 20 fill the polygon again, so that the next insertion has to grow it.
    for (int i = 11; i < 20; ++i)
        EXPECT_EQ(polygon->AddPoint(pair), S_OK);
    EXPECT_EQ(polygon->AddPointAt(20, Pair(5, 5)), S_OK);  // appends to a full polygon: +5
    EXPECT_EQ(Capacity(polygon), 25);
    double x = 0, y = 0;
    EXPECT_EQ(polygon->GetPointMM(20, &x, &y), S_OK);
    EXPECT_EQ(x, 5.0);
}

TEST_F(PolygonTest, BadIndicesAreError4500AndChangeNothing)
{
    // Three points with a capacity of three: index 3 is the first bad one for changing or reading,
    // while AddPointAt would still take 3 as an append and refuses from 4.
    CComPtr<ICoordPolygon> polygon = Polygon({{0, 0}, {1, 1}, {2, 2}});
    CComPtr<ICoordPair> pair = Pair(9, 9);
    // The calls are only stored here and run in the loop below, in this order. They capture by
    // reference, so the polygon and the pair must outlive the table.
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
    } cases[] = {
        {"ChangePoint(n)", [&] { return polygon->ChangePoint(3, pair); }},
        {"ChangePoint(-1)", [&] { return polygon->ChangePoint(-1, pair); }},
        {"AddPointAt(n + 1)", [&] { return polygon->AddPointAt(4, pair); }},
        {"RemovePoint(n)", [&] { return polygon->RemovePoint(3); }},
        {"SetXMM(n)", [&] { return polygon->SetXMM(1.0, 3); }},
        {"SetFilePixelY(-1)", [&] { return polygon->SetFilePixelY(1, -1); }},
        {"GetPoint(n)", [&] { return polygon->GetPoint(3, pair); }},
        {"SetNrOfPoints(-1)", [&] { return polygon->SetNrOfPoints(-1); }},
        {"SetNrOfPoints(capacity + 1)", [&] { return polygon->SetNrOfPoints(4); }},
        {"GetClosestPoint on empty", [&] {
             unsigned int index = 0;
             return NewPolygon()->GetClosestPoint(pair, &index);
         }},
        {"GetPointAtLength on one point", [&] { return Polygon({{1, 1}})->GetPointAtLength(1.0, pair); }},
        {"RemoveLastPoint on empty", [&] { return NewPolygon()->RemoveLastPoint(); }},
        {"ChangeLastPoint on empty", [&] { return NewPolygon()->ChangeLastPoint(pair); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), E_FAIL) << c.what;
    // The code is read once, after the whole run of calls; the loop itself checks only E_FAIL.
    EXPECT_EQ(ErrorOf(polygon), 4500);
    EXPECT_EQ(PointsMM(polygon).size(), 3u);
    // The pair holds (9, 9), so a write that slipped through to the last point would show here.
    EXPECT_EQ(PointsMM(polygon)[2].x, 2.0);
}

TEST_F(PolygonTest, PointsFromAPairFollowThePolygonsResolutionAndRounding)
{
    CComPtr<ICoordPolygon> polygon = NewPolygon();
    EXPECT_EQ(polygon->SetRes(10, 10), S_OK);
    CComPtr<ICoordPair> pair = NewPair();
    EXPECT_EQ(pair->SetRoundMode(RoundMode_None), S_OK);
    // The pair keeps 1.26 mm unrounded, but the polygon converts at its own 10 pixels per
    // millimetre: 12.6 becomes pixel 13, and its own round mode turns that back into 1.3 mm.
    EXPECT_EQ(pair->SetMM(1.26, 0.0), S_OK);
    EXPECT_EQ(polygon->AddPoint(pair), S_OK);
    int fx = 0, fy = 0;
    double mx = 0, my = 0;
    EXPECT_EQ(polygon->GetPointFP(0, &fx, &fy), S_OK);
    EXPECT_EQ(polygon->GetPointMM(0, &mx, &my), S_OK);
    EXPECT_EQ(fx, 13);
    EXPECT_EQ(fy, 0);
    EXPECT_DOUBLE_EQ(mx, 1.3);
    EXPECT_EQ(my, 0.0);

    // GetPoint hands the pixels out through the pair's own round mode.
    CComPtr<ICoordPair> out = NewPair();
    EXPECT_EQ(out->SetRoundMode(RoundMode_CenterFP), S_OK);
    EXPECT_EQ(polygon->GetPoint(0, out), S_OK);
    EXPECT_EQ(out->GetMM(&mx, &my), S_OK);
    // This mode takes the middle of the pixel: (13 + 0.5) / 10 = 1.35.
    EXPECT_DOUBLE_EQ(mx, 1.35);

    // Inserting at the front moves the old point to index 1 and removing the front brings it back.
    // Its pixel value must move with it both times.
    EXPECT_EQ(polygon->AddPointAt(0, Pair(0.5, 0.5, 10)), S_OK);
    EXPECT_EQ(polygon->GetPointFP(1, &fx, &fy), S_OK);
    EXPECT_EQ(fx, 13);
    EXPECT_EQ(polygon->RemovePoint(0), S_OK);
    EXPECT_EQ(polygon->GetPointFP(0, &fx, &fy), S_OK);
    EXPECT_EQ(fx, 13);
}

TEST_F(PolygonTest, PointBuffersRoundTripAndRefuseBadInput)
{
    CComPtr<ICoordPolygon> polygon = Polygon({{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(Capacity(polygon), 3);
    // Null buffers are accepted when the count is 0, and the call then empties the polygon.
    EXPECT_EQ(polygon->SetPointBuffersMM(nullptr, nullptr, 0, RoundMode_FP, 2, 2), S_OK);
    EXPECT_EQ(Capacity(polygon), 3);  // n = 0 keeps the capacity
    EXPECT_TRUE(PointsMM(polygon).empty());

    int xs[] = {3, 7}, ys[] = {4, 8};
    // The two axes have different resolutions: x pixel 3 at 2 per millimetre is 1.5 mm, and y
    // pixel 8 at 4 per millimetre is 2 mm. The call also stores the round mode given with the
    // buffers.
    EXPECT_EQ(polygon->SetPointBuffersFP(xs, ys, 2, RoundMode_None, 2, 4), S_OK);
    _ERoundMode mode = RoundMode_FP;
    EXPECT_EQ(polygon->GetRoundMode(&mode), S_OK);
    EXPECT_EQ(mode, RoundMode_None);
    auto points = PointsMM(polygon);
    EXPECT_EQ(points[0].x, 1.5);
    EXPECT_EQ(points[1].y, 2.0);

    unsigned int size = 0;
    int* fpx = nullptr;
    EXPECT_EQ(polygon->GetPointBufferFPX(&size, &fpx), S_OK);
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(fpx[1], 7);
    // The returned buffer is task memory that belongs to the caller, so each successful read needs
    // its own CoTaskMemFree.
    CoTaskMemFree(fpx);

    // The pointer starts as a non-null value to show that the failing call sets it to null, so a
    // caller who frees it anyway does no harm.
    double* mmx = reinterpret_cast<double*>(1);
    CComPtr<ICoordPolygon> empty = NewPolygon();
    EXPECT_EQ(empty->GetPointBufferMMX(&size, &mmx), E_FAIL);
    EXPECT_EQ(ErrorOf(empty), 1);
    EXPECT_EQ(mmx, nullptr);

    // Bad buffers are refused with the polygon whole.
    EXPECT_EQ(polygon->SetPointBuffersMM(nullptr, nullptr, 2, RoundMode_FP, 1, 1), E_FAIL);
    EXPECT_EQ(ErrorOf(polygon), 7);
    EXPECT_EQ(polygon->SetPointBuffersFP(xs, ys, 0x80000000u, RoundMode_FP, 1, 1), E_FAIL);
    EXPECT_EQ(ErrorOf(polygon), 6);
    EXPECT_EQ(polygon->ExpandPolygon(std::numeric_limits<int>::max()), E_FAIL);
    EXPECT_EQ(ErrorOf(polygon), 1);
    // The two points set from xs and ys must still be there after all three refusals.
    EXPECT_EQ(PointsMM(polygon).size(), 2u);
    EXPECT_EQ(PointsMM(polygon)[0].x, 1.5);
}

TEST_F(PolygonTest, RoundModeAndResolutionChanges)
{
    CComPtr<ICoordPolygon> polygon = Polygon({{1.26, 2.0}}, 10, RoundMode_None);
    // Without rounding the millimetres stay as given, although the pixel beside them is already
    // 13. Changing the mode then works the millimetres out again from that pixel, so the 1.26 is
    // lost.
    EXPECT_EQ(PointsMM(polygon)[0].x, 1.26);
    EXPECT_EQ(polygon->SetRoundMode(RoundMode_CenterFP), S_OK);  // 13 px -> 1.35 mm
    EXPECT_DOUBLE_EQ(PointsMM(polygon)[0].x, 1.35);
    // A new resolution leaves both stored forms alone. From here 1.35 mm and pixel 13 no longer
    // fit the resolution of 1, so code that changes it must not expect converted points.
    EXPECT_EQ(polygon->SetRes(1, 1), S_OK);                      // nothing recomputed
    EXPECT_DOUBLE_EQ(PointsMM(polygon)[0].x, 1.35);
    EXPECT_EQ(PointsFP(polygon)[0].x, 13);
}

TEST_F(PolygonTest, CopiesAndComparisons)
{
    CComPtr<ICoordPolygon> a = Polygon({{0, 0}, {1, 2}}, 2, RoundMode_FP);
    CComPtr<ICoordPolygon> b = NewPolygon();
    EXPECT_EQ(a->CopyTo(b), S_OK);
    char equal = 0;
    EXPECT_EQ(a->IsEqual(b, &equal), S_OK);
    EXPECT_EQ(equal, 1);
    // IsEqual compares contents and IsEqualInstance compares the objects themselves, so a copy
    // passes the first and fails the second.
    EXPECT_EQ(a->IsEqualInstance(b, &equal), S_OK);
    EXPECT_EQ(equal, 0);
    EXPECT_EQ(a->IsEqualInstance(a, &equal), S_OK);
    EXPECT_EQ(equal, 1);
    // At 2 pixels per millimetre 0.6 mm rounds to pixel 1, where the original has pixel 2. Both
    // the full and the pixel comparison must therefore see the change.
    EXPECT_EQ(b->SetXMM(0.6, 1), S_OK);
    EXPECT_EQ(a->IsEqual(b, &equal), S_OK);
    EXPECT_EQ(equal, 0);
    EXPECT_EQ(a->IsEqualFP(b, &equal), S_OK);
    EXPECT_EQ(equal, 0);
    ULONG ida = 0, idb = 0;
    EXPECT_EQ(a->GetID(&ida), S_OK);
    EXPECT_EQ(b->GetID(&idb), S_OK);
    EXPECT_NE(ida, 0u);
    // The ID belongs to the object: copying the contents does not copy it.
    EXPECT_NE(ida, idb);

    // Empty polygons: compared without buffers (equal), copied as nothing.
    CComPtr<ICoordPolygon> e1 = NewPolygon(), e2 = NewPolygon();
    EXPECT_EQ(e1->IsEqual(e2, &equal), S_OK);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(e1->IsEqualMM(e2, &equal), S_OK);
    EXPECT_EQ(equal, 1);
    // Two polygons without points still differ when their resolutions do, so IsEqual looks at more
    // than the points.
    EXPECT_EQ(e2->SetRes(3, 3), S_OK);
    EXPECT_EQ(e1->IsEqual(e2, &equal), S_OK);
    EXPECT_EQ(equal, 0);
    // Copying an empty polygon succeeds but leaves the target's two points in place. It cannot be
    // used to clear a polygon.
    EXPECT_EQ(e2->CopyTo(a), S_OK);
    EXPECT_EQ(PointsMM(a).size(), 2u);
    CComPtr<ICoordPolygon> clone;
    EXPECT_EQ(e2->Clone(&clone), S_OK);
    double res = 0;
    EXPECT_EQ(clone->GetResX(&res), S_OK);
    // A clone of an empty polygon likewise does not take over the resolution: it reports 1, not
    // the 3 set on its source.
    EXPECT_EQ(res, 1.0);
}

TEST_F(PolygonTest, LengthsAndPositionsAlongThePath)
{
    // The two segments are 5 and 4 mm long, which makes the positions below easy to trace by hand.
    CComPtr<ICoordPolygon> path = Polygon({{0, 0}, {3, 4}, {3, 8}});
    struct Case {
        int s, e;
        double length;
    } cases[] = {{0, -1, 9.0}, {2, 1, 0.0}, {0, 5, 0.0}, {1, 2, 4.0}, {-1, 2, 0.0}};
    for (const Case& c : cases) {
        double length = -1;
        EXPECT_EQ(path->GetLength(c.s, c.e, &length), S_OK);
        EXPECT_EQ(length, c.length) << c.s << ".." << c.e;
    }
    struct At {
        double position, x, y;
    } ats[] = {{11, 3, 10}, {-5, -3, -4}, {2.5, 1.5, 2}, {7, 3, 6}};
    for (const At& at : ats) {
        CComPtr<ICoordPair> pair = NewPair();
        // The pair must not round, or the halves would be lost to its pixel grid.
        EXPECT_EQ(pair->SetRoundMode(RoundMode_None), S_OK);
        EXPECT_EQ(path->GetPointAtLength(at.position, pair), S_OK);
        double x = 0, y = 0;
        EXPECT_EQ(pair->GetMM(&x, &y), S_OK);
        EXPECT_DOUBLE_EQ(x, at.x) << at.position;
        EXPECT_DOUBLE_EQ(y, at.y) << at.position;
    }
    unsigned int index = 9;
    // (1, 0) is equally far from the first two points, and on such a tie the lower index wins.
    EXPECT_EQ(Polygon({{0, 0}, {2, 0}, {1, 5}})->GetClosestPoint(Pair(1, 0), &index), S_OK);
    EXPECT_EQ(index, 0u);
}

TEST_F(PolygonTest, CalcBorderInItsFourModes)
{
    CComPtr<ICoordPolygon> polygon = Polygon({{2, 5}, {6, 1}, {1, 3}, {6, 4}}, 2);
    struct Case {
        _EPolygonBorder mode;
        PointMM low, high;
    } cases[] = {
        {PolygonBorder_Surround, {1, 1}, {6, 5}},
        {PolygonBorder_ExtendX, {1, 3}, {6, 1}},
        {PolygonBorder_ExtendY, {6, 1}, {2, 5}},
        {PolygonBorder_SurroundWithFrame, {0, -0.5}, {7, 6.5}},
    };
    for (const Case& c : cases) {
        CComPtr<ICoordPair> low = NewPair(), high = NewPair();
        EXPECT_EQ(polygon->CalcBorder(low, high, c.mode, 2, 3), S_OK);
        double x = 0, y = 0;
        EXPECT_EQ(low->GetMM(&x, &y), S_OK);
        EXPECT_EQ(x, c.low.x) << c.mode;
        EXPECT_EQ(y, c.low.y) << c.mode;
        EXPECT_EQ(high->GetMM(&x, &y), S_OK);
        EXPECT_EQ(x, c.high.x) << c.mode;
        EXPECT_EQ(y, c.high.y) << c.mode;
    }
    CComPtr<ICoordPair> low = Pair(9, 9), high = Pair(9, 9);
    // An empty polygon has no border. The call still succeeds and leaves both pairs as they were,
    // so a caller has to check the point count first.
    EXPECT_EQ(NewPolygon()->CalcBorder(low, high, PolygonBorder_Surround, 0, 0), S_OK);
    double x = 0;
    EXPECT_EQ(low->GetXMM(&x), S_OK);
    EXPECT_EQ(x, 9.0);
}

TEST_F(PolygonTest, ScaleFlipAndTheResultForms)
{
    CComPtr<ICoordPolygon> polygon = Polygon({{1, 5}, {3, 10}});
    CComPtr<ICoordPolygon> result = NewPolygon();
    EXPECT_EQ(polygon->ScalePolygon(result, 2, -1), S_OK);  // a negative fy means fx for y
    EXPECT_EQ(PointsMM(result)[1].x, 6.0);
    EXPECT_EQ(PointsMM(result)[1].y, 20.0);
    // The result form mirrors about the axis y = 0, while Flip further down mirrors within the
    // shape's own box.
    EXPECT_EQ(polygon->FlipPolygon(result, SFlipVertical), S_OK);
    EXPECT_EQ(PointsMM(result)[0].y, -5.0);
    EXPECT_EQ(PointsMM(result)[1].y, -10.0);
    // Without a centre the rotation goes about the origin, counter-clockwise for a positive angle:
    // (1, 5) turns into (-5, 1).
    EXPECT_EQ(polygon->RotatePolygon(90, nullptr, result), S_OK);
    EXPECT_EQ(PointsMM(result)[0].x, -5.0);
    EXPECT_EQ(PointsMM(result)[0].y, 1.0);
    // With an angle of 0 only the factors and the flip act on (3, 10): x becomes 3 * 2 = 6 and
    // then -6, and y becomes 10 * 3 = 30.
    EXPECT_EQ(polygon->RotateScaleFlipPolygon(result, 0, 2, 3, SFlipHorizontal), S_OK);
    EXPECT_EQ(PointsMM(result)[1].x, -6.0);
    EXPECT_EQ(PointsMM(result)[1].y, 30.0);
    // The polygon cannot be its own result: 6, nothing changed.
    EXPECT_EQ(polygon->ScalePolygon(polygon, 2, 2), E_FAIL);
    EXPECT_EQ(ErrorOf(polygon), 6);
    EXPECT_EQ(polygon->RotatePolygon(90, nullptr, polygon), E_FAIL);
    EXPECT_EQ(PointsMM(polygon)[1].y, 10.0);

    CComPtr<ICoordPolygon> flipped = Polygon({{1, 5}, {3, 10}});
    // The box spans y from 5 to 10, so a point moves to 5 + 10 - y and the two y values change
    // places.
    EXPECT_EQ(flipped->Flip(SFlipVertical), S_OK);  // mirrored within its own box
    EXPECT_EQ(PointsMM(flipped)[0].y, 10.0);
    EXPECT_EQ(PointsMM(flipped)[1].y, 5.0);
    // In place, a negative y factor is used as it stands: 10 becomes -10. That differs from
    // ScalePolygon above, which replaces it with the x factor.
    EXPECT_EQ(flipped->Scale(2, -1), S_OK);
    EXPECT_EQ(PointsMM(flipped)[0].x, 2.0);
    EXPECT_EQ(PointsMM(flipped)[0].y, -10.0);
    // Half a turn about (0, 0) changes both signs, taking (2, -10) to (-2, 10).
    EXPECT_EQ(flipped->Rotate(180, Pair(0, 0)), S_OK);
    EXPECT_EQ(PointsMM(flipped)[0].x, -2.0);
    EXPECT_EQ(PointsMM(flipped)[0].y, 10.0);
}

TEST_F(PolygonTest, MovesSnapToWholePixels)
{
    CComPtr<ICoordPolygon> polygon = Polygon({{1.26, 2.74}, {4, 5}}, 10, RoundMode_None);
    EXPECT_EQ(polygon->MoveToOrigin(), S_OK);  // corner (1.3, 2.7) from the pairs
    auto points = PointsMM(polygon);
    // The shift is a whole number of pixels, so the point keeps its fraction instead of landing on
    // 0: 1.26 - 1.3 = -0.04 and 2.74 - 2.7 = 0.04. The second point moves by the same amount, 4 -
    // 1.3 = 2.7.
    EXPECT_NEAR(points[0].x, -0.04, 1e-12);
    EXPECT_NEAR(points[0].y, 0.04, 1e-12);
    EXPECT_NEAR(points[1].x, 2.7, 1e-12);

    CComPtr<ICoordPolygon> box = Polygon({{2, 2}, {6, 2}, {6, 4}, {2, 4}});
    // The box has its centre at (4, 3), so (2, 2) goes to (-2, -1) and (6, 4) to (2, 1).
    EXPECT_EQ(box->MoveToCenter(), S_OK);
    points = PointsMM(box);
    EXPECT_EQ(points[0].x, -2.0);
    EXPECT_EQ(points[0].y, -1.0);
    EXPECT_EQ(points[2].x, 2.0);
    EXPECT_EQ(points[2].y, 1.0);
    EXPECT_EQ(box->Move(Pair(1, 1)), S_OK);
    EXPECT_EQ(PointsMM(box)[0].x, -1.0);
}

TEST_F(PolygonTest, OptimizeKeepsCornersAndDropsCollinearAndRepeatedPoints)
{
    // The cases are a staircase and a square that must stay whole, a point in the middle of a
    // straight run, a repeated point, and a path too short to have a middle point.
    struct Case {
        std::vector<PointMM> in;
        std::vector<PointMM> out;
    } cases[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}}},
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {{{0, 0}, {5, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {{{0, 0}, {3, 7}, {3, 7}, {10, 1}}, {{0, 0}, {3, 7}, {10, 1}}},
        {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        CComPtr<ICoordPolygon> polygon = Polygon(c.in);
        int n = -1;
        EXPECT_EQ(polygon->Optimize(0.01, &n), S_OK);
        // The count returned is the number of points left, not of those removed.
        EXPECT_EQ(n, static_cast<int>(c.out.size()));
        auto points = PointsMM(polygon);
        ASSERT_EQ(points.size(), c.out.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].x, c.out[i].x) << i;
            EXPECT_EQ(points[i].y, c.out[i].y) << i;
        }
    }
}

// Optimize's walk as the rule reads: compare three neighbours, remove the middle one in place and
// look again from the same point (from the second after a removal behind the first).
std::vector<PointMM> OptimizedByRemoval(std::vector<PointMM> p, double tolerance)
{
    bool removed = true;
    // Removing a point gives its neighbours new partners, so passes repeat until one removes
    // nothing. Below three points there is no middle one to test.
    while (removed && p.size() >= 3) {
        removed = false;
        size_t i = 0;
        // Adding to i rather than subtracting from the unsigned size keeps the condition right
        // however short the list gets.
        while (i + 2 < p.size()) {
            const PointMM a = p[i], b = p[i + 1], c = p[i + 2];
            // Equal points come first because they have no direction: atan2(0, 0) gives 0, which
            // would pass for a real angle.
            bool drop = a.x == b.x && a.y == b.y;
            if (!drop)
                drop = std::atan2(a.y - b.y, a.x - b.x) == std::atan2(b.y - c.y, b.x - c.x);
            if (!drop) {
                // The angle is that of the line through a and c, and b goes when it lies closer to
                // this line than the tolerance. A distance equal to the tolerance keeps it.
                const double theta = std::atan2(a.y - c.y, a.x - c.x);
                drop = CalcDist(b.x, b.y, a.x, a.y, theta, std::sin(theta), std::cos(theta)) < tolerance;
            }
            if (drop) {
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                removed = true;
                // One pass therefore takes at most one point from behind the first. For (0,0),
                // (1,0), (2,0), (3,0) the first pass drops (1,0) and ends, and the second returns
                // to the start and drops (2,0).
                if (i == 0)
                    i = 1;
            } else {
                ++i;
            }
        }
    }
    return p;
}

TEST_F(PolygonTest, OptimizeEqualsTheWalkWithRemovalInPlace)
{
    std::mt19937 rng(5);
    // The counts include 0, 1 and 2, where there is nothing to optimize. A step of 0 moves neither
    // coordinate and so repeats the point.
    std::uniform_int_distribution<int> count(0, 60), step(0, 3);
    std::uniform_real_distribution<double> noise(-0.3, 0.3);
    size_t dropped = 0;
    for (int round = 0; round < 60; ++round) {
        std::vector<PointMM> points;
        const int n = count(rng);
        double x = 0, y = 0;
        for (int k = 0; k < n; ++k) {
            // Runs along the axes, repeated points and noise, on a coarse grid and off it.
            const int kind = step(rng);
            if (kind == 1)
                x += 1;
            else if (kind == 2)
                y += 1;
            else if (kind == 3) {
                // These steps go right by 0.2 to 0.8 and up or down by less than 0.3, off the
                // coarse grid.
                x += 0.5 + noise(rng);
                y += noise(rng);
            }
            points.push_back({x, y});
        }
        // The small tolerance takes mostly exact runs. The large one also takes corners: in (0,0),
        // (1,0), (1,1) the middle point is 0.707 from the diagonal, which is below 0.8.
        const double tolerance = round % 3 == 0 ? 0.01 : 0.8;
        // Without rounding the polygon holds the same doubles as the reference list, and only then
        // can the results be compared exactly.
        CComPtr<ICoordPolygon> polygon = Polygon(points, 10, RoundMode_None);
        int left = -1;
        ASSERT_EQ(polygon->Optimize(tolerance, &left), S_OK);
        const std::vector<PointMM> expected = OptimizedByRemoval(points, tolerance);
        const std::vector<PointMM> got = PointsMM(polygon);
        dropped += points.size() - expected.size();
        EXPECT_EQ(left, static_cast<int>(expected.size())) << round;
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(got.size(), expected.size()) << round;
        for (size_t k = 0; k < got.size(); ++k) {
            // Exact equality is intended: Optimize has to keep the surviving points as they are,
            // not compute new ones.
            EXPECT_EQ(got[k].x, expected[k].x) << round << " " << k;
            EXPECT_EQ(got[k].y, expected[k].y) << round << " " << k;
        }
    }
    EXPECT_GT(dropped, 200u);  // the cases do exercise removal
}

TEST_F(PolygonTest, AddAppendsThroughAPooledPair)
{
    CComPtr<ICoordPolygon> other = Polygon({{1, 1}, {2, 2}, {3, 3}});
    CComPtr<ICoordPolygon> reversed = NewPolygon(), forward = NewPolygon();
    // A 0 as the second argument appends the other polygon from its last point to its first; a 1
    // keeps its order.
    EXPECT_EQ(reversed->Add(other, 0), S_OK);
    EXPECT_EQ(forward->Add(other, 1), S_OK);
    EXPECT_EQ(PointsMM(reversed)[0].x, 3.0);
    EXPECT_EQ(PointsMM(reversed)[2].x, 1.0);
    EXPECT_EQ(PointsMM(forward)[0].x, 1.0);
    EXPECT_EQ(PointsMM(forward)[2].x, 3.0);
}

// A polygon of the host apartment used from another one through its proxy: the buffers pass as
// raw task memory, pairs and polygons as interfaces, and the calls run in the host apartment.
TEST_F(PolygonTest, PolygonIsUsedFromAnotherApartmentThroughItsProxy)
{
    CComPtr<ICoordPolygon> polygon = NewPolygon();
    IStream* stream = nullptr;
    // Marshalling has to happen here, in the apartment that owns the polygon, before the other one
    // can take the interface from the stream.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ICoordPolygon, polygon, &stream), S_OK);
    // The lambda works on locals of this test by reference, so it has to finish before they go
    // away. An ASSERT inside ends only the lambda; the checks after it still run.
    host.RunInOtherApartment([&] {
        CComPtr<ICoordPolygon> remote;
        // This call releases the stream as well, so nothing else may release it.
        ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_ICoordPolygon, reinterpret_cast<void**>(&remote)), S_OK);
        EXPECT_NE(remote.p, polygon.p);  // a proxy
        double x[] = {0, 10, 10, 0}, y[] = {0, 0, 10, 10};
        EXPECT_EQ(remote->SetPointBuffersMM(x, y, 4, RoundMode_FP, 10.0, 10.0), S_OK);
        CComPtr<ICoordPair> pair;
        // The pair is made in this apartment with the polygon's resolution, and the call reports
        // through the pointer alone, hence the check before its first use.
        DllGetCoordPairSetRes(&pair, __FILE__, __LINE__, 10.0, 10.0);
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->SetMM(5.0, 12.0), S_OK);
        EXPECT_EQ(remote->AddPoint(pair), S_OK);
        unsigned int size = 0;
        double* xs = nullptr;
        EXPECT_EQ(remote->GetPointBufferMMX(&size, &xs), S_OK);
        ASSERT_EQ(size, 5u);
        EXPECT_EQ(std::vector<double>(xs, xs + size), (std::vector<double>{0, 10, 10, 0, 5}));
        CoTaskMemFree(xs);
        // The added point (5, 12) changed the shape: its closing edge to (0, 0) passes y = 5 at x
        // of about 2.08, so (5, 5) is still inside.
        EXPECT_EQ(pair->SetMM(5.0, 5.0), S_OK);
        char inside = 0;
        EXPECT_EQ(remote->IsPointInside(pair, &inside), S_OK);
        EXPECT_EQ(inside, 1);
        CComPtr<ICoordPolygon> clone;
        EXPECT_EQ(remote->Clone(&clone), S_OK);
        ASSERT_TRUE(clone);
        char equal = 0;
        EXPECT_EQ(remote->IsEqual(clone, &equal), S_OK);
        EXPECT_EQ(equal, 1);
        // A refused call must bring back both its result and its error code through the proxy.
        EXPECT_EQ(remote->RemovePoint(7), E_FAIL);
        EXPECT_EQ(ErrorOf(remote), 4500);
    });
    // Read directly, the original holds the four buffer points and the added one, so the remote
    // calls worked on this object and the refused removal changed nothing.
    EXPECT_EQ(PointsMM(polygon).size(), 5u);
}

}  // namespace
