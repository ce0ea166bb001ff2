/*
 * Keeps polygon points in memory as millimetres plus whole pixels, and registers class objects
 * through which COM creates such polygons and pairs. Points enter by AddPoint or
 * SetPointBuffersMM, which compute the pixels with the resolutions of that moment; MoveToOrigin
 * recomputes both forms. SetRes and SetRoundMode leave stored points alone, so they belong before
 * the points are added.
 */
#include "testing/fwhost/FakeCoordPolygon.h"

#include <algorithm>
#include <cstring>

#include "Includes/SaturatingCast.h"
#include "platform/com/TaskMem.h"

CComPtr<ICoordPolygon> FakeCoordPolygon::Make()
{
    CComObject<FakeCoordPolygon>* made = nullptr;
    CComObject<FakeCoordPolygon>::CreateInstance(&made);
    return CComPtr<ICoordPolygon>(made);
}

HRESULT FakeCoordPolygon::Bad(int line)
{
    SetError(4500, line, "FakeCoordPolygon.cpp");
    return E_FAIL;
}

// Gives the millimetres to keep for a coordinate already rounded to pixel fp. For 1.23 mm at
// resolution 10, fp is 12: RoundMode_FP keeps 1.2, RoundMode_CenterFP 1.25, other modes 1.23.
double FakeCoordPolygon::StoredMM(int fp, double mm, double res) const
{
    switch (roundMode_) {
    case RoundMode_FP: return fp / res;
    case RoundMode_CenterFP: return fp / res + 0.5 / res;
    default: return mm;
    }
}

HRESULT FakeCoordPolygon::AddPoint(ICoordPair* u_pNew)
{
    if (!u_pNew)
        return E_POINTER;
    double x = 0, y = 0;
    // Both coordinates are read before a point is stored, so a failed read leaves the polygon as
    // it was.
    HRESULT hr = u_pNew->GetXMM(&x);
    if (SUCCEEDED(hr))
        hr = u_pNew->GetYMM(&y);
    if (FAILED(hr))
        return hr;
    Point point;
    point.xFP = RoundTo<int32_t>(x * resX_);
    point.yFP = RoundTo<int32_t>(y * resY_);
    point.xMM = StoredMM(point.xFP, x, resX_);
    point.yMM = StoredMM(point.yFP, y, resY_);
    points_.push_back(point);
    return S_OK;
}

HRESULT FakeCoordPolygon::CopyTo(ICoordPolygon* u_ppIDest)
{
    if (!u_ppIDest)
        return E_POINTER;
    if (points_.empty())
        return S_OK;
    // These copies also let a polygon be copied to itself, since SetPointBuffersMM clears points_
    // before it reads the arrays.
    std::vector<double> xs, ys;
    for (const Point& point : points_) {
        xs.push_back(point.xMM);
        ys.push_back(point.yMM);
    }
    return u_ppIDest->SetPointBuffersMM(xs.data(), ys.data(), static_cast<unsigned int>(points_.size()), roundMode_,
                                        resX_, resY_);
}

HRESULT FakeCoordPolygon::MoveToOrigin()
{
    if (points_.empty())
        return S_OK;
    // With RoundMode_None at resolution 10, x values 1.23 and 2.58 give the corner 1.2; the points
    // become 0.03 and 1.38 mm, pixels 0 and 14. The lowest point need not land exactly on zero.
    double minX = points_[0].xMM, minY = points_[0].yMM;
    for (const Point& point : points_) {
        minX = std::min(minX, point.xMM);
        minY = std::min(minY, point.yMM);
    }
    // The corner is held in a pair of the pixel rounding mode: its millimetres are whole pixels.
    const double cornerX = RoundTo<int32_t>(minX * resX_) / resX_;
    const double cornerY = RoundTo<int32_t>(minY * resY_) / resY_;
    for (Point& point : points_) {
        const double x = point.xMM - cornerX, y = point.yMM - cornerY;
        // Takes off the half pixel that StoredMM adds: 3.5 at resolution 1 gives pixel 3, which
        // StoredMM turns back into 3.5.
        const double lowered = roundMode_ == RoundMode_CenterFP ? 0.5 : 0.0;
        point.xFP = RoundTo<int32_t>(x * resX_ - lowered);
        point.yFP = RoundTo<int32_t>(y * resY_ - lowered);
        point.xMM = StoredMM(point.xFP, x, resX_);
        point.yMM = StoredMM(point.yFP, y, resY_);
    }
    return S_OK;
}

HRESULT FakeCoordPolygon::RemoveAllPoints()
{
    points_.clear();
    return S_OK;
}

HRESULT FakeCoordPolygon::GetNrOfPoints(int* u_pinGetNr)
{
    if (!u_pinGetNr)
        return E_POINTER;
    *u_pinGetNr = static_cast<int>(points_.size());
    return S_OK;
}

HRESULT FakeCoordPolygon::GetResX(double* u_pdbResX)
{
    if (!u_pdbResX)
        return E_POINTER;
    *u_pdbResX = resX_;
    return S_OK;
}

HRESULT FakeCoordPolygon::GetResY(double* u_pdbResY)
{
    if (!u_pdbResY)
        return E_POINTER;
    *u_pdbResY = resY_;
    return S_OK;
}

HRESULT FakeCoordPolygon::SetRes(double u_ResX, double u_ResY)
{
    resX_ = u_ResX;
    resY_ = u_ResY;
    return S_OK;
}

HRESULT FakeCoordPolygon::GetPointFP(int u_inNr, int* u_pinXFP, int* u_pinYFP)
{
    if (!u_pinXFP || !u_pinYFP)
        return E_POINTER;
    if (u_inNr < 0 || static_cast<size_t>(u_inNr) >= points_.size())
        return Bad(__LINE__);
    *u_pinXFP = points_[u_inNr].xFP;
    *u_pinYFP = points_[u_inNr].yFP;
    return S_OK;
}

HRESULT FakeCoordPolygon::GetPointMM(int u_inNr, double* u_pdbXMM, double* u_pdbYMM)
{
    if (!u_pdbXMM || !u_pdbYMM)
        return E_POINTER;
    if (u_inNr < 0 || static_cast<size_t>(u_inNr) >= points_.size())
        return Bad(__LINE__);
    *u_pdbXMM = points_[u_inNr].xMM;
    *u_pdbYMM = points_[u_inNr].yMM;
    return S_OK;
}

// Serves both buffer getters, with x picking the axis. The caller owns the array and frees it with
// CoTaskMemFree.
HRESULT FakeCoordPolygon::CopyOut(unsigned int* size, double** buffer, bool x)
{
    if (!size || !buffer)
        return E_POINTER;
    *size = static_cast<unsigned int>(points_.size());
    *buffer = points_.empty() ? nullptr : static_cast<double*>(CoTaskMemAlloc(points_.size() * sizeof(double)));
    // Null means either no points or a failed allocation. In the second case *size still holds the
    // count, so callers must go by the HRESULT.
    if (!*buffer) {
        SetError(1, __LINE__, "FakeCoordPolygon.cpp");
        return E_FAIL;
    }
    for (size_t i = 0; i < points_.size(); ++i)
        (*buffer)[i] = x ? points_[i].xMM : points_[i].yMM;
    return S_OK;
}

HRESULT FakeCoordPolygon::GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX)
{
    return CopyOut(u_puiBufSize, u_ppdbGetPMMX, true);
}

HRESULT FakeCoordPolygon::GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY)
{
    return CopyOut(u_puiBufSize, u_ppdbGetPMMY, false);
}

HRESULT FakeCoordPolygon::SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize,
                                            _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY)
{
    // Null arrays are accepted with a zero count, which empties the polygon but still takes over
    // the mode and resolutions.
    if (u_uiBufSize && (!u_pdbBufferMMX || !u_pdbBufferMMY))
        return E_POINTER;
    roundMode_ = u_eRoundMode;
    resX_ = u_dbResX;
    resY_ = u_dbResY;
    points_.clear();
    for (unsigned int i = 0; i < u_uiBufSize; ++i) {
        Point point;
        // The millimetres stay as given in each rounding mode: 1.23 at resolution 10 becomes pixel
        // 12 but remains 1.23, where AddPoint under RoundMode_FP would keep 1.2.
        point.xFP = RoundTo<int32_t>(u_pdbBufferMMX[i] * resX_);
        point.yFP = RoundTo<int32_t>(u_pdbBufferMMY[i] * resY_);
        point.xMM = u_pdbBufferMMX[i];
        point.yMM = u_pdbBufferMMY[i];
        points_.push_back(point);
    }
    return S_OK;
}

HRESULT FakeCoordPolygon::SetRoundMode(_ERoundMode u_RoundMode)
{
    roundMode_ = u_RoundMode;
    return S_OK;
}

HRESULT FakeCoordPolygon::GetRoundMode(_ERoundMode* u_GetRoundMode)
{
    if (!u_GetRoundMode)
        return E_POINTER;
    *u_GetRoundMode = roundMode_;
    return S_OK;
}

FakeCoordClasses::FakeCoordClasses()
{
    CComObject<FakeClassObject<FakeCoordPolygon>>* polygons = nullptr;
    CComObject<FakeClassObject<FakeCoordPolygon>>::CreateInstance(&polygons);
    // A new CComObject has no references. The member takes the first one before Register hands the
    // object to COM, where a paired AddRef and Release would otherwise destroy it.
    polygons_ = polygons;
    polygons_->Register(CLSID_CoordPolygon);
    CComObject<FakeClassObject<FakeCoordPair>>* pairs = nullptr;
    CComObject<FakeClassObject<FakeCoordPair>>::CreateInstance(&pairs);
    pairs_ = pairs;
    pairs_->Register(CLSID_CoordPair);
}

// Revoking comes before the members release their references; otherwise COM would keep offering
// the class objects after the scope ends.
FakeCoordClasses::~FakeCoordClasses()
{
    polygons_->Revoke();
    pairs_->Revoke();
}
