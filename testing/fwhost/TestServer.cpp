// The test server module of the component kit (see FwTestComponents.h).
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "testing/fwhost/FakeTagFileObject.h"
#include "testing/fwhost/FwTestComponents.h"
#include "testing/fwhost/FwThreadProbe.h"
#include "Includes/OmbraException.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "platform/com/AtlCom.h"
#include "platform/win32/Thread.h"

namespace {

// What every test class answers alike.
class ComponentBase : public ITestComponent {
public:
    // These defaults let a test class write only the methods its test needs. They leave out
    // arguments untouched, so a caller must check the result first: GetValue on CFwComponentA
    // returns E_NOTIMPL and its int keeps the old value. Trivial has no default here; each class
    // brings its own.
    HRESULT STDMETHODCALLTYPE Fail() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFailLine(int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateChild(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChild(ITestComponent**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(int*) override { return E_NOTIMPL; }

private:
    // Sits in the shared base so that each component counts once; CFwThreadProbe doesn't derive
    // from it and has its own.
    FwLiveObject live_;
};

// ---- FwComponentB ---------------------------------------------------------------------------

int g_failLine = 0;

// The child in the tests' parent and child pair: it takes a value through Create, can fail with a
// full error record, and reports its own Destroy to whoever observes it. ATL_NO_VTABLE means its
// constructor must not make virtual calls, as the final vtable is set only by the derived
// CComObject.
class ATL_NO_VTABLE CFwComponentB : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CFwComponentB, &CLSID_FwComponentB>,
                                    public FakeTagFileObject,
                                    public ComponentBase,
                                    public IOmbraCreate,
                                    public ITDErrorImpl,
                                    public IObservingImpl<CFwComponentB>,
                                    public ITagObjectImpl<CFwComponentB>,
                                    public IFinalDestroyImpl<CFwComponentB> {
public:
    // The apartment flag belongs with CComSingleThreadModel: the reference count isn't
    // interlocked, so calls have to stay on the thread of the object's apartment.
    DECLARE_REGISTRY(CFwComponentB, "FwTest.ComponentB.1", "FwTest.ComponentB", "FwComponentB Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CFwComponentB)
    BEGIN_COM_MAP(CFwComponentB)
    COM_INTERFACE_ENTRY(ITestComponent)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    CFwComponentB() : FakeTagFileObject(static_cast<short>(0x4000 + 600), 0, 100) {}

    // The text is a named constant so that a test can compare against the same words.
    const char* GetDestructionWarning() const override { return kFwComponentBWarning; }

    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override
    {
        // A C++ exception must not cross a COM interface, so the checks throw inside the wrapper
        // and the caller sees an HRESULT.
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            // Null is tested before the size, so a null pointer with a wrong size reports
            // OMBRA_E_NULLPOINTER.
            if (!u_pbyCreateInfo)
                throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
            // The size must match exactly, larger buffers included; the cast below relies on a
            // whole FwComponentInfo being there.
            if (uiBytes != sizeof(FwComponentInfo))
                throw new COmbraException(OMBRA_E_INVALIDVALUE, StripSourcePath(__FILE__), __LINE__);
            // Copies the value alone. Neither the buffer nor the interface pointer in it is kept,
            // so the creator may pass a local struct and no reference cycle arises.
            value_ = reinterpret_cast<const FwComponentInfo*>(u_pbyCreateInfo)->value;
        });
    }

    HRESULT STDMETHODCALLTYPE Destroy() override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            // Sends the event without data. If CFwComponentA still observes this object, the event
            // arrives in its InformedAction, which lets go of the child. The cast picks one of the
            // several interfaces this object derives from as the source of a failure.
            ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
        });
    }
    // The work is in the mix-in, but each class writes the interface method itself, which lets
    // CFwNoFinalDestroy refuse it.
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** out) override { return GetFinalDestroyImpl(out); }
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* out) override { return GetFinalDestroyUnMshldImpl(out); }

    HRESULT STDMETHODCALLTYPE Fail() override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            g_failLine = __LINE__ + 1;
            auto* e = new COmbraException(COREIO_E_ENDOFFILE, StripSourcePath(__FILE__), __LINE__);
            // Gives the record a string and a number as well as its code and position, so that a
            // loss of either on the way up can be noticed.
            e->SetLangIndepString("x.lyr");
            e->AddInformation(7);
            // Thrown as a pointer, so a handler must catch a pointer, and unwinding doesn't free
            // the object.
            throw e;
        });
    }
    HRESULT STDMETHODCALLTYPE GetFailLine(int* u_pinLine) override
    {
        // The line is kept per module, not per object: every CFwComponentB answers with the latest
        // Fail of any of them, and with 0 before the first.
        if (!u_pinLine)
            return E_POINTER;
        *u_pinLine = g_failLine;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValue(int* u_pinValue) override
    {
        // Reads 0 until a Create has succeeded, as a refused Create throws before it stores
        // anything.
        if (!u_pinValue)
            return E_POINTER;
        *u_pinValue = value_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Trivial(int u_inValue, int* u_pinResult) override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] { *u_pinResult = u_inValue + 1; });
    }

    // This class observes nothing itself; it takes part as the observed side, so there is nothing
    // to react to.
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }

    // The record's body: eight bytes that no test reads.
    void SaveAsTagObj(CBinFileArchiver*) override {}
    void LoadAsTagObj(CBinFileArchiver*) override {}
    ULONGLONG GetSavedBytes() override
    {
        // The length set on the tag object and the length returned are the same figure and have to
        // change together.
        SetLength(8);
        return 8;
    }

private:
    int value_ = 0;
};

// ---- FwComponentA ---------------------------------------------------------------------------

class ATL_NO_VTABLE CFwComponentA : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CFwComponentA, &CLSID_FwComponentA>,
                                    public ComponentBase,
                                    public ITDErrorImpl,
                                    public IObservingImpl<CFwComponentA>,
                                    public IFinalDestroyImpl<CFwComponentA> {
public:
    // The map below has no IOmbraCreate, so unlike its child this component takes no creation
    // info.
    DECLARE_REGISTRY(CFwComponentA, "FwTest.ComponentA.1", "FwTest.ComponentA", "FwComponentA Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CFwComponentA)
    BEGIN_COM_MAP(CFwComponentA)
    COM_INTERFACE_ENTRY(ITestComponent)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Destroy() override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            if (child_) {
                // Observation ends before the child is destroyed. The child's Destroy informs its
                // observers, and while this object was still one, InformedAction would release
                // child_ in the middle of the call below.
                UnobserveObject(child_, true);
                DestroyAndFinalRelease(child_);
            }
        });
    }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** out) override { return GetFinalDestroyImpl(out); }
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* out) override { return GetFinalDestroyUnMshldImpl(out); }

    HRESULT STDMETHODCALLTYPE CreateChild(int u_inValue) override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            // A local is enough, since the child's Create reads it during the call and keeps no
            // pointer. It must be an FwComponentInfo, because the child refuses any other size.
            FwComponentInfo info{u_inValue, static_cast<ITestComponent*>(this)};
            CreateTemplateComponent(child_, CLSID_FwComponentB, &info);
            // Needs the finished child, so it comes last. Without it a child destroyed by someone
            // else would not be reported, and child_ would go on holding it.
            ObserveObject(child_);
        });
    }
    HRESULT STDMETHODCALLTYPE Fail() override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            // Without a child the failure is this object's own and g_failLine stays as it was.
            if (!child_)
                throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
            // The failure passes two wrappers: the child's turns its exception into an HRESULT,
            // and ThrowIfFailed throws again here for this object's wrapper. GetFailLine must be
            // asked of the child, as this class leaves it at E_NOTIMPL.
            ThrowIfFailed(child_->Fail(), child_);
        });
    }
    // CopyTo adds a reference that the caller must release. With no child it stores null and still
    // returns S_OK, so callers test the pointer too.
    HRESULT STDMETHODCALLTYPE GetChild(ITestComponent** u_ppIChild) override { return child_.CopyTo(u_ppIChild); }
    HRESULT STDMETHODCALLTYPE Trivial(int u_inValue, int* u_pinResult) override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] { *u_pinResult = u_inValue + 1; });
    }

    // The child reports its destroy: let go of it.
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int) override
    {
        // Held until the method returns, so it also spans the release of the child below.
        InformedActionScope busy(*this);
        bool found = false;
        // Events other than Destroy stop at the first test and answer S_OK. The outcome rests on
        // the return value alone; `found` isn't looked at.
        if (u_eReason == ObserverEvent_Destroy && !ReleaseObservedByID(u_ulInfoSource, child_, false, &found))
            return E_FAIL;
        return S_OK;
    }

private:
    // An owning reference, empty until CreateChild. Callers of GetChild hold their own, so the
    // child may outlive this one.
    CComPtr<ITestComponent> child_;
};

// ---- FwCreateFails --------------------------------------------------------------------------

class ATL_NO_VTABLE CFwCreateFails : public CComObjectRootEx<CComSingleThreadModel>,
                                     public CComCoClass<CFwCreateFails, &CLSID_FwCreateFails>,
                                     public ComponentBase,
                                     public IOmbraCreate,
                                     public ITDErrorImpl,
                                     public IFinalDestroyImpl<CFwCreateFails> {
public:
    DECLARE_REGISTRY(CFwCreateFails, "FwTest.CreateFails.1", "FwTest.CreateFails", "FwCreateFails Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CFwCreateFails)
    BEGIN_COM_MAP(CFwCreateFails)
    COM_INTERFACE_ENTRY(ITestComponent)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Create(BYTE*, unsigned int) override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            // Fails on every call, whatever the arguments. By then the object exists and can be
            // queried, so this shows a creation that breaks at its second step and leaves a
            // finished object to clean up.
            throw new COmbraException(kFwCreateFailure, StripSourcePath(__FILE__), __LINE__);
        });
    }
    HRESULT STDMETHODCALLTYPE Destroy() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** out) override { return GetFinalDestroyImpl(out); }
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* out) override { return GetFinalDestroyUnMshldImpl(out); }
    HRESULT STDMETHODCALLTYPE Trivial(int u_inValue, int* u_pinResult) override
    {
        *u_pinResult = u_inValue + 1;
        return S_OK;
    }
};

// ---- FwNoFinalDestroy -----------------------------------------------------------------------

class ATL_NO_VTABLE CFwNoFinalDestroy : public CComObjectRootEx<CComSingleThreadModel>,
                                        public CComCoClass<CFwNoFinalDestroy, &CLSID_FwNoFinalDestroy>,
                                        public ComponentBase,
                                        public ITDErrorImpl,
                                        public IFinalDestroyImpl<CFwNoFinalDestroy> {
public:
    DECLARE_REGISTRY(CFwNoFinalDestroy, "FwTest.NoFinalDestroy.1", "FwTest.NoFinalDestroy",
                     "FwNoFinalDestroy Class", THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CFwNoFinalDestroy)
    // IFinalDestroy is reached through the final-destroy id only.
    BEGIN_COM_MAP(CFwNoFinalDestroy)
    COM_INTERFACE_ENTRY(ITestComponent)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE Destroy() override { return S_OK; }
    // Refuses, and the COM map has no IFinalDestroy entry either, so a caller meets a component
    // that offers neither of the usual ways to that interface, although the mix-in is there.
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* out) override { return GetFinalDestroyUnMshldImpl(out); }
    HRESULT STDMETHODCALLTYPE Trivial(int u_inValue, int* u_pinResult) override
    {
        *u_pinResult = u_inValue + 1;
        return S_OK;
    }
};

// ---- FwSetUpFails ---------------------------------------------------------------------------

class ATL_NO_VTABLE CFwSetUpFails : public CComObjectRootEx<CComSingleThreadModel>,
                                    public CComCoClass<CFwSetUpFails, &CLSID_FwSetUpFails>,
                                    public ComponentBase,
                                    public ITDErrorImpl,
                                    public IFinalDestroyImpl<CFwSetUpFails> {
public:
    // The failure comes from OwnFinalConstruct below as a plain HRESULT with nothing thrown, in
    // contrast to CFwCreateFails, which throws from Create.
    DECLARE_REGISTRY(CFwSetUpFails, "FwTest.SetUpFails.1", "FwTest.SetUpFails", "FwSetUpFails Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CFwSetUpFails)
    BEGIN_COM_MAP(CFwSetUpFails)
    COM_INTERFACE_ENTRY(ITestComponent)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    HRESULT OwnFinalConstruct() { return kFwSetUpFailure; }

    HRESULT STDMETHODCALLTYPE Destroy() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** out) override { return GetFinalDestroyImpl(out); }
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* out) override { return GetFinalDestroyUnMshldImpl(out); }
    HRESULT STDMETHODCALLTYPE Trivial(int u_inValue, int* u_pinResult) override
    {
        *u_pinResult = u_inValue + 1;
        return S_OK;
    }
};

// Reports where it was made and where its calls run.
class ATL_NO_VTABLE CFwThreadProbe : public CComObjectRootEx<CComSingleThreadModel>,
                                     public CComCoClass<CFwThreadProbe, &CLSID_FwThreadProbe>,
                                     public IFwThreadProbe {
public:
    // The apartment flag is what makes the probe useful: created from a multi-threaded apartment,
    // it is placed on another thread, and the two thread ids show that.
    DECLARE_REGISTRY(CFwThreadProbe, "FwTestServer.FwThreadProbe.1", "FwTestServer.FwThreadProbe",
                     "FwThreadProbe Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CFwThreadProbe)
    COM_INTERFACE_ENTRY(IFwThreadProbe)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetCreationThread(DWORD* u_pdwThreadId) override
    {
        if (!u_pdwThreadId)
            return E_POINTER;
        *u_pdwThreadId = created_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCallThread(DWORD* u_pdwThreadId) override
    {
        // The id is taken inside the call. Through a proxy it equals the creation thread; a direct
        // call from a foreign thread shows that thread.
        if (!u_pdwThreadId)
            return E_POINTER;
        *u_pdwThreadId = GetCurrentThreadId();
        return S_OK;
    }

private:
    // The initialiser runs during construction, so this is the thread that built the object, not
    // the one of the first call.
    DWORD created_ = GetCurrentThreadId();
    FwLiveObject live_;
};

}  // namespace

// ATL code expects the module object under this very name, so it stands outside the unnamed
// namespace.
CComModule _Module;

// Links each class id to its class. A new component needs a line here as well as its
// DECLARE_REGISTRY, or the server can't create it; the map follows the classes because it needs
// their full definitions.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_FwComponentA, CFwComponentA)
OBJECT_ENTRY(CLSID_FwComponentB, CFwComponentB)
OBJECT_ENTRY(CLSID_FwCreateFails, CFwCreateFails)
OBJECT_ENTRY(CLSID_FwNoFinalDestroy, CFwNoFinalDestroy)
OBJECT_ENTRY(CLSID_FwSetUpFails, CFwSetUpFails)
OBJECT_ENTRY(CLSID_FwThreadProbe, CFwThreadProbe)
END_OBJECT_MAP()

TARVO_COM_SERVER(_Module, ObjectMap, nullptr)
