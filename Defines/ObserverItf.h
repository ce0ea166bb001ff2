// The observer mix-in IObservingImpl: the IObserving and IObserverSink faces of a framework
// object, forwarding every IObserving call to the one process-wide observer (IObserver from
// DllGetObserver) with the object itself as the observed one; the object keeps no list of
// observers of its own. With no observer, observing is off: every IObserving method succeeds
// and does nothing.
//
// Each object gets its observer id from the process-wide id table (utilities/IdTable.h) when the
// mix-in is constructed and gives it back at destruction, so live objects have distinct ids and
// a stale id names no new object. GetObserverID hands it out; the observer names it as the
// source of every event of the object.
//
//     class ATL_NO_VTABLE CRawData : public CComObjectRootEx<CComSingleThreadModel>,
//                                    public CComCoClass<CRawData, &CLSID_RawData>,
//                                    public ITDErrorImpl,
//                                    public IObservingImpl<CRawData>, ... {
//         STDMETHODIMP InformedAction(ULONG source, _EObserverEvent reason, void*, int) override
//         {
//             InformedActionScope busy(*this);
//             bool found;
//             if (reason == ObserverEvent_Destroy && !ReleaseObservedByID(source, m_pPattern, true, &found))
//                 return E_FAIL;  // the record is already in the object
//             return S_OK;
//         }
//     };
//
// T derives from ITDErrorImpl (the mix-in records its failures there) and supplies IUnknown and
// InformedAction. Like the object, the mix-in is used from the object's apartment only.
#pragma once

#include <utility>

#include "Includes/HostItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/OmbraItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlBase.h"
#include "platform/utilities/IdTable.h"

// kObserverIds false leaves out the id table (for measuring what the ids cost); such objects
// answer GetObserverID with E_NOTIMPL.
template <class T, bool kObserverIds = true>
class IObservingImpl : public IObserving, public IObserverSink {
public:
    // With `fetchObserver` the process-wide observer is fetched now, else at ConnectObserver.
    explicit IObservingImpl(bool fetchObserver = true)
        : m_pObserver(nullptr), inInformedAction(false), m_observerId{OmbraIdKind_Observer, static_cast<IObserving*>(this)}
    {
        if constexpr (kObserverIds)
            OmbraIdAssign(m_observerId);
        if (fetchObserver)
            DllGetObserver(&m_pObserver);
    }
    IObservingImpl(const IObservingImpl&) = delete;
    IObservingImpl& operator=(const IObservingImpl&) = delete;

    // Leaves the observer (all registrations of this object as the observed one go) and releases
    // it, then gives the id back.
    ~IObservingImpl()
    {
        if (m_pObserver) {
            m_pObserver->RemoveAllObservers(static_cast<IObserving*>(this));
            m_pObserver->Release();
        }
        if constexpr (kObserverIds)
            OmbraIdRelease(m_observerId);
    }

    // ---- IObserving: forwarded with this object as the observed one -------------------------

    HRESULT STDMETHODCALLTYPE AddObserver(IObserverSink* u_pObserverToAdd) override
    {
        return Forward(__LINE__, [&](IObserver* o) { return o->AddObserver(Observed(), u_pObserverToAdd); });
    }
    HRESULT STDMETHODCALLTYPE RemoveObserver(IObserverSink* u_pObserverToRemove) override
    {
        return Forward(__LINE__, [&](IObserver* o) { return o->RemoveObserver(Observed(), u_pObserverToRemove); });
    }
    HRESULT STDMETHODCALLTYPE InformObservers(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize) override
    {
        return Forward(__LINE__, [&](IObserver* o) {
            return o->InformObservers(Observed(), u_eReason, u_pvData, u_inDataSize);
        });
    }
    HRESULT STDMETHODCALLTYPE EnableObserver() override
    {
        return Forward(__LINE__, [&](IObserver* o) { return o->EnableObserver(Observed()); });
    }
    HRESULT STDMETHODCALLTYPE DisableObserver() override
    {
        return Forward(__LINE__, [&](IObserver* o) { return o->DisableObserver(Observed()); });
    }
    HRESULT STDMETHODCALLTYPE ActivateArming() override
    {
        return Forward(__LINE__, [&](IObserver* o) { return o->ActivateArming(Observed()); });
    }
    HRESULT STDMETHODCALLTYPE Disarm(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize) override
    {
        return Forward(__LINE__, [&](IObserver* o) { return o->Disarm(Observed(), u_eReason, u_pvData, u_inDataSize); });
    }
    HRESULT STDMETHODCALLTYPE RemoveAllObservers() override
    {
        return Forward(__LINE__, [&](IObserver* o) { return o->RemoveAllObservers(Observed()); });
    }
    // The observer's answer as it is: no check and no record.
    HRESULT STDMETHODCALLTYPE TryRemoveObserver(IObserverSink* u_pObserverToRemove) override
    {
        if (!m_pObserver)
            return S_OK;
        return m_pObserver->TryRemoveObserver(Observed(), u_pObserverToRemove);
    }
    // Hands the observer this object and the observer id of the argument; an argument without
    // IObserverSink does nothing.
    HRESULT STDMETHODCALLTYPE CopyObservers(IUnknown* u_pObserverToRemove) override
    {
        if (!m_pObserver)
            return S_OK;
        return OmbraMethodBody<OmbraCatch::NoMemory>(Errors(), __FILE__, __LINE__, [&] {
            CComPtr<IObserverSink> sink;
            if (!u_pObserverToRemove ||
                FAILED(u_pObserverToRemove->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink))) || !sink)
                return;
            ULONG id = 0;
            ThrowIfFailed(sink->GetObserverID(&id), sink);
            ThrowIfFailed(m_pObserver->CopyObservers(Observed(), id), m_pObserver);
        });
    }

    // ---- IObserverSink -----------------------------------------------------------------------

    HRESULT STDMETHODCALLTYPE GetObserverID(ULONG* u_pulObserverID) override
    {
        if (!u_pulObserverID)
            return E_POINTER;
        if constexpr (!kObserverIds) {
            *u_pulObserverID = 0;
            return E_NOTIMPL;
        } else {
            // The table was full when the object was made; it may have room now.
            *u_pulObserverID = m_observerId.id ? m_observerId.id : OmbraIdAssign(m_observerId);
            return *u_pulObserverID ? S_OK : E_OUTOFMEMORY;
        }
    }

    // ---- Class side --------------------------------------------------------------------------

    // The object's observer id (0 only when the table was full).
    ULONG ObserverID() const { return m_observerId.id; }

    // Fetches the process-wide observer when none is held yet.
    void ConnectObserver()
    {
        if (!m_pObserver)
            DllGetObserver(&m_pObserver);
    }

    // The held observer with a reference for the caller (null when none); a null out pointer is
    // ignored.
    void GetObserver(IObserver** out) const
    {
        if (!out)
            return;
        *out = m_pObserver;
        if (m_pObserver)
            m_pObserver->AddRef();
    }

    // Starts watching `other`: its IObserving::AddObserver with this object's sink. With
    // `tolerate` a registration that the observer already holds (4350) is no error. Throws
    // COmbraException (7 for a null `other`).
    void ObserveObject(IUnknown* other, bool tolerate = false)
    {
        WatchCall(other, tolerate, OMBRA_E_OBSERVERADDED,
                  [this](IObserving* observing) { return observing->AddObserver(Sink()); });
    }

    // Stops watching `other` (RemoveObserver); with `tolerate` a missing registration (4351) is
    // no error.
    void UnobserveObject(IUnknown* other, bool tolerate = false)
    {
        WatchCall(other, tolerate, OMBRA_E_OBSERVERMISSING,
                  [this](IObserving* observing) { return observing->RemoveObserver(Sink()); });
    }

    // True when `object` answers IObserverSink with the observer id `id`.
    static bool HasObserverID(ULONG id, IUnknown* object)
    {
        if (!object)
            return false;
        CComPtr<IObserverSink> sink;
        if (FAILED(object->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink))) || !sink)
            return false;
        ULONG held = 0;
        return SUCCEEDED(sink->GetObserverID(&held)) && held == id;
    }

    // Lets go of the object in *held when its observer id is `id` (the source of an
    // ObserverEvent_Destroy): stops watching it (a missing registration is no error), releases
    // and clears *held and, with `notify`, sends ObserverEvent_Destroy to this object's own
    // observers. *found tells whether it matched. Returns true, or false when an error was put
    // into this object's record. A null `held` counts as nothing held; `found` may be null.
    bool ReleaseObservedByID(ULONG id, IUnknown** held, bool notify, bool* found)
    {
        bool foundHere = false;
        bool& matched = found ? *found : foundHere;
        matched = false;
        if (!held || !*held)
            return true;
        try {
            CComPtr<IObserverSink> sink;
            ThrowIfFailed((*held)->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink)), *held);
            ULONG heldId = 0;
            ThrowIfFailed(sink->GetObserverID(&heldId), sink);
            if (heldId != id)
                return true;
            matched = true;
            CComPtr<IObserving> observing;
            ThrowIfFailed(sink->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), sink);
            try {
                ThrowIfFailed(observing->RemoveObserver(Sink()), observing);
            } catch (COmbraException* e) {
                if (e->GetError() != OMBRA_E_OBSERVERMISSING)
                    throw;
                e->Delete();
            }
            IUnknown* released = *held;
            *held = nullptr;
            released->Release();
            if (notify)
                ThrowIfFailed(Observed()->InformObservers(ObserverEvent_Destroy, nullptr, 0), Observed());
            return true;
        } catch (COmbraException* e) {
            OmbraExc2Error(&Errors()->m_pError, e);
            e->Delete();
            return false;
        }
    }
    // The same for a held pointer of any interface.
    template <class Q>
    bool ReleaseObservedByID(ULONG id, Q** held, bool notify, bool* found)
    {
        return ReleaseObservedByID(id, reinterpret_cast<IUnknown**>(held), notify, found);
    }
    template <class Q>
    bool ReleaseObservedByID(ULONG id, CComPtr<Q>& held, bool notify, bool* found)
    {
        return ReleaseObservedByID(id, reinterpret_cast<IUnknown**>(&held.p), notify, found);
    }

    // Sets inInformedAction for the length of a class's InformedAction.
    class InformedActionScope {
    public:
        explicit InformedActionScope(IObservingImpl& owner) : m_owner(owner) { m_owner.inInformedAction = true; }
        ~InformedActionScope() { m_owner.inInformedAction = false; }
        InformedActionScope(const InformedActionScope&) = delete;
        InformedActionScope& operator=(const InformedActionScope&) = delete;

    private:
        IObservingImpl& m_owner;
    };

protected:
    IObserving* Observed() { return static_cast<IObserving*>(this); }
    IObserverSink* Sink() { return static_cast<IObserverSink*>(this); }

    // The process-wide observer, with one reference, or null.
    IObserver* m_pObserver;
    // True while the class's own InformedAction runs.
    bool inInformedAction;

private:
    ITDErrorImpl* Errors() { return static_cast<ITDErrorImpl*>(static_cast<T*>(this)); }

    template <class Call>
    HRESULT Forward(int line, Call&& call)
    {
        if (!m_pObserver)
            return S_OK;
        return OmbraMethodBody<OmbraCatch::NoMemory>(Errors(), __FILE__, line, [&] {
            IObserver* observer = m_pObserver;
            ThrowIfFailed(call(observer), observer);
        });
    }

    template <class Call>
    void WatchCall(IUnknown* other, bool tolerate, int tolerated, Call&& call)
    {
        if (!other)
            throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
        CComPtr<IObserving> observing;
        ThrowIfFailedNoItf(other->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)));
        try {
            ThrowIfFailed(call(observing.p), observing);
        } catch (COmbraException* e) {
            if (!tolerate || e->GetError() != tolerated)
                throw;
            e->Delete();
        }
    }

    OmbraIdEntry m_observerId;
};
