// Scripted doubles of the mask drawing components, to test the mask info header's line sink
// alone:
//   ScriptedWalker  IPolygonLineWalker: its Walk calls the sink with `script` in order (a
//                   ProcessLine step with its line, position and cut, or a StepProgress step with
//                   its position, which ends the walk on a true answer), recording the arguments
//                   it was called with;
//   ScriptedKernel  ISoftKernel: an n x n kernel of one value (rows as expanded 8-bit lines of a
//                   LineData object; the Lines module must be registered), recording its
//                   arguments.
// InstanceClass registers one given object as the class object's every instance
// (CoRegisterClassObject), so a test reaches the object that the code under test creates by
// CLSID. All are used on the test's thread.
#pragma once

#include <vector>

#include "Basic/APP/lines/LineDataItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlCom.h"
#include "platform/maskdraw/MaskDrawItf.h"

class ScriptedWalker : public CComObjectRootEx<CComSingleThreadModel>, public IPolygonLineWalker {
public:
    struct Step {
        bool progress;  // a StepProgress step, else a ProcessLine step
        int line, position, cut;
    };
    struct Arguments {
        ICoordPolygon* polygon;  // not held
        int x, y;
        std::vector<int> reserved;
    };

    BEGIN_COM_MAP(ScriptedWalker)
    COM_INTERFACE_ENTRY(IPolygonLineWalker)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Walk(ICoordPolygon* u_pIPolygon, int u_inX, int u_inY, int u_inReserved1,
                                   int u_inReserved2, int u_inReserved3, int u_inReserved4, int u_inReserved5,
                                   int u_inReserved6, IPolygonLineSink* u_pISink) override;

    std::vector<Step> script;
    std::vector<Arguments> walks;
    virtual ~ScriptedWalker() = default;
};

class ScriptedKernel : public CComObjectRootEx<CComSingleThreadModel>, public ISoftKernel, public ISoftKernelRows {
public:
    struct Arguments {
        int width, height, reserved1, first, second;
        _ESoftType softType;
        _EBodyType bodyType;
        int reserved2;
    };

    BEGIN_COM_MAP(ScriptedKernel)
    COM_INTERFACE_ENTRY(ISoftKernel)
    COM_INTERFACE_ENTRY(ISoftKernelRows)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE CreateKernel(int u_inWidth, int u_inHeight, int u_inReserved1, int u_inFirst,
                                           int u_inSecond, _ESoftType u_eSoftType, _EBodyType u_eBodyType,
                                           int u_inReserved2, ISoftKernelRows** u_ppKernel) override;
    HRESULT STDMETHODCALLTYPE GetRow(ILineData** u_ppRow, int u_inRow) override;

    uint8_t value = 100;  // every cell
    std::vector<Arguments> kernels;
    virtual ~ScriptedKernel() = default;

private:
    CComPtr<IQueryLine> rows_;
    int size_ = 0;
};

// A class object whose every instance is `object`.
class InstanceClass : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(InstanceClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    // Registers `object` under the CLSID for the life of the returned class object (Revoke ends
    // it earlier).
    static CComPtr<InstanceClass> Register(REFCLSID clsid, IUnknown* object);
    HRESULT Revoke();

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    virtual ~InstanceClass() = default;

private:
    CComPtr<IUnknown> object_;
    DWORD cookie_ = 0;
};
