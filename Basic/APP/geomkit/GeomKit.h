// GeomKit: planar geometry for the drawing tools around a design, three free functions without
// state. GetSpline smooths a polygon into a natural cubic spline through its points, CalcDist is
// the distance measure that steers the line search, and FindShortestLine finds a pixel line
// between two pixels that keeps to one colour region and stays close to their straight
// connection.
//
// Failures are thrown as COmbraException pointers (the callee's record for a failing call, 6 for
// a zone the search cannot work on). Each call runs on the thread of the apartment that owns the
// objects it is given; calls on different objects may run on any threads at once.
#pragma once

#include "platform/mfc/Geometry.h"

struct ICoordPolygon;
struct ISimpleZoneMover;

// The distance from point 1 to point 2 plus the distance of point 2 from the line through point 1
// in the direction (cosAngle, sinAngle); `angle` is that direction's angle (callers pass matching
// values).
double CalcDist(double x1, double y1, double x2, double y2, double angle, double sinAngle, double cosAngle);

// Replaces the points of `target` by the sampled spline through the points of `source`, in
// millimetres, thinned to more than one pixel in x plus one in y between added points; the
// target takes the source's resolutions and rounding mode. `closed` adds the closing side to the
// spline's shape (it is not sampled). No source points empty the target; one gives that point.
// Memory exhaustion is thrown as COmbraException 1, any other fault but a COmbraException as 3.
void GetSpline(ICoordPolygon* source, unsigned char closed, ICoordPolygon* target);

// Finds a line from `start` towards `end` through the image zone, raising the colour tolerance
// from 1 by 10 below `maxTolerance` until the end is reached, with the work zone (same size) for
// its marks. Fills `line` with the pixels from the one next to the end (or the pixel closest to
// it) back to the start, and paints them 0xFFFFFFFF into the image zone. A width or height below
// 3 or a zone pitch below the width gives COmbraException 6. Returns true.
bool FindShortestLine(ISimpleZoneMover* image, ISimpleZoneMover* work, unsigned int width, unsigned int height,
                      const CPoint& start, const CPoint& end, int maxTolerance, ICoordPolygon* line);
