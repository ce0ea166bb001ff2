/*
 * Joins two coordinate objects, m_pX and m_pY, into one COM object and passes most calls on to one
 * or both of them. FinalConstruct creates the two, and the other methods use them without a null
 * check. Simple calls go through OnOne or OnBoth; methods that take another pair fetch its
 * coordinates through GetX and GetY and then work on x before y. The bodies run inside
 * OmbraMethodBody and pass each HRESULT to ThrowIfFailed. Nothing is rolled back, so a failure on
 * y leaves x changed.
 */
#include "Basic/APP/coordunit/CoordPair.h"

#include <cmath>

namespace {

constexpr const char* kSource = "CoordPair";
constexpr double kPi = 3.141592653589793;

}  // namespace

// The body is variadic because the preprocessor splits it at commas outside parentheses, as in a
// declaration of x and y; __VA_ARGS__ puts it together again. It becomes a lambda that captures by
// reference, so a return inside it would leave only the lambda.
#define PAIR_BODY(...) OmbraMethodBody(this, kSource, __LINE__, [&] { __VA_ARGS__ })

// ATL calls this once the object exists, and a failure here makes its creation fail. No caller
// therefore gets a pair with a coordinate missing.
HRESULT CCoordPair::FinalConstruct()
{
    HRESULT hr = m_pX.CoCreateInstance(CLSID_Coordinate, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    return m_pY.CoCreateInstance(CLSID_Coordinate, nullptr, CLSCTX_INPROC_SERVER);
}

// Runs one call on one coordinate and names that coordinate as the source of a failure. Arguments
// are not checked here: a null output pointer goes on to the coordinate.
template <class Call>
HRESULT CCoordPair::OnOne(ICoordinate* coordinate, Call call)
{
    return PAIR_BODY({ ThrowIfFailed(call(coordinate), coordinate); });
}

// The index tells the callback which side it has, 0 for x and 1 for y. When the call on x throws,
// y is not touched.
template <class Call>
HRESULT CCoordPair::OnBoth(Call call)
{
    return PAIR_BODY({
        ThrowIfFailed(call(m_pX.p, 0), m_pX);
        ThrowIfFailed(call(m_pY.p, 1), m_pY);
    });
}

// The output is cleared first, so it stays null on failure. The new pair is filled through CopyTo
// and handed over by Detach only at the end; until then the smart pointer releases it if something
// throws. The caller owns the returned reference.
HRESULT CCoordPair::Clone(ICoordPair** u_ppIOther)
{
    if (!u_ppIOther)
        return E_POINTER;
    *u_ppIOther = nullptr;
    return PAIR_BODY({
        CComPtr<ICoordPair> made;
        ThrowIfFailedChecked(made.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        ThrowIfFailed(CopyTo(made), static_cast<ICoordPair*>(this));
        *u_ppIOther = made.Detach();
    });
}

// Writes into the destination's own coordinates, which GetX and GetY hand out. The destination
// keeps its objects, and pointers to them that others hold see the new values. Both are fetched
// and checked before the first copy, so a missing y leaves x unchanged.
HRESULT CCoordPair::CopyTo(ICoordPair* u_ppIDest)
{
    if (!u_ppIDest)
        return E_POINTER;
    return PAIR_BODY({
        CComPtr<ICoordinate> x, y;
        ThrowIfFailed(u_ppIDest->GetX(&x), u_ppIDest);
        ThrowIfFailed(u_ppIDest->GetY(&y), u_ppIDest);
        if (!x || !y)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        ThrowIfFailed(m_pX->CopyTo(x), m_pX);
        ThrowIfFailed(m_pY->CopyTo(y), m_pY);
    });
}

// Shared by the three comparisons, which differ only in the coordinate method they pass in. y is
// asked only if x is equal. The answer is reduced to 0 or 1 and written last, so the caller's
// variable keeps its value on failure.
HRESULT CCoordPair::Compare(ICoordPair* other, char* result, HRESULT (ICoordinate::*test)(ICoordinate*, char*))
{
    if (!other || !result)
        return E_POINTER;
    return PAIR_BODY({
        CComPtr<ICoordinate> ox, oy;
        ThrowIfFailed(other->GetX(&ox), other);
        ThrowIfFailed(other->GetY(&oy), other);
        if (!ox || !oy)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        char equal = 0;
        ThrowIfFailed((m_pX->*test)(ox, &equal), m_pX);
        if (equal)
            ThrowIfFailed((m_pY->*test)(oy, &equal), m_pY);
        *result = equal ? 1 : 0;
    });
}

HRESULT CCoordPair::IsEqual(ICoordPair* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, &ICoordinate::IsEqual);
}

HRESULT CCoordPair::IsEqualFP(ICoordPair* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, &ICoordinate::IsEqualFP);
}

HRESULT CCoordPair::IsEqualMM(ICoordPair* u_pIOther, char* p_boIsEqual)
{
    return Compare(u_pIOther, p_boIsEqual, &ICoordinate::IsEqualMM);
}

HRESULT CCoordPair::IncXFP() { return OnOne(m_pX, [](ICoordinate* c) { return c->IncFP(); }); }
HRESULT CCoordPair::IncYFP() { return OnOne(m_pY, [](ICoordinate* c) { return c->IncFP(); }); }
HRESULT CCoordPair::DecXFP() { return OnOne(m_pX, [](ICoordinate* c) { return c->DecFP(); }); }
HRESULT CCoordPair::DecYFP() { return OnOne(m_pY, [](ICoordinate* c) { return c->DecFP(); }); }
// The lambda may capture the amount by reference because OnOne runs it before it returns.
HRESULT CCoordPair::AddXFP(int u_inFP) { return OnOne(m_pX, [&](ICoordinate* c) { return c->AddFP(u_inFP); }); }
HRESULT CCoordPair::AddYFP(int u_inFP) { return OnOne(m_pY, [&](ICoordinate* c) { return c->AddFP(u_inFP); }); }
HRESULT CCoordPair::SubXFP(int u_inFP) { return OnOne(m_pX, [&](ICoordinate* c) { return c->SubFP(u_inFP); }); }
HRESULT CCoordPair::SubYFP(int u_inFP) { return OnOne(m_pY, [&](ICoordinate* c) { return c->SubFP(u_inFP); }); }

// Applies the same operation to x with x and y with y, changing this pair and passing the other's
// coordinates as operands. For a pair combined with itself, the operand is the very object being
// changed, because GetX hands out m_pX itself.
HRESULT CCoordPair::Combine(ICoordPair* other, HRESULT (ICoordinate::*op)(ICoordinate*))
{
    if (!other)
        return E_POINTER;
    return PAIR_BODY({
        CComPtr<ICoordinate> ox, oy;
        ThrowIfFailed(other->GetX(&ox), other);
        ThrowIfFailed(other->GetY(&oy), other);
        if (!ox || !oy)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        ThrowIfFailed((m_pX->*op)(ox), m_pX);
        ThrowIfFailed((m_pY->*op)(oy), m_pY);
    });
}

// The coordinate's own direction decides which side changes: one marked Direction_Y alters only
// m_pY. With any other direction than the two, neither side changes and no error is raised.
HRESULT CCoordPair::CombineCoord(ICoordinate* other, HRESULT (ICoordinate::*op)(ICoordinate*))
{
    if (!other)
        return E_POINTER;
    return PAIR_BODY({
        _EDirection direction = Direction_X;
        ThrowIfFailed(other->GetDirection(&direction), other);
        if (direction == Direction_X)
            ThrowIfFailed((m_pX->*op)(other), m_pX);
        else if (direction == Direction_Y)
            ThrowIfFailed((m_pY->*op)(other), m_pY);
    });
}

HRESULT CCoordPair::AddPair(ICoordPair* u_pIOther) { return Combine(u_pIOther, &ICoordinate::Add); }
HRESULT CCoordPair::SubPair(ICoordPair* u_pOEDirectionther) { return Combine(u_pOEDirectionther, &ICoordinate::Sub); }
HRESULT CCoordPair::AddCoord(ICoordinate* u_pOther) { return CombineCoord(u_pOther, &ICoordinate::Add); }
HRESULT CCoordPair::SubCoord(ICoordinate* u_pOther) { return CombineCoord(u_pOther, &ICoordinate::Sub); }

// A direction other than x or y changes nothing and still returns S_OK.
HRESULT CCoordPair::ChangeSign(_EDirection u_Direction)
{
    if (u_Direction == Direction_X)
        return OnOne(m_pX, [](ICoordinate* c) { return c->ChangeSign(); });
    if (u_Direction == Direction_Y)
        return OnOne(m_pY, [](ICoordinate* c) { return c->ChangeSign(); });
    return S_OK;
}

// Computes the rotated position in millimetres without storing it; alpha is in degrees, and a null
// centre means the origin. It throws on failure instead of returning an HRESULT, so it has to be
// called inside PAIR_BODY. Example: the point (3, 1) turned by 90 around (1, 1) has dx = 2, dy =
// 0, cosine 0 and sine 1, which gives (1, 3), a turn from the x axis towards the y axis.
void CCoordPair::Rotated(double alpha, ICoordPair* centre, double* x, double* y)
{
    const double radians = alpha * kPi * (1.0 / 180.0);
    const double s = std::sin(radians), c = std::cos(radians);
    double cx = 0, cy = 0;
    if (centre) {
        ThrowIfFailed(centre->GetXMM(&cx), centre);
        ThrowIfFailed(centre->GetYMM(&cy), centre);
    }
    double px = 0, py = 0;
    ThrowIfFailed(m_pX->GetMM(&px), m_pX);
    ThrowIfFailed(m_pY->GetMM(&py), m_pY);
    const double dx = px - cx, dy = py - cy;
    *x = cx + dx * c - dy * s;
    *y = cy + dy * c + dx * s;
}

// Both results are ready before either coordinate is set, so y is computed from the old x. A null
// centre is allowed here and turns the pair around the origin.
HRESULT CCoordPair::Rotate(double u_dbAlpha, ICoordPair* u_pRotationCenter)
{
    return PAIR_BODY({
        double x = 0, y = 0;
        Rotated(u_dbAlpha, u_pRotationCenter, &x, &y);
        ThrowIfFailed(m_pX->SetMM(x), m_pX);
        ThrowIfFailed(m_pY->SetMM(y), m_pY);
    });
}

// Unlike Rotate this needs a centre. The result goes to the other pair, and this one stays as it
// is unless it is itself passed as the result.
HRESULT CCoordPair::RotatePoint(double u_dbAlpha, ICoordPair* u_pRotationCenter, ICoordPair* u_pResultPoint)
{
    if (!u_pRotationCenter || !u_pResultPoint)
        return E_POINTER;
    return PAIR_BODY({
        double x = 0, y = 0;
        Rotated(u_dbAlpha, u_pRotationCenter, &x, &y);
        ThrowIfFailed(u_pResultPoint->SetMM(x, y), u_pResultPoint);
    });
}

// Hands out the coordinate itself with a reference added, not a copy, so the caller must release
// it and any change made through it changes this pair. CopyTo relies on that. A null argument is
// accepted and does nothing.
HRESULT CCoordPair::GetX(ICoordinate** u_ppCoordinate)
{
    if (u_ppCoordinate)
        m_pX.CopyTo(u_ppCoordinate);
    return S_OK;
}

HRESULT CCoordPair::GetY(ICoordinate** u_ppCoordinate)
{
    if (u_ppCoordinate)
        m_pY.CopyTo(u_ppCoordinate);
    return S_OK;
}

// The getters and setters: one value on one side, or two values on x, then y.
#define PAIR_ONE(method, side, call) \
    return OnOne(side, [&](ICoordinate* c) { return c->call; })
// Both macros contain the return statement and must end the method. Their arguments are pasted
// after c->, so they have to be calls on ICoordinate. For example, GetMM asks m_pX with the first
// pointer and m_pY with the second.
#define PAIR_TWO(callx, cally) \
    return OnBoth([&](ICoordinate* c, int axis) { return axis == 0 ? c->callx : c->cally; })

HRESULT CCoordPair::GetXMM(double* u_pdbXMM) { PAIR_ONE(GetXMM, m_pX, GetMM(u_pdbXMM)); }
HRESULT CCoordPair::GetYMM(double* u_pdbYMM) { PAIR_ONE(GetYMM, m_pY, GetMM(u_pdbYMM)); }
// If y fails, the first output may already be filled, so callers should use neither value without
// checking the result.
HRESULT CCoordPair::GetMM(double* u_pdbXMM, double* u_pdbYMM) { PAIR_TWO(GetMM(u_pdbXMM), GetMM(u_pdbYMM)); }
HRESULT CCoordPair::GetXIN(double* u_pdbXIN) { PAIR_ONE(GetXIN, m_pX, GetIN(u_pdbXIN)); }
HRESULT CCoordPair::GetYIN(double* u_pdbYIN) { PAIR_ONE(GetYIN, m_pY, GetIN(u_pdbYIN)); }
HRESULT CCoordPair::GetIN(double* u_pdbXIN, double* u_pdbYIN) { PAIR_TWO(GetIN(u_pdbXIN), GetIN(u_pdbYIN)); }
HRESULT CCoordPair::GetXFP(int* u_pinXFP) { PAIR_ONE(GetXFP, m_pX, GetFP(u_pinXFP)); }
HRESULT CCoordPair::GetYFP(int* u_pinYFP) { PAIR_ONE(GetYFP, m_pY, GetFP(u_pinYFP)); }
HRESULT CCoordPair::GetFP(int* u_pinXFP, int* u_pinYFP) { PAIR_TWO(GetFP(u_pinXFP), GetFP(u_pinYFP)); }
HRESULT CCoordPair::GetResX(double* u_pdbResX) { PAIR_ONE(GetResX, m_pX, GetRes(u_pdbResX)); }
HRESULT CCoordPair::GetResY(double* u_pdbResY) { PAIR_ONE(GetResY, m_pY, GetRes(u_pdbResY)); }
HRESULT CCoordPair::GetRes(double* u_pdbResX, double* u_pdbResY) { PAIR_TWO(GetRes(u_pdbResX), GetRes(u_pdbResY)); }
HRESULT CCoordPair::GetResXDPI(double* u_pdbResXDPI) { PAIR_ONE(GetResXDPI, m_pX, GetResDPI(u_pdbResXDPI)); }
HRESULT CCoordPair::GetResYDPI(double* u_pdbResYDPI) { PAIR_ONE(GetResYDPI, m_pY, GetResDPI(u_pdbResYDPI)); }
HRESULT CCoordPair::GetResDPI(double* u_pdbResXDPI, double* u_pdbResYDPI)
{
    PAIR_TWO(GetResDPI(u_pdbResXDPI), GetResDPI(u_pdbResYDPI));
}

// Copies the values into the pair's own coordinates and doesn't keep the pointers passed in. The
// directions are set after both copies, so whatever the sources were marked as, m_pX ends as
// Direction_X and m_pY as Direction_Y; CombineCoord chooses its side by that mark.
HRESULT CCoordPair::Set(ICoordinate* u_pICoordX, ICoordinate* u_pIoCoordY)
{
    if (!u_pICoordX || !u_pIoCoordY)
        return E_POINTER;
    return PAIR_BODY({
        ThrowIfFailed(u_pICoordX->CopyTo(m_pX), u_pICoordX);
        ThrowIfFailed(u_pIoCoordY->CopyTo(m_pY), u_pIoCoordY);
        ThrowIfFailed(m_pX->SetDirection(Direction_X), m_pX);
        ThrowIfFailed(m_pY->SetDirection(Direction_Y), m_pY);
    });
}

// Replaces only x, by value, and restores its direction afterwards in case the source was a y
// coordinate.
HRESULT CCoordPair::SetX(ICoordinate* u_pICoord)
{
    if (!u_pICoord)
        return E_POINTER;
    return PAIR_BODY({
        ThrowIfFailed(u_pICoord->CopyTo(m_pX), u_pICoord);
        ThrowIfFailed(m_pX->SetDirection(Direction_X), m_pX);
    });
}

HRESULT CCoordPair::SetY(ICoordinate* u_pICoord)
{
    if (!u_pICoord)
        return E_POINTER;
    return PAIR_BODY({
        ThrowIfFailed(u_pICoord->CopyTo(m_pY), u_pICoord);
        ThrowIfFailed(m_pY->SetDirection(Direction_Y), m_pY);
    });
}

HRESULT CCoordPair::SetXMM(double u_dbPosXMM) { PAIR_ONE(SetXMM, m_pX, SetMM(u_dbPosXMM)); }
HRESULT CCoordPair::SetYMM(double u_dbPosYMM) { PAIR_ONE(SetYMM, m_pY, SetMM(u_dbPosYMM)); }
// x is set before y, so a failure on y leaves the new x beside the old y.
HRESULT CCoordPair::SetMM(double u_dbPosXMM, double u_dbPosYMM) { PAIR_TWO(SetMM(u_dbPosXMM), SetMM(u_dbPosYMM)); }
HRESULT CCoordPair::SetXIN(double u_dbPosXIN) { PAIR_ONE(SetXIN, m_pX, SetIN(u_dbPosXIN)); }
HRESULT CCoordPair::SetYIN(double u_dbPosYIN) { PAIR_ONE(SetYIN, m_pY, SetIN(u_dbPosYIN)); }
HRESULT CCoordPair::SetIN(double u_dbPosXIN, double u_dbPosYIN) { PAIR_TWO(SetIN(u_dbPosXIN), SetIN(u_dbPosYIN)); }
HRESULT CCoordPair::SetXFP(int u_inPosXFP) { PAIR_ONE(SetXFP, m_pX, SetFP(u_inPosXFP)); }
HRESULT CCoordPair::SetYFP(int u_inPosYFP) { PAIR_ONE(SetYFP, m_pY, SetFP(u_inPosYFP)); }
HRESULT CCoordPair::SetFP(int u_inPosXFP, int u_inPosYFP) { PAIR_TWO(SetFP(u_inPosXFP), SetFP(u_inPosYFP)); }
HRESULT CCoordPair::SetResX(double u_dbResX) { PAIR_ONE(SetResX, m_pX, SetRes(u_dbResX)); }
HRESULT CCoordPair::SetResY(double u_dbResY) { PAIR_ONE(SetResY, m_pY, SetRes(u_dbResY)); }
HRESULT CCoordPair::SetRes(double u_dbResX, double u_dbResY) { PAIR_TWO(SetRes(u_dbResX), SetRes(u_dbResY)); }
HRESULT CCoordPair::SetResXDPI(double u_dbResX) { PAIR_ONE(SetResXDPI, m_pX, SetResDPI(u_dbResX)); }
HRESULT CCoordPair::SetResYDPI(double u_dbResY) { PAIR_ONE(SetResYDPI, m_pY, SetResDPI(u_dbResY)); }
HRESULT CCoordPair::SetResDPI(double u_dbResX, double u_dbResY)
{
    PAIR_TWO(SetResDPI(u_dbResX), SetResDPI(u_dbResY));
}
// There is one mode for both sides; the pair offers no setter for a single one.
HRESULT CCoordPair::SetRoundMode(_ERoundMode u_RoundMode)
{
    PAIR_TWO(SetRoundMode(u_RoundMode), SetRoundMode(u_RoundMode));
}

// The straight-line distance in millimetres, independent of the two pairs' resolutions in its own
// arithmetic: from (0, 0) to (3, 4) it is the root of 9 + 16, thus 5. The output is written only
// after all four values have been read.
HRESULT CCoordPair::GetDistance(ICoordPair* u_pIOther, double* u_pDistance)
{
    if (!u_pIOther || !u_pDistance)
        return E_POINTER;
    return PAIR_BODY({
        double x = 0, y = 0, ox = 0, oy = 0;
        ThrowIfFailed(GetMM(&x, &y), static_cast<ICoordPair*>(this));
        ThrowIfFailed(u_pIOther->GetXMM(&ox), u_pIOther);
        ThrowIfFailed(u_pIOther->GetYMM(&oy), u_pIOther);
        *u_pDistance = std::sqrt((x - ox) * (x - ox) + (y - oy) * (y - oy));
    });
}
