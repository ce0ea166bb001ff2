// FakeClassObject<Made>: a class object that makes one kind of test object by CLSID. A test
// registers it with CoRegisterClassObject (Register / Revoke) in front of any registered module;
// each creation makes a new CComObject<Made> and hands out the asked interface. Aggregation is
// refused. Apartment-threaded, used on the test's thread.
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/AtlCom.h"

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
