// FailingCoordPool and FailingCoordPair: a coordinate pool for the failure paths of the pair
// loan. The pool lends as the real one does (10 pairs, the first pair only the pool holds, 10
// more when all are lent). Each pair forwards GetXMM, GetYMM, GetResX, GetResY, GetRes, SetMM,
// SetFP and SetRes to a real CoordPair made by CLSID (CoordUnit must be registered, as
// FwServiceHost does); a switch shared by the pool's pairs makes SetRes or SetMM fail with a
// record, and SetMM calls are counted with their last arguments. Each object counts as a live
// test object. Apartment-threaded: used from its apartment's thread.
//
// FailingCoordPolygon forwards what the geometry helpers read of a source polygon (GetResX,
// GetResY, GetRoundMode, GetNrOfPoints, the two millimetre buffers) and SetPointBuffersMM to a
// real CoordPolygon made by CLSID; its switches make GetResX fail with a record, or make
// GetNrOfPoints report more points than the buffers hold.
//
// RefusingCoordClass is a class object that a test registers under a coordinate class's CLSID
// (CoRegisterClassObject, in front of the registered module) to make every creation of that
// class fail with a given HRESULT.
#pragma once

#include <memory>
#include <vector>

#include "Includes/CoordItf.h"
#include "Includes/CoordPolygonItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "GeomFakes.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

// What the pairs of one pool share: the switch that makes SetRes or SetMM fail, and what SetMM
// was called with (counted whether it fails or not).
struct FailingCoordPairSwitch {
    int setResError = 0;  // non-zero: SetRes fails with E_FAIL and a record of this number
    int setMMError = 0;   // non-zero: SetMM fails with E_FAIL and a record of this number
    int setMMCalls = 0;
    double lastSetMMX = 0, lastSetMMY = 0;
};

class FailingCoordPair : public CComObjectRootEx<CComSingleThreadModel>, public ICoordPairNotImpl,
                         public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FailingCoordPair)
    COM_INTERFACE_ENTRY(ICoordPair)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE GetXMM(double* u_pdbXMM) override;
    HRESULT STDMETHODCALLTYPE GetYMM(double* u_pdbYMM) override;
    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbResX, double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosXMM, double u_dbPosYMM) override;
    HRESULT STDMETHODCALLTYPE SetFP(int u_inPosXFP, int u_inPosYFP) override;
    HRESULT STDMETHODCALLTYPE SetRes(double u_dbResX, double u_dbResY) override;

    std::shared_ptr<FailingCoordPairSwitch> failSwitch;  // the pool's shared switch
    CComPtr<ICoordPair> real;                            // the pair every call goes to
    virtual ~FailingCoordPair() = default;

private:
    // The real pair's answer; its record is copied into this pair's when it fails.
    HRESULT Forwarded(HRESULT hr);
    FwLiveObject live_;
};

class FailingCoordPool : public CComObjectRootEx<CComSingleThreadModel>, public ICoordPoolNotImpl,
                         public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FailingCoordPool)
    COM_INTERFACE_ENTRY(ICoordPool)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A pool of 10 pairs with one reference for the caller.
    static CComPtr<FailingCoordPool> Make();
    HRESULT STDMETHODCALLTYPE GetCoordPair(LPSTR u_strLockName, ICoordPair** u_ppCoordPair) override;

    // Pairs made so far, in index order.
    size_t Size() const { return pairs_.size(); }
    // The pair at an index (without a reference).
    FailingCoordPair* PairAt(size_t index) const { return pairs_[index]; }
    // Makes SetRes of every pair fail with `error` (0: succeed again).
    void FailSetRes(int error) { switch_->setResError = error; }
    // Makes SetMM of every pair fail with `error` (0: succeed again).
    void FailSetMM(int error) { switch_->setMMError = error; }
    // The switch the pairs share (SetMM calls and their last arguments).
    const FailingCoordPairSwitch& Switch() const { return *switch_; }
    virtual ~FailingCoordPool();

private:
    void Grow();
    std::vector<CComObject<FailingCoordPair>*> pairs_;  // one reference each
    std::shared_ptr<FailingCoordPairSwitch> switch_ = std::make_shared<FailingCoordPairSwitch>();
    FwLiveObject live_;
};

class FailingCoordPolygon : public CComObjectRootEx<CComSingleThreadModel>, public ICoordPolygonNotImpl,
                            public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FailingCoordPolygon)
    COM_INTERFACE_ENTRY(ICoordPolygon)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A polygon over a new real one, with one reference for the caller (null when the real one
    // cannot be made).
    static CComPtr<FailingCoordPolygon> Make();
    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE GetRoundMode(_ERoundMode* u_GetRoundMode) override;
    HRESULT STDMETHODCALLTYPE GetNrOfPoints(int* u_pinGetNr) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY) override;
    HRESULT STDMETHODCALLTYPE SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize,
                                                _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY) override;

    int resXError = 0;   // non-zero: GetResX fails with E_FAIL and a record of this number
    int extraPoints = 0; // added to the count GetNrOfPoints reports
    CComPtr<ICoordPolygon> real;  // the polygon every call goes to
    virtual ~FailingCoordPolygon() = default;

private:
    HRESULT Forwarded(HRESULT hr);
    FwLiveObject live_;
};

class RefusingCoordClass : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(RefusingCoordClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    // A class object that refuses with `refusal`, with one reference for the caller.
    static CComPtr<RefusingCoordClass> Make(HRESULT refusal);
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    // Registers it under `clsid` until Revoke.
    HRESULT Register(REFCLSID clsid);
    HRESULT Revoke();
    virtual ~RefusingCoordClass() = default;

private:
    DWORD cookie_ = 0;
    HRESULT refusal_ = E_FAIL;
};
