// The sample server module: three classes over the sample interfaces, registered by CLSID and
// ProgID, loaded by the tests through the registry.
#include "platform/com/tests/SampleInterfaces.h"
#include "platform/com/AtlCom.h"
#include "platform/win32/Thread.h"

namespace {

// The common body of the sample classes.
template <class Derived>
class SampleBody : public ISampleObject, public ISampleInfo, public ISampleLocal {
public:
    // Through a proxy the call runs on the object's thread, through a direct pointer on the
    // caller's, so comparing the answer with GetCurrentThreadId() tells a test which of the two it
    // holds.
    HRESULT STDMETHODCALLTYPE GetThreadId(DWORD* threadId) override
    {
        if (!threadId)
            return E_POINTER;
        *threadId = ::GetCurrentThreadId();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override
    {
        if (!sum)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Count(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = ++calls_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Echo(BSTR text, BSTR* answer) override
    {
        if (!answer)
            return E_POINTER;
        // The text is copied into joined, so the caller's BSTR stays unchanged. Detach then gives
        // up ownership, otherwise the destructor of joined would free the string just handed out.
        CComBSTR joined(text);
        joined.Append(u" back");
        *answer = joined.Detach();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CallBack(ISampleCallback* callback, LONG value, DWORD* callbackThread) override
    {
        if (!callback || !callbackThread)
            return E_POINTER;
        // The callback itself fills callbackThread, and its HRESULT is passed on as the result.
        // The call is nested: this method stays on the stack until Notify returns.
        return callback->Notify(value, callbackThread);
    }
    HRESULT STDMETHODCALLTYPE CreateChild(ISampleObject** child) override
    {
        // Goes straight to the ATL creator of the derived class, without class factory or
        // registry, so the child is made on whichever thread runs this call.
        return Derived::template CreateInstance<ISampleObject>(child);
    }
    HRESULT STDMETHODCALLTYPE CreateChildren(LONG count, ISampleObject** children) override
    {
        // Stops at the first failure and returns its code. A count of zero or less makes nothing
        // and answers S_OK.
        for (LONG i = 0; i < count; ++i) {
            HRESULT hr = CreateChild(&children[i]);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsSame(IUnknown* other, BOOL* same) override
    {
        if (!same)
            return E_POINTER;
        // COM defines identity by the IUnknown pointer: other interface pointers of one object may
        // differ, as each base has its own address. A null other leaves theirs null and so answers
        // FALSE.
        CComPtr<IUnknown> mine;
        CComPtr<IUnknown> theirs;
        // The cast picks one of the three IUnknown bases; an unqualified QueryInterface would be
        // ambiguous here.
        static_cast<ISampleObject*>(this)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
        if (other)
            other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
        *same = mine.p == theirs.p ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        *name = SysAllocString(u"SampleObject");
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Nothing() override { return S_OK; }

private:
    // Kept per object and raised before it is handed out, so the first Count answers 1 and the
    // second 2.
    LONG calls_ = 0;
};

// The single-threaded model counts references without interlocked operations, which holds because
// the apartment registration ties the object to one thread.
class ATL_NO_VTABLE CSampleObject : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CSampleObject, &CLSID_SampleObject>,
                                    public SampleBody<CSampleObject> {
public:
    DECLARE_REGISTRY(CSampleObject, kSampleProgId, kSampleIndependentProgId, "SampleObject Class",
                     THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CSampleObject)
    COM_INTERFACE_ENTRY(ISampleObject)
    COM_INTERFACE_ENTRY(ISampleInfo)
    COM_INTERFACE_ENTRY(ISampleLocal)
    END_COM_MAP()
};

// References are counted atomically because pointers cross threads directly. ISampleLocal is
// inherited but not in the map, so QueryInterface refuses it; a query for IMarshal goes to the
// aggregated free-threaded marshaler.
class ATL_NO_VTABLE CSampleAgile : public CComObjectRootEx<CComMultiThreadModel>,
                                   public CComCoClass<CSampleAgile, &CLSID_SampleAgile>,
                                   public SampleBody<CSampleAgile> {
public:
    DECLARE_REGISTRY(CSampleAgile, "TarvoSample.SampleAgile.1", "TarvoSample.SampleAgile", "SampleAgile Class",
                     THREADFLAGS_BOTH)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(CSampleAgile)
    COM_INTERFACE_ENTRY(ISampleObject)
    COM_INTERFACE_ENTRY(ISampleInfo)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_marshaler)
    END_COM_MAP()

    HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_marshaler); }
    // Drops the reference taken in FinalConstruct. The pointer is still null if no marshaler could
    // be made.
    void FinalRelease()
    {
        if (m_marshaler)
            m_marshaler->Release();
    }

private:
    IUnknown* m_marshaler = nullptr;
};

// The map offers ISampleObject alone, so queries for ISampleInfo and ISampleLocal fail although
// the body implements both.
class ATL_NO_VTABLE CSampleBoth : public CComObjectRootEx<CComMultiThreadModel>,
                                  public CComCoClass<CSampleBoth, &CLSID_SampleBoth>,
                                  public SampleBody<CSampleBoth> {
public:
    DECLARE_REGISTRY(CSampleBoth, "TarvoSample.SampleBoth.1", "TarvoSample.SampleBoth", "SampleBoth Class",
                     THREADFLAGS_BOTH)
    BEGIN_COM_MAP(CSampleBoth)
    COM_INTERFACE_ENTRY(ISampleObject)
    END_COM_MAP()
};

}  // namespace

CComModule _Module;

// Ties each CLSID to the class that creates it. A new sample class needs an entry here besides its
// DECLARE_REGISTRY.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_SampleObject, CSampleObject)
OBJECT_ENTRY(CLSID_SampleAgile, CSampleAgile)
OBJECT_ENTRY(CLSID_SampleBoth, CSampleBoth)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, &LIBID_SampleLib)

// How many objects and locks hold the module (for the unload tests).
extern "C" __attribute__((visibility("default"))) LONG SampleServerLockCount()
{
    return _Module.GetLockCount();
}
