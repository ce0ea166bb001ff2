/*
 * Builds small COM objects and hands each out as a bare interface pointer with one reference,
 * which the caller must release. The classes stay hidden in the unnamed namespace, so the
 * factories at the end are the sole way to get one. An object that needs no setup goes through one
 * template, while the forwarder is filled in before its pointer is given out.
 */
#include "testing/fwhost/bench/BenchObjects.h"

#include "Defines/ObserverItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

namespace {

class Trivial : public CComObjectRootEx<CComSingleThreadModel>, public ITDErrorImpl, public IBenchTrivial {
public:
    BEGIN_COM_MAP(Trivial)
    COM_INTERFACE_ENTRY(IBenchTrivial)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // The same body, plain and under the wrapper. Both start on a cache line of their own, so
    // that where the linker puts them does not tell the two apart.
    __attribute__((aligned(64))) HRESULT STDMETHODCALLTYPE Unwrapped(int value, int* result) override
    {
        *result = value + 1;
        return S_OK;
    }
    // Keep the addition the same as in Unwrapped, or the two stop differing by the wrapper alone.
    __attribute__((aligned(64))) HRESULT STDMETHODCALLTYPE Wrapped(int value, int* result) override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] { *result = value + 1; });
    }
};

class Observable : public CComObjectRootEx<CComSingleThreadModel>,
                   public ITDErrorImpl,
                   public IObservingImpl<Observable> {
public:
    BEGIN_COM_MAP(Observable)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }
};

class Forwarder : public CComObjectRootEx<CComSingleThreadModel>, public IBenchForwarder {
public:
    BEGIN_COM_MAP(Forwarder)
    COM_INTERFACE_ENTRY(IBenchForwarder)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Inform(_EObserverEvent reason, void* data, int size) override
    {
        HRESULT hr = m_observer->InformObservers(m_observed, reason, data, size);
        // Folds success codes together: S_FALSE, which is 1, comes back as S_OK, while negative
        // codes pass unchanged.
        return hr < 0 ? hr : S_OK;
    }

    IObserver* m_observer = nullptr;
    IObserving* m_observed = nullptr;
};

template <class T, class I>
I* Make()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    I* itf = made;
    // ATL's CreateInstance leaves the count at 0; this raises it to 1, so the caller's single
    // Release ends the object.
    itf->AddRef();
    return itf;
}

}  // namespace

IBenchTrivial* MakeTrivial() { return Make<Trivial, IBenchTrivial>(); }
IObserving* MakeObservable() { return Make<Observable, IObserving>(); }

IBenchForwarder* MakeForwarder(IObserver* observer, IObserving* observed)
{
    // Doesn't use Make, because the two pointers can be set only through the concrete class, which
    // the interface hides.
    CComObject<Forwarder>* made = nullptr;
    CComObject<Forwarder>::CreateInstance(&made);
    made->m_observer = observer;
    made->m_observed = observed;
    IBenchForwarder* itf = made;
    itf->AddRef();
    return itf;
}
