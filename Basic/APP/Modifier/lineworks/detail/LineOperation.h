// The frame every line operation class shares. The outer object (CLineOperationRoot and the
// class's own coclass) holds the error record, an atomic reference count, the object lock, the
// current inner object and the inner objects a later Create replaced, and for some classes the
// aggregated free-threaded marshaler. Create resolves the pixmap type once by building a per-type
// inner object (CLineOperationInner<Itf>), which serves the operation interface; its IUnknown is
// the outer object's, so a caller holding the operation interface keeps the whole object alive
// and reaches ITDError through it.
//
// Replaced inner objects live until the outer object dies, so interface pointers taken from
// them stay usable. The current one is published atomically, so QueryInterface needs no lock.
// Classes with a lock hold it for the whole of Create and of every operation call, calls into the
// lines included; the stepper takes none in its calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "Basic/APP/Modifier/linekit/LineKitError.h"
#include "Basic/APP/Modifier/lineworks/LineWorksItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/com/Marshal.h"

namespace lineworks_detail {

// Throws the framework exception with the caller's source position.
[[noreturn]] inline void Raise(int error, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    throw new COmbraException(error, StripSourcePath(file), line);
}

// Reads the pixmap type from a creation info: its first 32-bit word. The byte count is not
// examined; a null block has no word to read and gives 7.
inline int32_t PixmapTypeOf(const BYTE* createInfo)
{
    if (!createInfo)
        Raise(OMBRA_E_NULLPOINTER);
    int32_t type = 0;
    std::memcpy(&type, createInfo, sizeof(type));
    return type;
}

}  // namespace lineworks_detail

class CLineOperationRoot;

namespace lineworks_detail {

// The inner object of one of the four grey types (1 to 4); null for any other type.
template <template <class, bool> class Impl, class Inner>
std::unique_ptr<Inner> MakeGreyTypedInner(int32_t type, CLineOperationRoot* owner)
{
    switch (type) {
    case PixmapType_L08Compressed: return std::make_unique<Impl<uint8_t, true>>(owner, type);
    case PixmapType_L08Expanded: return std::make_unique<Impl<uint8_t, false>>(owner, type);
    case PixmapType_L12Compressed: return std::make_unique<Impl<uint16_t, true>>(owner, type);
    case PixmapType_L12Expanded: return std::make_unique<Impl<uint16_t, false>>(owner, type);
    default: return nullptr;
    }
}

// The inner object of one of the six pixmap types: Impl<unit, compressed>(owner, type); null for a
// type outside 1 to 6.
template <template <class, bool> class Impl, class Inner>
std::unique_ptr<Inner> MakeTypedInner(int32_t type, CLineOperationRoot* owner)
{
    switch (type) {
    case PixmapType_TrCCompressed: return std::make_unique<Impl<uint32_t, true>>(owner, type);
    case PixmapType_TrCExpanded: return std::make_unique<Impl<uint32_t, false>>(owner, type);
    default: return MakeGreyTypedInner<Impl, Inner>(type, owner);
    }
}

}  // namespace lineworks_detail

// What the outer object of every class holds besides its interface map. The reference count is
// atomic for every class, the lock-free stepper's too: its pointers reach other threads through the
// free-threaded marshaler, and a plain count would lose references there.
class CLineOperationRoot : public CComObjectRootEx<CComMultiThreadModelNoCS>, public ITDErrorImpl {
public:
    explicit CLineOperationRoot(bool hasLock) noexcept : m_hasLock(hasLock) {}

    // The method-body rule of every call: under the object lock where the class has one, every
    // exception becomes this object's record and E_FAIL. The codec's errors, thrown by value,
    // are taken over with their own number.
    template <class Body>
    HRESULT Run(const char* file, int line, Body&& body) noexcept
    {
        return OmbraMethodBody(this, file, line, [&]() -> std::invoke_result_t<Body&> {
            std::unique_lock<std::mutex> lock(m_lock, std::defer_lock);
            if (m_hasLock)
                lock.lock();
            try {
                return body();
            } catch (const CLineKitError& e) {
                throw new COmbraException(e.GetError(), e.GetSourceFileName(), e.GetSourceLineNumber());
            }
        });
    }

    // The outer object's own IUnknown (the one the coclass's map hands out).
    virtual IUnknown* OuterUnknown() = 0;

protected:
    ~CLineOperationRoot() override
    {
        if (m_pUnkMarshaler)
            m_pUnkMarshaler->Release();
    }
    // Aggregates the free-threaded marshaler; its failure fails the creation.
    HRESULT AggregateMarshaler() { return CoCreateFreeThreadedMarshaler(OuterUnknown(), &m_pUnkMarshaler); }

    std::mutex m_lock;
    const bool m_hasLock;
    IUnknown* m_pUnkMarshaler = nullptr;
};

// The base of every per-type inner object: the operation interface, whose IUnknown is the outer
// object's. Operation methods run through Run, so their errors land in the outer record.
template <class Itf>
class CLineOperationInner : public Itf {
public:
    explicit CLineOperationInner(CLineOperationRoot* owner) noexcept : m_pOwner(owner) {}
    virtual ~CLineOperationInner() = default;
    CLineOperationInner(const CLineOperationInner&) = delete;
    CLineOperationInner& operator=(const CLineOperationInner&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == com::IidOf<Itf>()) {
            *object = static_cast<Itf*>(this);
            m_pOwner->OuterUnknown()->AddRef();
            return S_OK;
        }
        return m_pOwner->OuterUnknown()->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_pOwner->OuterUnknown()->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_pOwner->OuterUnknown()->Release(); }

protected:
    template <class Body>
    HRESULT Run(const char* file, int line, Body&& body) noexcept
    {
        return m_pOwner->Run(file, line, std::forward<Body>(body));
    }

    CLineOperationRoot* m_pOwner;
};

// The outer object of a class whose operation interface Itf is served by an inner object.
// Derived supplies `static std::unique_ptr<Inner> MakeInner(int32_t type, CLineOperationRoot*)`,
// null for a type it does not take.
template <class Derived, class Itf>
class CLineOperationObject : public CLineOperationRoot, public IOmbraCreate {
public:
    using Inner = CLineOperationInner<Itf>;

    explicit CLineOperationObject(bool hasLock) noexcept : CLineOperationRoot(hasLock) {}

    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int) override
    {
        return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
            std::lock_guard<std::mutex> lock(m_lock);
            const int32_t type = lineworks_detail::PixmapTypeOf(u_pbyCreateInfo);
            m_inners.reserve(m_inners.size() + 1);
            std::unique_ptr<Inner> fresh = Derived::MakeInner(type, this);
            if (!fresh) {
                m_current.store(nullptr, std::memory_order_release);
                lineworks_detail::Raise(LINEWORKS_E_PIXMAPTYPE);
            }
            m_current.store(fresh.get(), std::memory_order_release);
            m_inners.push_back(std::move(fresh));
        });
    }

    IUnknown* OuterUnknown() override { return static_cast<Derived*>(this)->GetUnknown(); }

protected:
    // The map entry of the operation interface: the current inner object, or E_NOINTERFACE with
    // a null pointer while there is none.
    static HRESULT WINAPI QueryOperation(void* pThis, REFIID, void** object, DWORD_PTR)
    {
        auto* self = static_cast<Derived*>(pThis);
        Inner* inner = self->m_current.load(std::memory_order_acquire);
        if (!inner) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        self->GetUnknown()->AddRef();
        *object = static_cast<Itf*>(inner);
        return S_OK;
    }

private:
    std::atomic<Inner*> m_current{nullptr};
    // Every inner object made, the current one included; they go with the object.
    std::vector<std::unique_ptr<Inner>> m_inners;
};
