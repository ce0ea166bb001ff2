/*
 * Keeps one position both as a pixel number and in millimetres, tied together by a resolution in
 * pixels per millimetre. Methods that move the position or change the resolution or round mode
 * work out a pixel and a millimetre candidate and pass both to Store, where the round mode decides
 * which millimetre value is kept. Inches and DPI are converted on the way in and out. Work that
 * calls into another coordinate goes through its interface inside COORD_BODY, so a failed call
 * ends the body early.
 */
#include "Basic/APP/coordunit/Coordinate.h"

#include <limits>

#include "Includes/SaturatingCast.h"

namespace {

// The name the records of this class carry.
constexpr const char* kSource = "Coordinate";
constexpr double kMMPerInch = 25.4;

}  // namespace

// Variadic because a comma outside parentheses in the body, as in "double res = 0, mm = 0;", would
// otherwise split it into several macro arguments.
#define COORD_BODY(...) OmbraMethodBody(this, kSource, __LINE__, [&] { __VA_ARGS__ })

// The candidate m counts only in RoundMode_None; the other two known modes derive millimetres from
// n. With n = 12, m = 1.23 and 10 pixels per mm, None keeps 1.23, FP gives 1.2 (the pixel's edge)
// and CenterFP gives 1.25 (its middle).
void CCoordinate::Store(int n, double m)
{
    switch (m_eRoundMode) {
    case RoundMode_None:
        m_dbPosMM = m;
        break;
    case RoundMode_FP:
        m_dbPosMM = n / m_dbRes;
        break;
    case RoundMode_CenterFP:
        m_dbPosMM = n / m_dbRes + 0.5 / m_dbRes;
        break;
    default:
        // An unknown mode freezes the position.
        return;
    }
    m_inPosFP = n;
}

// Callers widen to long long before they add, subtract or negate, so the true result arrives here:
// 2147483647 + 1 stays 2147483647.
int CCoordinate::SumFP(long long value)
{
    // Pixel sums beyond the int32 range stay at its ends instead of wrapping.
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

HRESULT CCoordinate::Clone(ICoordinate** u_ppCoordinate)
{
    if (!u_ppCoordinate)
        return E_POINTER;
    *u_ppCoordinate = nullptr;
    // The smart pointer holds the new object until the copy has succeeded, so a failure releases
    // it and the caller keeps the null set above. Detach hands the reference to the caller.
    return COORD_BODY({
        CComPtr<ICoordinate> made;
        ThrowIfFailedChecked(made.CoCreateInstance(CLSID_Coordinate, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        ThrowIfFailed(CopyTo(made), static_cast<ICoordinate*>(this));
        *u_ppCoordinate = made.Detach();
    });
}

HRESULT CCoordinate::CopyTo(ICoordinate* u_pCoordinate)
{
    if (!u_pCoordinate)
        return E_POINTER;
    // The order matters: the position goes last, so that the target derives its pixel under the
    // resolution and round mode already set. The pixel itself is not passed on.
    return COORD_BODY({
        ThrowIfFailed(u_pCoordinate->SetRes(m_dbRes), u_pCoordinate);
        ThrowIfFailed(u_pCoordinate->SetDirection(m_eDirection), u_pCoordinate);
        ThrowIfFailed(u_pCoordinate->SetRoundMode(m_eRoundMode), u_pCoordinate);
        ThrowIfFailed(u_pCoordinate->SetMM(m_dbPosMM), u_pCoordinate);
    });
}

// Direction is compared whatever the flags say, and the round mode is not compared. Doubles must
// match exactly, without tolerance. The result is written last, so a failing getter leaves it
// untouched.
HRESULT CCoordinate::Compare(ICoordinate* other, char* result, bool res, bool mm, bool fp)
{
    if (!other || !result)
        return E_POINTER;
    return COORD_BODY({
        _EDirection direction = Direction_X;
        ThrowIfFailed(other->GetDirection(&direction), other);
        bool equal = direction == m_eDirection;
        if (res) {
            double value = 0;
            ThrowIfFailed(other->GetRes(&value), other);
            equal = equal && value == m_dbRes;
        }
        if (mm) {
            double value = 0;
            ThrowIfFailed(other->GetMM(&value), other);
            equal = equal && value == m_dbPosMM;
        }
        if (fp) {
            int value = 0;
            ThrowIfFailed(other->GetFP(&value), other);
            equal = equal && value == m_inPosFP;
        }
        *result = equal ? 1 : 0;
    });
}

HRESULT CCoordinate::IsEqual(ICoordinate* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, true, true, true);
}

HRESULT CCoordinate::IsEqualFP(ICoordinate* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, false, false, true);
}

HRESULT CCoordinate::IsEqualMM(ICoordinate* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, false, true, false);
}

HRESULT CCoordinate::IncFP()
{
    return AddFP(1);
}

HRESULT CCoordinate::DecFP()
{
    return SubFP(1);
}

// In RoundMode_None the millimetres are rebuilt from the new pixel, dropping any fraction: pixel
// 12 at 1.23 mm and 10 pixels per mm becomes pixel 13 at 1.3 mm.
HRESULT CCoordinate::AddFP(int u_inFP)
{
    const int n = SumFP(static_cast<long long>(m_inPosFP) + u_inFP);
    Store(n, n / m_dbRes);
    return S_OK;
}

HRESULT CCoordinate::SubFP(int u_inFP)
{
    const int n = SumFP(static_cast<long long>(m_inPosFP) - u_inFP);
    Store(n, n / m_dbRes);
    return S_OK;
}

template <class Op>
HRESULT CCoordinate::Combine(ICoordinate* other, Op op)
{
    if (!other)
        return E_POINTER;
    return COORD_BODY({
        double res = 0, mm = 0;
        int fp = 0;
        ThrowIfFailed(other->GetRes(&res), other);
        ThrowIfFailed(other->GetMM(&mm), other);
        if (res != m_dbRes) {
            // Pixels of different resolutions can't be combined, so the millimetres are, and the
            // pixel follows from this object's resolution: 1.2 mm + 0.5 mm at 10 pixels per mm
            // gives pixel 17.
            const double m = op(m_dbPosMM, mm);
            Store(RoundTo<int>(m * m_dbRes), m);
        } else {
            ThrowIfFailed(other->GetFP(&fp), other);
            // With equal resolutions the pixels combine directly, avoiding a rounding step. A
            // double holds an int exactly, so nothing is lost before SumFP clamps.
            Store(SumFP(static_cast<long long>(op(static_cast<double>(m_inPosFP), static_cast<double>(fp)))),
                  op(m_dbPosMM, mm));
        }
    });
}

HRESULT CCoordinate::Add(ICoordinate* u_pIOther)
{
    return Combine(u_pIOther, [](double a, double b) { return a + b; });
}

HRESULT CCoordinate::Sub(ICoordinate* u_pIOther)
{
    return Combine(u_pIOther, [](double a, double b) { return a - b; });
}

HRESULT CCoordinate::ChangeSign()
{
    // Widening first matters for the lowest int, whose negation doesn't fit an int; it ends up as
    // 2147483647.
    Store(SumFP(-static_cast<long long>(m_inPosFP)), -m_dbPosMM);
    return S_OK;
}

HRESULT CCoordinate::GetMM(double* u_pdbPosMM)
{
    if (!u_pdbPosMM)
        return E_POINTER;
    *u_pdbPosMM = m_dbPosMM;
    return S_OK;
}

HRESULT CCoordinate::GetIN(double* u_pdbPosIN)
{
    if (!u_pdbPosIN)
        return E_POINTER;
    *u_pdbPosIN = m_dbPosMM / kMMPerInch;
    return S_OK;
}

HRESULT CCoordinate::GetFP(int* u_pinPosFP)
{
    if (!u_pinPosFP)
        return E_POINTER;
    *u_pinPosFP = m_inPosFP;
    return S_OK;
}

HRESULT CCoordinate::GetRes(double* u_pdbRes)
{
    if (!u_pdbRes)
        return E_POINTER;
    *u_pdbRes = m_dbRes;
    return S_OK;
}

HRESULT CCoordinate::GetResDPI(double* u_pdbRes)
{
    if (!u_pdbRes)
        return E_POINTER;
    *u_pdbRes = m_dbRes * kMMPerInch;
    return S_OK;
}

HRESULT CCoordinate::GetDirection(_EDirection* u_peDirection)
{
    if (!u_peDirection)
        return E_POINTER;
    *u_peDirection = m_eDirection;
    return S_OK;
}

HRESULT CCoordinate::SetDirection(_EDirection u_eDirection)
{
    m_eDirection = u_eDirection;
    return S_OK;
}

HRESULT CCoordinate::SetMM(double u_dbPosMM)
{
    double a = u_dbPosMM * m_dbRes;
    // Takes off the half pixel that Store adds back: at 10 pixels per mm, 1.25 mm gives 12.5 - 0.5
    // = 12, which Store turns into 1.25 again.
    if (m_eRoundMode == RoundMode_CenterFP)
        a -= 0.5;
    Store(RoundTo<int>(a), u_dbPosMM);
    return S_OK;
}

HRESULT CCoordinate::SetIN(double u_dbPosIN)
{
    double a = m_dbRes * kMMPerInch * u_dbPosIN;
    if (m_eRoundMode == RoundMode_CenterFP)
        a -= 0.5;
    Store(RoundTo<int>(a), u_dbPosIN * kMMPerInch);
    return S_OK;
}

HRESULT CCoordinate::SetFP(int u_inPosFP)
{
    Store(u_inPosFP, u_inPosFP / m_dbRes);
    return S_OK;
}

HRESULT CCoordinate::SetRes(double u_dbRes)
{
    m_dbRes = u_dbRes;
    // The millimetre position is the fixed quantity here and the pixel is recomputed; in the
    // snapping modes Store then moves the millimetres onto the new grid.
    Store(RoundTo<int>(u_dbRes * m_dbPosMM), m_dbPosMM);
    return S_OK;
}

HRESULT CCoordinate::SetResDPI(double u_dbRes)
{
    // The inverse of GetResDPI: 254 DPI is stored as 10 pixels per mm.
    m_dbRes = u_dbRes / kMMPerInch;
    Store(RoundTo<int>(m_dbRes * m_dbPosMM), m_dbPosMM);
    return S_OK;
}

HRESULT CCoordinate::SetRoundMode(_ERoundMode u_eRoundMode)
{
    if (u_eRoundMode == m_eRoundMode)
        return S_OK;
    m_eRoundMode = u_eRoundMode;
    // Keeps the pixel and re-derives the millimetres for the new mode. Going back to
    // RoundMode_None keeps the snapped value, since the earlier unsnapped one is gone.
    Store(m_inPosFP, m_dbPosMM);
    return S_OK;
}

HRESULT CCoordinate::GetRoundMode(_ERoundMode* u_peRoundMode)
{
    if (!u_peRoundMode)
        return E_POINTER;
    *u_peRoundMode = m_eRoundMode;
    return S_OK;
}
