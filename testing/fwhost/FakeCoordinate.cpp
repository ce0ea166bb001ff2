/*
 * Models one coordinate whose pixels and millimetres are both rewritten by Store on each change,
 * and supplies the class object that creates it through COM. Rounding therefore shows up in the
 * millimetres read back.
 */
#include "testing/fwhost/FakeCoordinate.h"

#include "Includes/SaturatingCast.h"
#include "platform/com/Activation.h"

void FakeCoordinate::Store(int px)
{
    px_ = px;
    mm_ = px / res_;
}

HRESULT FakeCoordinate::GetMM(double* u_pdbPosMM)
{
    if (!u_pdbPosMM)
        return E_POINTER;
    *u_pdbPosMM = mm_;
    return S_OK;
}

HRESULT FakeCoordinate::GetFP(int* u_pinPosFP)
{
    if (!u_pinPosFP)
        return E_POINTER;
    *u_pinPosFP = px_;
    return S_OK;
}

HRESULT FakeCoordinate::GetRes(double* u_pdbRes)
{
    if (!u_pdbRes)
        return E_POINTER;
    *u_pdbRes = res_;
    return S_OK;
}

HRESULT FakeCoordinate::SetMM(double u_dbPosMM)
{
    Store(RoundTo<int32_t>(u_dbPosMM * res_));
    return S_OK;
}

HRESULT FakeCoordinate::SetFP(int u_inPosFP)
{
    Store(u_inPosFP);
    return S_OK;
}

HRESULT FakeCoordinate::SetRes(double u_dbRes)
{
    // The new resolution must be set first because Store divides by it, while mm_ still holds the
    // old position. From 1.3 mm, resolution 2 gives 3 pixels and 1.5 mm; going back to 10 gives 15
    // pixels, not 13.
    res_ = u_dbRes;
    Store(RoundTo<int32_t>(u_dbRes * mm_));
    return S_OK;
}

CComPtr<FakeCoordinateClass> FakeCoordinateClass::Make()
{
    CComObject<FakeCoordinateClass>* made = nullptr;
    CComObject<FakeCoordinateClass>::CreateInstance(&made);
    return CComPtr<FakeCoordinateClass>(made);
}

HRESULT FakeCoordinateClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (FAILED(refusal_))
        return refusal_;
    CComObject<FakeCoordinate>* made = nullptr;
    HRESULT hr = CComObject<FakeCoordinate>::CreateInstance(&made);
    if (FAILED(hr))
        return hr;
    // Holds the first reference, so the object is destroyed on return if the asked interface is
    // not supported.
    CComPtr<FakeCoordinate> held(made);
    return held->QueryInterface(iid, object);
}

HRESULT FakeCoordinateClass::Register()
{
    return CoRegisterClassObject(CLSID_Coordinate, GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

HRESULT FakeCoordinateClass::Revoke()
{
    HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    cookie_ = 0;
    return hr;
}
