// CoordUnit's hot paths against yardsticks on the same data in the same run: the inside test on
// a 1,000-point star against a plain even-odd loop over doubles, the clipping of that star to a
// rectangle against a plain Liang-Barsky loop over double arrays into a vector (and
// boost::geometry::intersection with the box, reported), the multi-column scan of a 5,000-point
// outline against a plain per-column loop over all edges, the pool's loan against creating a
// pair, and Optimize of a 100,000-point noisy line against one sweep of CalcDist over its points
// (with the number of passes Optimize makes, counted by a plain copy of its rule).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "Basic/APP/geomkit/GeomKit.h"
#include "bench/BenchRoot.h"
#include "Includes/CoordItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"

namespace {

// The set-up the benchmarks share. It is reached through TheHost(), which runs it once, on the
// first call, so a benchmark that creates COM objects or borrows pairs must call TheHost() first,
// directly or by building a Star.
struct Host {
    CComPtr<ICoordPool> pool;
    Host()
    {
        bench::UseBenchRoot();
        // The order counts: the apartment and the registered server module must be there before
        // CoCreateInstance can make the pool, and the pool must exist before DllSetCoordPool hands
        // it on for the DllGetCoordPair calls.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        com::RegisterServerModule(TARVO_COORDUNIT_SERVER);
        pool.CoCreateInstance(CLSID_CoordPool, nullptr, CLSCTX_INPROC_SERVER);
        DllSetCoordPool(pool);
    }
};

Host& TheHost()
{
    // Allocated and never deleted, so the host outlives the static Stars, which release their
    // polygons in destructors at exit.
    static Host* host = new Host();
    return *host;
}

// One outline held twice: as the polygon under test and as plain x and y arrays for the
// yardsticks. The seed is fixed, so two Stars built with the same n and res in different
// benchmarks hold the same outline.
struct Star {
    std::vector<double> x, y;
    CComPtr<ICoordPolygon> polygon;
    explicit Star(int n, double res)
    {
        TheHost();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> radius(20, 40);
        for (int i = 0; i < n; ++i) {
            // The angle only grows, so the outline runs counter-clockwise round (50, 50) without
            // crossing itself. With radii of 20 to 40 every coordinate lies between 10 and 90 mm.
            const double a = 2 * M_PI * i / n;
            const double r = radius(rng);
            x.push_back(50 + r * std::cos(a));
            y.push_back(50 + r * std::sin(a));
        }
        polygon.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER);
        polygon->SetPointBuffersMM(x.data(), y.data(), static_cast<unsigned>(n), RoundMode_FP, res, res);
        // The coordinates are read back from the polygon over the generated ones, so that a
        // yardstick computes on the values the polygon reports after rounding at this resolution.
        // Each returned buffer belongs to the caller and is freed with CoTaskMemFree before the
        // pointer is used again.
        unsigned size = 0;
        double* mm = nullptr;
        polygon->GetPointBufferMMX(&size, &mm);
        std::copy(mm, mm + size, x.begin());
        CoTaskMemFree(mm);
        polygon->GetPointBufferMMY(&size, &mm);
        std::copy(mm, mm + size, y.begin());
        CoTaskMemFree(mm);
    }
};

void BM_IsPointInside(benchmark::State& state)
{
    static Star star(1000, 10);
    CComPtr<ICoordPair> pair;
    DllGetCoordPairSetRes(&pair, __FILE__, __LINE__, 10, 10);
    std::mt19937 rng(3);
    // The range matches the span of the star, so points fall both inside and outside it. Drawing
    // them is part of the timed loop here and in the yardstick alike.
    std::uniform_real_distribution<double> at(10, 90);
    for (auto _ : state) {
        pair->SetMM(at(rng), at(rng));
        char inside = 0;
        star.polygon->IsPointInside(pair, &inside);
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_IsPointInside);

void BM_EvenOddYardstick(benchmark::State& state)
{
    static Star star(1000, 10);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> at(10, 90);
    const size_t n = star.x.size();
    for (auto _ : state) {
        const double px = at(rng), py = at(rng);
        bool inside = false;
        // j trails i by one and starts at the last point, which closes the outline. An edge counts
        // only when its ends lie on different sides of py, so a horizontal edge never reaches the
        // division. For an edge from (2, 0) to (6, 4) and py = 1 the crossing is at x = 3, and
        // only a px below 3 flips the result.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            if ((star.y[i] > py) != (star.y[j] > py) &&
                px < (star.x[j] - star.x[i]) * (py - star.y[i]) / (star.y[j] - star.y[i]) + star.x[i])
                inside = !inside;
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_EvenOddYardstick);

void BM_MultiColumns(benchmark::State& state)
{
    static Star outline(5000, 20);
    // The buffers and their capacities live outside the loop, so every call is handed what the one
    // before left, and they are freed once at the end.
    int* buffer = nullptr;
    int* perRow = nullptr;
    int capacity = 0, perRowCapacity = 0, rows = 0, total = 0, with = 0;
    for (auto _ : state) {
        // At 20 columns per millimetre, 600 to 2599 is 30 mm to 129.95 mm. The outline ends at 90
        // mm at the latest, which is column 1800, so the columns beyond it find no crossing.
        outline.polygon->CalcMultiInterSectionsX(600, 2599, &buffer, &capacity, &perRow, &perRowCapacity, &rows,
                                                 &total, &with, 1);
        benchmark::DoNotOptimize(total);
    }
    CoTaskMemFree(buffer);
    CoTaskMemFree(perRow);
}
BENCHMARK(BM_MultiColumns)->Unit(benchmark::kMillisecond);

void BM_PerColumnYardstick(benchmark::State& state)
{
    static Star outline(5000, 20);
    const size_t n = outline.x.size();
    std::vector<int> values;
    for (auto _ : state) {
        values.clear();
        // Every column visits every edge: 2,000 columns times 5,000 edges make 10 million edge
        // tests per iteration.
        for (int column = 600; column <= 2599; ++column) {
            const size_t first = values.size();
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                double ax = outline.x[i] * 20, ay = outline.y[i] * 20, bx = outline.x[j] * 20, by = outline.y[j] * 20;
                // With the ends ordered by x, one test covers edges running either way. It is
                // strict on both sides, so a vertical edge is never divided by its zero width. For
                // an edge from (10, 0) to (14, 8), column 11 gives 0 + 8 * 1 / 4 = 2.
                if (ax > bx) {
                    std::swap(ax, bx);
                    std::swap(ay, by);
                }
                if (ax < column && column < bx)
                    values.push_back(static_cast<int>(std::lround(ay + (by - ay) * (column - ax) / (bx - ax))));
            }
            // Only the values this column added are sorted; those of earlier columns stay in place
            // before them.
            std::sort(values.begin() + static_cast<std::ptrdiff_t>(first), values.end());
        }
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_PerColumnYardstick)->Unit(benchmark::kMillisecond);

void BM_PoolLoan(benchmark::State& state)
{
    TheHost();
    std::vector<CComPtr<ICoordPair>> held(19);  // 20 pairs in the pool, the last one free
    for (auto& pair : held)
        DllGetCoordPair(&pair, __FILE__, __LINE__);
    for (auto _ : state) {
        // The pair is released at the end of each iteration, so the time covers taking it and
        // giving it back, with the other 19 still held. The creating yardstick likewise includes
        // the release.
        CComPtr<ICoordPair> pair;
        DllGetCoordPair(&pair, __FILE__, __LINE__);
        benchmark::DoNotOptimize(pair.p);
    }
}
BENCHMARK(BM_PoolLoan);

void BM_CreatePairYardstick(benchmark::State& state)
{
    TheHost();
    for (auto _ : state) {
        CComPtr<ICoordPair> pair;
        pair.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER);
        benchmark::DoNotOptimize(pair.p);
    }
}
BENCHMARK(BM_CreatePairYardstick);

// ---- clipping to a rectangle -----------------------------------------------------------------

constexpr double kClipLow = 30, kClipHigh = 70;  // the window, in millimetres

void BM_ClipWithRectanglePolygon(benchmark::State& state)
{
    static Star star(1000, 10);
    CComPtr<ICoordPair> low, high;
    DllGetCoordPairSetRes(&low, __FILE__, __LINE__, 10, 10);
    DllGetCoordPairSetRes(&high, __FILE__, __LINE__, 10, 10);
    low->SetMM(kClipLow, kClipLow);
    high->SetMM(kClipHigh, kClipHigh);
    // One result polygon takes the output of every iteration, so creating it is not timed. The
    // point count read after the loop is that of the last clip.
    CComPtr<ICoordPolygon> result;
    result.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER);
    for (auto _ : state) {
        if (star.polygon->ClipWithRectanglePolygon(low, high, result) != S_OK)
            state.SkipWithError("ClipWithRectanglePolygon failed");
    }
    int points = 0;
    result->GetNrOfPoints(&points);
    state.counters["points"] = points;
}
BENCHMARK(BM_ClipWithRectanglePolygon);

// Liang-Barsky polygon clipping with turning vertices, per axis, into a vector of (x, y).
void ClipLoop(const std::vector<double>& x, const std::vector<double>& y, double low, double high,
              std::vector<double>& out)
{
    // Works as infinity: an axis on which the edge does not move must not limit it while the point
    // lies within the window, and must rule it out otherwise.
    constexpr double kInf = 10000000.0;
    out.clear();
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = i + 1 < n ? i + 1 : 0;
        const double p[2] = {x[i], y[i]};
        const double d[2] = {x[j] - x[i], y[j] - y[i]};
        double in[2], exit[2], tIn[2], tOut[2];
        for (int a = 0; a < 2; ++a) {
            // For each axis, the edge p + t * d comes in over one side of the window at tIn and
            // leaves over the other at tOut. A point beyond high on an axis without movement
            // counts as forward, so that exit is the side it lies on and any corner pushed below
            // is on that side.
            const bool forward = d[a] > 0 || (d[a] == 0 && p[a] > high);
            in[a] = forward ? low : high;
            exit[a] = forward ? high : low;
            tOut[a] = d[a] != 0 ? (exit[a] - p[a]) / d[a] : (low <= p[a] && p[a] <= high ? kInf : -kInf);
            tIn[a] = d[a] != 0 ? (in[a] - p[a]) / d[a] : -kInf;
        }
        const double firstOut = std::min(tOut[0], tOut[1]), lastOut = std::max(tOut[0], tOut[1]);
        // Both exits lie at or behind the start of the edge, so it adds neither a point nor a
        // corner.
        if (!(lastOut > 0))
            continue;
        const double lastIn = std::max(tIn[0], tIn[1]);
        auto push = [&out](double px, double py) {
            out.push_back(px);
            out.push_back(py);
        };
        // The line leaves one axis before it enters the other and so misses the window, but it may
        // pass round a corner that the result needs. From (50, 0) to (90, 40) with the window 30
        // to 70, x is left at t = 0.5 and y entered at 0.75, which pushes (70, 30).
        if (firstOut < lastIn) {
            if (0 < firstOut && firstOut <= 1)
                tIn[0] < tIn[1] ? push(exit[0], in[1]) : push(in[0], exit[1]);
        } else if (0 < firstOut && lastIn <= 1) {
            // Part of the edge is visible. The start point is never pushed here, since the edge
            // before has already pushed it as its end; only a real entry, the end point or the
            // exit is added.
            if (0 < lastIn)
                tIn[0] > tIn[1] ? push(in[0], p[1] + tIn[0] * d[1]) : push(p[0] + tIn[1] * d[0], in[1]);
            if (firstOut < 1)
                tOut[0] < tOut[1] ? push(exit[0], p[1] + tOut[0] * d[1]) : push(p[0] + tOut[1] * d[0], exit[1]);
            else
                push(x[j], y[j]);
        }
        // The edge gets beyond both exit sides, so the corner between them is added for the
        // outline to turn there. From (50, 50) to (90, 80) the exit (70, 65) comes first, then the
        // corner (70, 70).
        if (0 < lastOut && lastOut <= 1)
            push(exit[0], exit[1]);
    }
}

void BM_ClipYardstick(benchmark::State& state)
{
    static Star star(1000, 10);
    // Kept across iterations: ClipLoop clears it, which leaves its capacity, so later rounds do
    // not allocate.
    std::vector<double> out;
    for (auto _ : state) {
        ClipLoop(star.x, star.y, kClipLow, kClipHigh, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(out.size() / 2);
}
BENCHMARK(BM_ClipYardstick);

void BM_BoostIntersectionReported(benchmark::State& state)
{
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<double>;
    static Star star(1000, 10);
    bg::model::polygon<Point, false> polygon;  // counter-clockwise, as the star runs
    for (size_t i = 0; i < star.x.size(); ++i)
        bg::append(polygon.outer(), Point(star.x[i], star.y[i]));
    // Closes the ring by repeating its first point, as this polygon type expects.
    bg::correct(polygon);
    const bg::model::box<Point> box(Point(kClipLow, kClipLow), Point(kClipHigh, kClipHigh));
    std::vector<bg::model::polygon<Point, false>> out;
    for (auto _ : state) {
        out.clear();
        bg::intersection(polygon, box, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the first resulting piece only, with its closing point, so the figure is one above
    // the number of distinct vertices.
    state.counters["points"] = out.empty() ? 0.0 : static_cast<double>(out[0].outer().size());
}
BENCHMARK(BM_BoostIntersectionReported);

// ---- Optimize --------------------------------------------------------------------------------

constexpr int kLinePoints = 100000;
// In millimetres. The noise lets two points differ in y by at most 0.08, well below this.
constexpr double kTolerance = 0.25;

// A line along x with noise in y, in millimetres.
struct NoisyLine {
    std::vector<double> x, y;
    NoisyLine()
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> noise(-0.04, 0.04);
        for (int i = 0; i < kLinePoints; ++i) {
            x.push_back(0.1 * i);
            y.push_back(noise(rng));
        }
    }
};

const NoisyLine& Line()
{
    static NoisyLine line;
    return line;
}

// Optimize's rule over plain arrays: its passes and the points left.
int OptimizePasses(std::vector<double> x, std::vector<double> y, double tolerance, int* left)
{
    int passes = 0;
    bool removed = true;
    while (removed && x.size() >= 3) {
        removed = false;
        ++passes;
        // The arrays are compacted in place: w stays below r, so no unread point is overwritten. r
        // grows by at most two while two points remain, so the unsigned x.size() - r cannot wrap.
        size_t w = 0, r = 1;  // x[0..w] kept so far; x[r..] not yet looked at
        while (x.size() - r >= 2) {
            const double x0 = x[w], y0 = y[w], x1 = x[r], y1 = y[r], x2 = x[r + 1], y2 = y[r + 1];
            bool drop = x0 == x1 && y0 == y1;
            // Equal directions from the next point to the middle one and on to the kept one mean
            // that the middle one adds nothing. The comparison is exact; everything else goes to
            // the tolerance.
            if (!drop)
                drop = std::atan2(y0 - y1, x0 - x1) == std::atan2(y1 - y2, x1 - x2);
            if (!drop) {
                const double theta = std::atan2(y0 - y2, x0 - x2);
                drop = CalcDist(x1, y1, x0, y0, theta, std::sin(theta), std::cos(theta)) < tolerance;
            }
            if (drop) {
                ++r;
                removed = true;
                // At the start of a pass the point after a dropped one is kept untested and
                // becomes the new anchor; later drops leave the anchor where it is. Five points
                // near a line, p0 to p4, become p0, p2, p4 in the first pass and p0, p4 in the
                // second.
                if (w == 0) {
                    x[++w] = x[r];
                    y[w] = y[r++];
                }
            } else {
                x[++w] = x[r];
                y[w] = y[r++];
            }
        }
        // The last point has no successor to be tested with and is always kept.
        while (r < x.size()) {
            x[++w] = x[r];
            y[w] = y[r++];
        }
        x.resize(w + 1);
        y.resize(w + 1);
    }
    *left = static_cast<int>(x.size());
    return passes;
}

void BM_Optimize(benchmark::State& state)
{
    TheHost();
    NoisyLine line = Line();
    CComPtr<ICoordPolygon> polygon;
    polygon.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER);
    int left = 0;
    for (auto _ : state) {
        // Optimize shortens the polygon, so every iteration needs the full line again; loading it
        // is kept out of the time.
        state.PauseTiming();
        polygon->SetPointBuffersMM(line.x.data(), line.y.data(), kLinePoints, RoundMode_None, 10, 10);
        state.ResumeTiming();
        polygon->Optimize(kTolerance, &left);
    }
    int expected = 0;
    state.counters["passes"] = OptimizePasses(Line().x, Line().y, kTolerance, &expected);
    state.counters["points"] = left;
    // Only the number of points left is compared. The rule never leaves fewer than two, so a call
    // that leaves the count at its initial 0 is caught as well.
    if (left != expected)
        state.SkipWithError("Optimize and its plain rule disagree");
}
BENCHMARK(BM_Optimize)->Unit(benchmark::kMillisecond);

void BM_CalcDistSweepYardstick(benchmark::State& state)
{
    const NoisyLine& line = Line();
    for (auto _ : state) {
        double sum = 0;
        // Does the trigonometry and the CalcDist call for each of the 99,998 neighbouring triples
        // and drops nothing. The sum keeps the calls from being optimised away.
        for (int i = 0; i + 2 < kLinePoints; ++i) {
            const double x0 = line.x[i], y0 = line.y[i], x2 = line.x[i + 2], y2 = line.y[i + 2];
            const double theta = std::atan2(y0 - y2, x0 - x2);
            sum += CalcDist(line.x[i + 1], line.y[i + 1], x0, y0, theta, std::sin(theta), std::cos(theta));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CalcDistSweepYardstick)->Unit(benchmark::kMillisecond);

}  // namespace
