/*
 * Coordinate objects for tests that pass calls on to real ones and fail where a switch says so. A
 * pool owns its pairs, lends the first that nobody else holds and makes more when none is free;
 * its pairs share one switch, so a single setting reaches them all, lent or not. When a wrapped
 * object fails, Forward moves its error number into the wrapper's own record. A separate class
 * object answers creation requests with a chosen HRESULT between Register and Revoke.
 */
#include "testing/fwhost/FailingCoordPool.h"

HRESULT FailingCoordPair::FinalConstruct()
{
    // A failure here makes ATL's CreateInstance fail, so Grow never adds a pair that has no real
    // one behind it.
    return real.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER);
}

namespace {

// A failure of the real object: its error number becomes the double's record, so the caller
// reads it from the object it called.
HRESULT Forward(ITDErrorImpl& self, IUnknown* real, HRESULT hr)
{
    // Other failure codes pass through unchanged and leave this object's record as it was.
    if (hr == E_FAIL) {
        // This number stands when the real object does not offer ITDError.
        int number = OMBRA_E_EXCEPTION;
        CComQIPtr<ITDError> error(real);
        if (error)
            error->GetError(&number);
        self.SetError(number, __LINE__, "FailingCoordPool.cpp");
    }
    return hr;
}

}  // namespace

HRESULT FailingCoordPair::Forwarded(HRESULT hr) { return Forward(*this, real, hr); }

HRESULT FailingCoordPair::GetXMM(double* u_pdbXMM) { return Forwarded(real->GetXMM(u_pdbXMM)); }
HRESULT FailingCoordPair::GetYMM(double* u_pdbYMM) { return Forwarded(real->GetYMM(u_pdbYMM)); }
HRESULT FailingCoordPair::GetResX(double* u_pdbResX) { return Forwarded(real->GetResX(u_pdbResX)); }
HRESULT FailingCoordPair::GetResY(double* u_pdbResY) { return Forwarded(real->GetResY(u_pdbResY)); }
HRESULT FailingCoordPair::GetRes(double* u_pdbResX, double* u_pdbResY)
{
    return Forwarded(real->GetRes(u_pdbResX, u_pdbResY));
}

HRESULT FailingCoordPair::SetMM(double u_dbPosXMM, double u_dbPosYMM)
{
    // Counting comes before the failure check, so a refused call is recorded too, while the real
    // pair keeps its old position. A pair without a switch just forwards.
    if (failSwitch) {
        ++failSwitch->setMMCalls;
        failSwitch->lastSetMMX = u_dbPosXMM;
        failSwitch->lastSetMMY = u_dbPosYMM;
        if (failSwitch->setMMError) {
            SetError(failSwitch->setMMError, __LINE__, "FailingCoordPool.cpp");
            return E_FAIL;
        }
    }
    return Forwarded(real->SetMM(u_dbPosXMM, u_dbPosYMM));
}

HRESULT FailingCoordPair::SetFP(int u_inPosXFP, int u_inPosYFP) { return Forwarded(real->SetFP(u_inPosXFP, u_inPosYFP)); }

HRESULT FailingCoordPair::SetRes(double u_dbResX, double u_dbResY)
{
    if (failSwitch && failSwitch->setResError) {
        SetError(failSwitch->setResError, __LINE__, "FailingCoordPool.cpp");
        return E_FAIL;
    }
    return Forwarded(real->SetRes(u_dbResX, u_dbResY));
}

CComPtr<FailingCoordPool> FailingCoordPool::Make()
{
    CComObject<FailingCoordPool>* made = nullptr;
    CComObject<FailingCoordPool>::CreateInstance(&made);
    // CreateInstance hands back an object with a reference count of zero; this pointer takes the
    // first reference.
    CComPtr<FailingCoordPool> pool(made);
    pool->Grow();
    return pool;
}

void FailingCoordPool::Grow()
{
    for (int i = 0; i < 10; ++i) {
        CComObject<FailingCoordPair>* pair = nullptr;
        // Pairs added before a failure stay in the pool, so it can end up with fewer than ten new
        // ones.
        if (FAILED(CComObject<FailingCoordPair>::CreateInstance(&pair)))
            return;
        // The pool's own reference, given back in the destructor. GetCoordPair relies on it: a
        // count of 1 means the pair is free.
        pair->AddRef();
        pair->failSwitch = switch_;
        pairs_.push_back(pair);
    }
}

HRESULT FailingCoordPool::GetCoordPair(LPSTR, ICoordPair** u_ppCoordPair)
{
    size_t index = 0;
    for (; index < pairs_.size(); ++index) {
        // Release returns the remaining count, so this AddRef and Release read it without changing
        // it.
        pairs_[index]->AddRef();
        if (pairs_[index]->Release() == 1)
            break;  // only the pool holds it
    }
    // Grow appends, so index then points at the first new pair: with pairs 0 to 9 lent, index is
    // 10 and pair 10 is lent next. If nothing was added, index still equals the size and the call
    // fails below.
    if (index == pairs_.size())
        Grow();
    if (index >= pairs_.size())
        return E_OUTOFMEMORY;
    if (u_ppCoordPair) {
        *u_ppCoordPair = pairs_[index];
        // The caller's reference marks the pair as lent; releasing it makes the pair free again.
        // With a null pointer nothing is lent, though the pool may have grown.
        pairs_[index]->AddRef();
    }
    return S_OK;
}

FailingCoordPool::~FailingCoordPool()
{
    // A pair still lent outlives the pool and keeps the switch alive through its shared pointer.
    for (CComObject<FailingCoordPair>* pair : pairs_)
        pair->Release();
}

CComPtr<FailingCoordPolygon> FailingCoordPolygon::Make()
{
    CComObject<FailingCoordPolygon>* made = nullptr;
    if (FAILED(CComObject<FailingCoordPolygon>::CreateInstance(&made)))
        return nullptr;
    return CComPtr<FailingCoordPolygon>(made);
}

HRESULT FailingCoordPolygon::FinalConstruct()
{
    return real.CoCreateInstance(CLSID_CoordPolygon, nullptr, CLSCTX_INPROC_SERVER);
}

HRESULT FailingCoordPolygon::Forwarded(HRESULT hr) { return Forward(*this, real, hr); }

HRESULT FailingCoordPolygon::GetResX(double* u_pdbResX)
{
    if (resXError) {
        SetError(resXError, __LINE__, "FailingCoordPool.cpp");
        return E_FAIL;
    }
    return Forwarded(real->GetResX(u_pdbResX));
}

HRESULT FailingCoordPolygon::GetResY(double* u_pdbResY) { return Forwarded(real->GetResY(u_pdbResY)); }
HRESULT FailingCoordPolygon::GetRoundMode(_ERoundMode* u_GetRoundMode) { return Forwarded(real->GetRoundMode(u_GetRoundMode)); }

HRESULT FailingCoordPolygon::GetNrOfPoints(int* u_pinGetNr)
{
    const HRESULT hr = Forwarded(real->GetNrOfPoints(u_pinGetNr));
    // Only the count is raised: with 4 real points and extraPoints 3 the caller reads 7, while the
    // buffer getters still report the real size.
    if (SUCCEEDED(hr) && u_pinGetNr)
        *u_pinGetNr += extraPoints;
    return hr;
}

HRESULT FailingCoordPolygon::GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX)
{
    return Forwarded(real->GetPointBufferMMX(u_puiBufSize, u_ppdbGetPMMX));
}

HRESULT FailingCoordPolygon::GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY)
{
    return Forwarded(real->GetPointBufferMMY(u_puiBufSize, u_ppdbGetPMMY));
}

HRESULT FailingCoordPolygon::SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize,
                                               _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY)
{
    return Forwarded(real->SetPointBuffersMM(u_pdbBufferMMX, u_pdbBufferMMY, u_uiBufSize, u_eRoundMode, u_dbResX, u_dbResY));
}

CComPtr<RefusingCoordClass> RefusingCoordClass::Make(HRESULT refusal)
{
    CComObject<RefusingCoordClass>* made = nullptr;
    CComObject<RefusingCoordClass>::CreateInstance(&made);
    CComPtr<RefusingCoordClass> factory(made);
    if (factory)
        factory->refusal_ = refusal;
    return factory;
}

HRESULT RefusingCoordClass::CreateInstance(IUnknown*, REFIID, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The requested interface is not looked at, so the refusal is the same for each one.
    return refusal_;
}

HRESULT RefusingCoordClass::Register(REFCLSID clsid)
{
    return CoRegisterClassObject(clsid, GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

HRESULT RefusingCoordClass::Revoke()
{
    // The cookie is zero before Register and after Revoke, so an extra Revoke does nothing and
    // returns S_OK.
    HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    cookie_ = 0;
    return hr;
}
