// The objects the framework benchmark calls, made in a source of their own so that the calls
// in the benchmark loops stay real virtual calls (the compiler cannot see the classes there).
#pragma once

#include "Includes/HostItf.h"

struct IBenchTrivial : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Unwrapped(int value, int* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Wrapped(int value, int* result) = 0;
};
DEFINE_INTERFACE_IID(IBenchTrivial, "A46697E0-594C-44F9-936E-BC27A8BC12FF")

// The least a forwarding mix-in does: one call into the observer and a check of its answer.
struct IBenchForwarder : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Inform(_EObserverEvent reason, void* data, int size) = 0;
};
DEFINE_INTERFACE_IID(IBenchForwarder, "5C1D0B7E-2A43-4F8E-9B61-0D7C3E2A9F14")

// A trivial method, plain and under the method-body wrapper; one reference for the caller.
IBenchTrivial* MakeTrivial();
// An observer that does nothing; one reference for the caller.
IObserver* MakeNoOpObserver();
// An object with the observer mix-in (fetching the registered observer); one reference.
IObserving* MakeObservable();
// A plain forwarder to `observer` with `observed` as the observed one (both kept without a
// reference; they must outlive it); one reference for the caller.
IBenchForwarder* MakeForwarder(IObserver* observer, IObserving* observed);
