// FailingSimulationClass: a class object that a test registers under CLSID_Simulation with
// CoRegisterClassObject (Register / Revoke), in place of the module's own, so that every
// creation of a simulation fails with E_FAIL. It counts the creations asked for; a live test
// object. Agile (free-threaded marshaler), as the class it replaces is registered for both
// threading models.
#pragma once

#include <atomic>

#include "testing/fwhost/LiveObjects.h"
#include "platform/com/AtlCom.h"

class FailingSimulationClass : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
public:
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(FailingSimulationClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler); }
    void FinalRelease();

    // A class object with one reference for the caller.
    static CComPtr<FailingSimulationClass> Make();

    // Counts the call and fails with E_FAIL.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    // Registers the class object under CLSID_Simulation for in-process creation; Revoke takes it
    // back. S_OK or the registration's failure.
    HRESULT Register();
    HRESULT Revoke();

    int Creations() const { return creations_.load(); }

    IUnknown* m_marshaler = nullptr;
    virtual ~FailingSimulationClass() = default;

private:
    std::atomic<int> creations_{0};
    DWORD cookie_ = 0;
    FwLiveObject live_;
};
