// The Global Interface Table: interface pointers registered by one apartment and fetched,
// marshalled, by any other. Cookies are 32-bit ids of one HandleTable (index plus generation),
// so a revoked cookie is never taken for a later registration.
#include "platform/com/AtlCom.h"
#include "platform/com/Marshal.h"
#include "platform/com/detail/Runtime.h"
#include "platform/win32/HandleTable.h"

namespace {

using com::detail::ObjRef;

struct Registration {
    ObjRef ref;
};

class GlobalInterfaceTable final : public IGlobalInterfaceTable {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IGlobalInterfaceTable || iid == com::detail::IID_ITarvoAgileObject) {
            *object = static_cast<IGlobalInterfaceTable*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The table lives as long as the process; its count means nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) override
    {
        if (!cookie)
            return E_INVALIDARG;
        *cookie = 0;
        if (!object)
            return E_INVALIDARG;
        if (!com::detail::CurrentApartment())
            return CO_E_NOTINITIALIZED;
        auto registration = std::make_shared<Registration>();
        HRESULT hr = com::detail::MarshalOut(object, iid, registration->ref);
        if (FAILED(hr))
            return hr;
        DWORD id = entries_.Add(std::move(registration));
        if (id == 0)
            return E_OUTOFMEMORY;
        *cookie = id;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        // The registration's reference goes with the last holder (a fetch may still be using it).
        return entries_.Remove(cookie) ? S_OK : E_INVALIDARG;
    }

    HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        *object = nullptr;
        if (!com::detail::CurrentApartment())
            return CO_E_NOTINITIALIZED;
        std::shared_ptr<Registration> registration = entries_.Find(cookie);
        if (!registration)
            return E_INVALIDARG;
        const IID& registered = registration->ref.iid_;
        void* fetched = nullptr;
        HRESULT hr = com::detail::Unmarshal(registration->ref, registered, &fetched);
        if (FAILED(hr))
            return hr;
        if (iid == registered) {
            *object = fetched;
            return S_OK;
        }
        hr = static_cast<IUnknown*>(fetched)->QueryInterface(iid, object);
        static_cast<IUnknown*>(fetched)->Release();
        return hr;
    }

private:
    win32::HandleTable<Registration> entries_;
};

}  // namespace

namespace com {

IGlobalInterfaceTable* GlobalInterfaceTable()
{
    static auto* table = new ::GlobalInterfaceTable;
    return table;
}

}  // namespace com
