// GeomKit: the distance measure, the spline through a polygon and the line search, on the
// polygon and zone doubles through their interfaces only.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Basic/APP/geomkit/GeomKit.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraException.h"
#include "testing/fwhost/FailingCoordPool.h"
#include "testing/fwhost/FwServiceHost.h"
#include "testing/fwhost/MemoryZoneMover.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Sync.h"

namespace {

struct PointMM {
    double x, y;
};

class GeomKitTest : public ::testing::Test {
protected:
    FwServiceHost host;
    // FwServiceHost registers the coordinate module: polygons and pairs are the real ones.
};

// The error number of the COmbraException that `work` throws (0: none).
int ErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (COmbraException* error) {
        int number = error->GetError();
        error->Delete();
        return number;
    }
    return 0;
}

// A new polygon of the registered class, as the drawing tools make one.
CComPtr<ICoordPolygon> NewPolygon()
{
    CComPtr<ICoordPolygon> polygon;
    EXPECT_EQ(CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordPolygon,
                               reinterpret_cast<void**>(&polygon)),
              S_OK);
    return polygon;
}

CComPtr<ICoordPolygon> Polygon(const std::vector<PointMM>& points, double res, _ERoundMode mode)
{
    CComPtr<ICoordPolygon> polygon = NewPolygon();
    std::vector<double> x, y;
    for (const PointMM& point : points) {
        x.push_back(point.x);
        y.push_back(point.y);
    }
    EXPECT_EQ(polygon->SetPointBuffersMM(x.data(), y.data(), static_cast<unsigned int>(points.size()), mode, res, res),
              S_OK);
    return polygon;
}

std::vector<PointMM> PointsMM(ICoordPolygon* polygon)
{
    int count = 0;
    EXPECT_EQ(polygon->GetNrOfPoints(&count), S_OK);
    std::vector<PointMM> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(polygon->GetPointMM(i, &points[i].x, &points[i].y), S_OK);
    return points;
}

std::vector<CPoint> PointsFP(ICoordPolygon* polygon)
{
    int count = 0;
    EXPECT_EQ(polygon->GetNrOfPoints(&count), S_OK);
    std::vector<CPoint> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(polygon->GetPointFP(i, reinterpret_cast<int*>(&points[i].x), reinterpret_cast<int*>(&points[i].y)),
                  S_OK);
    return points;
}

// ---- CalcDist ----------------------------------------------------------------------------------

TEST(GeomKitCalcDist, AddsTheDistanceFromTheDirectionLine)
{
    struct Case {
        double x2, y2, dirX, dirY, expected;
    } cases[] = {
        {3, 4, 3, 4, 5},   // along the direction: the plain distance
        {3, 4, 1, 0, 9},   // x axis: 5 plus 4 off the line
        {3, 4, 0, 1, 8},   // y axis: 5 plus 3 off the line
        {-3, 0, 1, 0, 3},  // behind on the line: nothing off it
    };
    for (const Case& c : cases) {
        const double angle = std::atan2(c.dirY, c.dirX);
        EXPECT_NEAR(CalcDist(0, 0, c.x2, c.y2, angle, std::sin(angle), std::cos(angle)), c.expected, 1e-12)
            << c.x2 << "," << c.y2 << " along " << c.dirX << "," << c.dirY;
    }
}

// ---- GetSpline ---------------------------------------------------------------------------------

TEST_F(GeomKitTest, SplineOfAStraightLineStaysOnItAndIsThinnedToOnePixel)
{
    CComPtr<ICoordPolygon> source = Polygon({{0, 0}, {10, 0}, {20, 0}}, 10.0, RoundMode_None);
    CComPtr<ICoordPolygon> target = NewPolygon();
    GetSpline(source, 0, target);

    std::vector<PointMM> points = PointsMM(target);
    ASSERT_GT(points.size(), 10u);
    EXPECT_EQ(points.front().x, 0.0);
    EXPECT_EQ(points.front().y, 0.0);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].y, 0.0) << i;
        // The points pass through pairs that sit on whole pixels (0.1 mm here), so a step of more
        // than one pixel is stored as at least two.
        if (i > 0 && i + 1 < points.size()) {
            EXPECT_GE(std::fabs(points[i].x - points[i - 1].x), 0.2 - 1e-9) << i;
        }
    }
    EXPECT_NEAR(points.back().x, 20.0, 0.2);
    double resX = 0, resY = 0;
    _ERoundMode mode = RoundMode_FP;
    ASSERT_EQ(target->GetResX(&resX), S_OK);
    ASSERT_EQ(target->GetResY(&resY), S_OK);
    ASSERT_EQ(target->GetRoundMode(&mode), S_OK);
    EXPECT_EQ(resX, 10.0);
    EXPECT_EQ(resY, 10.0);
    EXPECT_EQ(mode, RoundMode_None);
}

TEST_F(GeomKitTest, SplineOfOneOrNoPoints)
{
    CComPtr<ICoordPolygon> target = Polygon({{7, 7}, {8, 8}}, 1.0, RoundMode_FP);

    GetSpline(Polygon({{3.5, 4.25}}, 4.0, RoundMode_None), 0, target);
    std::vector<PointMM> one = PointsMM(target);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, 3.5);
    EXPECT_EQ(one[0].y, 4.25);

    // No points: the target is emptied and still takes the source's settings.
    CComPtr<ICoordPolygon> empty = NewPolygon();
    ASSERT_EQ(empty->SetRes(2.0, 3.0), S_OK);
    ASSERT_EQ(empty->SetRoundMode(RoundMode_CenterFP), S_OK);
    GetSpline(empty, 1, target);
    EXPECT_TRUE(PointsMM(target).empty());
    double resX = 0, resY = 0;
    _ERoundMode mode = RoundMode_None;
    ASSERT_EQ(target->GetResX(&resX), S_OK);
    ASSERT_EQ(target->GetResY(&resY), S_OK);
    ASSERT_EQ(target->GetRoundMode(&mode), S_OK);
    EXPECT_EQ(resX, 2.0);
    EXPECT_EQ(resY, 3.0);
    EXPECT_EQ(mode, RoundMode_CenterFP);
}

TEST_F(GeomKitTest, ClosedSquareRunsFromTheFirstToTheFourthCornerWithoutTheClosingSide)
{
    CComPtr<ICoordPolygon> source = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 10.0, RoundMode_None);
    CComPtr<ICoordPolygon> target = NewPolygon();
    GetSpline(source, 1, target);

    std::vector<PointMM> points = PointsMM(target);
    ASSERT_GT(points.size(), 3u);
    EXPECT_NEAR(points.front().x, 0.0, 1e-9);
    EXPECT_NEAR(points.front().y, 0.0, 1e-9);
    EXPECT_NEAR(points.back().x, 0.0, 0.2);
    EXPECT_NEAR(points.back().y, 10.0, 0.2);
    bool passedSecond = false, passedThird = false;
    for (const PointMM& point : points) {
        passedSecond = passedSecond || (std::fabs(point.x - 10) < 0.2 && std::fabs(point.y) < 0.2);
        passedThird = passedThird || (std::fabs(point.x - 10) < 0.2 && std::fabs(point.y - 10) < 0.2);
        // The closing side runs down x = 0 from (0, 10) to (0, 0).
        EXPECT_FALSE(point.x < 1.0 && point.y > 1.0 && point.y < 9.0) << point.x << "," << point.y;
    }
    EXPECT_TRUE(passedSecond);
    EXPECT_TRUE(passedThird);
}

TEST_F(GeomKitTest, SplineReadsNoFurtherThanTheSourceBuffersAndPassesFailuresOn)
{
    // A polygon that reports more points than its buffers hold.
    CComPtr<FailingCoordPolygon> over = FailingCoordPolygon::Make();
    ASSERT_TRUE(over);
    over->extraPoints = 1000;
    CComPtr<ICoordPolygon> source(over);
    std::vector<double> x = {0, 10, 20}, y = {0, 5, 0};
    ASSERT_EQ(source->SetPointBuffersMM(x.data(), y.data(), 3, RoundMode_None, 10.0, 10.0), S_OK);
    CComPtr<ICoordPolygon> target = NewPolygon();
    GetSpline(source, 0, target);  // the buffers hold 3 points: ASan sees any read past them
    std::vector<PointMM> points = PointsMM(target);
    ASSERT_FALSE(points.empty());
    EXPECT_NEAR(points.back().x, 20.0, 0.2);

    // A polygon whose resolution cannot be read.
    CComPtr<FailingCoordPolygon> failing = FailingCoordPolygon::Make();
    ASSERT_TRUE(failing);
    failing->resXError = 4711;
    CComPtr<ICoordPolygon> broken(failing);
    EXPECT_EQ(ErrorOf([&] { GetSpline(broken, 0, target); }), 4711);
    EXPECT_EQ(ErrorOf([&] { GetSpline(nullptr, 0, target); }), OMBRA_E_NULLPOINTER);
}

struct LongSplineRun {
    HANDLE done = nullptr;
    int count = 0;
    int error = -1;
};

void* RunLongSpline(void* argument)
{
    auto* run = static_cast<LongSplineRun*>(argument);
    HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        std::vector<double> x(20000), y(20000, 1.0);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.01 * static_cast<double>(i);
        // The polygons live in this apartment; the pool's pairs in the host's.
        CComPtr<ICoordPolygon> source = NewPolygon();
        source->SetPointBuffersMM(x.data(), y.data(), 20000, RoundMode_None, 10.0, 10.0);
        CComPtr<ICoordPolygon> target = NewPolygon();
        run->error = ErrorOf([&] { GetSpline(source, 0, target); });
        target->GetNrOfPoints(&run->count);
    }
    if (SUCCEEDED(entered))
        CoUninitialize();
    SetEvent(run->done);
    return nullptr;
}

TEST_F(GeomKitTest, SplineOfTwentyThousandPointsFitsASmallThreadStack)
{
    LongSplineRun run;
    run.done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, RunLongSpline, &run), 0);
    AtlWaitWithMessageLoop(run.done);  // the pool's pairs answer from this apartment
    pthread_join(thread, nullptr);
    // The thread's last releases of the pairs may still wait in this apartment's queue.
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    pthread_attr_destroy(&attributes);
    CloseHandle(run.done);
    EXPECT_EQ(run.error, 0);
    // 200 mm thinned to one pixel in x plus one in y (0.2 mm).
    EXPECT_NEAR(run.count, 1000, 10);
}

// ---- FindShortestLine --------------------------------------------------------------------------

struct Zone {
    CComPtr<MemoryZoneMover> image, work;
};

Zone UniformZone(unsigned int width, unsigned int height, unsigned int pitch = 0)
{
    Zone zone{MemoryZoneMover::Make(width, height, pitch), MemoryZoneMover::Make(width, height, pitch)};
    zone.image->FillZone(0x00404040);
    zone.image->fillCalls = 0;
    return zone;
}

const std::vector<CPoint> kStraightLine = {{5, 2}, {4, 2}, {3, 2}, {2, 2}};

TEST_F(GeomKitTest, UniformZoneGivesTheStraightLineAndPaintsIt)
{
    Zone zone = UniformZone(20, 20);  // 20 * 20 / 20: a stack of 20 integers
    CComPtr<ICoordPolygon> line = NewPolygon();
    EXPECT_TRUE(FindShortestLine(zone.image, zone.work, 20, 20, CPoint(2, 2), CPoint(6, 2), 2, line));
    EXPECT_EQ(PointsFP(line), kStraightLine);
    EXPECT_EQ(zone.work->fillCalls, 1);
    for (const CPoint& p : kStraightLine)
        EXPECT_EQ(zone.image->At(p.x, p.y), 0xFFFFFFFFu);
    EXPECT_EQ(zone.image->At(6, 2), 0x00404040u);  // the end pixel is not part of the line
    EXPECT_EQ(zone.image->At(3, 3), 0x00404040u);
}

TEST_F(GeomKitTest, WallNeedsASecondRoundAtAHigherTolerance)
{
    Zone zone = UniformZone(20, 20);
    for (unsigned int y = 0; y < 20; ++y)
        zone.image->At(4, y) = 0x00404045;  // differs by 5 in one channel
    CComPtr<ICoordPolygon> line = NewPolygon();
    FindShortestLine(zone.image, zone.work, 20, 20, CPoint(2, 2), CPoint(6, 2), 20, line);
    EXPECT_EQ(zone.work->fillCalls, 2);
    EXPECT_EQ(PointsFP(line), kStraightLine);

    // Below the second round's tolerance the wall is never crossed: the line ends next to it.
    Zone blocked = UniformZone(20, 20);
    for (unsigned int y = 0; y < 20; ++y)
        blocked.image->At(4, y) = 0x00404045;
    FindShortestLine(blocked.image, blocked.work, 20, 20, CPoint(2, 2), CPoint(6, 2), 11, line);
    EXPECT_EQ(blocked.work->fillCalls, 1);
    std::vector<CPoint> points = PointsFP(line);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front(), CPoint(3, 2));
    EXPECT_EQ(points.back(), CPoint(2, 2));
}

TEST_F(GeomKitTest, NoSearchBelowToleranceTwoAndTheTraceStillEnds)
{
    struct Case {
        DWORD work;
        const char* what;
    } cases[] = {{0, "start marks"}, {5, "equal marks"}, {0x7F7F7F7F, "unvisited marks"}};
    for (const Case& c : cases) {
        Zone zone = UniformZone(20, 20);
        zone.work->FillZone(c.work);
        zone.work->fillCalls = 0;
        CComPtr<ICoordPolygon> line = NewPolygon();
        EXPECT_TRUE(FindShortestLine(zone.image, zone.work, 20, 20, CPoint(2, 2), CPoint(6, 2), 1, line));
        EXPECT_EQ(zone.work->fillCalls, 0) << c.what;
        EXPECT_EQ(PointsFP(line), std::vector<CPoint>{CPoint(6, 2)}) << c.what;
    }
    // Marks that fall towards the border: the trace stops at the region's edge.
    Zone zone = UniformZone(20, 20);
    for (unsigned int y = 0; y < 20; ++y)
        for (unsigned int x = 0; x < 20; ++x)
            zone.work->At(x, y) = 100 + x;
    CComPtr<ICoordPolygon> line = NewPolygon();
    FindShortestLine(zone.image, zone.work, 20, 20, CPoint(2, 2), CPoint(6, 2), 0, line);
    std::vector<CPoint> points = PointsFP(line);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points.back(), CPoint(1, 2));
}

TEST_F(GeomKitTest, RowsAreAddressedThroughThePitch)
{
    Zone zone = UniformZone(20, 20, 24);
    for (unsigned int y = 0; y < 20; ++y)
        for (unsigned int x = 20; x < 24; ++x)
            zone.image->At(x, y) = zone.work->At(x, y) = 0x12345678;
    CComPtr<ICoordPolygon> line = NewPolygon();
    FindShortestLine(zone.image, zone.work, 20, 20, CPoint(2, 2), CPoint(6, 2), 2, line);
    EXPECT_EQ(PointsFP(line), kStraightLine);
    for (unsigned int y = 0; y < 20; ++y)
        for (unsigned int x = 20; x < 24; ++x) {
            EXPECT_EQ(zone.image->At(x, y), 0x12345678u);
            EXPECT_EQ(zone.work->At(x, y), 0x12345678u);
        }

    // A diagonal line through a padded zone.
    Zone diagonal = UniformZone(40, 40, 45);
    FindShortestLine(diagonal.image, diagonal.work, 40, 40, CPoint(1, 1), CPoint(30, 30), 2, line);
    std::vector<CPoint> points = PointsFP(line);
    ASSERT_EQ(points.size(), 29u);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i], CPoint(29 - static_cast<int>(i), 29 - static_cast<int>(i)));
}

TEST_F(GeomKitTest, EndOutsideTheZoneTracesFromTheClosestPixel)
{
    Zone zone = UniformZone(40, 40);  // a stack of 80 integers
    CComPtr<ICoordPolygon> line = NewPolygon();
    FindShortestLine(zone.image, zone.work, 40, 40, CPoint(-5, 2), CPoint(50, 2), 2, line);
    std::vector<CPoint> points = PointsFP(line);
    ASSERT_EQ(points.size(), 38u);
    EXPECT_EQ(points.front(), CPoint(38, 2));
    EXPECT_EQ(points.back(), CPoint(1, 2));  // the start, clamped into the region
}

TEST_F(GeomKitTest, ZonesTooSmallOrWithAShortPitchAreRefused)
{
    CComPtr<ICoordPolygon> line = NewPolygon();
    struct Case {
        unsigned int width, height, reportedPitch;
    } cases[] = {{2, 2, 0}, {20, 2, 0}, {2, 20, 0}, {20, 20, 19}};
    for (const Case& c : cases) {
        Zone zone = UniformZone(c.width, c.height);
        if (c.reportedPitch)
            zone.image->ReportPitch(c.reportedPitch);
        EXPECT_EQ(ErrorOf([&] {
                      FindShortestLine(zone.image, zone.work, c.width, c.height, CPoint(1, 1), CPoint(1, 1), 5, line);
                  }),
                  OMBRA_E_INVALIDVALUE)
            << c.width << "x" << c.height;
        EXPECT_EQ(zone.work->fillCalls, 0);
    }
    // A size larger than the zone holds.
    Zone small = UniformZone(10, 10);
    EXPECT_EQ(ErrorOf([&] { FindShortestLine(small.image, small.work, 20, 20, CPoint(2, 2), CPoint(6, 2), 5, line); }),
              OMBRA_E_INVALIDVALUE);
}

}  // namespace
