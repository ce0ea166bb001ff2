// The placed pixel form of a coordinate polygon that the drawing components share: its points in
// pixels (millimetres times the polygon's resolution per axis) moved by the placement, and the
// error wrapper of the components' methods. Used by one thread.
#pragma once

#include <vector>

#include "Includes/CoordPolygonItf.h"
#include "Includes/TDErrorImpl.h"

namespace maskdraw {

struct PixelPoint {
    double x;  // model line
    double y;  // position along the line
};

// The polygon's points placed at (x, y); throws COmbraException for a failed call (7 for a null
// polygon).
std::vector<PixelPoint> PlacedPoints(ICoordPolygon* polygon, int x, int y);

// The component's source name in error records.
inline constexpr const char* kSource = "MaskDraw";

[[noreturn]] void Raise(int error, int line);

}  // namespace maskdraw
