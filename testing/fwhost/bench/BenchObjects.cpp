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

    HRESULT STDMETHODCALLTYPE Unwrapped(int value, int* result) override
    {
        *result = value + 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Wrapped(int value, int* result) override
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

template <class T, class I>
I* Make()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    I* itf = made;
    itf->AddRef();
    return itf;
}

}  // namespace

IBenchTrivial* MakeTrivial() { return Make<Trivial, IBenchTrivial>(); }
IObserving* MakeObservable() { return Make<Observable, IObserving>(); }
