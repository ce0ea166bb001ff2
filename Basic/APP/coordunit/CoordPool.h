// CCoordPool, the class CoordPool: the process's set of ready-made coordinate pairs. A pair is
// free while the pool's reference is its only one; GetCoordPair lends the first free pair in
// index order (probed by AddRef and Release) and, when all are lent, grows the set by 10 from
// one class factory and lends the first new one. A lent pair comes back when its borrower
// releases it, as its borrower left it. The host makes the pool and registers it with the
// service locator (DllSetCoordPool).
//
// Apartment-threaded; no lock. Borrowers in other apartments hold proxies, whose reference keeps
// the pair lent until they release it.
#pragma once

#include "Defines/AtlExt.h"
#include "Defines/TypeLibModules.h"
#include "Includes/CoordItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CCoordPool : public CComObjectRootEx<CComSingleThreadModel>,
                                 public CComCoClass<CCoordPool, &CLSID_CoordPool>,
                                 public ITDErrorImpl,
                                 public ICoordPool {
public:
    DECLARE_REGISTRY(CCoordPool, "CoordUnit.CoordPool.1", "CoordUnit.CoordPool", "CoordPool Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(CCoordPool)
    COM_INTERFACE_ENTRY(ICoordPool)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr ULONG kGrowth = 10;

    // Makes the first 10 pairs; the first failure fails the creation with its HRESULT.
    HRESULT FinalConstruct();

    HRESULT STDMETHODCALLTYPE GetCoordPair(LPSTR u_strLockName, ICoordPair** u_ppCoordPair) override;

private:
    CComPtrArray<ICoordPair> m_pairs;
};
