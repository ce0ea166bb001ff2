// CCOMPXMFactory, the class COMPXMFactory: the module's entry object, one per process (its
// class factory holds it while the module is loaded). It hands out simulation objects by name
// without adding a reference: every name gives the one simple simulation, kept under "simple".
// A destroyed simulation is kept alive until the module ends, since callers hold its pointer
// without a reference. Registered for both threading models: the table is used under the
// factory's lock.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Includes/SimulationItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CCOMPXMFactory : public CComObjectRootEx<CComMultiThreadModel>,
                                     public CComCoClass<CCOMPXMFactory, &CLSID_COMPXMFactory>,
                                     public ICOMPXMFactory,
                                     public ITDErrorImpl {
public:
    DECLARE_REGISTRY(CCOMPXMFactory, "PXM.PXMFactory.1", "PXM.PXMFactory", "PXMFactory Class", THREADFLAGS_BOTH)
    DECLARE_CLASSFACTORY_SINGLETON(CCOMPXMFactory)
    BEGIN_COM_MAP(CCOMPXMFactory)
    COM_INTERFACE_ENTRY(ICOMPXMFactory)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // The error number of an unexpected exception.
    static constexpr int kError = 20;

    // Releases the table, the creation slot and the simulations given up by destroySimulation.
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE destroySimulation(BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE createSimulation(BSTR u_bstrName, ICOMSimulation** u_ppSimulation) override;

private:
    std::mutex m_lock;
    CComPtr<ICOMSimulation> m_creating;  // the creation slot, null between calls
    std::map<std::u16string, CComPtr<ICOMSimulation>> m_simulations;
    std::vector<CComPtr<ICOMSimulation>> m_retired;
};
