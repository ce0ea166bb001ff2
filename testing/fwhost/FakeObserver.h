// FakeObserver: the process-wide observer registry for tests. It implements IObserver and
// ITDError and records every call. Registrations pair an observed object (identified by its
// IObserving pointer, not held) with a sink (held with a reference until removed), in
// registration order. InformObservers delivers to the sinks of that observed object in that order,
// with the observed object's observer id (read when its first sink was added) as the source;
// a sink that removes itself (or another) during delivery is skipped from then on, and nothing is
// delivered while the observed object is disabled. A duplicate AddObserver fails with record 4350,
// removing an unregistered pair with 4351; a further failure can be scripted per operation.
// Identity by pointer means observed objects call it from its own apartment. Used by one thread.
// Registrations are kept per observed object in a hash table, so that a look-up costs the same
// however many objects are registered: benchmarks that load whole documents through it measure
// their subject, not the double.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Includes/HostItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class FakeObserver : public CComObjectRootEx<CComSingleThreadModel>, public IObserver, public ITDErrorImpl {
public:
    enum class Op { Add, Remove, Inform, Enable, Disable, Arm, Disarm, RemoveAll, TryRemove, Copy };
    struct Call {
        Op op;
        IObserving* observed;
        IObserverSink* sink;       // Add, Remove, TryRemove
        _EObserverEvent reason;    // Inform, Disarm
        int size;                  // Inform, Disarm
        ULONG id;                  // Copy
    };

    BEGIN_COM_MAP(FakeObserver)
    COM_INTERFACE_ENTRY(IObserver)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // A new observer with one reference for the caller.
    static CComPtr<FakeObserver> Make();

    HRESULT STDMETHODCALLTYPE AddObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToAdd) override;
    HRESULT STDMETHODCALLTYPE RemoveObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToRemove) override;
    HRESULT STDMETHODCALLTYPE InformObservers(IObserving* u_pObserved, _EObserverEvent u_eReason, void* u_pvData,
                                              int u_inDataSize) override;
    HRESULT STDMETHODCALLTYPE EnableObserver(IObserving* u_pObserved) override;
    HRESULT STDMETHODCALLTYPE DisableObserver(IObserving* u_pObserved) override;
    HRESULT STDMETHODCALLTYPE ActivateArming(IObserving* u_pObserved) override;
    HRESULT STDMETHODCALLTYPE Disarm(IObserving* u_pObserved, _EObserverEvent u_eReason, void* u_pvData,
                                     int u_inDataSize) override;
    HRESULT STDMETHODCALLTYPE RemoveAllObservers(IObserving* u_pObserved) override;
    HRESULT STDMETHODCALLTYPE TryRemoveObserver(IObserving* u_pObserved, IObserverSink* u_pObserverToRemove) override;
    HRESULT STDMETHODCALLTYPE CopyObservers(IObserving* u_pObserved, ULONG u_ulObserverID) override;

    // Every call so far, in order.
    const std::vector<Call>& Calls() const { return calls_; }
    // How many calls of `op` named `observed` (any observed object for null).
    int CountOf(Op op, IObserving* observed = nullptr) const;
    // The number of registrations held (for all observed objects, or for one).
    int Registrations(IObserving* observed = nullptr) const;
    // The next call of `op` fails with E_FAIL and a record of `error`.
    void FailNext(Op op, int error);
    void ClearCalls() { calls_.clear(); }
    // Drops every registration (releasing the sinks).
    void Reset();

    ~FakeObserver() override;

private:
    // The sinks of one observed object, in registration order, and the source id of its events.
    // An object that is no IObserverSink is known to the id table only; its id is looked up when
    // it first informs, while it is certainly alive, since a search of that table costs as much
    // as the table is long.
    struct Observed {
        ULONG id = 0;
        bool idPending = false;
        std::vector<CComPtr<IObserverSink>> sinks;
    };

    HRESULT Record(const Call& call);
    bool Holds(IObserving* observed, IObserverSink* sink) const;
    ULONG SourceId(IObserving* observed, Observed& entry);
    // Adds the pair; the entry is made when it is the observed object's first sink.
    void Register(IObserving* observed, IObserverSink* sink, ULONG id, bool idPending);
    // Drops the pair; an observed object left with no sink is forgotten, so that a later object
    // at the same address starts afresh.
    bool Unregister(IObserving* observed, IObserverSink* sink);

    std::vector<Call> calls_;
    std::unordered_map<IObserving*, Observed> registrations_;
    std::unordered_set<IObserving*> disabled_;
    std::vector<std::pair<Op, int>> failures_;
};
