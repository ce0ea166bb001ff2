// Helpers of the CoordUnit tests: objects made by CLSID from the registered module, polygons from
// millimetre lists, and the error number of an object's last record.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Includes/CoordItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/OmbraItf.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"

namespace coordtest {

// Builds coordinates, pairs and polygons for the tests and reads polygons back into plain structs.
// Creation goes through Make, and the builders and readers check each call with EXPECT, so a
// failure is recorded while the test runs on.
struct PointMM {
    double x, y;
};

// A failed creation is reported but still returns a null pointer, which the caller would then use.
template <class Itf>
CComPtr<Itf> Make(REFCLSID clsid)
{
    CComPtr<Itf> made;
    EXPECT_EQ(made.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    return made;
}

inline CComPtr<ICoordinate> NewCoordinate() { return Make<ICoordinate>(CLSID_Coordinate); }
inline CComPtr<ICoordPair> NewPair() { return Make<ICoordPair>(CLSID_CoordPair); }
inline CComPtr<ICoordPolygon> NewPolygon() { return Make<ICoordPolygon>(CLSID_CoordPolygon); }

// The resolution goes in first, because pixels are computed with the one in force: in a mode that
// snaps to pixels, 0.3 mm set at 1 pixel per millimetre would already have become 0.
inline CComPtr<ICoordPair> Pair(double x, double y, double res = 1.0)
{
    CComPtr<ICoordPair> pair = NewPair();
    EXPECT_EQ(pair->SetRes(res, res), S_OK);
    EXPECT_EQ(pair->SetMM(x, y), S_OK);
    return pair;
}

inline CComPtr<ICoordPolygon> Polygon(const std::vector<PointMM>& points, double res = 1.0,
                                      _ERoundMode mode = RoundMode_FP)
{
    CComPtr<ICoordPolygon> polygon = NewPolygon();
    std::vector<double> x, y;
    for (const PointMM& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    EXPECT_EQ(polygon->SetPointBuffersMM(x.data(), y.data(), static_cast<unsigned int>(points.size()), mode, res, res),
              S_OK);
    return polygon;
}

inline std::vector<PointMM> PointsMM(ICoordPolygon* polygon)
{
    // Starting at 0 makes a failed count give an empty list.
    int n = 0;
    EXPECT_EQ(polygon->GetNrOfPoints(&n), S_OK);
    std::vector<PointMM> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(polygon->GetPointMM(i, &points[i].x, &points[i].y), S_OK);
    return points;
}

struct PointFP {
    int x, y;
    // Lets whole lists of pixel points be compared with one EXPECT_EQ.
    bool operator==(const PointFP&) const = default;
};

inline std::vector<PointFP> PointsFP(ICoordPolygon* polygon)
{
    int n = 0;
    EXPECT_EQ(polygon->GetNrOfPoints(&n), S_OK);
    std::vector<PointFP> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(polygon->GetPointFP(i, &points[i].x, &points[i].y), S_OK);
    return points;
}

// The error number of the object's record (0: none).
inline int ErrorOf(IUnknown* object)
{
    // An object without ITDError, or one whose GetError fails, also gives 0.
    CComQIPtr<ITDError> error(object);
    int number = 0;
    if (!error || FAILED(error->GetError(&number)))
        return 0;
    return number;
}

// A task-allocator int buffer that is freed at the end of the scope.
struct TaskBuffer {
    int* p = nullptr;
    int capacity = 0;
    ~TaskBuffer() { CoTaskMemFree(p); }
    // Copies the half-open range from start to start + count, which must lie within what was
    // written.
    std::vector<int> Values(int start, int count) const { return std::vector<int>(p + start, p + start + count); }
};

}  // namespace coordtest
