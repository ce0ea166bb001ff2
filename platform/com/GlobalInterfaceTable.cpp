// The Global Interface Table: interface pointers registered by one apartment and fetched,
// marshalled, by any other. Cookies are 32-bit ids of one HandleTable (index plus generation),
// so a revoked cookie is never taken for a later registration.
//
// A fetch in the object's own single-threaded apartment is the hot case (the service locator
// makes one for every service call); it reads the object's pointer from a lock-free side table
// (detail/GitFastTable.h) and gives the same answer as the locked path, which serves every other
// fetch and any fetch that meets a change in progress.
#include <mutex>

#include "platform/com/AtlCom.h"
#include "platform/com/Marshal.h"
#include "platform/com/detail/GitFastTable.h"
#include "platform/com/detail/Runtime.h"
#include "platform/win32/HandleTable.h"

namespace {

using com::detail::ObjRef;

struct Registration {
    ObjRef ref;
};

// The side-table entry of a registration, when it has one: an object exported from a
// single-threaded apartment, whose stub already holds the registered interface. Agile objects
// and objects of the multi-threaded apartment have none: their last reference may go on any
// thread, so a fetch must hold the registration while it uses them.
bool SameApartmentEntry(const ObjRef& ref, com::detail::GitFastTable::Entry& entry)
{
    if (ref.agile_ || !ref.exported_)
        return false;
    com::detail::Apartment* home = ref.exported_->home().get();
    if (home->kind() != com::detail::Apartment::Kind::Single)
        return false;
    void* object = home->FindStubInterface(ref.exported_->stub(), ref.iid_);
    if (!object)
        return false;
    entry.home = home;
    entry.object = static_cast<IUnknown*>(object);
    entry.iid = ref.iid_;
    return true;
}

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
        com::detail::GitFastTable::Entry entry;
        bool fast = SameApartmentEntry(registration->ref, entry);
        DWORD id = 0;
        {
            // The local registration outlives the lock, so a refused one is released outside it.
            std::lock_guard<std::mutex> lock(writers_);
            id = entries_.Add(registration);
            if (id != 0 && fast)
                fast_.Publish(id, entry);
        }
        if (id == 0)
            return E_OUTOFMEMORY;
        *cookie = id;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        std::shared_ptr<Registration> removed;
        {
            std::lock_guard<std::mutex> lock(writers_);
            fast_.Withdraw(cookie);
            removed = entries_.Remove(cookie);
        }
        // The registration's reference goes with the last holder (a fetch may still be using
        // it), outside the lock: its release may call back into the table.
        return removed ? S_OK : E_INVALIDARG;
    }

    HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) override
    {
        if (!object)
            return E_INVALIDARG;
        *object = nullptr;
        com::detail::Apartment* current = com::detail::CurrentApartment();
        if (!current)
            return CO_E_NOTINITIALIZED;
        // In the object's own apartment, while it has not begun to end: the stub's pointer, as
        // the locked path below would find it.
        com::detail::GitFastTable::Entry entry;
        if (fast_.Read(cookie, entry) && entry.home == current && !current->Ended()) {
            if (entry.HoldsIid(iid)) {
                entry.object->AddRef();
                *object = entry.object;
                return S_OK;
            }
            return entry.object->QueryInterface(iid, object);
        }
        return FetchLocked(cookie, iid, object);
    }

private:
    // The fetch through the registration, held for the length of the call: the object itself
    // in its own apartment or when agile, else a proxy. Out of line, so that the lock-free
    // path above stays short.
    [[gnu::noinline]] HRESULT FetchLocked(DWORD cookie, REFIID iid, void** object)
    {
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

    std::mutex writers_;  // serialises the changes of entries_ with those of fast_
    win32::HandleTable<Registration> entries_;
    com::detail::GitFastTable fast_;
};

}  // namespace

namespace com {

IGlobalInterfaceTable* GlobalInterfaceTable()
{
    static auto* table = new ::GlobalInterfaceTable;
    return table;
}

}  // namespace com
