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
    auto found = registrations_.find(observed);
    return found != registrations_.end() &&
           std::any_of(found->second.sinks.begin(), found->second.sinks.end(),
                       [&](const CComPtr<IObserverSink>& held) { return held.p == sink; });
}

void FakeObserver::Register(IObserving* observed, IObserverSink* sink, ULONG id, bool idPending)
{
    auto [it, made] = registrations_.try_emplace(observed);
    if (made) {
        it->second.id = id;
        it->second.idPending = idPending;
    }
    it->second.sinks.emplace_back(sink);
}

bool FakeObserver::Unregister(IObserving* observed, IObserverSink* sink)
{
    auto found = registrations_.find(observed);
    if (found == registrations_.end())
        return false;
    auto& sinks = found->second.sinks;
    auto held = std::find_if(sinks.begin(), sinks.end(), [&](const CComPtr<IObserverSink>& s) { return s.p == sink; });
    if (held == sinks.end())
        return false;
    // The sink is released after the table is consistent again: its release may call back.
    CComPtr<IObserverSink> removed = std::move(*held);
    sinks.erase(held);
    if (sinks.empty())
        registrations_.erase(found);
    return true;
}

ULONG FakeObserver::SourceId(IObserving* observed, Observed& entry)
{
    if (entry.idPending) {
        entry.id = OmbraIdOfObject(observed, OmbraIdKind_Observer);
        entry.idPending = false;
    }
    return entry.id;
}

int FakeObserver::CountOf(Op op, IObserving* observed) const
{
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.op == op && (!observed || c.observed == observed);
    }));
}

int FakeObserver::Registrations(IObserving* observed) const
{
    if (observed) {
        auto found = registrations_.find(observed);
        return found == registrations_.end() ? 0 : static_cast<int>(found->second.sinks.size());
    }
    size_t count = 0;
    for (const auto& [object, entry] : registrations_)
        count += entry.sinks.size();
    return static_cast<int>(count);
}

void FakeObserver::FailNext(Op op, int error)
{
    failures_.emplace_back(op, error);
}

void FakeObserver::Reset()
{
    std::unordered_map<IObserving*, Observed> dropped;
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
    // GetObserverID. An item object answers only ITDError by QueryInterface, but its observer
    // mix-in is an IObserverSink all the same, which a cast reaches without searching the whole
    // id table; an object that is neither is looked up in the table when it first informs.
    if (registrations_.count(u_pObserved)) {
        Register(u_pObserved, u_pObserverToAdd, 0, false);
        return S_OK;
    }
    ULONG id = 0;
    CComPtr<IObserverSink> observedSink;
    IObserverSink* sinkFace = nullptr;
    if (SUCCEEDED(u_pObserved->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&observedSink))))
        sinkFace = observedSink;
    if (!sinkFace)
        sinkFace = dynamic_cast<IObserverSink*>(u_pObserved);
    if (sinkFace && FAILED(sinkFace->GetObserverID(&id)))
        id = 0;
    Register(u_pObserved, u_pObserverToAdd, id, !sinkFace);
    return S_OK;
}

HRESULT FakeObserver::RemoveObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToRemove)
{
    HRESULT hr = Record({Op::Remove, u_pObserved, u_pObserverToRemove, ObserverEvent_Destroy, 0, 0});
    if (FAILED(hr))
        return hr;
    if (!Unregister(u_pObserved, u_pObserverToRemove)) {
        SetError(OMBRA_E_OBSERVERMISSING, __LINE__, "FakeObserver.cpp");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT FakeObserver::InformObservers(IObserving* u_pObserved, _EObserverEvent u_eReason, void* u_pvData,
                                      int u_inDataSize)
{
    HRESULT hr = Record({Op::Inform, u_pObserved, nullptr, u_eReason, u_inDataSize, 0});
    if (FAILED(hr))
        return hr;
    if (disabled_.count(u_pObserved))
        return S_OK;
    auto found = registrations_.find(u_pObserved);
    if (found == registrations_.end())
        return S_OK;
    // The sinks as registered now; each is asked again before its turn, since a delivery may
    // remove registrations.
    const ULONG id = SourceId(u_pObserved, found->second);
    const std::vector<CComPtr<IObserverSink>> targets = found->second.sinks;
    for (const CComPtr<IObserverSink>& target : targets) {
        if (!Holds(u_pObserved, target))
            continue;
        target->InformedAction(id, u_eReason, u_pvData, u_inDataSize);
    }
    return S_OK;
}

HRESULT FakeObserver::EnableObserver(IObserving* u_pObserved)
{
    HRESULT hr = Record({Op::Enable, u_pObserved, nullptr, ObserverEvent_Destroy, 0, 0});
    if (SUCCEEDED(hr))
        disabled_.erase(u_pObserved);
    return hr;
}

HRESULT FakeObserver::DisableObserver(IObserving* u_pObserved)
{
    HRESULT hr = Record({Op::Disable, u_pObserved, nullptr, ObserverEvent_Destroy, 0, 0});
    if (SUCCEEDED(hr))
        disabled_.insert(u_pObserved);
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
    // The sinks are released after the table is consistent again: a release may call back.
    Observed dropped;
    if (auto found = registrations_.find(u_pObserved); found != registrations_.end()) {
        dropped = std::move(found->second);
        registrations_.erase(found);
    }
    disabled_.erase(u_pObserved);
    return S_OK;
}

HRESULT FakeObserver::TryRemoveObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToRemove)
{
    HRESULT hr = Record({Op::TryRemove, u_pObserved, u_pObserverToRemove, ObserverEvent_Destroy, 0, 0});
    if (FAILED(hr))
        return hr;
    return Unregister(u_pObserved, u_pObserverToRemove) ? S_OK : S_FALSE;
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
    auto found = registrations_.find(u_pObserved);
    if (found == registrations_.end())
        return S_OK;
    std::vector<CComPtr<IObserverSink>> copies;
    for (const CComPtr<IObserverSink>& sink : found->second.sinks)
        if (!Holds(target, sink))
            copies.push_back(sink);
    for (const CComPtr<IObserverSink>& sink : copies)
        Register(target, sink, u_ulObserverID, false);
    return S_OK;
}
