#include "testing/fwhost/FakeObserver.h"

#include <algorithm>

#include "platform/utilities/IdTable.h"

CComPtr<FakeObserver> FakeObserver::Make()
{
    CComObject<FakeObserver>* made = nullptr;
    CComObject<FakeObserver>::CreateInstance(&made);
    return CComPtr<FakeObserver>(made);
}

FakeObserver::~FakeObserver() = default;

HRESULT FakeObserver::Record(const Call& call)
{
    calls_.push_back(call);
    auto failure = std::find_if(failures_.begin(), failures_.end(), [&](const auto& f) { return f.first == call.op; });
    if (failure == failures_.end())
        return S_OK;
    SetError(failure->second, __LINE__, "FakeObserver.cpp");
    failures_.erase(failure);
    return E_FAIL;
}

bool FakeObserver::Holds(IObserving* observed, IObserverSink* sink) const
{
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [&](const Registration& r) { return r.observed == observed && r.sink.p == sink; });
}

int FakeObserver::CountOf(Op op, IObserving* observed) const
{
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.op == op && (!observed || c.observed == observed);
    }));
}

int FakeObserver::Registrations(IObserving* observed) const
{
    return static_cast<int>(std::count_if(registrations_.begin(), registrations_.end(),
                                          [&](const Registration& r) { return !observed || r.observed == observed; }));
}

void FakeObserver::FailNext(Op op, int error)
{
    failures_.emplace_back(op, error);
}

void FakeObserver::Reset()
{
    std::vector<Registration> dropped;
    dropped.swap(registrations_);
    disabled_.clear();
}

HRESULT FakeObserver::AddObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToAdd)
{
    HRESULT hr = Record({Op::Add, u_pObserved, u_pObserverToAdd, ObserverEvent_Destroy, 0, 0});
    if (FAILED(hr))
        return hr;
    if (!u_pObserved || !u_pObserverToAdd) {
        SetError(OMBRA_E_NULLPOINTER, __LINE__, "FakeObserver.cpp");
        return E_FAIL;
    }
    if (Holds(u_pObserved, u_pObserverToAdd)) {
        SetError(OMBRA_E_OBSERVERADDED, __LINE__, "FakeObserver.cpp");
        return E_FAIL;
    }
    // The source id of the observed object's events, read while it is certainly alive: its
    // GetObserverID, or for an item object (whose only face is ITDError) its entry in the table.
    ULONG id = 0;
    CComPtr<IObserverSink> observedSink;
    if (SUCCEEDED(u_pObserved->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&observedSink))) &&
        observedSink)
        observedSink->GetObserverID(&id);
    else
        id = OmbraIdOfObject(u_pObserved, OmbraIdKind_Observer);
    registrations_.push_back({u_pObserved, id, CComPtr<IObserverSink>(u_pObserverToAdd)});
    return S_OK;
}

HRESULT FakeObserver::RemoveObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToRemove)
{
    HRESULT hr = Record({Op::Remove, u_pObserved, u_pObserverToRemove, ObserverEvent_Destroy, 0, 0});
    if (FAILED(hr))
        return hr;
    auto found = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return r.observed == u_pObserved && r.sink.p == u_pObserverToRemove;
    });
    if (found == registrations_.end()) {
        SetError(OMBRA_E_OBSERVERMISSING, __LINE__, "FakeObserver.cpp");
        return E_FAIL;
    }
    Registration removed = std::move(*found);
    registrations_.erase(found);
    return S_OK;
}

HRESULT FakeObserver::InformObservers(IObserving* u_pObserved, _EObserverEvent u_eReason, void* u_pvData,
                                      int u_inDataSize)
{
    HRESULT hr = Record({Op::Inform, u_pObserved, nullptr, u_eReason, u_inDataSize, 0});
    if (FAILED(hr))
        return hr;
    if (std::find(disabled_.begin(), disabled_.end(), u_pObserved) != disabled_.end())
        return S_OK;
    // The sinks as registered now; each is asked again before its turn, since a delivery may
    // remove registrations.
    std::vector<Registration> targets;
    for (const Registration& r : registrations_)
        if (r.observed == u_pObserved)
            targets.push_back(r);
    for (const Registration& target : targets) {
        if (!Holds(target.observed, target.sink))
            continue;
        target.sink->InformedAction(target.observedId, u_eReason, u_pvData, u_inDataSize);
    }
    return S_OK;
}

HRESULT FakeObserver::EnableObserver(IObserving* u_pObserved)
{
    HRESULT hr = Record({Op::Enable, u_pObserved, nullptr, ObserverEvent_Destroy, 0, 0});
    if (SUCCEEDED(hr))
        disabled_.erase(std::remove(disabled_.begin(), disabled_.end(), u_pObserved), disabled_.end());
    return hr;
}

HRESULT FakeObserver::DisableObserver(IObserving* u_pObserved)
{
    HRESULT hr = Record({Op::Disable, u_pObserved, nullptr, ObserverEvent_Destroy, 0, 0});
    if (SUCCEEDED(hr) && std::find(disabled_.begin(), disabled_.end(), u_pObserved) == disabled_.end())
        disabled_.push_back(u_pObserved);
    return hr;
}

HRESULT FakeObserver::ActivateArming(IObserving* u_pObserved)
{
    return Record({Op::Arm, u_pObserved, nullptr, ObserverEvent_Destroy, 0, 0});
}

HRESULT FakeObserver::Disarm(IObserving* u_pObserved, _EObserverEvent u_eReason, void*, int u_inDataSize)
{
    return Record({Op::Disarm, u_pObserved, nullptr, u_eReason, u_inDataSize, 0});
}

HRESULT FakeObserver::RemoveAllObservers(IObserving* u_pObserved)
{
    HRESULT hr = Record({Op::RemoveAll, u_pObserved, nullptr, ObserverEvent_Destroy, 0, 0});
    if (FAILED(hr))
        return hr;
    // The observed object may be in its destructor: it is not called, only forgotten.
    std::vector<Registration> dropped;
    for (auto it = registrations_.begin(); it != registrations_.end();) {
        if (it->observed == u_pObserved) {
            dropped.push_back(std::move(*it));
            it = registrations_.erase(it);
        } else {
            ++it;
        }
    }
    disabled_.erase(std::remove(disabled_.begin(), disabled_.end(), u_pObserved), disabled_.end());
    return S_OK;
}

HRESULT FakeObserver::TryRemoveObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToRemove)
{
    HRESULT hr = Record({Op::TryRemove, u_pObserved, u_pObserverToRemove, ObserverEvent_Destroy, 0, 0});
    if (FAILED(hr))
        return hr;
    auto found = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return r.observed == u_pObserved && r.sink.p == u_pObserverToRemove;
    });
    if (found == registrations_.end())
        return S_FALSE;
    Registration removed = std::move(*found);
    registrations_.erase(found);
    return S_OK;
}

HRESULT FakeObserver::CopyObservers(IObserving* u_pObserved, ULONG u_ulObserverID)
{
    HRESULT hr = Record({Op::Copy, u_pObserved, nullptr, ObserverEvent_Destroy, 0, u_ulObserverID});
    if (FAILED(hr))
        return hr;
    // The sinks of the observed object are given to the object the id names as well.
    OmbraIdEntry* entry = OmbraIdFind(u_ulObserverID, OmbraIdKind_Observer);
    if (!entry)
        return E_HANDLE;
    auto* target = static_cast<IObserving*>(entry->object);
    std::vector<Registration> copies;
    for (const Registration& r : registrations_)
        if (r.observed == u_pObserved && !Holds(target, r.sink))
            copies.push_back({target, u_ulObserverID, r.sink});
    for (Registration& copy : copies)
        registrations_.push_back(std::move(copy));
    return S_OK;
}
