// FakeCoordinate: a coordinate on one axis for tests, as CoordUnit's Coordinate behaves for the
// calls the raw data makes: a new one holds 0 mm, 0 pixels, resolution 1.0 and the pixel round
// mode; SetMM(x) stores R(x * resolution) pixels and pixels / resolution millimetres, SetFP(n)
// stores n and n / resolution, SetRes(r) stores r and then R(r * millimetres) pixels (R rounds
// halves away from zero). Counts as a live test object.
//
// FakeCoordinateClass is the class object a test registers under CLSID_Coordinate with
// CoRegisterClassObject (Register / Revoke); RefuseCreations makes it fail every creation with
// the given HRESULT. Apartment-threaded, used on the test's thread.
#pragma once

#include "Includes/CoordItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

class FakeCoordinate : public CComObjectRootEx<CComSingleThreadModel>, public ICoordinateNotImpl,
                       public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeCoordinate)
    COM_INTERFACE_ENTRY(ICoordinate)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetMM(double* u_pdbPosMM) override;
    HRESULT STDMETHODCALLTYPE GetFP(int* u_pinPosFP) override;
    HRESULT STDMETHODCALLTYPE GetRes(double* u_pdbRes) override;
    HRESULT STDMETHODCALLTYPE SetMM(double u_dbPosMM) override;
    HRESULT STDMETHODCALLTYPE SetFP(int u_inPosFP) override;
    HRESULT STDMETHODCALLTYPE SetRes(double u_dbRes) override;

    virtual ~FakeCoordinate() = default;

private:
    void Store(int px);

    double mm_ = 0.0;
    int px_ = 0;
    double res_ = 1.0;
    FwLiveObject live_;
};

class FakeCoordinateClass : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(FakeCoordinateClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    static CComPtr<FakeCoordinateClass> Make();

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    HRESULT Register();
    HRESULT Revoke();
    // Every later creation fails with `hr` (S_OK creates again).
    void RefuseCreations(HRESULT hr) { refusal_ = hr; }

    virtual ~FakeCoordinateClass() = default;

private:
    DWORD cookie_ = 0;
    HRESULT refusal_ = S_OK;
};
