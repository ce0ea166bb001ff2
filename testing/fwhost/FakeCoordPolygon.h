// FakeCoordPolygon: the coordinate module's polygon for tests, as CoordPolygon behaves for the
// calls of the geometry helpers: points held in millimetres and whole file pixels, resolutions
// 1.0 and the pixel rounding mode when new. AddPoint reads the pair's millimetres and stores the
// pixels R(resolution * millimetres) (R rounds halves away from zero); the millimetres then
// follow from the rounding mode: RoundMode_FP pixels / resolution, RoundMode_CenterFP that plus
// half a pixel, RoundMode_None the pair's own. The point buffers come from the task allocator, and
// an empty polygon gives none (error 1). CopyTo hands the destination the millimetres, count,
// rounding mode and resolutions through its SetPointBuffersMM (an empty polygon leaves it
// untouched); MoveToOrigin moves every point by the bounding box's lower-left corner snapped to
// whole pixels. Counts as a live test object.
//
// FakeCoordPolygonClass and FakeCoordPairClass are the class objects a test registers under
// CLSID_CoordPolygon and CLSID_CoordPair with CoRegisterClassObject (Register / Revoke); the pairs
// are FakeCoordPair objects of their own (outside any pool). Apartment-threaded, used on the
// test's thread.
#pragma once

#include <vector>

#include "Includes/CoordPolygonItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/FakeCoordPool.h"
#include "testing/fwhost/LiveObjects.h"
#include "GeomFakes.h"
#include "platform/com/AtlCom.h"

class FakeCoordPolygon : public CComObjectRootEx<CComSingleThreadModel>, public ICoordPolygonNotImpl,
                         public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeCoordPolygon)
    COM_INTERFACE_ENTRY(ICoordPolygon)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A new empty polygon with one reference for the caller.
    static CComPtr<ICoordPolygon> Make();

    HRESULT STDMETHODCALLTYPE CopyTo(ICoordPolygon* u_ppIDest) override;
    HRESULT STDMETHODCALLTYPE MoveToOrigin() override;
    HRESULT STDMETHODCALLTYPE AddPoint(ICoordPair* u_pNew) override;
    HRESULT STDMETHODCALLTYPE RemoveAllPoints() override;
    HRESULT STDMETHODCALLTYPE GetNrOfPoints(int* u_pinGetNr) override;
    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE SetRes(double u_ResX, double u_ResY) override;
    HRESULT STDMETHODCALLTYPE GetPointFP(int u_inNr, int* u_pinXFP, int* u_pinYFP) override;
    HRESULT STDMETHODCALLTYPE GetPointMM(int u_inNr, double* u_pdbXMM, double* u_pdbYMM) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferMMX(unsigned int* u_puiBufSize, double** u_ppdbGetPMMX) override;
    HRESULT STDMETHODCALLTYPE GetPointBufferMMY(unsigned int* u_puiBufSize, double** u_ppdbGetPMMY) override;
    HRESULT STDMETHODCALLTYPE SetPointBuffersMM(double* u_pdbBufferMMX, double* u_pdbBufferMMY, unsigned int u_uiBufSize,
                                                _ERoundMode u_eRoundMode, double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetRoundMode(_ERoundMode u_RoundMode) override;
    HRESULT STDMETHODCALLTYPE GetRoundMode(_ERoundMode* u_GetRoundMode) override;

    virtual ~FakeCoordPolygon() = default;

private:
    struct Point {
        double xMM, yMM;
        int xFP, yFP;
    };
    double StoredMM(int fp, double mm, double res) const;
    HRESULT CopyOut(unsigned int* size, double** buffer, bool x);
    HRESULT Bad(int line);

    std::vector<Point> points_;
    double resX_ = 1.0, resY_ = 1.0;
    _ERoundMode roundMode_ = RoundMode_FP;
    FwLiveObject live_;
};

// A class object that makes one kind of fake by CLSID.
template <class Made>
class FakeClassObject : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(FakeClassObject)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        CComObject<Made>* made = nullptr;
        HRESULT hr = CComObject<Made>::CreateInstance(&made);
        if (FAILED(hr))
            return hr;
        CComPtr<Made> held(made);
        return held->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    HRESULT Register(REFCLSID clsid)
    {
        return CoRegisterClassObject(clsid, GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
    }
    HRESULT Revoke()
    {
        HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
        cookie_ = 0;
        return hr;
    }
    virtual ~FakeClassObject() = default;

private:
    DWORD cookie_ = 0;
};

// Registers the polygon and pair class objects for the life of the scope.
class FakeCoordClasses {
public:
    FakeCoordClasses();
    ~FakeCoordClasses();
    FakeCoordClasses(const FakeCoordClasses&) = delete;
    FakeCoordClasses& operator=(const FakeCoordClasses&) = delete;

private:
    CComPtr<CComObject<FakeClassObject<FakeCoordPolygon>>> polygons_;
    CComPtr<CComObject<FakeClassObject<FakeCoordPair>>> pairs_;
};
