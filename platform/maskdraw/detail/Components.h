// The three drawing classes of the MaskDraw module (see platform/maskdraw/MaskDrawItf.h) and the
// kernel object that SoftKernel hands out. Each method runs under the framework's method-body
// rule: a failure is E_FAIL with the object's ITDError record. Apartment-neutral objects without
// state between calls, but for the kernel's rows; used by one thread at a time.
#pragma once

#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/maskdraw/MaskDrawItf.h"

namespace maskdraw {

class ATL_NO_VTABLE CPolygonFill : public CComObjectRootEx<CComSingleThreadModel>,
                                   public CComCoClass<CPolygonFill, &CLSID_PolygonFill>,
                                   public ITDErrorImpl,
                                   public IPolygonFill {
public:
    DECLARE_REGISTRY(CPolygonFill, "MaskDraw.PolygonFill.1", "MaskDraw.PolygonFill", "PolygonFill Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CPolygonFill)
    COM_INTERFACE_ENTRY(IPolygonFill)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Fill(USHORT u_usPackageNr, USHORT u_usModelNr, ICoordPolygon* u_pIPolygon, int u_inX,
                                   int u_inY, IPattern* u_pIPattern, unsigned int u_uiInnerValue, char u_boOutside,
                                   unsigned int u_uiOutsideValue, int, int, int) override;
};

class ATL_NO_VTABLE CSoftKernel : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CSoftKernel, &CLSID_SoftKernel>,
                                  public ITDErrorImpl,
                                  public ISoftKernel {
public:
    DECLARE_REGISTRY(CSoftKernel, "MaskDraw.SoftKernel.1", "MaskDraw.SoftKernel", "SoftKernel Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CSoftKernel)
    COM_INTERFACE_ENTRY(ISoftKernel)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE CreateKernel(int u_inWidth, int u_inHeight, int, int u_inFirst, int u_inSecond,
                                           _ESoftType u_eSoftType, _EBodyType u_eBodyType, int,
                                           ISoftKernelRows** u_ppKernel) override;
};

class ATL_NO_VTABLE CPolygonLineWalker : public CComObjectRootEx<CComSingleThreadModel>,
                                         public CComCoClass<CPolygonLineWalker, &CLSID_PolygonLineWalker>,
                                         public ITDErrorImpl,
                                         public IPolygonLineWalker {
public:
    DECLARE_REGISTRY(CPolygonLineWalker, "MaskDraw.PolygonLineWalker.1", "MaskDraw.PolygonLineWalker",
                     "PolygonLineWalker Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CPolygonLineWalker)
    COM_INTERFACE_ENTRY(IPolygonLineWalker)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Walk(ICoordPolygon* u_pIPolygon, int u_inX, int u_inY, int, int, int, int, int, int,
                                   IPolygonLineSink* u_pISink) override;
};

}  // namespace maskdraw
