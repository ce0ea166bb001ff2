/*
 * Keeps the points of a polygon in four parallel arrays, pixels and millimetres for x and for y,
 * which share one index, one count and one capacity. Two resolutions, in pixels per millimetre,
 * and a round mode tie the two forms together: writes end in StorePixelX/Y, directly or through
 * StoreMMX/Y, and there the mode decides whether the millimetres are replaced by the pixel's
 * position. Transforms work on the millimetres through MapPoints, either in place or into a second
 * polygon that PrepareResult has sized first. Resolutions and mode belong before the points,
 * because SetRes converts nothing already stored. Distances, boxes and lengths are taken from the
 * millimetres too.
 */
#include "Basic/APP/coordunit/CoordPolygon.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Basic/APP/geomkit/GeomKit.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SaturatingCast.h"

namespace {

constexpr const char* kSource = "CoordPolygon";
constexpr double kPi = 3.141592653589793;
// Raised when a point number or count is out of range, and by methods that need more points than
// the polygon holds.
constexpr int kBadIndex = 4500;

// Throws a pointer to a heap object, so a handler has to catch COmbraException*, as RotatePolygon
// does. The line comes from the caller, so that a shared helper can report the place that called
// it.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// Gives an array whose elements are not initialised, so whoever raises the count over them must
// write them first. A size of zero still yields a valid, non-null array, which is why null can be
// read as a failed allocation.
template <class T>
std::unique_ptr<T[]> Allocate(long long n)
{
    T* p = new (std::nothrow) T[static_cast<size_t>(n > 0 ? n : 0)];
    if (!p)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    return std::unique_ptr<T[]>(p);
}

// Each call makes a fresh pair object, so the caller may change it freely; BoxPairs relies on this
// for its two corners.
CComPtr<ICoordPair> NewPair()
{
    CComPtr<ICoordPair> pair;
    ThrowIfFailedChecked(pair.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER), nullptr);
    return pair;
}

}  // namespace

// Variadic because the preprocessor splits a body at commas outside parentheses, as in `double x =
// 0, y = 0`; __VA_ARGS__ puts the pieces together again. The body is a lambda, so a `return;` in
// it leaves only the body, not the enclosing method directly.
#define POLY_BODY(...) OmbraMethodBody(this, kSource, __LINE__, [&] { __VA_ARGS__ })

CCoordPolygon::CCoordPolygon()
{
    // The entry gets its object before the ID is assigned, and the destructor releases the same
    // entry.
    m_idEntry.object = static_cast<ICoordPolygon*>(this);
    OmbraIdAssign(m_idEntry);
}

CCoordPolygon::~CCoordPolygon()
{
    OmbraIdRelease(m_idEntry);
}

// ---- points ------------------------------------------------------------------------------------

void CCoordPolygon::CheckIndex(int index, int line) const
{
    // The bound is the count, not the capacity: with 3 points in arrays of 10, index 3 is refused
    // although its slot exists. Methods that append must therefore raise the count before they
    // store.
    if (index < 0 || index >= m_inNrOfPoints)
        Raise(kBadIndex, line);
}

// Stores a pixel and, depending on the mode, the millimetres that go with it. At 10 pixels per
// millimetre, pixel 12 becomes 1.2 mm with RoundMode_FP, the pixel's edge, and 1.25 mm with
// RoundMode_CenterFP, its middle. Any other mode leaves the millimetres as they are, which lets
// StoreMMX keep an exact value. The index is not checked here.
void CCoordPolygon::StorePixelX(int fp, int index, _ERoundMode mode)
{
    if (mode == RoundMode_FP)
        m_pXMM[index] = fp / m_dbResX;
    else if (mode == RoundMode_CenterFP)
        m_pXMM[index] = fp / m_dbResX + 0.5 / m_dbResX;
    m_pXFP[index] = fp;
}

// The y counterpart of StorePixelX, using the y resolution; the two axes may differ in resolution.
void CCoordPolygon::StorePixelY(int fp, int index, _ERoundMode mode)
{
    if (mode == RoundMode_FP)
        m_pYMM[index] = fp / m_dbResY;
    else if (mode == RoundMode_CenterFP)
        m_pYMM[index] = fp / m_dbResY + 0.5 / m_dbResY;
    m_pYFP[index] = fp;
}

// Stores the exact millimetres first, then derives the pixel; StorePixelX overwrites the
// millimetres again in the two pixel modes. For RoundMode_CenterFP the half pixel that StorePixelX
// will add is taken off beforehand: 1.25 mm at 10 pixels per millimetre gives 12.5 - 0.5 = 12, and
// pixel 12 maps back to 1.25 mm. Without the subtraction a pixel centre would not return to
// itself.
void CCoordPolygon::StoreMMX(double mm, int index)
{
    m_pXMM[index] = mm;
    double a = mm * m_dbResX;
    if (m_eRoundMode == RoundMode_CenterFP)
        a -= 0.5;
    StorePixelX(RoundTo<int>(a), index, m_eRoundMode);
}

// Same steps as StoreMMX for y; the mode must already be the final one, since it decides both the
// half-pixel shift and the snapping.
void CCoordPolygon::StoreMMY(double mm, int index)
{
    m_pYMM[index] = mm;
    double a = mm * m_dbResY;
    if (m_eRoundMode == RoundMode_CenterFP)
        a -= 0.5;
    StorePixelY(RoundTo<int>(a), index, m_eRoundMode);
}

// Replaces the arrays by ones of the given capacity and carries over the first `keep` points. The
// count is left alone, so `keep` has to cover the points still counted and may not exceed either
// the old or the new capacity. The capacity comes as long long so that callers can add to it
// without int overflow before it is checked.
void CCoordPolygon::Reallocate(long long capacity, int keep)
{
    // Sizes beyond the int32 range cannot be counted by the interface.
    if (capacity > std::numeric_limits<int>::max() || capacity < 0)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    // All four arrays exist before the old ones go, so a failed allocation leaves the polygon
    // whole.
    auto xfp = Allocate<int>(capacity);
    auto yfp = Allocate<int>(capacity);
    auto xmm = Allocate<double>(capacity);
    auto ymm = Allocate<double>(capacity);
    if (keep > 0) {
        std::memcpy(xfp.get(), m_pXFP.get(), sizeof(int) * keep);
        std::memcpy(yfp.get(), m_pYFP.get(), sizeof(int) * keep);
        std::memcpy(xmm.get(), m_pXMM.get(), sizeof(double) * keep);
        std::memcpy(ymm.get(), m_pYMM.get(), sizeof(double) * keep);
    }
    // From here on nothing can fail: the moves free the old arrays, and the capacity follows so
    // that it matches the new ones.
    m_pXFP = std::move(xfp);
    m_pYFP = std::move(yfp);
    m_pXMM = std::move(xmm);
    m_pYMM = std::move(ymm);
    m_inCapacity = static_cast<int>(capacity);
}

// Closes the gap by shifting the tail down one place in all four arrays, which must stay in step.
// Removing index 1 of 4 points moves 2 elements; removing the last moves none. The ranges overlap,
// hence memmove. The caller has checked the index.
void CCoordPolygon::RemoveAt(int index)
{
    const size_t tail = static_cast<size_t>(m_inNrOfPoints - index - 1);
    std::memmove(&m_pXFP[index], &m_pXFP[index + 1], sizeof(int) * tail);
    std::memmove(&m_pYFP[index], &m_pYFP[index + 1], sizeof(int) * tail);
    std::memmove(&m_pXMM[index], &m_pXMM[index + 1], sizeof(double) * tail);
    std::memmove(&m_pYMM[index], &m_pYMM[index + 1], sizeof(double) * tail);
    --m_inNrOfPoints;
}

// Overwrites an existing point with the values of a pair. Millimetres are taken first, then the
// pixel, and StorePixelX/Y may finally snap the millimetres to that pixel according to the
// polygon's own mode.
void CCoordPolygon::ChangePointAt(int index, ICoordPair* pair)
{
    CheckIndex(index, __LINE__);
    if (!pair)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    double xmm = 0, ymm = 0, resX = 0, resY = 0;
    ThrowIfFailed(pair->GetXMM(&xmm), pair);
    ThrowIfFailed(pair->GetYMM(&ymm), pair);
    ThrowIfFailed(pair->GetResX(&resX), pair);
    ThrowIfFailed(pair->GetResY(&resY), pair);
    m_pXMM[index] = xmm;
    m_pYMM[index] = ymm;
    int fp = 0;
    // A pair's pixel number is only valid at the pair's resolution. If that differs, the pixel is
    // worked out anew from the millimetres: 1.5 mm in a pair at 10 pixels per millimetre is pixel
    // 30 in a polygon at 20. With equal resolutions the pair's own pixel is taken over, which
    // avoids a second rounding. Each axis decides for itself.
    if (m_dbResX != resX) {
        fp = RoundTo<int>(m_dbResX * xmm);
    } else {
        ThrowIfFailed(pair->GetXFP(&fp), pair);
    }
    StorePixelX(fp, index, m_eRoundMode);
    if (m_dbResY != resY) {
        fp = RoundTo<int>(m_dbResY * ymm);
    } else {
        ThrowIfFailed(pair->GetYFP(&fp), pair);
    }
    StorePixelY(fp, index, m_eRoundMode);
}

// Sets the pixel of one existing point. Under RoundMode_None its millimetres keep their previous
// value, so the two forms can then describe different places.
HRESULT CCoordPolygon::SetFilePixelX(int u_inPosFP, int u_inIndex)
{
    return POLY_BODY({
        CheckIndex(u_inIndex, __LINE__);
        StorePixelX(u_inPosFP, u_inIndex, m_eRoundMode);
    });
}

HRESULT CCoordPolygon::SetFilePixelY(int u_inPosFP, int u_inIndex)
{
    return POLY_BODY({
        CheckIndex(u_inIndex, __LINE__);
        StorePixelY(u_inPosFP, u_inIndex, m_eRoundMode);
    });
}

// Sets the x position of one existing point; in a pixel mode the value read back is the snapped
// one, not necessarily the one passed in.
HRESULT CCoordPolygon::SetXMM(double u_dbPosMM, int u_inIndex)
{
    return POLY_BODY({
        CheckIndex(u_inIndex, __LINE__);
        StoreMMX(u_dbPosMM, u_inIndex);
    });
}

HRESULT CCoordPolygon::SetYMM(double u_dbPosMM, int u_inIndex)
{
    return POLY_BODY({
        CheckIndex(u_inIndex, __LINE__);
        StoreMMY(u_dbPosMM, u_inIndex);
    });
}

HRESULT CCoordPolygon::ChangePoint(int u_Nr, ICoordPair* u_ppNew)
{
    return POLY_BODY({ ChangePointAt(u_Nr, u_ppNew); });
}

// Grows the arrays by 10 slots when they are full. The count goes up before the point is stored
// because ChangePointAt accepts only indices below it.
HRESULT CCoordPolygon::AddPoint(ICoordPair* u_pNew)
{
    return POLY_BODY({
        if (m_inNrOfPoints == m_inCapacity)
            Reallocate(static_cast<long long>(m_inCapacity) + 10, m_inNrOfPoints);
        ++m_inNrOfPoints;
        ChangePointAt(m_inNrOfPoints - 1, u_pNew);
    });
}

// Inserts before point u_Nr; a number equal to the count appends. Inserting at 2 into 5 points
// moves elements 2 to 4 up to 3 to 5, which needs the spare slot made sure of first. memmove is
// required since source and target overlap, and the count rises before ChangePointAt checks the
// index.
HRESULT CCoordPolygon::AddPointAt(int u_Nr, ICoordPair* u_ppNew)
{
    return POLY_BODY({
        if (u_Nr < 0 || u_Nr > m_inNrOfPoints)
            Raise(kBadIndex, __LINE__);
        if (m_inNrOfPoints == m_inCapacity)
            Reallocate(static_cast<long long>(m_inCapacity) + 5, m_inNrOfPoints);
        const size_t tail = static_cast<size_t>(m_inNrOfPoints - u_Nr);
        std::memmove(&m_pXFP[u_Nr + 1], &m_pXFP[u_Nr], sizeof(int) * tail);
        std::memmove(&m_pYFP[u_Nr + 1], &m_pYFP[u_Nr], sizeof(int) * tail);
        std::memmove(&m_pXMM[u_Nr + 1], &m_pXMM[u_Nr], sizeof(double) * tail);
        std::memmove(&m_pYMM[u_Nr + 1], &m_pYMM[u_Nr], sizeof(double) * tail);
        ++m_inNrOfPoints;
        ChangePointAt(u_Nr, u_ppNew);
    });
}

// With no points the index becomes -1, which the check in ChangePointAt refuses.
HRESULT CCoordPolygon::ChangeLastPoint(ICoordPair* u_ppNew)
{
    return POLY_BODY({ ChangePointAt(m_inNrOfPoints - 1, u_ppNew); });
}

HRESULT CCoordPolygon::RemovePoint(int u_Nr)
{
    return POLY_BODY({
        CheckIndex(u_Nr, __LINE__);
        RemoveAt(u_Nr);
    });
}

// Lowers the count only; the slot stays allocated and is overwritten by the next point added.
HRESULT CCoordPolygon::RemoveLastPoint()
{
    return POLY_BODY({
        if (m_inNrOfPoints <= 0)
            Raise(kBadIndex, __LINE__);
        --m_inNrOfPoints;
    });
}

// Capacity, resolutions, round mode and colour survive, so a polygon can be refilled without
// allocating again.
HRESULT CCoordPolygon::RemoveAllPoints()
{
    m_inNrOfPoints = 0;
    return S_OK;
}

HRESULT CCoordPolygon::GetNrOfPoints(int* u_pinGetNr)
{
    if (!u_pinGetNr)
        return E_POINTER;
    *u_pinGetNr = m_inNrOfPoints;
    return S_OK;
}

// Changes the count alone and writes no points. Slots that become counted hold whatever was there
// before, so a caller raising the count has to store every new point, as PrepareResult and
// MapPoints do together.
HRESULT CCoordPolygon::SetNrOfPoints(int u_inNrOfPoints)
{
    return POLY_BODY({
        // A count outside the arrays would let every later call read beyond them.
        if (u_inNrOfPoints < 0 || u_inNrOfPoints > m_inCapacity)
            Raise(kBadIndex, __LINE__);
        m_inNrOfPoints = u_inNrOfPoints;
    });
}

// Reports the number of allocated slots, the upper limit for SetNrOfPoints, not the number of
// points.
HRESULT CCoordPolygon::GetNrOfPointsMax(int* u_pinPMax)
{
    if (!u_pinPMax)
        return E_POINTER;
    *u_pinPMax = m_inCapacity;
    return S_OK;
}

// Adds to the capacity, not to the count: 3 points in 10 slots, expanded by 5, are still 3 points
// in 15 slots. Zero or a negative number does nothing.
HRESULT CCoordPolygon::ExpandPolygon(int u_inPointsToAdd)
{
    return POLY_BODY({
        if (u_inPointsToAdd <= 0)
            return;
        Reallocate(static_cast<long long>(m_inCapacity) + u_inPointsToAdd, m_inNrOfPoints);
    });
}

// Passes the point on as pixels, with the resolutions set beforehand because the pixel numbers
// refer to them. The stored millimetres are not handed over; GetPointMM returns those.
HRESULT CCoordPolygon::GetPoint(int u_inNr, ICoordPair* u_pCoordpair)
{
    return POLY_BODY({
        CheckIndex(u_inNr, __LINE__);
        if (!u_pCoordpair)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(u_pCoordpair->SetRes(m_dbResX, m_dbResY), u_pCoordpair);
        ThrowIfFailed(u_pCoordpair->SetFP(m_pXFP[u_inNr], m_pYFP[u_inNr]), u_pCoordpair);
    });
}

HRESULT CCoordPolygon::GetPointFP(int u_inNr, int* u_pinXFP, int* u_pinYFP)
{
    return POLY_BODY({
        CheckIndex(u_inNr, __LINE__);
        if (!u_pinXFP || !u_pinYFP)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        *u_pinXFP = m_pXFP[u_inNr];
        *u_pinYFP = m_pYFP[u_inNr];
    });
}

HRESULT CCoordPolygon::GetPointMM(int u_inNr, double* u_pdbXMM, double* u_pdbYMM)
{
    return POLY_BODY({
        CheckIndex(u_inNr, __LINE__);
        if (!u_pdbXMM || !u_pdbYMM)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        *u_pdbXMM = m_pXMM[u_inNr];
        *u_pdbYMM = m_pYMM[u_inNr];
    });
}

// Copies one of the arrays into a block from the COM task allocator, which the caller releases
// with CoTaskMemFree, as TaskBlock does. The buffer pointer is cleared first, so it is null after
// a failure, whereas the size may already be set.
template <class T>
void CCoordPolygon::CopyOut(unsigned int* size, T** buffer, const T* values, int line)
{
    if (!size || !buffer)
        Raise(OMBRA_E_NULLPOINTER, line);
    *buffer = nullptr;
    *size = static_cast<unsigned int>(m_inNrOfPoints);
    // An empty polygon gets no block and ends in the same error as a failed allocation, so callers
    // look at the count first, as Compare does.
    T* block = m_inNrOfPoints > 0
                   ? static_cast<T*>(CoTaskMemAlloc(sizeof(T) * static_cast<size_t>(m_inNrOfPoints)))
                   : nullptr;
    if (!block)
        Raise(OMBRA_E_OUTOFMEMORY, line);
    std::memcpy(block, values, sizeof(T) * static_cast<size_t>(m_inNrOfPoints));
    *buffer = block;
}

HRESULT CCoordPolygon::GetPointBufferFPX(unsigned int* u_puiBufSize, int** u_ppinGetPFPX)
{
    return POLY_BODY({ CopyOut(u_puiBufSize, u_ppinGetPFPX, m_pXFP.get(), __LINE__); });
}

HRESULT CCoordPolygon::GetPointBufferFPY(unsigned int* u_puiBufSize, int** u_ppinGetPFPY)
{
    return POLY_BODY({ CopyOut(u_puiBufSize, u_ppinGetPFPY, m_pYFP.get(), __LINE__); });
}

HRESULT CCoordPolygon::GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX)
{
    return POLY_BODY({ CopyOut(u_puiBufSize, u_ppdbGetPMMX, m_pXMM.get(), __LINE__); });
}

HRESULT CCoordPolygon::GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY)
{
    return POLY_BODY({ CopyOut(u_puiBufSize, u_ppdbGetPMMY, m_pYMM.get(), __LINE__); });
}

// Replaces all points, the mode and the resolutions in one go. A size of 0 is allowed, even with
// null buffers, and leaves a polygon without points or capacity. The size is tested as unsigned
// before the cast, since a larger value would not fit the int count.
HRESULT CCoordPolygon::SetPointBuffersFP(int* u_pinBufferFPX, int* u_pinBufferFPY, unsigned int u_uiBufSize,
                                         _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY)
{
    return POLY_BODY({
        if (u_uiBufSize > static_cast<unsigned int>(std::numeric_limits<int>::max()))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        const int n = static_cast<int>(u_uiBufSize);
        if (n > 0 && (!u_pinBufferFPX || !u_pinBufferFPY))
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The new arrays exist before anything changes, so a failure leaves the polygon whole.
        auto xfp = Allocate<int>(n);
        auto yfp = Allocate<int>(n);
        auto xmm = Allocate<double>(n);
        auto ymm = Allocate<double>(n);
        m_eRoundMode = u_eRoundMode;
        m_dbResX = u_dbResX;
        m_dbResY = u_dbResY;
        m_pXFP = std::move(xfp);
        m_pYFP = std::move(yfp);
        m_pXMM = std::move(xmm);
        m_pYMM = std::move(ymm);
        m_inNrOfPoints = m_inCapacity = n;
        // While the points are stored, no rounding acts as pixel rounding, so that the millimetres
        // are pixels / resolution.
        const _ERoundMode mode = u_eRoundMode == RoundMode_None ? RoundMode_FP : u_eRoundMode;
        for (int i = 0; i < n; ++i) {
            // The new arrays are uninitialised; the zeros remain only if the mode is one for which
            // StorePixelX/Y compute no millimetres.
            m_pXMM[i] = 0.0;
            m_pYMM[i] = 0.0;
            StorePixelX(u_pinBufferFPX[i], i, mode);
            StorePixelY(u_pinBufferFPY[i], i, mode);
        }
    });
}

// The millimetre counterpart of SetPointBuffersFP; the pixels are derived by StoreMMX/Y, so mode
// and resolutions must be in place before the loop. Unlike there, a size of 0 keeps the old arrays
// and their capacity and only empties the polygon.
HRESULT CCoordPolygon::SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize,
                                         _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY)
{
    return POLY_BODY({
        if (u_uiBufSize > static_cast<unsigned int>(std::numeric_limits<int>::max()))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        const int n = static_cast<int>(u_uiBufSize);
        if (n > 0 && (!u_pdbBufferMMX || !u_pdbBufferMMY))
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        std::unique_ptr<int[]> xfp, yfp;
        std::unique_ptr<double[]> xmm, ymm;
        if (n > 0) {
            // Allocated first: a failure leaves the polygon whole.
            xfp = Allocate<int>(n);
            yfp = Allocate<int>(n);
            xmm = Allocate<double>(n);
            ymm = Allocate<double>(n);
        }
        m_inNrOfPoints = 0;
        m_eRoundMode = u_eRoundMode;
        m_dbResX = u_dbResX;
        m_dbResY = u_dbResY;
        if (n == 0)
            return;
        m_pXFP = std::move(xfp);
        m_pYFP = std::move(yfp);
        m_pXMM = std::move(xmm);
        m_pYMM = std::move(ymm);
        m_inNrOfPoints = m_inCapacity = n;
        for (int i = 0; i < n; ++i) {
            m_pXFP[i] = 0;
            m_pYFP[i] = 0;
            StoreMMX(u_pdbBufferMMX[i], i);
            StoreMMY(u_pdbBufferMMY[i], i);
        }
    });
}

// Recomputes the millimetres from the pixels, so going from RoundMode_None to a pixel mode gives
// up the exact positions. At 10 pixels per millimetre, pixel 12 reads 1.2 mm after RoundMode_FP
// and 1.25 mm after RoundMode_CenterFP. Switching to RoundMode_None changes no point and does not
// bring earlier values back.
HRESULT CCoordPolygon::SetRoundMode(_ERoundMode u_RoundMode)
{
    m_eRoundMode = u_RoundMode;
    for (int i = 0; i < m_inNrOfPoints; ++i) {
        StorePixelY(m_pYFP[i], i, m_eRoundMode);
        StorePixelX(m_pXFP[i], i, m_eRoundMode);
    }
    return S_OK;
}

HRESULT CCoordPolygon::GetRoundMode(_ERoundMode* u_GetRoundMode)
{
    if (!u_GetRoundMode)
        return E_POINTER;
    *u_GetRoundMode = m_eRoundMode;
    return S_OK;
}

HRESULT CCoordPolygon::GetResX(double* u_pdbResX)
{
    if (!u_pdbResX)
        return E_POINTER;
    *u_pdbResX = m_dbResX;
    return S_OK;
}

HRESULT CCoordPolygon::GetResY(double* u_pdbResY)
{
    if (!u_pdbResY)
        return E_POINTER;
    *u_pdbResY = m_dbResY;
    return S_OK;
}

// Stored points are not converted: pixels and millimetres keep values that fitted the former
// resolutions. Set this while the polygon is empty or store the points again afterwards;
// PrepareResult empties its result first for this reason.
HRESULT CCoordPolygon::SetRes(double u_ResX, double u_ResY)
{
    m_dbResX = u_ResX;
    m_dbResY = u_ResY;
    return S_OK;
}

// ---- copies and identity -----------------------------------------------------------------------

HRESULT CCoordPolygon::CopyTo(ICoordPolygon* u_ppIDest)
{
    // The millimetres travel together with mode and resolutions, and the destination works out its
    // own pixels from them. The colour is not passed on.
    return POLY_BODY({
        if (m_inNrOfPoints == 0)
            return;
        if (!u_ppIDest)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(u_ppIDest->SetPointBuffersMM(m_pXMM.get(), m_pYMM.get(),
                                                   static_cast<unsigned int>(m_inNrOfPoints), m_eRoundMode,
                                                   m_dbResX, m_dbResY),
                      u_ppIDest);
    });
}

// The output is cleared before anything can fail and receives the new polygon only at the end;
// Detach hands the reference over to the caller, who releases it.
HRESULT CCoordPolygon::Clone(ICoordPolygon** u_ppIOther)
{
    if (!u_ppIOther)
        return E_POINTER;
    *u_ppIOther = nullptr;
    return POLY_BODY({
        CComPtr<ICoordPolygon> made;
        ThrowIfFailedChecked(made.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        CopyTo(made);
        *u_ppIOther = made.Detach();
    });
}

HRESULT CCoordPolygon::GetID(ULONG* u_pulID)
{
    if (!u_pulID)
        return E_POINTER;
    *u_pulID = Id();
    return S_OK;
}

// Identity is decided by the IDs rather than by comparing interface pointers; two polygons with
// equal points are still different instances.
HRESULT CCoordPolygon::IsEqualInstance(ICoordPolygon* u_pIOther, char* p_boIsEqual)
{
    return POLY_BODY({
        if (!u_pIOther || !p_boIsEqual)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ULONG id = 0;
        ThrowIfFailed(u_pIOther->GetID(&id), u_pIOther);
        *p_boIsEqual = id == Id() ? 1 : 0;
    });
}

namespace {

// A task-allocator block that is freed when it goes.
template <class T>
struct TaskBlock {
    T* p = nullptr;
    // Frees the block on each way out, including the early returns in Compare and a thrown error.
    // CoTaskMemFree ignores null, so a block that was never fetched does no harm.
    ~TaskBlock() { CoTaskMemFree(p); }
};

}  // namespace

// Shared by the three equality methods, with flags for what takes part. The result is 0 from the
// start and becomes 1 only after each requested test has passed, so an early return means "not
// equal". Values are compared exactly, without a tolerance; round mode and colour are not looked
// at.
HRESULT CCoordPolygon::Compare(ICoordPolygon* other, char* result, bool res, bool fp, bool mm)
{
    return POLY_BODY({
        if (!other || !result)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        int n = 0;
        ThrowIfFailed(other->GetNrOfPoints(&n), other);
        *result = 0;
        if (n != m_inNrOfPoints)
            return;
        if (res) {
            double rx = 0, ry = 0;
            ThrowIfFailed(other->GetResX(&rx), other);
            ThrowIfFailed(other->GetResY(&ry), other);
            if (rx != m_dbResX || ry != m_dbResY)
                return;
        }
        // Two empty polygons are equal: there is no buffer to fetch, and fetching one would fail.
        if (n == 0) {
            *result = 1;
            return;
        }
        unsigned int size = 0;
        if (fp) {
            // The other polygon is reached through its interface, so its arrays are fetched as
            // copies. The counts were found equal above, so one loop bound serves both sides.
            TaskBlock<int> xs, ys;
            ThrowIfFailed(other->GetPointBufferFPX(&size, &xs.p), other);
            ThrowIfFailed(other->GetPointBufferFPY(&size, &ys.p), other);
            for (int i = 0; i < n; ++i)
                if (xs.p[i] != m_pXFP[i] || ys.p[i] != m_pYFP[i])
                    return;
        }
        if (mm) {
            TaskBlock<double> xs, ys;
            ThrowIfFailed(other->GetPointBufferMMX(&size, &xs.p), other);
            ThrowIfFailed(other->GetPointBufferMMY(&size, &ys.p), other);
            for (int i = 0; i < n; ++i)
                if (xs.p[i] != m_pXMM[i] || ys.p[i] != m_pYMM[i])
                    return;
        }
        *result = 1;
    });
}

HRESULT CCoordPolygon::IsEqual(ICoordPolygon* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, true, true, true);
}

HRESULT CCoordPolygon::IsEqualFP(ICoordPolygon* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, false, true, false);
}

HRESULT CCoordPolygon::IsEqualMM(ICoordPolygon* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, false, false, true);
}

// ---- measures ----------------------------------------------------------------------------------

double CCoordPolygon::LengthOf(int start, int end) const
{
    // A negative end stands for the last point. With the points (0,0), (3,4), (3,10), the call (0,
    // -1) adds 5 and 6 and returns 11 mm.
    if (end < 0)
        end = m_inNrOfPoints - 1;
    // Indices out of range give length 0 instead of an error, and so does a start at or behind the
    // end, because the loop then never runs. An empty polygon is caught here too, as its last
    // index is -1.
    if (start < 0 || start >= m_inNrOfPoints || end < 0 || end >= m_inNrOfPoints)
        return 0.0;
    double length = 0.0;
    for (int i = start + 1; i <= end; ++i) {
        const double dx = m_pXMM[i] - m_pXMM[i - 1], dy = m_pYMM[i] - m_pYMM[i - 1];
        length += std::sqrt(dx * dx + dy * dy);
    }
    return length;
}

HRESULT CCoordPolygon::GetLength(int u_StartPointNr, int u_EndPointNr, double* u_pdbLength)
{
    if (!u_pdbLength)
        return E_POINTER;
    *u_pdbLength = LengthOf(u_StartPointNr, u_EndPointNr);
    return S_OK;
}

// Walks along the segments until the remaining distance p fits into the current one of length d,
// which runs from point i - 1 to point i, then interpolates. With (0,0), (3,4), (3,10) and
// position 8: p = 8 exceeds 5, so p becomes 3 on the segment of length 6, and the result is (3,7).
// The walk stops at the last segment, so a position beyond the end is extrapolated along it: 13
// gives (3,12). A negative position extrapolates backwards from the first point.
HRESULT CCoordPolygon::GetPointAtLength(double u_Position, ICoordPair* u_pCoordpair)
{
    return POLY_BODY({
        // Fewer than two points have no segment to walk along.
        if (m_inNrOfPoints < 2)
            Raise(kBadIndex, __LINE__);
        if (!u_pCoordpair)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        double d = LengthOf(0, 1);
        ThrowIfFailed(u_pCoordpair->SetResX(m_dbResX), u_pCoordpair);
        ThrowIfFailed(u_pCoordpair->SetResY(m_dbResY), u_pCoordpair);
        int i = 1;
        double p = u_Position;
        while (p > d && i < m_inNrOfPoints - 1) {
            const double next = LengthOf(i, i + 1);
            p -= d;
            d = next;
            ++i;
        }
        const double ax = m_pXMM[i - 1], ay = m_pYMM[i - 1];
        if (d != 0) {
            ThrowIfFailed(u_pCoordpair->SetXMM(ax + p * (m_pXMM[i] - ax) / d), u_pCoordpair);
            ThrowIfFailed(u_pCoordpair->SetYMM(ay + p * (m_pYMM[i] - ay) / d), u_pCoordpair);
        } else {
            // A segment of length 0 joins two equal points; its start is the answer, and the
            // division by d is avoided.
            ThrowIfFailed(u_pCoordpair->SetXMM(ax), u_pCoordpair);
            ThrowIfFailed(u_pCoordpair->SetYMM(ay), u_pCoordpair);
        }
    });
}

// Looks at the corner points only, not at the segments between them. Squared distances are enough
// for finding the smallest, so no root is taken.
HRESULT CCoordPolygon::GetClosestPoint(ICoordPair* u_pPoint, unsigned int* u_puiIndex)
{
    return POLY_BODY({
        if (m_inNrOfPoints == 0)
            Raise(kBadIndex, __LINE__);
        if (!u_pPoint || !u_puiIndex)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        double x = 0, y = 0;
        ThrowIfFailed(u_pPoint->GetXMM(&x), u_pPoint);
        ThrowIfFailed(u_pPoint->GetYMM(&y), u_pPoint);
        unsigned int best = 0;
        double bestDistance = 0;
        for (int i = 0; i < m_inNrOfPoints; ++i) {
            const double dx = m_pXMM[i] - x, dy = m_pYMM[i] - y;
            const double distance = dx * dx + dy * dy;
            // The first point seeds the search, and the strict comparison lets the lower index win
            // among equal distances.
            if (i == 0 || distance < bestDistance) {
                best = static_cast<unsigned int>(i);
                bestDistance = distance;
            }
        }
        *u_puiIndex = best;
    });
}

// Finds the smallest and largest x and y in millimetres. For an empty polygon it returns false and
// leaves the outputs untouched.
bool CCoordPolygon::Box(double* x1, double* y1, double* x2, double* y2) const
{
    if (m_inNrOfPoints == 0)
        return false;
    *x1 = *x2 = m_pXMM[0];
    *y1 = *y2 = m_pYMM[0];
    for (int i = 1; i < m_inNrOfPoints; ++i) {
        *x1 = m_pXMM[i] < *x1 ? m_pXMM[i] : *x1;
        *x2 = m_pXMM[i] > *x2 ? m_pXMM[i] : *x2;
        *y1 = m_pYMM[i] < *y1 ? m_pYMM[i] : *y1;
        *y2 = m_pYMM[i] > *y2 ? m_pYMM[i] : *y2;
    }
    return true;
}

// Surround gives the corners of the bounding box, which need not be points of the polygon. The
// Extend modes give the two actual points that lie furthest apart along one axis: for (0,5) and
// (4,1), ExtendX yields (0,5) and (4,1), whereas the box has the corners (0,1) and (4,5). The
// pairs get the polygon's resolutions first, because the frame is counted in its pixels. An empty
// polygon leaves both pairs unchanged.
HRESULT CCoordPolygon::CalcBorder(ICoordPair* u_pLowerLeft, ICoordPair* u_pUpperRight, _EPolygonBorder u_eMode,
                                  unsigned int u_uiFrameXFP, unsigned int u_uiFrameYFP)
{
    return POLY_BODY({
        if (m_inNrOfPoints == 0)
            return;
        if (!u_pLowerLeft || !u_pUpperRight)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ICoordPair* low = u_pLowerLeft;
        ICoordPair* high = u_pUpperRight;
        ThrowIfFailed(low->SetResX(m_dbResX), low);
        ThrowIfFailed(low->SetResY(m_dbResY), low);
        ThrowIfFailed(high->SetResX(m_dbResX), high);
        ThrowIfFailed(high->SetResY(m_dbResY), high);
        auto put = [](ICoordPair* pair, double x, double y) {
            ThrowIfFailed(pair->SetXMM(x), pair);
            ThrowIfFailed(pair->SetYMM(y), pair);
        };
        switch (u_eMode) {
        case PolygonBorder_Surround:
        case PolygonBorder_SurroundWithFrame: {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            Box(&x1, &y1, &x2, &y2);
            put(low, x1, y1);
            put(high, x2, y2);
            if (u_eMode == PolygonBorder_SurroundWithFrame) {
                // The frame widens the box in pixels; sums saturate rather than wrap.
                auto widen = [](int fp, long long by) {
                    // Adding a long long makes the sum 64 bits wide, so it cannot overflow before
                    // it is clamped to the int range.
                    const long long v = fp + by;
                    return static_cast<int>(v > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
                                            : v < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                                                  : v);
                };
                int fp = 0;
                ThrowIfFailed(low->GetXFP(&fp), low);
                // The frame is unsigned and must be widened before the minus sign: negating a
                // 32-bit unsigned 5 would give 4294967291 instead of -5.
                ThrowIfFailed(low->SetXFP(widen(fp, -static_cast<long long>(u_uiFrameXFP))), low);
                ThrowIfFailed(low->GetYFP(&fp), low);
                ThrowIfFailed(low->SetYFP(widen(fp, -static_cast<long long>(u_uiFrameYFP))), low);
                ThrowIfFailed(high->GetXFP(&fp), high);
                ThrowIfFailed(high->SetXFP(widen(fp, u_uiFrameXFP)), high);
                ThrowIfFailed(high->GetYFP(&fp), high);
                ThrowIfFailed(high->SetYFP(widen(fp, u_uiFrameYFP)), high);
            }
            break;
        }
        case PolygonBorder_ExtendX:
        case PolygonBorder_ExtendY: {
            const double* v = u_eMode == PolygonBorder_ExtendX ? m_pXMM.get() : m_pYMM.get();
            int lo = 0, hi = 0;
            // Keeps indices rather than values, since both coordinates of the extreme points are
            // needed; the first of several equal extremes is kept.
            for (int i = 1; i < m_inNrOfPoints; ++i) {
                if (v[i] < v[lo])
                    lo = i;
                if (v[i] > v[hi])
                    hi = i;
            }
            put(low, m_pXMM[lo], m_pYMM[lo]);
            put(high, m_pXMM[hi], m_pYMM[hi]);
            break;
        }
        default:
            break;
        }
    });
}

// ---- transforms --------------------------------------------------------------------------------

void CCoordPolygon::PrepareResult(ICoordPolygon* result, int line)
{
    // Readies another polygon to receive as many points as this one has, at the same resolutions.
    // Its round mode stays its own, so it may snap the mapped points differently from this
    // polygon. Afterwards its points are counted but not yet meaningful until MapPoints writes
    // them.
    if (!result)
        Raise(OMBRA_E_NULLPOINTER, line);
    ULONG id = 0;
    ThrowIfFailed(result->GetID(&id), result);
    // Preparing the result empties it: this polygon cannot be its own result.
    if (id == Id())
        Raise(OMBRA_E_INVALIDVALUE, line);
    // The order matters: emptying comes before SetRes, which converts no points, and spares
    // ExpandPolygon copying old ones; the capacity must suffice before SetNrOfPoints, which
    // refuses a count above it. With 7 points and a capacity of 4, 3 slots are added.
    ThrowIfFailed(result->RemoveAllPoints(), result);
    ThrowIfFailed(result->SetRes(m_dbResX, m_dbResY), result);
    int capacity = 0;
    ThrowIfFailed(result->GetNrOfPointsMax(&capacity), result);
    if (capacity < m_inNrOfPoints)
        ThrowIfFailed(result->ExpandPolygon(m_inNrOfPoints - capacity), result);
    ThrowIfFailed(result->SetNrOfPoints(m_inNrOfPoints), result);
}

// Applies `map` to the millimetres of every point and stores the outcome in `result`, or in this
// polygon if that is null. Storing goes through the millimetre setters, so pixels are updated and
// pixel modes snap again; several transforms in a row can therefore add up rounding. A result must
// already count enough points, because its setters check the index.
template <class Map>
void CCoordPolygon::MapPoints(ICoordPolygon* result, Map map)
{
    for (int i = 0; i < m_inNrOfPoints; ++i) {
        double x = 0, y = 0;
        // Both new coordinates are computed before either is stored; in place, a rotation would
        // otherwise mix the new x into y.
        map(m_pXMM[i], m_pYMM[i], &x, &y);
        if (result) {
            ThrowIfFailed(result->SetXMM(x, i), result);
            ThrowIfFailed(result->SetYMM(y, i), result);
        } else {
            StoreMMX(x, i);
            StoreMMY(y, i);
        }
    }
}

namespace {

// Sine and cosine of an angle in degrees, computed once for all points. With the formulas used
// here, 90 degrees takes (1,0) to (0,1), apart from floating-point error.
struct Turn {
    double s, c;
    explicit Turn(double alpha)
    {
        const double radians = alpha * kPi * (1.0 / 180.0);
        s = std::sin(radians);
        c = std::cos(radians);
    }
};

void CentreOf(ICoordPair* centre, double* cx, double* cy)
{
    *cx = *cy = 0.0;
    // A null centre is allowed and means the origin.
    if (centre) {
        ThrowIfFailed(centre->GetXMM(cx), centre);
        ThrowIfFailed(centre->GetYMM(cy), centre);
    }
}

// The factors after the flip mode.
void FlipFactors(_FlipMode flip, double* fx, double* fy)
{
    if (flip == SFlipVertical)
        *fy = -*fy;
    else if (flip == SFlipHorizontal)
        *fx = -*fx;
    else if (flip == SFlipBoth) {
        *fx = -*fx;
        *fy = -*fy;
    }
}

}  // namespace

// Shifts each point so that the centre lies at the origin, turns it and shifts it back, so a point
// on the centre stays put, apart from any snapping.
HRESULT CCoordPolygon::Rotate(double u_dbAlpha, ICoordPair* u_pRotationCenter)
{
    return POLY_BODY({
        const Turn t(u_dbAlpha);
        double cx = 0, cy = 0;
        CentreOf(u_pRotationCenter, &cx, &cy);
        MapPoints(nullptr, [&](double x, double y, double* ox, double* oy) {
            const double dx = x - cx, dy = y - cy;
            *ox = cx + (dx * t.c - dy * t.s);
            *oy = cy + (dy * t.c + dx * t.s);
        });
    });
}

// Same turn as Rotate, written into another polygon while this one stays unchanged. That polygon
// may not be this one.
HRESULT CCoordPolygon::RotatePolygon(double u_dbAlpha, ICoordPair* u_pRotationCenter, ICoordPolygon* u_ppResult)
{
    return POLY_BODY({
        bool prepared = false;
        try {
            // The flag goes up only after the preparation succeeded. If the result was null or
            // this very polygon, the handler must not touch it: it would call through null or
            // empty the source.
            PrepareResult(u_ppResult, __LINE__);
            prepared = true;
            const Turn t(u_dbAlpha);
            double cx = 0, cy = 0;
            CentreOf(u_pRotationCenter, &cx, &cy);
            MapPoints(u_ppResult, [&](double x, double y, double* ox, double* oy) {
                const double dx = x - cx, dy = y - cy;
                *ox = cx + (dx * t.c - dy * t.s);
                *oy = cy + (dy * t.c + dx * t.s);
            });
        } catch (COmbraException*) {
            // A failed rotation leaves an empty result, not a half-written one.
            if (prepared)
                u_ppResult->SetNrOfPoints(0);
            // Rethrows the same exception pointer, so the original error still reaches the method
            // frame.
            throw;
        }
    });
}

// Scales and flips first, then turns about the origin. Point (1,2) with factors 2 and 3 becomes
// (2,6), and at 90 degrees (-6,2); with SFlipVertical it is (2,-6) before the turn and (6,2) after
// it.
HRESULT CCoordPolygon::RotateScaleFlip(double u_dbAlpha, double u_dbFaktorX, double u_dbFactorY, _FlipMode u_Flip)
{
    return POLY_BODY({
        const Turn t(u_dbAlpha);
        double fx = u_dbFaktorX, fy = u_dbFactorY;
        FlipFactors(u_Flip, &fx, &fy);
        MapPoints(nullptr, [&](double x, double y, double* ox, double* oy) {
            *ox = fx * x * t.c - fy * y * t.s;
            *oy = t.c * fy * y + fx * x * t.s;
        });
    });
}

HRESULT CCoordPolygon::RotateScaleFlipPolygon(ICoordPolygon* u_pResult, double u_dbAlpha, double u_dbFactorX,
                                              double u_dbFactorY, _FlipMode u_Flip)
{
    return POLY_BODY({
        PrepareResult(u_pResult, __LINE__);
        const Turn t(u_dbAlpha);
        double fx = u_dbFactorX, fy = u_dbFactorY;
        FlipFactors(u_Flip, &fx, &fy);
        MapPoints(u_pResult, [&](double x, double y, double* ox, double* oy) {
            *ox = fx * x * t.c - fy * y * t.s;
            *oy = t.c * fy * y + fx * x * t.s;
        });
    });
}

// Scales about the origin, so a polygon lying away from it moves as well: with factor 2 an x range
// of 3 to 5 becomes 6 to 10. Negative factors mirror.
HRESULT CCoordPolygon::Scale(double u_dbFactorX, double u_dbFactorY)
{
    return POLY_BODY({
        MapPoints(nullptr, [&](double x, double y, double* ox, double* oy) {
            *ox = u_dbFactorX * x;
            *oy = u_dbFactorY * y;
        });
    });
}

// Here a negative Y factor is replaced by the X factor, so 2 and -1 scale both axes by 2, whereas
// Scale uses the factors as they come.
HRESULT CCoordPolygon::ScalePolygon(ICoordPolygon* u_pResult, double u_dbFactorX, double u_dbFactorY)
{
    return POLY_BODY({
        PrepareResult(u_pResult, __LINE__);
        const double fy = u_dbFactorY < 0 ? u_dbFactorX : u_dbFactorY;
        MapPoints(u_pResult, [&](double x, double y, double* ox, double* oy) {
            *ox = u_dbFactorX * x;
            *oy = fy * y;
        });
    });
}

// Mirrors at the axes through the origin and does not move the outcome back, unlike Flip: y values
// 2 and 5 flipped vertically become -2 and -5. The factors serve only as signs.
HRESULT CCoordPolygon::FlipPolygon(ICoordPolygon* u_pResult, _FlipMode u_Flip)
{
    return POLY_BODY({
        PrepareResult(u_pResult, __LINE__);
        double fx = 1.0, fy = 1.0;
        FlipFactors(u_Flip, &fx, &fy);
        MapPoints(u_pResult, [&](double x, double y, double* ox, double* oy) {
            *ox = fx < 0 ? -x : x;
            *oy = fy < 0 ? -y : y;
        });
    });
}

// Reads the whole vector before any point changes, then shifts in millimetres, whatever resolution
// the vector has.
void CCoordPolygon::MoveBy(ICoordPair* vector)
{
    if (!vector)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    double dx = 0, dy = 0;
    ThrowIfFailed(vector->GetXMM(&dx), vector);
    ThrowIfFailed(vector->GetYMM(&dy), vector);
    MapPoints(nullptr, [&](double x, double y, double* ox, double* oy) {
        *ox = x + dx;
        *oy = y + dy;
    });
}

HRESULT CCoordPolygon::Move(ICoordPair* u_pVector)
{
    return POLY_BODY({ MoveBy(u_pVector); });
}

// Both pairs carry this polygon's resolutions after CalcBorder, so the corners are expressed in
// its own pixel grid.
void CCoordPolygon::BoxPairs(CComPtr<ICoordPair>& lowerLeft, CComPtr<ICoordPair>& upperRight)
{
    lowerLeft = NewPair();
    upperRight = NewPair();
    CalcBorder(lowerLeft, upperRight, PolygonBorder_Surround, 0, 0);
}

// Negates the lower left corner and moves by it: a corner at (3,-2) gives the vector (-3,2). It is
// kept apart from MoveToOrigin so that Flip can run it inside its own method frame.
void CCoordPolygon::MoveToOriginBody()
{
    CComPtr<ICoordPair> low, high;
    BoxPairs(low, high);
    ThrowIfFailed(low->ChangeSign(Direction_X), low);
    ThrowIfFailed(low->ChangeSign(Direction_Y), low);
    MoveBy(low);
}

HRESULT CCoordPolygon::MoveToOrigin()
{
    return POLY_BODY({ MoveToOriginBody(); });
}

// Mirrors the polygon within its own bounding box. The old lower left corner is noted first, the
// points are mirrored at the axes, the box is moved to the origin and then back to that corner.
// For y values 2 and 5 flipped vertically: -2 and -5, then 3 and 0, then 5 and 2.
HRESULT CCoordPolygon::Flip(_FlipMode u_Flip)
{
    return POLY_BODY({
        CComPtr<ICoordPair> low, high;
        BoxPairs(low, high);
        for (int i = 0; i < m_inNrOfPoints; ++i) {
            // Only the millimetres are negated here; the pixels are stale until the moves below
            // store each point through StoreMMX/Y.
            if (u_Flip == SFlipVertical || u_Flip == SFlipBoth)
                m_pYMM[i] = -m_pYMM[i];
            if (u_Flip == SFlipHorizontal || u_Flip == SFlipBoth)
                m_pXMM[i] = -m_pXMM[i];
        }
        MoveToOriginBody();
        MoveBy(low);
    });
}

// The lower left pair doubles as the move vector once both corners have been read. A box from 2 to
// 6 in x gives -4 and ends up from -2 to 2.
HRESULT CCoordPolygon::MoveToCenter()
{
    return POLY_BODY({
        CComPtr<ICoordPair> low, high;
        BoxPairs(low, high);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ThrowIfFailed(low->GetMM(&x1, &y1), low);
        ThrowIfFailed(high->GetMM(&x2, &y2), high);
        // The box's centre goes to the origin; the vector is snapped by the pair at this
        // polygon's resolutions, as the corner of MoveToOrigin is.
        ThrowIfFailed(low->SetMM(-(x1 + x2) / 2, -(y1 + y2) / 2), low);
        MoveBy(low);
    });
}

// ---- simplification, appending, colour ---------------------------------------------------------

HRESULT CCoordPolygon::Optimize(double dTolerance, int* piNrOfNewPoints)
{
    // Drops points that add nothing to the outline and repeats until a pass drops none or fewer
    // than three points are left. A pass is repeated only after a removal, so the loop ends. With
    // tolerance 0, (0,0), (1,0), (2,0), (2,2) loses (1,0); the next pass finds the corner (2,0)
    // necessary and stops. The first and the last point stay.
    return POLY_BODY({
        // Each pass walks the points once and compacts them in place: `w` is the last point kept
        // so far, `r` the first one not yet looked at. Dropping a point skips it; keeping one
        // moves it behind `w`. The points compared are those the walk with removal in place
        // compares, so the outcome is the same, without moving the tail at every removal.
        auto keep = [this](int& w, int& r) {
            // Before the call w is below r, so the raised w is at most r and no unread point is
            // overwritten. All four arrays are copied as they are, without rounding again.
            ++w;
            m_pXMM[w] = m_pXMM[r];
            m_pYMM[w] = m_pYMM[r];
            m_pXFP[w] = m_pXFP[r];
            m_pYFP[w] = m_pYFP[r];
            ++r;
        };
        bool removed = true;
        while (removed && m_inNrOfPoints >= 3) {
            removed = false;
            const int n = m_inNrOfPoints;
            int w = 0, r = 1;
            while (n - r >= 2) {
                const double x0 = m_pXMM[w], y0 = m_pYMM[w];
                const double x1 = m_pXMM[r], y1 = m_pYMM[r];
                const double x2 = m_pXMM[r + 1], y2 = m_pYMM[r + 1];
                // Only a point that repeats its predecessor in both coordinates is a duplicate;
                // sharing one coordinate is what every corner of an axis-aligned outline does.
                bool drop = x0 == x1 && y0 == y1;
                // Equal directions on both sides mean that the middle point lies straight on the
                // way. The comparison is exact; nearly straight points are left to the tolerance
                // test below.
                if (!drop)
                    drop = std::atan2(y0 - y1, x0 - x1) == std::atan2(y1 - y2, x1 - x2);
                if (!drop) {
                    // The direction of the chord from the following point to the last kept one;
                    // the middle point goes if CalcDist, given that chord, returns less than the
                    // tolerance.
                    const double theta = std::atan2(y0 - y2, x0 - x2);
                    drop = CalcDist(x1, y1, x0, y0, theta, std::sin(theta), std::cos(theta)) < dTolerance;
                }
                if (drop) {
                    // w stays where it is, so the next candidate is compared with the same kept
                    // point.
                    ++r;
                    removed = true;
                    // After a removal behind the first point the walk goes on from the second.
                    if (w == 0)
                        keep(w, r);
                } else {
                    keep(w, r);
                }
            }
            // The loop above needs a following point for its comparison, so a last point not yet
            // taken is kept here untested.
            while (r < n)
                keep(w, r);
            m_inNrOfPoints = w + 1;
        }
        if (piNrOfNewPoints)
            *piNrOfNewPoints = m_inNrOfPoints;
    });
}

// Appends the points of another polygon. With bReverse zero they are taken from last to first, for
// three points 2, 1, 0; otherwise from first to last. The number is read once beforehand, so
// adding a polygon to itself ends as well. One pair carries all points, since AddPoint copies its
// values, converting pixels if the resolutions differ.
HRESULT CCoordPolygon::Add(ICoordPolygon* pOther, char bReverse)
{
    return POLY_BODY({
        if (!pOther)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        int n = 0;
        ThrowIfFailed(pOther->GetNrOfPoints(&n), pOther);
        CComPtr<ICoordPair> pair;
        DllGetCoordPair(&pair, __FILE__, __LINE__);
        for (int k = 0; k < n; ++k) {
            const int index = bReverse ? k : n - 1 - k;
            ThrowIfFailed(pOther->GetPoint(index, pair), pOther);
            AddPoint(pair);
        }
    });
}

HRESULT CCoordPolygon::SetColor(int u_inColor)
{
    m_inColor = u_inColor;
    m_boColorSet = true;
    return S_OK;
}

// Until a colour has been set this returns S_FALSE and writes nothing. S_FALSE passes a SUCCEEDED
// test, so callers must compare with S_OK before using the value.
HRESULT CCoordPolygon::GetColor(int* u_pinColor)
{
    if (!m_boColorSet)
        return S_FALSE;
    if (!u_pinColor)
        return E_POINTER;
    *u_pinColor = m_inColor;
    return S_OK;
}
