/*
 * Lends coordinate pairs from a growing list and reads from each pair's reference count whether it
 * is free, so a borrower gives a pair back simply by releasing it. The pairs of a pool share one
 * switch object, through which a test makes their setters fail and sees the SetMM calls.
 */
#include "testing/fwhost/FakeCoordPool.h"

HRESULT FakeCoordPair::GetXMM(double* u_pdbXMM)
{
    if (!u_pdbXMM)
        return E_POINTER;
    *u_pdbXMM = xMM;
    return S_OK;
}

HRESULT FakeCoordPair::GetYMM(double* u_pdbYMM)
{
    if (!u_pdbYMM)
        return E_POINTER;
    *u_pdbYMM = yMM;
    return S_OK;
}

HRESULT FakeCoordPair::GetResX(double* u_pdbResX)
{
    if (!u_pdbResX)
        return E_POINTER;
    *u_pdbResX = resX;
    return S_OK;
}

HRESULT FakeCoordPair::GetResY(double* u_pdbResY)
{
    if (!u_pdbResY)
        return E_POINTER;
    *u_pdbResY = resY;
    return S_OK;
}

HRESULT FakeCoordPair::GetRes(double* u_pdbResX, double* u_pdbResY)
{
    HRESULT hr = GetResX(u_pdbResX);
    return FAILED(hr) ? hr : GetResY(u_pdbResY);
}

HRESULT FakeCoordPair::SetMM(double u_dbPosXMM, double u_dbPosYMM)
{
    // A pair made outside a pool has no switch, so its calls are neither counted nor made to fail.
    // A forced failure leaves the position unchanged.
    if (setResSwitch) {
        ++setResSwitch->setMMCalls;
        setResSwitch->lastSetMMX = u_dbPosXMM;
        setResSwitch->lastSetMMY = u_dbPosYMM;
        if (setResSwitch->setMMError) {
            SetError(setResSwitch->setMMError, __LINE__, "FakeCoordPool.cpp");
            return E_FAIL;
        }
    }
    xMM = u_dbPosXMM;
    yMM = u_dbPosYMM;
    return S_OK;
}

HRESULT FakeCoordPair::SetFP(int u_inPosXFP, int u_inPosYFP)
{
    // A file pixel is 1/resolution millimetres.
    xMM = u_inPosXFP / resX;
    yMM = u_inPosYFP / resY;
    return S_OK;
}

HRESULT FakeCoordPair::SetRes(double u_dbResX, double u_dbResY)
{
    if (setResSwitch && setResSwitch->setResError) {
        SetError(setResSwitch->setResError, __LINE__, "FakeCoordPool.cpp");
        return E_FAIL;
    }
    resX = u_dbResX;
    resY = u_dbResY;
    return S_OK;
}

CComPtr<FakeCoordPool> FakeCoordPool::Make()
{
    CComObject<FakeCoordPool>* made = nullptr;
    CComObject<FakeCoordPool>::CreateInstance(&made);
    CComPtr<FakeCoordPool> pool(made);
    pool->Grow();
    return pool;
}

void FakeCoordPool::Grow()
{
    for (int i = 0; i < 10; ++i) {
        CComObject<FakeCoordPair>* pair = nullptr;
        CComObject<FakeCoordPair>::CreateInstance(&pair);
        pair->AddRef();
        pair->setResSwitch = switch_;
        pairs_.push_back(pair);
    }
}

HRESULT FakeCoordPool::GetCoordPair(LPSTR, ICoordPair** u_ppCoordPair)
{
    size_t index = 0;
    for (; index < pairs_.size(); ++index) {
        // Release returns the count that remains, and the AddRef before it keeps the pool's own
        // reference intact. A free pair goes 1, 2, 1; a lent one goes 2, 3, 2 and is passed over.
        pairs_[index]->AddRef();
        if (pairs_[index]->Release() == 1)
            break;  // only the pool holds it
    }
    // The index stays valid after growing: with 10 pairs all lent it is 10, which is then the
    // first new pair.
    if (index == pairs_.size())
        Grow();
    if (u_ppCoordPair) {
        *u_ppCoordPair = pairs_[index];
        pairs_[index]->AddRef();
    }
    return S_OK;
}

// Drops only the pool's references. A pair still lent lives on, and its shared pointer keeps the
// switch alive.
FakeCoordPool::~FakeCoordPool()
{
    for (CComObject<FakeCoordPair>* pair : pairs_)
        pair->Release();
}
