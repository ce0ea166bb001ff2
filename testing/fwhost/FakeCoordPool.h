// FakeCoordPool and FakeCoordPair: the coordinate pool for tests, with the pool's lending rule:
// it starts with 10 pairs, lends the first pair that only the pool holds (probed by AddRef and
// Release), grows by 10 when all are lent, and resets nothing a borrower left. A pair keeps its
// position and resolutions; SetRes and SetMM can be made to fail with a record, and the switch
// counts SetMM calls with their last arguments. Each object counts as a
// live test object. Apartment-threaded, like the real pool: used from its apartment's thread.
#pragma once

#include <memory>
#include <vector>

#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

// What the pairs of one pool share: the switch that makes SetRes or SetMM fail, and what
// SetMM was called with (counted whether it fails or not).
struct FakeCoordPairSwitch {
    int setResError = 0;  // non-zero: SetRes fails with E_FAIL and a record of this number
    int setMMError = 0;   // non-zero: SetMM fails with E_FAIL and a record of this number
    int setMMCalls = 0;
    double lastSetMMX = 0, lastSetMMY = 0;
};

class FakeCoordPair : public CComObjectRootEx<CComSingleThreadModel>, public ICoordPairNotImpl, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeCoordPair)
    COM_INTERFACE_ENTRY(ICoordPair)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetXMM(double* u_pdbXMM) override;
    HRESULT STDMETHODCALLTYPE GetYMM(double* u_pdbYMM) override;
    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbResX, double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosXMM, double u_dbPosYMM) override;
    HRESULT STDMETHODCALLTYPE SetFP(int u_inPosXFP, int u_inPosYFP) override;
    HRESULT STDMETHODCALLTYPE SetRes(double u_dbResX, double u_dbResY) override;

    std::shared_ptr<FakeCoordPairSwitch> setResSwitch;  // the pool's shared switch (SetRes and SetMM)
    double xMM = 0, yMM = 0;
    double resX = 1.0, resY = 1.0;
    virtual ~FakeCoordPair() = default;

private:
    FwLiveObject live_;
};

class FakeCoordPool : public CComObjectRootEx<CComSingleThreadModel>, public ICoordPoolNotImpl, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeCoordPool)
    COM_INTERFACE_ENTRY(ICoordPool)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A pool of 10 pairs with one reference for the caller.
    static CComPtr<FakeCoordPool> Make();

    HRESULT STDMETHODCALLTYPE GetCoordPair(LPSTR u_strLockName, ICoordPair** u_ppCoordPair) override;

    // Pairs made so far, in index order.
    size_t Size() const { return pairs_.size(); }
    // The pair at an index (without a reference).
    FakeCoordPair* PairAt(size_t index) const { return pairs_[index]; }
    // Makes SetRes of every pair fail with `error` (0: succeed again).
    void FailSetRes(int error) { switch_->setResError = error; }
    // Makes SetMM of every pair fail with `error` (0: succeed again).
    void FailSetMM(int error) { switch_->setMMError = error; }
    // The switch the pairs share (SetMM calls and their last arguments).
    const FakeCoordPairSwitch& Switch() const { return *switch_; }

    virtual ~FakeCoordPool();

private:
    void Grow();

    std::vector<CComObject<FakeCoordPair>*> pairs_;  // one reference each
    std::shared_ptr<FakeCoordPairSwitch> switch_ = std::make_shared<FakeCoordPairSwitch>();
    FwLiveObject live_;
};
