// What the generated proxies are made of. Code written by hand does not use this header: the
// proxy generator (platform/com/tools/comproxygen.py) writes, for every interface, a class
// derived from com::proxy::InterfaceProxy<I> whose methods forward through Call(), and one
// ProxyRegistration that makes the class known to the marshaller while its library is loaded.
//
// A proxy lives in one apartment (the client) and stands for an object of another apartment
// (the home). Call() runs the method on the home apartment's thread; the argument adapters
// below carry interface pointers across in both directions: a pointer passed in is marshalled
// on the client thread and unmarshalled on the home thread for the length of the call; a
// pointer passed out is marshalled on the home thread and unmarshalled on the client thread.
// All other arguments pass unchanged. Proxies are safe to AddRef and Release from any thread;
// their methods must be called from their own apartment (RPC_E_WRONG_THREAD otherwise).
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/TaskMem.h"
#include "platform/com/Unknown.h"

namespace com::detail {

class Apartment;
class ExportRef;
class ProxyManager;

// A marshalled interface pointer: one reference to an object, usable from any apartment until
// it is unmarshalled. Either the object itself (agile objects) or a reference to its stub in its
// home apartment. Empty for a null pointer.
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(ObjRef&& other) noexcept;
    ObjRef& operator=(ObjRef&& other) noexcept;
    ObjRef(const ObjRef&) = delete;
    ObjRef& operator=(const ObjRef&) = delete;
    ~ObjRef();

    bool Empty() const { return !agile_ && !exported_; }
    void Reset();
    // A second reference to the same object (for marshal data that is used more than once).
    ObjRef Copy() const;

    IUnknown* agile_ = nullptr;
    std::shared_ptr<ExportRef> exported_;
    IID iid_{};
};

// Marshals `object`'s interface `iid` from the calling thread's apartment; S_OK with an empty
// reference for null. E_NOINTERFACE, REGDB_E_IIDNOTREG, CO_E_NOTINITIALIZED.
HRESULT MarshalOut(IUnknown* object, REFIID iid, ObjRef& out);
// A pointer for interface `iid` valid in the calling thread's apartment, with a reference for
// the caller; the marshalled reference stays as it is. RPC_E_DISCONNECTED when the object's
// apartment has ended, CO_E_NOTINITIALIZED, E_NOINTERFACE.
HRESULT Unmarshal(const ObjRef& ref, REFIID iid, void** object);

// How one generated proxy class is made and destroyed, and how many of its objects are alive
// (a library with live proxies is not unloaded).
struct ProxyRecord {
    const IID* iid;
    const char* name;
    IUnknown* (*create)(ProxyManager* manager, void* target);
    void (*destroy)(IUnknown* proxy);
    const void* owner;  // an address in the library that holds the class
    std::atomic<int> live{0};
};

void RegisterProxyRecord(ProxyRecord* record);
void UnregisterProxyRecord(ProxyRecord* record);

}  // namespace com::detail

namespace com::proxy {

// Where a proxied call runs, filled by InterfaceProxy::Call for the argument adapters.
struct CallContext {
    detail::ProxyManager* manager = nullptr;
};

// The parts of a proxy manager that generated code reaches.
HRESULT ManagerQueryInterface(detail::ProxyManager* manager, REFIID iid, void** object);
ULONG ManagerAddRef(detail::ProxyManager* manager);
ULONG ManagerRelease(detail::ProxyManager* manager);
// Checks that the calling thread may call the proxy: CO_E_NOTINITIALIZED, RPC_E_WRONG_THREAD,
// RPC_E_DISCONNECTED.
HRESULT ManagerBeginCall(detail::ProxyManager* manager);

// Runs `work` on the home apartment's thread and returns its result; the calling thread waits
// and meanwhile runs calls into its own apartment. RPC_E_DISCONNECTED when the home apartment
// has ended (work then does not run).
HRESULT ManagerInvoke(detail::ProxyManager* manager, HRESULT (*thunk)(void* work), void* work);

// True on the home apartment's thread once the home apartment has ended (its objects are gone).
bool ManagerHomeEnded(detail::ProxyManager* manager);

// True for a pointer whose references may be let go on any thread: a proxy or an agile object.
bool ReleasableAnywhere(IUnknown* object);

// The references a proxy keeps for its callee, which keeps the pointers of the last call's
// records without references of its own: the pointers valid in the callee's apartment stay
// alive until the next such call through this proxy or the proxy's end. Only proxies and agile
// objects are kept (they may be let go from the thread that ends the proxy); an object of the
// callee's own apartment is the caller's to keep alive, as it is when caller and callee share
// an apartment.
class KeptInterfaces {
public:
    KeptInterfaces() = default;
    KeptInterfaces(const KeptInterfaces&) = delete;
    KeptInterfaces& operator=(const KeptInterfaces&) = delete;
    ~KeptInterfaces() { Release(held_); }

    // Takes the references of `next` (or lets each go at once, see above) in place of the last.
    void Replace(IUnknown** next, size_t count)
    {
        IUnknown** previous = held_;
        size_t previousCount = count_;
        held_ = nullptr;
        count_ = 0;
        if (count > 0) {
            held_ = new (std::nothrow) IUnknown*[count]();
            for (size_t i = 0; i < count; ++i) {
                if (!next[i])
                    continue;
                if (held_ && ReleasableAnywhere(next[i]))
                    held_[count_++] = next[i];
                else
                    next[i]->Release();
            }
        }
        Release(previous, previousCount);
    }

private:
    void Release(IUnknown** list, size_t count)
    {
        for (size_t i = 0; list && i < count; ++i)
            list[i]->Release();
        delete[] list;
    }
    void Release(IUnknown** list) { Release(list, count_); }

    IUnknown** held_ = nullptr;
    size_t count_ = 0;
};

template <class I>
class InterfaceProxy : public I {
public:
    InterfaceProxy(detail::ProxyManager* manager, void* target) : manager_(manager), target_(static_cast<I*>(target)) {}
    virtual ~InterfaceProxy() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return ManagerQueryInterface(manager_, iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ManagerAddRef(manager_); }
    ULONG STDMETHODCALLTYPE Release() override { return ManagerRelease(manager_); }

protected:
    // Runs body(target) on the home thread, with the argument adapters' parts around it.
    template <class Body, class... Args>
    HRESULT Call(Body&& body, Args&... args)
    {
        HRESULT hr = ManagerBeginCall(manager_);
        if (FAILED(hr))
            return hr;
        CallContext context{manager_};
        HRESULT prepared = S_OK;
        ((prepared = SUCCEEDED(prepared) ? args.Prepare(context) : prepared), ...);
        if (FAILED(prepared))
            return prepared;
        auto work = [&]() -> HRESULT {
            if (ManagerHomeEnded(manager_))
                return RPC_E_DISCONNECTED;
            HRESULT entered = S_OK;
            ((entered = SUCCEEDED(entered) ? args.Enter(context) : entered), ...);
            HRESULT result = SUCCEEDED(entered) ? body(target_) : entered;
            (args.Leave(context, result), ...);
            return result;
        };
        using Work = decltype(work);
        hr = ManagerInvoke(
            manager_, [](void* w) -> HRESULT { return (*static_cast<Work*>(w))(); }, &work);
        (args.Finish(context, hr), ...);
        return hr;
    }

    detail::ProxyManager* manager_;
    I* target_;
};

// An interface pointer passed in.
template <class I>
class InInterface {
public:
    explicit InInterface(I* value) : value_(value) {}
    ~InInterface() = default;
    InInterface(const InInterface&) = delete;
    InInterface& operator=(const InInterface&) = delete;

    HRESULT Prepare(CallContext&) { return value_ ? detail::MarshalOut(value_, IidOf<I>(), ref_) : S_OK; }
    HRESULT Enter(CallContext&)
    {
        if (ref_.Empty())
            return S_OK;
        return detail::Unmarshal(ref_, IidOf<I>(), reinterpret_cast<void**>(&entered_));
    }
    void Leave(CallContext&, HRESULT&)
    {
        if (entered_)
            entered_->Release();
        entered_ = nullptr;
    }
    void Finish(CallContext&, HRESULT&) { ref_.Reset(); }
    // The pointer valid on the home thread.
    I* Get() const { return entered_; }

private:
    I* value_;
    I* entered_ = nullptr;
    detail::ObjRef ref_;
};

// Out-parameter state shared by the single and the iid_is forms.
class OutInterfaceBase {
public:
    OutInterfaceBase(const IID& iid, void** slot) : iid_(&iid), slot_(slot) {}
    OutInterfaceBase(const OutInterfaceBase&) = delete;
    OutInterfaceBase& operator=(const OutInterfaceBase&) = delete;

    HRESULT Prepare(CallContext&)
    {
        if (slot_)
            *slot_ = nullptr;
        return S_OK;
    }
    HRESULT Enter(CallContext&) { return S_OK; }
    // On the home thread: marshal what the method handed out, and give up its reference.
    void Leave(CallContext&, HRESULT& result)
    {
        if (!local_)
            return;
        IUnknown* out = static_cast<IUnknown*>(local_);
        if (SUCCEEDED(result)) {
            HRESULT hr = detail::MarshalOut(out, *iid_, ref_);
            if (FAILED(hr))
                result = hr;
        }
        out->Release();
        local_ = nullptr;
    }
    // On the client thread: the pointer valid here.
    void Finish(CallContext&, HRESULT& result)
    {
        if (SUCCEEDED(result) && slot_ && !ref_.Empty()) {
            HRESULT hr = detail::Unmarshal(ref_, *iid_, slot_);
            if (FAILED(hr))
                result = hr;
        }
        ref_.Reset();
    }
    void** Slot() { return slot_ ? &local_ : nullptr; }

private:
    const IID* iid_;
    void** slot_;
    void* local_ = nullptr;
    detail::ObjRef ref_;
};

// An interface pointer passed out (I**).
template <class I>
class OutInterface : public OutInterfaceBase {
public:
    explicit OutInterface(I** slot) : OutInterfaceBase(IidOf<I>(), reinterpret_cast<void**>(slot)) {}
    I** Get() { return reinterpret_cast<I**>(Slot()); }
};

// A pointer passed out whose interface is named by another argument (void** with iid_is).
class OutInterfaceIid : public OutInterfaceBase {
public:
    OutInterfaceIid(const IID& iid, void** slot) : OutInterfaceBase(iid, slot) {}
    void** Get() { return Slot(); }
};

// A caller-provided array of `count` interface pointers that the method fills.
template <class I>
class OutInterfaceArray {
public:
    template <class Count>
    OutInterfaceArray(I** array, const Count& count)
        : array_(array), count_(count > 0 ? static_cast<size_t>(count) : 0)
    {
    }
    OutInterfaceArray(const OutInterfaceArray&) = delete;
    OutInterfaceArray& operator=(const OutInterfaceArray&) = delete;
    ~OutInterfaceArray() { delete[] local_; delete[] refs_; }

    HRESULT Prepare(CallContext&)
    {
        if (!array_ || count_ == 0)
            return S_OK;
        local_ = new (std::nothrow) I*[count_]();
        refs_ = new (std::nothrow) detail::ObjRef[count_];
        if (!local_ || !refs_)
            return E_OUTOFMEMORY;
        for (size_t i = 0; i < count_; ++i)
            array_[i] = nullptr;
        return S_OK;
    }
    HRESULT Enter(CallContext&) { return S_OK; }
    void Leave(CallContext&, HRESULT& result)
    {
        for (size_t i = 0; local_ && i < count_; ++i) {
            if (!local_[i])
                continue;
            if (SUCCEEDED(result)) {
                HRESULT hr = detail::MarshalOut(local_[i], IidOf<I>(), refs_[i]);
                if (FAILED(hr))
                    result = hr;
            }
            local_[i]->Release();
            local_[i] = nullptr;
        }
    }
    void Finish(CallContext&, HRESULT& result)
    {
        for (size_t i = 0; refs_ && i < count_; ++i) {
            if (SUCCEEDED(result) && !refs_[i].Empty()) {
                HRESULT hr = detail::Unmarshal(refs_[i], IidOf<I>(), reinterpret_cast<void**>(&array_[i]));
                if (FAILED(hr))
                    result = hr;
            }
            refs_[i].Reset();
        }
        // Pointers already handed out are released again when the call failed on the way.
        if (FAILED(result))
            for (size_t i = 0; array_ && i < count_; ++i)
                if (array_[i]) {
                    array_[i]->Release();
                    array_[i] = nullptr;
                }
    }
    I** Get() { return local_ ? local_ : array_; }

private:
    I** array_;
    size_t count_;
    I** local_ = nullptr;
    detail::ObjRef* refs_ = nullptr;
};

// ---- lists the method allocates, and records that hold interface pointers ----------------------
//
// A record type R names its fields of interest as Fields<&R::a, &R::b>: interface-pointer fields
// (`I* R::*`), which are marshalled, and blocks of the task allocator that the record owns
// (`char* R::*`), which pass as they are (all apartments share the process's memory) and are
// freed with the record when a call fails on its way back.

template <auto... F>
struct Fields {
    static constexpr size_t kCount = sizeof...(F);
    template <class Fn>
    static void Each(Fn&& fn)
    {
        (fn.template operator()<F>(), ...);
    }
};

template <class R, auto F>
using FieldInterface = std::remove_pointer_t<std::remove_reference_t<decltype(std::declval<R&>().*F)>>;

// Where `count` points (0 for a null pointer or a negative count).
template <class Count>
size_t CountAt(const Count* count)
{
    return count && *count > 0 ? static_cast<size_t>(*count) : 0;
}

// A caller's array of `count` records passed in: the callee gets a copy whose interface fields
// are valid in its apartment for the length of the call.
template <class R, class Interfaces>
class InRecordArray {
public:
    // With `kept`, the pointers the callee got stay alive in it after a successful call.
    template <class Count>
    InRecordArray(R* array, const Count& count, KeptInterfaces* kept = nullptr)
        : array_(array), count_(array && count > 0 ? static_cast<size_t>(count) : 0), kept_(kept)
    {
    }
    InRecordArray(const InRecordArray&) = delete;
    InRecordArray& operator=(const InRecordArray&) = delete;
    ~InRecordArray()
    {
        delete[] copy_;
        delete[] refs_;
    }

    HRESULT Prepare(CallContext&)
    {
        if (count_ == 0)
            return S_OK;
        refs_ = new (std::nothrow) detail::ObjRef[count_ * Interfaces::kCount];
        if (!refs_)
            return E_OUTOFMEMORY;
        HRESULT hr = S_OK;
        for (size_t i = 0; i < count_; ++i) {
            size_t k = 0;
            Interfaces::Each([&]<auto F>() {
                if (SUCCEEDED(hr))
                    hr = detail::MarshalOut(array_[i].*F, IidOf<FieldInterface<R, F>>(), refs_[i * Interfaces::kCount + k]);
                ++k;
            });
        }
        return hr;
    }
    HRESULT Enter(CallContext&)
    {
        if (count_ == 0)
            return S_OK;
        copy_ = new (std::nothrow) R[count_];
        if (!copy_)
            return E_OUTOFMEMORY;
        for (size_t i = 0; i < count_; ++i) {
            copy_[i] = array_[i];
            Interfaces::Each([&]<auto F>() { copy_[i].*F = nullptr; });
        }
        HRESULT hr = S_OK;
        for (size_t i = 0; i < count_; ++i) {
            size_t k = 0;
            Interfaces::Each([&]<auto F>() {
                if (SUCCEEDED(hr))
                    hr = detail::Unmarshal(refs_[i * Interfaces::kCount + k], IidOf<FieldInterface<R, F>>(),
                                           reinterpret_cast<void**>(&(copy_[i].*F)));
                ++k;
            });
        }
        return hr;
    }
    void Leave(CallContext&, HRESULT& result)
    {
        if (kept_ && SUCCEEDED(result)) {
            IUnknown** entered = new (std::nothrow) IUnknown*[count_ * Interfaces::kCount + 1]();
            if (entered) {
                size_t n = 0;
                for (size_t i = 0; copy_ && i < count_; ++i)
                    Interfaces::Each([&]<auto F>() {
                        entered[n++] = copy_[i].*F;
                        copy_[i].*F = nullptr;
                    });
                kept_->Replace(entered, n);
                delete[] entered;
            }
        }
        for (size_t i = 0; copy_ && i < count_; ++i)
            Interfaces::Each([&]<auto F>() {
                if (copy_[i].*F)
                    (copy_[i].*F)->Release();
            });
        delete[] copy_;
        copy_ = nullptr;
    }
    void Finish(CallContext&, HRESULT&)
    {
        delete[] refs_;
        refs_ = nullptr;
    }
    R* Get() const { return copy_ ? copy_ : array_; }

private:
    R* array_;
    size_t count_;
    KeptInterfaces* kept_;
    R* copy_ = nullptr;
    detail::ObjRef* refs_ = nullptr;
};

// A list of `*count` elements that the method allocates with the task allocator and hands out
// (R** with the count written through a pointer): every interface pointer in it carries one
// reference, which is marshalled on the way back. Element is the list's element type; Access
// walks an element's interface pointers and blocks.
template <class Element, class Access>
class OutAllocatedList {
public:
    template <class Count>
    OutAllocatedList(Element** slot, const Count* count)
        : slot_(slot), count_(count), read_([](const void* c) { return CountAt(static_cast<const Count*>(c)); })
    {
    }
    OutAllocatedList(const OutAllocatedList&) = delete;
    OutAllocatedList& operator=(const OutAllocatedList&) = delete;
    ~OutAllocatedList() { delete[] refs_; }

    HRESULT Prepare(CallContext&)
    {
        if (slot_)
            *slot_ = nullptr;
        return S_OK;
    }
    HRESULT Enter(CallContext&) { return S_OK; }
    // On the home thread: marshal every pointer of the list and give up its reference.
    void Leave(CallContext&, HRESULT& result)
    {
        Element* list = slot_ ? *slot_ : nullptr;
        if (!list)
            return;
        size_ = read_(count_);
        if (SUCCEEDED(result) && size_ > 0) {
            refs_ = new (std::nothrow) detail::ObjRef[size_ * Access::kInterfaces];
            if (!refs_)
                result = E_OUTOFMEMORY;
        }
        for (size_t i = 0; i < size_; ++i)
            Access::EachInterface(list[i], [&](IUnknown*& pointer, const IID& iid, size_t k) {
                if (!pointer)
                    return;
                if (SUCCEEDED(result)) {
                    HRESULT hr = detail::MarshalOut(pointer, iid, refs_[i * Access::kInterfaces + k]);
                    if (FAILED(hr))
                        result = hr;
                }
                pointer->Release();
                pointer = nullptr;
            });
        if (FAILED(result))
            Drop(list);
    }
    // On the client thread: the pointers valid here, in the same list.
    void Finish(CallContext&, HRESULT& result)
    {
        Element* list = slot_ ? *slot_ : nullptr;
        if (list && refs_ && SUCCEEDED(result))
            for (size_t i = 0; i < size_; ++i)
                Access::EachInterface(list[i], [&](IUnknown*& pointer, const IID& iid, size_t k) {
                    if (SUCCEEDED(result)) {
                        HRESULT hr = detail::Unmarshal(refs_[i * Access::kInterfaces + k], iid,
                                                       reinterpret_cast<void**>(&pointer));
                        if (FAILED(hr))
                            result = hr;
                    }
                });
        delete[] refs_;
        refs_ = nullptr;
        if (list && FAILED(result)) {
            for (size_t i = 0; i < size_; ++i)
                Access::EachInterface(list[i], [&](IUnknown*& pointer, const IID&, size_t) {
                    if (pointer)
                        pointer->Release();
                    pointer = nullptr;
                });
            Drop(list);
        }
    }
    Element** Get() { return slot_; }

private:
    // A list that does not reach the caller: its blocks and the list go back to the allocator.
    void Drop(Element* list)
    {
        for (size_t i = 0; i < size_; ++i)
            Access::EachBlock(list[i]);
        CoTaskMemFree(list);
        *slot_ = nullptr;
        size_ = 0;
    }

    Element** slot_;
    const void* count_;
    size_t (*read_)(const void* count);
    size_t size_ = 0;
    detail::ObjRef* refs_ = nullptr;
};

// The element access of a list of interface pointers.
template <class I>
struct InterfaceElement {
    static constexpr size_t kInterfaces = 1;
    template <class Fn>
    static void EachInterface(I*& element, Fn&& fn)
    {
        IUnknown* pointer = element;
        fn(pointer, IidOf<I>(), 0);
        element = static_cast<I*>(pointer);
    }
    static void EachBlock(I*&) {}
};

// The element access of a list of records R with those interface fields and blocks.
template <class R, class Interfaces, class Blocks>
struct RecordElement {
    static constexpr size_t kInterfaces = Interfaces::kCount;
    template <class Fn>
    static void EachInterface(R& record, Fn&& fn)
    {
        size_t k = 0;
        Interfaces::Each([&]<auto F>() {
            using I = FieldInterface<R, F>;
            IUnknown* pointer = record.*F;
            fn(pointer, IidOf<I>(), k++);
            record.*F = static_cast<I*>(pointer);
        });
    }
    static void EachBlock(R& record)
    {
        Blocks::Each([&]<auto F>() {
            CoTaskMemFree(record.*F);
            record.*F = nullptr;
        });
    }
};

// A list of interface pointers the method allocates (I*** with the count behind a pointer).
template <class I>
using OutInterfaceList = OutAllocatedList<I*, InterfaceElement<I>>;

// A list of records the method allocates (R** with the count behind a pointer).
template <class R, class Interfaces, class Blocks = Fields<>>
using OutRecordList = OutAllocatedList<R, RecordElement<R, Interfaces, Blocks>>;

// Makes proxy class P (for interface I) known while its library is loaded.
template <class I, class P>
class ProxyRegistration {
public:
    ProxyRegistration()
    {
        record_.iid = &IidOf<I>();
        record_.name = InterfaceNameOf<I>();
        record_.create = [](detail::ProxyManager* manager, void* target) -> IUnknown* {
            return static_cast<I*>(new (std::nothrow) P(manager, target));
        };
        record_.destroy = [](IUnknown* proxy) { delete static_cast<P*>(static_cast<I*>(proxy)); };
        record_.owner = reinterpret_cast<const void*>(&record_);
        detail::RegisterProxyRecord(&record_);
    }
    ~ProxyRegistration() { detail::UnregisterProxyRecord(&record_); }
    ProxyRegistration(const ProxyRegistration&) = delete;
    ProxyRegistration& operator=(const ProxyRegistration&) = delete;

private:
    detail::ProxyRecord record_;
};

}  // namespace com::proxy
