#include "platform/maskdraw/detail/PixelPolygon.h"

#include "Includes/OmbraException.h"
#include "platform/com/TaskMem.h"

namespace maskdraw {

namespace {

// A task-allocated buffer of the polygon, freed at the end of the scope.
struct TaskBuffer {
    double* values = nullptr;
    ~TaskBuffer() { CoTaskMemFree(values); }
};

}  // namespace

void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

std::vector<PixelPoint> PlacedPoints(ICoordPolygon* polygon, int x, int y)
{
    if (!polygon)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    int count = 0;
    ThrowIfFailed(polygon->GetNrOfPoints(&count), polygon);
    if (count <= 0)
        return {};
    double resX = 1.0, resY = 1.0;
    ThrowIfFailed(polygon->GetResX(&resX), polygon);
    ThrowIfFailed(polygon->GetResY(&resY), polygon);
    TaskBuffer xs, ys;
    unsigned int nx = 0, ny = 0;
    ThrowIfFailed(polygon->GetPointBufferMMX(&nx, &xs.values), polygon);
    ThrowIfFailed(polygon->GetPointBufferMMY(&ny, &ys.values), polygon);
    // The buffers are the polygon's: only the points both of them hold are read.
    const unsigned int n = nx < ny ? nx : ny;
    std::vector<PixelPoint> points;
    points.reserve(n);
    for (unsigned int i = 0; i < n; ++i)
        points.push_back({xs.values[i] * resX + x, ys.values[i] * resY + y});
    return points;
}

}  // namespace maskdraw
