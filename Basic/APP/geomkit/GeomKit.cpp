#include "Basic/APP/geomkit/GeomKit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SimpleZoneMoverItf.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"
#include "platform/mfc/Exception.h"

namespace {

[[noreturn]] void Throw(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// ---- Spline ------------------------------------------------------------------------------------

// A point array of the task allocator, freed on every path.
struct TaskMemDoubles {
    double* values = nullptr;
    TaskMemDoubles() = default;
    TaskMemDoubles(const TaskMemDoubles&) = delete;
    TaskMemDoubles& operator=(const TaskMemDoubles&) = delete;
    ~TaskMemDoubles() { CoTaskMemFree(values); }
};

// The coefficients of one coordinate's natural cubic spline, indexed by knot.
struct SplineAxis {
    std::vector<double> b, c, d;
};

// Solves the natural spline through a[0 .. m] over the parameter steps h[0 .. m-1] (m >= 2).
// The scratch tables are the caller's, sized m + 1, so that both axes share one allocation.
void SolveAxis(const std::vector<double>& a, const std::vector<double>& h, int m, SplineAxis& axis,
               std::vector<double>& diag, std::vector<double>& alpha, std::vector<double>& l,
               std::vector<double>& mu, std::vector<double>& z)
{
    for (int i = 1; i <= m - 1; ++i) {
        diag[i] = 2 * (h[i - 1] + h[i]);
        alpha[i] = 3 * ((a[i + 1] - a[i]) / h[i] - (a[i] - a[i - 1]) / h[i - 1]);
    }
    l[1] = diag[1];
    for (int i = 2; i <= m - 1; ++i) {
        mu[i] = h[i - 1] / l[i - 1];
        l[i] = diag[i] - mu[i] * h[i - 1];
    }
    z[1] = alpha[1] / l[1];
    for (int i = 2; i <= m - 1; ++i)
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    axis.c[0] = 0;
    axis.c[m] = 0;
    axis.c[m - 1] = z[m - 1];
    for (int j = m - 2; j >= 1; --j)
        axis.c[j] = z[j] - mu[j + 1] * axis.c[j + 1];
    for (int j = 0; j <= m - 1; ++j) {
        axis.b[j] = (a[j + 1] - a[j]) / h[j] - h[j] * (2 * axis.c[j] + axis.c[j + 1]) * 0.3333333333333333;
        axis.d[j] = (axis.c[j + 1] - axis.c[j]) / (3 * h[j]);
    }
}

// One piece of the sampled spline: its start parameter and the coefficients of x and y.
struct Piece {
    double start;
    double ax, bx, cx, dx;
    double ay, by, cy, dy;

    double X(double tau) const
    {
        const double u = tau - start;
        return ax + bx * u + cx * u * u + dx * u * u * u;
    }
    double Y(double tau) const
    {
        const double u = tau - start;
        return ay + by * u + cy * u * u + dy * u * u * u;
    }
};

struct Scan {
    bool hit;        // a sample lies beyond the threshold, at `tau`
    double tau;      // the hit, or the first parameter past the limit
    double lastTau;  // without a hit: the last parameter sampled
};

// Steps the parameter from `tau` by `step` (accumulated) while it is <= `limit`, up to the first
// sample more than `threshold` (in |dx| + |dy|) from (px, py). Kept free of calls, so that the
// sampling loop runs in registers.
Scan ScanPiece(const Piece& piece, double tau, double step, double limit, double px, double py, double threshold)
{
    double lastTau = tau;
    for (; tau <= limit; tau += step) {
        if (std::fabs(piece.X(tau) - px) + std::fabs(piece.Y(tau) - py) > threshold)
            return {true, tau, lastTau};
        lastTau = tau;
    }
    return {false, tau, lastTau};
}

void SplineBody(ICoordPolygon* source, unsigned char closed, ICoordPolygon* target)
{
    if (!source || !target)
        Throw(OMBRA_E_NULLPOINTER, __LINE__);
    double resX = 0, resY = 0;
    _ERoundMode roundMode = RoundMode_None;
    int count = 0;
    ThrowIfFailed(source->GetResX(&resX), source);
    ThrowIfFailed(source->GetResY(&resY), source);
    ThrowIfFailed(source->GetRoundMode(&roundMode), source);
    ThrowIfFailed(source->GetNrOfPoints(&count), source);
    TaskMemDoubles bufferX, bufferY;
    if (count > 0) {
        unsigned int sizeX = 0, sizeY = 0;
        ThrowIfFailed(source->GetPointBufferMMX(&sizeX, &bufferX.values), source);
        ThrowIfFailed(source->GetPointBufferMMY(&sizeY, &bufferY.values), source);
        // Read no further than the shorter of the point count and the two buffers.
        unsigned int usable = std::min({static_cast<unsigned int>(count), sizeX, sizeY});
        if (!bufferX.values || !bufferY.values)
            usable = 0;
        count = static_cast<int>(usable);
    }

    const double threshold = 1 / resX + 1 / resY;
    CComPtr<ICoordPair> pair;
    DllGetCoordPairSetRes(&pair, __FILE__, __LINE__, resX, resY);

    // A source without points leaves nothing to interpolate: the target is emptied and takes
    // the source's settings.
    ThrowIfFailed(target->RemoveAllPoints(), target);
    ThrowIfFailed(target->SetRes(resX, resY), target);
    ThrowIfFailed(target->SetRoundMode(roundMode), target);
    if (count == 0)
        return;

    // The tables are sized from the point count on the heap, so that no input size can overrun
    // them and a long polygon cannot exhaust the calling thread's stack.
    const int n = count;
    const int m = n + 1;
    const size_t knots = static_cast<size_t>(m) + 1;
    std::vector<double> X(knots), Y(knots);
    for (int i = 0; i < n; ++i) {
        X[i + 1] = bufferX.values[i];
        Y[i + 1] = bufferY.values[i];
    }
    if (closed) {
        X[0] = X[n];
        Y[0] = Y[n];
        X[m] = X[1];
        Y[m] = Y[1];
    } else {
        X[0] = X[1];
        Y[0] = Y[1];
        X[m] = X[n];
        Y[m] = Y[n];
    }
    std::vector<double> t(knots), h(knots);
    t[0] = 2.345;
    for (int i = 1; i <= m; ++i)
        t[i] = t[i - 1] + 1.1109999999999998 / m;
    for (int i = 0; i <= m - 1; ++i)
        h[i] = t[i + 1] - t[i];

    SplineAxis axisX{std::vector<double>(knots), std::vector<double>(knots), std::vector<double>(knots)};
    SplineAxis axisY{std::vector<double>(knots), std::vector<double>(knots), std::vector<double>(knots)};
    {
        std::vector<double> diag(knots), alpha(knots), l(knots), mu(knots), z(knots);
        SolveAxis(Y, h, m, axisY, diag, alpha, l, mu, z);
        SolveAxis(X, h, m, axisX, diag, alpha, l, mu, z);
    }

    double lastX = 0, lastY = 0;  // the last added point as the pair reports it
    auto add = [&](double x, double y) {
        ThrowIfFailed(pair->SetMM(x, y), pair);
        ThrowIfFailed(target->AddPoint(pair), target);
        ThrowIfFailed(pair->GetXMM(&lastX), pair);
        ThrowIfFailed(pair->GetYMM(&lastY), pair);
    };
    bool sampled = false, lastAdded = false;
    Piece last{};
    double lastTau = 0;
    for (int i = 1; i <= m - 2; ++i) {
        const Piece piece{t[i], X[i], axisX.b[i], axisX.c[i], axisX.d[i], Y[i], axisY.b[i], axisY.c[i], axisY.d[i]};
        const double step = (t[i + 1] - t[i]) * 0.01;
        const double limit = t[i + 1] + step;
        double tau = t[i];
        if (!sampled && tau <= limit) {
            add(piece.X(tau), piece.Y(tau));
            sampled = true;
            lastAdded = true;
            last = piece;
            lastTau = tau;
            tau += step;
        }
        while (tau <= limit) {
            const Scan scan = ScanPiece(piece, tau, step, limit, lastX, lastY, threshold);
            last = piece;
            if (scan.hit) {
                add(piece.X(scan.tau), piece.Y(scan.tau));
                lastAdded = true;
                lastTau = scan.tau;
                tau = scan.tau + step;
            } else {
                lastAdded = false;
                lastTau = scan.lastTau;
                tau = scan.tau;
            }
        }
    }
    if (!sampled)
        add(X[m], Y[m]);
    else if (!lastAdded)
        add(last.X(lastTau), last.Y(lastTau));
}

// ---- Line search -------------------------------------------------------------------------------

constexpr int32_t kUnvisited = 0x7F7F7F7F;
constexpr DWORD kTraced = 0xFFFFFFFF;

// Neighbour codes: 0 right, 1 left, 2 below, 3 above, 4 right below, 5 left above, 6 left
// below, 7 right above.
constexpr int kStepX[8] = {1, -1, 0, 0, 1, -1, -1, 1};
constexpr int kStepY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
// The trace tries the neighbours in this order.
constexpr int kTraceOrder[8] = {0, 1, 2, 3, 5, 4, 6, 7};

// The two zones, each addressed through its own pitch.
struct Zones {
    DWORD* image;
    size_t imagePitch;
    DWORD* work;
    size_t workPitch;
    int width, height;

    DWORD& Image(int x, int y) const { return image[static_cast<size_t>(y) * imagePitch + static_cast<size_t>(x)]; }
    int32_t Mark(int x, int y) const
    {
        return static_cast<int32_t>(work[static_cast<size_t>(y) * workPitch + static_cast<size_t>(x)]);
    }
    void SetMark(int x, int y, int32_t mark) const
    {
        work[static_cast<size_t>(y) * workPitch + static_cast<size_t>(x)] = static_cast<DWORD>(mark);
    }
    // Search and trace keep to one region, one pixel inside the border, so that every
    // neighbour they read lies inside the zone.
    bool Inside(int x, int y) const { return x >= 1 && x <= width - 2 && y >= 1 && y <= height - 2; }
    CPoint Clamped(CPoint p) const
    {
        return CPoint(std::clamp<int>(p.x, 1, width - 2), std::clamp<int>(p.y, 1, height - 2));
    }
};

// The base of a zone and its pitch, checked to hold width x height elements.
DWORD* ZoneBase(ISimpleZoneMover* zone, unsigned int width, unsigned int height, size_t& pitch)
{
    DWORD* base = nullptr;
    unsigned int reported = 0;
    ThrowIfFailed(zone->GetZonePointer(0, 0, &base, &reported), zone);
    if (!base || reported < width)
        Throw(6, __LINE__);
    // The last element must lie where the pitch says, or the rows are not what the search
    // addresses.
    DWORD* last = nullptr;
    unsigned int lastPitch = 0;
    if (FAILED(zone->GetZonePointer(width - 1, height - 1, &last, &lastPitch)) || lastPitch != reported
        || last != base + static_cast<size_t>(height - 1) * reported + (width - 1))
        Throw(6, __LINE__);
    pitch = reported;
    return base;
}

int64_t ColourDistanceSquared(DWORD a, DWORD b)
{
    int64_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t d = static_cast<int64_t>((a >> shift) & 0xFF) - static_cast<int64_t>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

struct Candidate {
    int score;
    int code;
};

// One search run at tolerance `tolerance`; gives the visited pixel closest to the end (the end
// itself when no pixel was scored).
CPoint Search(const Zones& zones, CPoint start, CPoint end, int64_t tolerance, std::vector<int>& stack)
{
    start = zones.Clamped(start);
    const double angle = std::atan2(static_cast<double>(end.y - start.y), static_cast<double>(end.x - start.x));
    const double sinAngle = std::sin(angle);
    const double cosAngle = std::cos(angle);
    const size_t limit = static_cast<size_t>(zones.width) * static_cast<size_t>(zones.height) / 20;
    const int64_t toleranceSquared = tolerance * tolerance;
    CPoint reported = end;
    int64_t best = std::numeric_limits<int32_t>::max();

    stack.clear();
    stack.push_back(start.x);
    stack.push_back(start.y);
    int x = start.x, y = start.y;
    while (!stack.empty() && stack.size() <= limit) {
        const DWORD pixel = zones.Image(x, y);
        if (zones.Mark(x, y) == kUnvisited)
            zones.SetMark(x, y, static_cast<int32_t>(stack.size()) - 2);
        if (x == end.x && y == end.y)
            break;

        Candidate candidates[8];
        for (int code = 0; code < 8; ++code) {
            const double score = CalcDist(x + kStepX[code], y + kStepY[code], end.x, end.y, angle, sinAngle, cosAngle);
            candidates[code] = {static_cast<int>(score), code};
        }
        std::sort(std::begin(candidates), std::end(candidates), [](const Candidate& a, const Candidate& b) {
            return a.score != b.score ? a.score < b.score : a.code < b.code;
        });

        const int64_t ex = static_cast<int64_t>(x) - end.x, ey = static_cast<int64_t>(y) - end.y;
        if (ex * ex + ey * ey < best) {
            best = ex * ex + ey * ey;
            reported = CPoint(x, y);
        }

        bool moved = false;
        for (const Candidate& candidate : candidates) {
            const int nx = x + kStepX[candidate.code], ny = y + kStepY[candidate.code];
            if (!zones.Inside(nx, ny) || ColourDistanceSquared(pixel, zones.Image(nx, ny)) >= toleranceSquared
                || zones.Mark(nx, ny) != kUnvisited)
                continue;
            stack.push_back(x);
            stack.push_back(y);
            x = nx;
            y = ny;
            moved = true;
            break;
        }
        if (!moved) {
            y = stack.back();
            stack.pop_back();
            x = stack.back();
            stack.pop_back();
        }
    }
    return reported;
}

// Traces from `from` down the marks to the start pixel (mark 0) into `line`, painting the
// pixels into the image zone.
void Trace(const Zones& zones, CPoint from, ICoordPolygon* line)
{
    CComPtr<ICoordPair> pair;
    ThrowIfFailedChecked(CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER, IID_ICoordPair,
                                          reinterpret_cast<void**>(&pair)),
                         pair);
    ThrowIfFailed(line->RemoveAllPoints(), line);
    CPoint at = zones.Clamped(from);
    for (;;) {
        const int32_t mark = zones.Mark(at.x, at.y);
        zones.Image(at.x, at.y) = kTraced;
        ThrowIfFailed(pair->SetFP(at.x, at.y), pair);
        ThrowIfFailed(line->AddPoint(pair), line);
        if (mark == 0)
            break;
        // Only a strictly lower mark is a step towards the start: the marks fall along every
        // path, so the trace ends even where a neighbour holds no sound continuation (or the
        // marks were never written by a search).
        int32_t lowest = mark;
        CPoint next = at;
        for (int code : kTraceOrder) {
            const int nx = at.x + kStepX[code], ny = at.y + kStepY[code];
            if (zones.Inside(nx, ny) && zones.Mark(nx, ny) < lowest) {
                lowest = zones.Mark(nx, ny);
                next = CPoint(nx, ny);
            }
        }
        if (lowest == mark)
            break;
        at = next;
    }
}

}  // namespace

double CalcDist(double x1, double y1, double x2, double y2, double angle, double sinAngle, double cosAngle)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double projection = length * std::cos(std::atan2(dy, dx) - angle);
    const double px = (x2 - projection * cosAngle) - x1;
    const double py = (y2 - projection * sinAngle) - y1;
    return length + std::sqrt(px * px + py * py);
}

void GetSpline(ICoordPolygon* source, unsigned char closed, ICoordPolygon* target)
{
    try {
        SplineBody(source, closed, target);
    } catch (COmbraException*) {
        throw;
    } catch (CMemoryException* memory) {
        memory->Delete();
        Throw(OMBRA_E_OUTOFMEMORY, __LINE__);
    } catch (const std::bad_alloc&) {
        Throw(OMBRA_E_OUTOFMEMORY, __LINE__);
    } catch (CException* other) {
        other->Delete();
        Throw(3, __LINE__);
    } catch (...) {
        Throw(3, __LINE__);
    }
}

bool FindShortestLine(ISimpleZoneMover* image, ISimpleZoneMover* work, unsigned int width, unsigned int height,
                      const CPoint& start, const CPoint& end, int maxTolerance, ICoordPolygon* line)
{
    if (!image || !work || !line)
        Throw(OMBRA_E_NULLPOINTER, __LINE__);
    // A zone narrower or lower than three pixels has no inner region to search.
    if (width < 3 || height < 3 || width > static_cast<unsigned int>(std::numeric_limits<int>::max())
        || height > static_cast<unsigned int>(std::numeric_limits<int>::max()))
        Throw(6, __LINE__);
    Zones zones{};
    zones.image = ZoneBase(image, width, height, zones.imagePitch);
    zones.work = ZoneBase(work, width, height, zones.workPitch);
    zones.width = static_cast<int>(width);
    zones.height = static_cast<int>(height);

    CPoint from = end;
    if (maxTolerance > 1) {
        std::vector<int> stack;
        int64_t tolerance = 1;
        do {
            ThrowIfFailed(work->FillZone(static_cast<DWORD>(kUnvisited)), work);
            from = Search(zones, start, end, tolerance, stack);
            const bool endInZone = end.x >= 0 && end.x < zones.width && end.y >= 0 && end.y < zones.height;
            if (endInZone && zones.Mark(end.x, end.y) != kUnvisited)
                break;
            tolerance += 10;
        } while (tolerance < maxTolerance);
    }
    Trace(zones, from, line);
    return true;
}
