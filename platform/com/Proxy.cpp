// Proxy managers (the identity of a proxy in its apartment) and the table of generated proxy
// classes.
#include <dlfcn.h>

#include <algorithm>

#include "platform/com/AtlCom.h"
#include "platform/com/Marshal.h"
#include "platform/com/detail/Runtime.h"

namespace com::detail {

namespace {

// Holds pointers to records that their registrations own; the mutex guards the vector and is also
// held while live counts are raised or inspected.
struct ProxyTable {
    std::mutex mutex;
    std::vector<ProxyRecord*> records;
};

ProxyTable& Table()
{
    // Allocated once and never deleted, so a registration destroyed late in process exit can still
    // lock the table and remove its record.
    static ProxyTable* table = new ProxyTable;
    return *table;
}

}  // namespace

void RegisterProxyRecord(ProxyRecord* record)
{
    ProxyTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Duplicates of an IID are kept. Lookups take the first one registered, and a later one takes
    // over when the first is removed.
    table.records.push_back(record);
}

void UnregisterProxyRecord(ProxyRecord* record)
{
    ProxyTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.records.erase(std::remove(table.records.begin(), table.records.end(), record), table.records.end());
}

// On success the record's live count is already raised. The caller must lower it again if no proxy
// ends up in use.
ProxyRecord* AcquireProxyRecord(REFIID iid)
{
    ProxyTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (ProxyRecord* record : table.records)
        if (*record->iid == iid) {
            // Raised under the table lock, so LibraryHasLiveProxies cannot see zero between the
            // lookup and the creation of the proxy.
            ++record->live;
            return record;
        }
    return nullptr;
}

bool HasProxyRecord(REFIID iid)
{
    ProxyTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (ProxyRecord* record : table.records)
        if (*record->iid == iid)
            return true;
    return false;
}

bool LibraryHasLiveProxies(const void* base)
{
    ProxyTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (ProxyRecord* record : table.records) {
        if (record->live == 0)
            continue;
        Dl_info info{};
        // The record's owner address is resolved to the load base of its library, which is
        // compared with the base asked about.
        if (dladdr(record->owner, &info) && info.dli_fbase == base)
            return true;
    }
    return false;
}

// ---- ProxyManager -------------------------------------------------------------------------------

ProxyManager::ProxyManager(ApartmentPtr client, std::shared_ptr<ExportRef> target)
    : client_(std::move(client)), target_(std::move(target))
{
}

ProxyManager::~ProxyManager()
{
    for (Entry& entry : interfaces_) {
        entry.record->destroy(entry.proxy);
        // Lowered only after destroy returns, because destroy runs code from the library that this
        // count reports as in use.
        --entry.record->live;
    }
}

ULONG STDMETHODCALLTYPE ProxyManager::AddRef()
{
    return ++refs_;
}

ULONG STDMETHODCALLTYPE ProxyManager::Release()
{
    // The result is kept in a local because the member is gone after the delete below.
    ULONG count = --refs_;
    if (count == 0) {
        client_->ForgetProxy(target_->stub(), this);
        delete this;
    }
    return count;
}

bool ProxyManager::TryAddRef()
{
    ULONG count = refs_.load();
    // A failed exchange reloads count. If it was 1 and another thread drops it to 0, the exchange
    // fails, count becomes 0 and the loop ends with false, so a dying manager is never revived.
    while (count != 0)
        if (refs_.compare_exchange_weak(count, count + 1))
            return true;
    return false;
}

HRESULT STDMETHODCALLTYPE ProxyManager::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Answered before the apartment check, so identity queries work on any thread;
    // ReleasableAnywhere depends on this.
    if (iid == IID_IUnknown || iid == IID_ITarvoProxyManager) {
        AddRef();
        *object = static_cast<IUnknown*>(this);
        return S_OK;
    }
    HRESULT hr = BeginCall();
    if (FAILED(hr))
        return hr;
    // A proxy is bound to its apartment: it is neither agile nor marshalled by a marshaler of its own.
    if (iid == IID_IMarshal || iid == IID_ITarvoAgileObject)
        return E_NOINTERFACE;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Entry& entry : interfaces_)
            if (entry.iid == iid) {
                // Interface proxies have no count of their own: their AddRef and Release forward
                // to the manager, so the reference is taken here.
                AddRef();
                *object = entry.proxy;
                return S_OK;
            }
    }
    ProxyRecord* record = AcquireProxyRecord(iid);
    if (!record)
        return E_NOINTERFACE;
    const ApartmentPtr& home = target_->home();
    void* target = home->FindStubInterface(target_->stub(), iid);
    if (!target) {
        // Ask the object itself, on its own thread.
        struct Query {
            Apartment* home;
            uint64_t stub;
            const IID* iid;
            void* found;
        } query{home.get(), target_->stub(), &iid, nullptr};
        // Runs with mutex_ free: while waiting, this thread may serve calls into its own apartment
        // that query this manager again, and the mutex is not recursive. The query can live on
        // this stack because the call waits for the work.
        hr = home->Call(
            client_.get(),
            [](void* work) -> HRESULT {
                auto* q = static_cast<Query*>(work);
                return q->home->StubInterface(q->stub, *q->iid, false, &q->found);
            },
            &query);
        target = query.found;
        if (FAILED(hr) || !target) {
            --record->live;
            return FAILED(hr) ? hr : E_NOINTERFACE;
        }
    }
    IUnknown* proxy = record->create(this, target);
    if (!proxy) {
        --record->live;
        return E_OUTOFMEMORY;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Searched again because the lock was dropped since the first search; one proxy per IID
        // keeps interface pointers stable.
        for (Entry& entry : interfaces_)
            if (entry.iid == iid) {
                // Another thread of this apartment made it meanwhile.
                record->destroy(proxy);
                --record->live;
                proxy = entry.proxy;
                // Null marks the IID as already present, so the push below is skipped.
                record = nullptr;
                break;
            }
        if (record)
            interfaces_.push_back(Entry{iid, proxy, record});
    }
    AddRef();
    *object = proxy;
    return S_OK;
}

// The home check is only a snapshot, so InterfaceProxy::Call tests again through ManagerHomeEnded
// once on the home thread.
HRESULT ProxyManager::BeginCall()
{
    Apartment* current = CurrentApartment();
    if (!current)
        return CO_E_NOTINITIALIZED;
    if (current != client_.get())
        return RPC_E_WRONG_THREAD;
    if (target_->home()->Ended())
        return RPC_E_DISCONNECTED;
    return S_OK;
}

// Does not check the calling thread itself; InterfaceProxy::Call runs BeginCall first.
HRESULT ProxyManager::Invoke(HRESULT (*thunk)(void*), void* work)
{
    return target_->home()->Call(client_.get(), thunk, work);
}

}  // namespace com::detail

namespace com::proxy {

HRESULT ManagerQueryInterface(detail::ProxyManager* manager, REFIID iid, void** object)
{
    return manager->QueryInterface(iid, object);
}

ULONG ManagerAddRef(detail::ProxyManager* manager)
{
    return manager->AddRef();
}

ULONG ManagerRelease(detail::ProxyManager* manager)
{
    return manager->Release();
}

HRESULT ManagerBeginCall(detail::ProxyManager* manager)
{
    return manager->BeginCall();
}

HRESULT ManagerInvoke(detail::ProxyManager* manager, HRESULT (*thunk)(void* work), void* work)
{
    return manager->Invoke(thunk, work);
}

bool ManagerHomeEnded(detail::ProxyManager* manager)
{
    return manager->target()->home()->Ended();
}

bool ReleasableAnywhere(IUnknown* object)
{
    void* manager = nullptr;
    if (SUCCEEDED(object->QueryInterface(detail::IID_ITarvoProxyManager, &manager)) && manager) {
        // The successful query added a reference to the manager, which is given back at once since
        // only the answer matters.
        static_cast<IUnknown*>(manager)->Release();
        return true;
    }
    return IsAgileObject(object);
}

}  // namespace com::proxy
