// How a component class is written: the object root (reference count and thread model), the
// interface map, the object wrappers that supply IUnknown, creators and class factories, the
// coclass base, the object map and the module object. The names and the behaviour are those
// the framework code was written against:
//
//   class ATL_NO_VTABLE CSample : public CComObjectRootEx<CComSingleThreadModel>,
//                                 public CComCoClass<CSample, &CLSID_Sample>,
//                                 public ISample, public ISampleInfo {
//   public:
//       DECLARE_REGISTRY(CSample, "Sample.Sample.1", "Sample.Sample", "Sample Class", THREADFLAGS_APARTMENT)
//       BEGIN_COM_MAP(CSample)
//           COM_INTERFACE_ENTRY(ISample)
//           COM_INTERFACE_ENTRY(ISampleInfo)
//       END_COM_MAP()
//       HRESULT FinalConstruct();     // optional
//       void FinalRelease();          // optional
//       STDMETHOD(Add)(LONG a, LONG b, LONG* sum) override;
//   };
//
// QueryInterface answers IUnknown with the first map entry and every other IID by walking the
// entries in declared order. Classes refuse aggregation (CLASS_E_NOAGGREGATION) unless they say
// DECLARE_AGGREGATABLE. Every CComObject locks the module while it lives, so DllCanUnloadNow
// (GetLockCount() == 0) holds while any object or LockServer lock remains.
//
// A module (a server shared library) defines one module object and its object map and exports
// the four entry points, usually with TARVO_COM_SERVER:
//
//   CComModule _Module;
//   BEGIN_OBJECT_MAP(ObjectMap)
//       OBJECT_ENTRY(CLSID_Sample, CSample)
//   END_OBJECT_MAP()
//   TARVO_COM_SERVER(_Module, ObjectMap, &LIBID_SampleLib)
//
// The module object is per shared library: every library that holds one must be built with
// hidden symbol visibility (tarvo_add_com_server in CMake does that), so that its objects lock
// its own module. A program that defines objects without a module object is fine: its objects
// lock nothing.
#pragma once

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/com/Marshal.h"
#include "platform/com/Unknown.h"

#define ATL_NO_VTABLE

// Flags of DECLARE_REGISTRY: the ThreadingModel value written for the class.
#define THREADFLAGS_APARTMENT 0x1u
#define THREADFLAGS_BOTH 0x2u
#define AUTPRXFLAG 0x4u

class CComModule;

namespace com::detail {

// The module object of the library this header is compiled into (hidden visibility keeps one
// per library), or null in a program that has none.
inline CComModule* _pAtlModule = nullptr;

inline void ModuleLock();
inline void ModuleUnlock();

// The IID by which the marshaller asks whether an object is agile; answered only by classes
// registered for both threading models.
DEFINE_GUID_TEXT(IID_ITarvoAgileObject, "5C1A7E2B-93D4-4B6F-A0C8-7E1F2D3B4A59");

}  // namespace com::detail

using _ATL_CREATORFUNC = HRESULT WINAPI(void* pv, REFIID iid, LPVOID* object);
using _ATL_CREATORARGFUNC = HRESULT WINAPI(void* pv, REFIID iid, LPVOID* object, DWORD_PTR dw);
using _ATL_DESCRIPTIONFUNC = LPCSTR WINAPI();

// One entry of an interface map. `kind` says how the entry answers.
struct _ATL_INTMAP_ENTRY {
    enum Kind : int { End, Simple, Aggregate, Func, Chain, NoInterface };
    const IID* piid;                               // null for blind entries
    Kind kind;
    IUnknown* (*pGet)(void* pThis);                // Simple: the interface; Aggregate: the inner object
    _ATL_CREATORARGFUNC* pFunc;                    // Func: called as pFunc(pThis, iid, object, dw)
    DWORD_PTR dw;
    const _ATL_INTMAP_ENTRY* (*pChain)();         // Chain: the base class's entries
    void* (*pChainThis)(void* pThis);              // Chain: this as the base class
};

namespace com::detail {

template <class Class, class Interface>
IUnknown* InterfaceOf(void* pThis)
{
    return static_cast<Interface*>(static_cast<Class*>(pThis));
}

template <class Class, class Interface, class Via>
IUnknown* InterfaceVia(void* pThis)
{
    return static_cast<Interface*>(static_cast<Via*>(static_cast<Class*>(pThis)));
}

template <class Class, class Base>
void* BaseOf(void* pThis)
{
    return static_cast<Base*>(static_cast<Class*>(pThis));
}

}  // namespace com::detail

// ---- Object root -----------------------------------------------------------------------------

class CComObjectRootBase {
public:
    CComObjectRootBase() : m_dwRef(0) {}

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    // Walks an interface map (see the header comment); E_NOINTERFACE with *object null when no
    // entry answers, E_POINTER for a null out pointer.
    static HRESULT WINAPI InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* entries, REFIID iid,
                                                 void** object);

    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** object) { return m_pOuterUnknown->QueryInterface(iid, object); }

    void SetVoid(void*) {}
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructReleaseRef() {}

    // Classes registered for both threading models are agile (see DECLARE_REGISTRY).
    static constexpr bool _IsAgileClass() { return false; }

    static HRESULT WINAPI _NoInterface(void*, REFIID, void**, DWORD_PTR) { return E_NOINTERFACE; }

    union {
        LONG m_dwRef;
        IUnknown* m_pOuterUnknown;
    };
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    using _ThreadModel = ThreadModel;
    using _CritSec = typename ThreadModel::AutoCriticalSection;

    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

    // Holds the object's lock for a scope.
    class ObjectLock {
    public:
        explicit ObjectLock(CComObjectRootEx* object) : m_object(object) { m_object->Lock(); }
        ~ObjectLock() { m_object->Unlock(); }
        ObjectLock(const ObjectLock&) = delete;
        ObjectLock& operator=(const ObjectLock&) = delete;

    private:
        CComObjectRootEx* m_object;
    };

private:
    _CritSec m_critsec;
};

using CComObjectRoot = CComObjectRootEx<CComObjectThreadModel>;

// Keeps one reference on the object while FinalConstruct runs, so that a FinalConstruct that
// hands itself out and releases it again does not destroy the object.
#define DECLARE_PROTECT_FINAL_CONSTRUCT()                         \
    void InternalFinalConstructAddRef() { this->InternalAddRef(); } \
    void InternalFinalConstructReleaseRef() { this->InternalRelease(); }

// ---- Interface map ---------------------------------------------------------------------------

#define BEGIN_COM_MAP(x)                                                                                 \
public:                                                                                                  \
    using _ComMapClass = x;                                                                              \
    IUnknown* _GetRawUnknown() { return _GetEntries()[0].pGet(static_cast<void*>(this)); }              \
    IUnknown* GetUnknown() { return _GetRawUnknown(); }                                                  \
    HRESULT _InternalQueryInterface(REFIID iid, void** object)                                           \
    {                                                                                                    \
        if (_ComMapClass::_IsAgileClass() && object && iid == ::com::detail::IID_ITarvoAgileObject) {   \
            *object = _GetRawUnknown();                                                                  \
            static_cast<IUnknown*>(*object)->AddRef();                                                   \
            return S_OK;                                                                                 \
        }                                                                                                \
        return InternalQueryInterface(static_cast<void*>(this), _GetEntries(), iid, object);            \
    }                                                                                                    \
    static const _ATL_INTMAP_ENTRY* WINAPI _GetEntries()                                                 \
    {                                                                                                    \
        static const _ATL_INTMAP_ENTRY _entries[] = {

#define COM_INTERFACE_ENTRY(x)                                                                      \
    {&::com::IidOf<x>(), _ATL_INTMAP_ENTRY::Simple, &::com::detail::InterfaceOf<_ComMapClass, x>, \
     nullptr, 0, nullptr, nullptr},

#define COM_INTERFACE_ENTRY_IID(iid, x) \
    {&(iid), _ATL_INTMAP_ENTRY::Simple, &::com::detail::InterfaceOf<_ComMapClass, x>, nullptr, 0, nullptr, nullptr},

// Interface x reached through base x2 (when x is a base of more than one interface).
#define COM_INTERFACE_ENTRY2(x, x2)                                                                    \
    {&::com::IidOf<x>(), _ATL_INTMAP_ENTRY::Simple, &::com::detail::InterfaceVia<_ComMapClass, x, x2>, \
     nullptr, 0, nullptr, nullptr},

#define COM_INTERFACE_ENTRY2_IID(iid, x, x2) \
    {&(iid), _ATL_INTMAP_ENTRY::Simple, &::com::detail::InterfaceVia<_ComMapClass, x, x2>, nullptr, 0, nullptr, nullptr},

// Interface iid answered by the aggregated inner object held in member punk.
#define COM_INTERFACE_ENTRY_AGGREGATE(iid, punk)                                                     \
    {&(iid), _ATL_INTMAP_ENTRY::Aggregate,                                                           \
     [](void* pThis) -> IUnknown* { return static_cast<_ComMapClass*>(pThis)->punk; }, nullptr, 0, \
     nullptr, nullptr},

// Every IID not answered so far goes to the inner object in member punk.
#define COM_INTERFACE_ENTRY_AGGREGATE_BLIND(punk)                                                    \
    {nullptr, _ATL_INTMAP_ENTRY::Aggregate,                                                          \
     [](void* pThis) -> IUnknown* { return static_cast<_ComMapClass*>(pThis)->punk; }, nullptr, 0, \
     nullptr, nullptr},

// func(pThis, iid, object, dw) answers iid: S_OK ends the search with its answer, a failure is
// returned at once, S_FALSE goes on to the next entry.
#define COM_INTERFACE_ENTRY_FUNC(iid, dw, func) \
    {&(iid), _ATL_INTMAP_ENTRY::Func, nullptr, func, dw, nullptr, nullptr},

// func answers any IID not answered so far; a failure goes on to the next entry.
#define COM_INTERFACE_ENTRY_FUNC_BLIND(dw, func) \
    {nullptr, _ATL_INTMAP_ENTRY::Func, nullptr, func, dw, nullptr, nullptr},

// The interface map of base class `classname`, at this point of the walk.
#define COM_INTERFACE_ENTRY_CHAIN(classname)                                                  \
    {nullptr, _ATL_INTMAP_ENTRY::Chain, nullptr, nullptr, 0, &classname::_GetEntries,       \
     &::com::detail::BaseOf<_ComMapClass, classname>},

// iid is refused here with E_NOINTERFACE, whatever later entries would answer.
#define COM_INTERFACE_ENTRY_NOINTERFACE(x) \
    {&::com::IidOf<x>(), _ATL_INTMAP_ENTRY::NoInterface, nullptr, nullptr, 0, nullptr, nullptr},

#define END_COM_MAP()                                                   \
    {nullptr, _ATL_INTMAP_ENTRY::End, nullptr, nullptr, 0, nullptr, nullptr} \
    }                                                                   \
    ;                                                                   \
    return _entries;                                                    \
    }                                                                   \
    ULONG STDMETHODCALLTYPE AddRef() override = 0;                      \
    ULONG STDMETHODCALLTYPE Release() override = 0;                     \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override = 0;

// ---- Object wrappers -------------------------------------------------------------------------

// The usual object: IUnknown over the class's interface map, a module lock while it lives.
template <class Base>
class CComObject : public Base {
public:
    using _BaseClass = Base;

    explicit CComObject(void* = nullptr) { com::detail::ModuleLock(); }
    // The count is held at 1 while FinalRelease runs, so that it may hand itself out again.
    virtual ~CComObject()
    {
        this->m_dwRef = 1;
        this->FinalRelease();
        com::detail::ModuleUnlock();
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = this->InternalRelease();
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return this->_InternalQueryInterface(iid, object);
    }
    template <class Q>
    HRESULT QueryInterface(Q** object)
    {
        return QueryInterface(com::IidOf<Q>(), reinterpret_cast<void**>(object));
    }

    // Creates an object with a reference count of 0 after FinalConstruct; a FinalConstruct
    // other than S_OK destroys it and is returned. E_POINTER, E_OUTOFMEMORY.
    static HRESULT WINAPI CreateInstance(CComObject<Base>** object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        auto* created = new (std::nothrow) CComObject<Base>();
        if (!created)
            return E_OUTOFMEMORY;
        created->SetVoid(nullptr);
        created->InternalFinalConstructAddRef();
        HRESULT hr = created->FinalConstruct();
        created->InternalFinalConstructReleaseRef();
        if (hr != S_OK) {
            delete created;
            return hr;
        }
        *object = created;
        return hr;
    }
};

// An object that does not lock the module (class factories that the module itself holds).
template <class Base>
class CComObjectNoLock : public Base {
public:
    explicit CComObjectNoLock(void* = nullptr) {}
    virtual ~CComObjectNoLock()
    {
        this->m_dwRef = 1;
        this->FinalRelease();
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = this->InternalRelease();
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return this->_InternalQueryInterface(iid, object);
    }
};

// A class object cached by the module: the module's own reference does not lock it, every
// further reference does (so a client holding the class object keeps the module loaded).
template <class Base>
class CComObjectCached : public Base {
public:
    explicit CComObjectCached(void* = nullptr) {}
    virtual ~CComObjectCached()
    {
        this->m_dwRef = 1;
        this->FinalRelease();
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        std::lock_guard<std::mutex> lock(m_cached);
        ULONG count = this->InternalAddRef();
        if (count == 2)
            com::detail::ModuleLock();
        return count;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count;
        {
            std::lock_guard<std::mutex> lock(m_cached);
            count = this->InternalRelease();
            if (count == 1)
                com::detail::ModuleUnlock();
        }
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return this->_InternalQueryInterface(iid, object);
    }

private:
    std::mutex m_cached;
};

// An object that lives as long as the module (a singleton): its references lock the module.
template <class Base>
class CComObjectGlobal : public Base {
public:
    explicit CComObjectGlobal(void* = nullptr) { m_hResFinalConstruct = this->FinalConstruct(); }
    virtual ~CComObjectGlobal() { this->FinalRelease(); }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        com::detail::ModuleLock();
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        com::detail::ModuleUnlock();
        return 1;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return this->_InternalQueryInterface(iid, object);
    }
    HRESULT m_hResFinalConstruct;
};

// The inner part of an aggregated object: its IUnknown calls go to the outer object.
template <class Base>
class CComContainedObject : public Base {
public:
    explicit CComContainedObject(void* outer) { this->m_pOuterUnknown = static_cast<IUnknown*>(outer); }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->OuterAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return this->OuterRelease(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return this->OuterQueryInterface(iid, object);
    }
    IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// An object created as part of an aggregate: this IUnknown is the inner, non-delegating one
// that the outer object holds; the class's interfaces delegate to the outer object.
template <class Contained>
class CComAggObject : public IUnknown,
                      public CComObjectRootEx<typename Contained::_ThreadModel::ThreadModelNoCS> {
public:
    explicit CComAggObject(void* outer) : m_contained(outer) { com::detail::ModuleLock(); }
    virtual ~CComAggObject()
    {
        this->m_dwRef = 1;
        FinalRelease();
        com::detail::ModuleUnlock();
    }
    HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }
    void FinalRelease() { m_contained.FinalRelease(); }
    void SetVoid(void* pv) { m_contained.SetVoid(pv); }
    void InternalFinalConstructAddRef() { this->InternalAddRef(); }
    void InternalFinalConstructReleaseRef() { this->InternalRelease(); }

    ULONG STDMETHODCALLTYPE AddRef() override { return this->InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = this->InternalRelease();
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, object);
    }

    CComContainedObject<Contained> m_contained;
};

// ---- Creators --------------------------------------------------------------------------------

// Creates T (a CComObject, CComAggObject, ...) and answers iid: the object is built, its
// FinalConstruct runs (a result other than S_OK destroys it), then the interface is asked for.
template <class T>
class CComCreator {
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID iid, LPVOID* object)
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        T* created = new (std::nothrow) T(pv);
        if (!created)
            return E_OUTOFMEMORY;
        created->SetVoid(pv);
        created->InternalFinalConstructAddRef();
        HRESULT hr = created->FinalConstruct();
        created->InternalFinalConstructReleaseRef();
        if (hr == S_OK)
            hr = created->QueryInterface(iid, object);
        if (hr != S_OK) {
            delete created;
            *object = nullptr;
        }
        return hr;
    }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
class CComCreator2 {
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID iid, LPVOID* object)
    {
        return pv == nullptr ? T1::CreateInstance(nullptr, iid, object) : T2::CreateInstance(pv, iid, object);
    }
};

template <HRESULT hr>
class CComFailCreator {
public:
    static HRESULT WINAPI CreateInstance(void*, REFIID, LPVOID* object)
    {
        if (object)
            *object = nullptr;
        return hr;
    }
};

#define DECLARE_NOT_AGGREGATABLE(x) \
    using _CreatorClass = CComCreator2<CComCreator<CComObject<x>>, CComFailCreator<CLASS_E_NOAGGREGATION>>;
#define DECLARE_AGGREGATABLE(x) \
    using _CreatorClass = CComCreator2<CComCreator<CComObject<x>>, CComCreator<CComAggObject<x>>>;
#define DECLARE_ONLY_AGGREGATABLE(x) \
    using _CreatorClass = CComCreator2<CComFailCreator<E_FAIL>, CComCreator<CComAggObject<x>>>;

// ---- Class factories -------------------------------------------------------------------------

class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    // E_POINTER for a null out pointer; CLASS_E_NOAGGREGATION for an outer object with an IID
    // other than IUnknown; else the class's creator (which refuses an outer object unless the
    // class is aggregatable).
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer && iid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        return m_pfnCreateInstance(outer, iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            com::detail::ModuleLock();
        else
            com::detail::ModuleUnlock();
        return S_OK;
    }
    void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

    _ATL_CREATORFUNC* m_pfnCreateInstance = nullptr;
};

// Hands out the one object of the class, which lives as long as the class object.
template <class T>
class CComClassFactorySingleton : public CComClassFactory {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (m_Obj.m_hResFinalConstruct != S_OK)
            return m_Obj.m_hResFinalConstruct;
        return m_Obj.QueryInterface(iid, object);
    }

    CComObjectGlobal<T> m_Obj;
};

#define DECLARE_CLASSFACTORY_EX(cf) using _ClassFactoryCreatorClass = CComCreator<CComObjectCached<cf>>;
#define DECLARE_CLASSFACTORY() DECLARE_CLASSFACTORY_EX(CComClassFactory)
#define DECLARE_CLASSFACTORY_SINGLETON(obj) DECLARE_CLASSFACTORY_EX(CComClassFactorySingleton<obj>)

// ---- Coclass base and registration -----------------------------------------------------------

// The base of a creatable class: its CLSID, the default class factory, and no aggregation.
template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_NOT_AGGREGATABLE(T)

    static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }
    static LPCSTR WINAPI GetObjectDescription() { return nullptr; }

    // Creates an object of the class (through its creator) answering Q.
    template <class Q>
    static HRESULT CreateInstance(IUnknown* outer, Q** object)
    {
        return T::_CreatorClass::CreateInstance(outer, com::IidOf<Q>(), reinterpret_cast<void**>(object));
    }
    template <class Q>
    static HRESULT CreateInstance(Q** object)
    {
        return T::_CreatorClass::CreateInstance(nullptr, com::IidOf<Q>(), reinterpret_cast<void**>(object));
    }
};

// The registration of a class: its versioned and version-independent ProgIDs, its description
// (the default value of its keys) and its threading model (THREADFLAGS_APARTMENT,
// THREADFLAGS_BOTH, or 0 for none). A "Both" class is also agile for the marshaller.
#define DECLARE_REGISTRY(x, progId, versionIndependentProgId, description, flags)                            \
    static HRESULT WINAPI UpdateRegistry(BOOL doRegister)                                                       \
    {                                                                                                           \
        return ::com::detail::UpdateRegistryOfClass(GetObjectCLSID(), progId, versionIndependentProgId,         \
                                                    description, flags, doRegister);                            \
    }                                                                                                           \
    static constexpr bool _IsAgileClass() { return ((flags) & THREADFLAGS_BOTH) != 0; }

// A class without registry entries (created only by its module).
#define DECLARE_NO_REGISTRY() \
    static HRESULT WINAPI UpdateRegistry(BOOL) { return S_OK; }

// ---- Object map and module -------------------------------------------------------------------

struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL doRegister);
    _ATL_CREATORFUNC* pfnGetClassObject;  // creates the class object; pv is pfnCreateInstance
    _ATL_CREATORFUNC* pfnCreateInstance;
    IUnknown* pCF;                        // the cached class object, made on first use
    DWORD dwRegister;                     // cookie of CoRegisterClassObject
    _ATL_DESCRIPTIONFUNC* pfnGetObjectDescription;
};

#define BEGIN_OBJECT_MAP(x) static _ATL_OBJMAP_ENTRY x[] = {
#define OBJECT_ENTRY(clsid, cls)                                                          \
    {&(clsid), cls::UpdateRegistry, cls::_ClassFactoryCreatorClass::CreateInstance,       \
     cls::_CreatorClass::CreateInstance, nullptr, 0, cls::GetObjectDescription},
// A class that is registered but created only by its module.
#define OBJECT_ENTRY_NON_CREATEABLE(cls) \
    {&CLSID_NULL, cls::UpdateRegistry, nullptr, nullptr, nullptr, 0, nullptr},
#define END_OBJECT_MAP()                                    \
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr} \
    }                                                       \
    ;

// The module object: lock count, object map, class objects and registration. Lock and Unlock
// are virtual so that a module may add to them (a module with its own apartment thread does).
// Safe from any thread.
class CComModule {
public:
    // Becomes the module object of the library it is defined in.
    CComModule() { com::detail::_pAtlModule = this; }
    virtual ~CComModule();
    CComModule(const CComModule&) = delete;
    CComModule& operator=(const CComModule&) = delete;

    // Starts the module with its object map and instance (com::ModuleInstanceOf) and, when it
    // carries one, the id of its type library.
    HRESULT Init(_ATL_OBJMAP_ENTRY* objectMap, HINSTANCE instance, const GUID* libId = nullptr);
    // Revokes registered class objects and releases the cached ones.
    void Term();

    virtual LONG Lock();
    virtual LONG Unlock();
    LONG GetLockCount() const { return __atomic_load_n(&m_nLockCnt, __ATOMIC_SEQ_CST); }

    HINSTANCE GetModuleInstance() const { return m_hInst; }
    HINSTANCE GetResourceInstance() const { return m_hInstResource; }
    HINSTANCE GetTypeLibInstance() const { return m_hInstTypeLib; }
    // The path of the library this module object lives in.
    std::string GetModulePath() const;

    // The class object of a class of the object map (made on first use and cached).
    // CLASS_E_CLASSNOTAVAILABLE for a class the map does not hold, E_POINTER.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);

    // Writes (or removes) the registry entries of every class of the map, or only of *clsid,
    // and with registerTypeLib the type library's keys.
    HRESULT RegisterServer(BOOL registerTypeLib = FALSE, const CLSID* clsid = nullptr);
    HRESULT UnregisterServer(BOOL unregisterTypeLib, const CLSID* clsid = nullptr);

    // For programs that serve their own classes: registers the class objects of the map with
    // CoRegisterClassObject, and revokes them.
    HRESULT RegisterClassObjects(DWORD context, DWORD flags);
    HRESULT RevokeClassObjects();

    // The keys of one class (see DECLARE_REGISTRY): HKEY_CLASSES_ROOT\CLSID\{clsid} with
    // ProgID, VersionIndependentProgID, InprocServer32 (this library's path, ThreadingModel)
    // and TypeLib, and the two ProgID keys with CLSID and CurVer. Unregistering deletes exactly
    // these keys. Null ProgIDs are left out.
    HRESULT UpdateRegistryClass(REFCLSID clsid, LPCSTR progId, LPCSTR versionIndependentProgId, LPCSTR description,
                                DWORD flags, BOOL doRegister);

    // The description written as the type library key's default value, and its version.
    void SetTypeLibDescription(LPCSTR description, WORD majorVersion = 1, WORD minorVersion = 0);
    // HKEY_CLASSES_ROOT\TypeLib\{libid}\<major>.<minor> with the description, 0\win32 (this
    // library's path), FLAGS and HELPDIR; S_OK without doing anything when there is no type
    // library id.
    HRESULT RegisterTypeLib();
    HRESULT UnRegisterTypeLib();

    _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
    LONG m_nLockCnt = 0;
    HINSTANCE m_hInst = nullptr;
    HINSTANCE m_hInstResource = nullptr;
    HINSTANCE m_hInstTypeLib = nullptr;
    const GUID* m_plibid = nullptr;

private:
    std::mutex m_csObjMap;
    std::string m_typeLibDescription;
    WORD m_typeLibMajor = 1;
    WORD m_typeLibMinor = 0;
};

namespace com {

// The instance handle of the library that holds `address` (its load address).
HINSTANCE ModuleInstanceOf(const void* address);

}  // namespace com

namespace com::detail {

inline void ModuleLock()
{
    if (_pAtlModule)
        _pAtlModule->Lock();
}

inline void ModuleUnlock()
{
    if (_pAtlModule)
        _pAtlModule->Unlock();
}

inline HRESULT UpdateRegistryOfClass(REFCLSID clsid, LPCSTR progId, LPCSTR versionIndependentProgId,
                                     LPCSTR description, DWORD flags, BOOL doRegister)
{
    if (!_pAtlModule)
        return E_UNEXPECTED;
    return _pAtlModule->UpdateRegistryClass(clsid, progId, versionIndependentProgId, description, flags, doRegister);
}

}  // namespace com::detail

// The four entry points of a server module over its module object.
#define TARVO_COM_SERVER_EXPORTS(module)                                                 \
    STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)                 \
    {                                                                                    \
        return (module).GetClassObject(clsid, iid, object);                              \
    }                                                                                    \
    STDAPI DllCanUnloadNow() { return (module).GetLockCount() == 0 ? S_OK : S_FALSE; }    \
    STDAPI DllRegisterServer() { return (module).RegisterServer(TRUE); }                 \
    STDAPI DllUnregisterServer() { return (module).UnregisterServer(TRUE); }

// The entry points plus the start and end of the module when the library is loaded and
// unloaded. Place it after the module object and the object map, in the same source file.
#define TARVO_COM_SERVER(module, objectMap, libId)                                                      \
    namespace {                                                                                         \
    struct TarvoComServerStart {                                                                        \
        TarvoComServerStart() { (module).Init(objectMap, ::com::ModuleInstanceOf(&(module)), libId); } \
        ~TarvoComServerStart() { (module).Term(); }                                                     \
    } tarvoComServerStart;                                                                              \
    }                                                                                                   \
    TARVO_COM_SERVER_EXPORTS(module)
