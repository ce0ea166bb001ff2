/*
 * A class object that stands in for the simulation's own, counting each creation request and
 * refusing it; Register puts it in place and Revoke takes it out.
 */
#include "testing/fwhost/FailingSimulationClass.h"

#include "Includes/SimulationItf.h"
#include "platform/com/Activation.h"
#include "platform/com/Marshal.h"

CComPtr<FailingSimulationClass> FailingSimulationClass::Make()
{
    CComObject<FailingSimulationClass>* made = nullptr;
    CComObject<FailingSimulationClass>::CreateInstance(&made);
    return CComPtr<FailingSimulationClass>(made);
}

void FailingSimulationClass::FinalRelease()
{
    // Gives back the marshaler that FinalConstruct aggregated; the pointer is null if none was
    // made.
    if (m_marshaler)
        m_marshaler->Release();
    m_marshaler = nullptr;
}

HRESULT FailingSimulationClass::CreateInstance(IUnknown*, REFIID, void** object)
{
    if (object)
        *object = nullptr;
    // The counter is atomic because an agile object can be called from several threads at once.
    ++creations_;
    return E_FAIL;
}

HRESULT FailingSimulationClass::Register()
{
    return CoRegisterClassObject(CLSID_Simulation, GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

HRESULT FailingSimulationClass::Revoke()
{
    HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    cookie_ = 0;
    return hr;
}
