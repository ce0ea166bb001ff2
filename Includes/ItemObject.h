// COmbraItemObject<T>: the COM face of the framework's internal item objects (the per-mask,
// per-screen and overlay objects), which are plain objects owned and deleted by their header and
// never created through COM. T derives from its record class (CTagFileObject) and from this
// base, which carries, in this order, the observer mix-in and the error record:
//   QueryInterface answers ITDError only; every other interface gives E_NOINTERFACE;
//   AddRef and Release count nothing and return 2 (the header owns the object);
//   InformedAction does nothing; GetObserverID gives the item's id from the process-wide table,
//   as for every other object.
// Used from the header's apartment only.
#pragma once

#include "Defines/ObserverItf.h"
#include "Includes/TDErrorImpl.h"

template <class T>
class COmbraItemObject : public IObservingImpl<T>, public ITDErrorImpl {
public:
    explicit COmbraItemObject(bool fetchObserver = true) : IObservingImpl<T>(fetchObserver) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_ITDError) {
            *object = static_cast<ITDError*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 2; }

    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }
};
