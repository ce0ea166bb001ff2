// The no-op observer of the framework benchmark, in a source of its own so that the observer
// mix-in's call into it stays a real virtual call, as it is between a module and the host.
#include "testing/fwhost/bench/BenchObjects.h"
#include "platform/com/AtlCom.h"

namespace {

class NoOpObserver : public CComObjectRootEx<CComSingleThreadModel>, public IObserver {
public:
    BEGIN_COM_MAP(NoOpObserver)
    COM_INTERFACE_ENTRY(IObserver)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE AddObserver(IObserving*, IObserverSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveObserver(IObserving*, IObserverSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InformObservers(IObserving*, _EObserverEvent, void*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableObserver(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisableObserver(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateArming(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Disarm(IObserving*, _EObserverEvent, void*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveAllObservers(IObserving*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TryRemoveObserver(IObserving*, IObserverSink*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CopyObservers(IObserving*, ULONG) override { return S_OK; }
};

}  // namespace

IObserver* MakeNoOpObserver()
{
    CComObject<NoOpObserver>* made = nullptr;
    CComObject<NoOpObserver>::CreateInstance(&made);
    IObserver* itf = made;
    itf->AddRef();
    return itf;
}
