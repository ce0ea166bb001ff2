// The smart holders and threading helpers of the component layer, as the framework code names
// them: CComPtr and CComQIPtr (one interface reference), CComBSTR (one BSTR), CComVariant (one
// VARIANT), the thread models that decide whether reference counts are atomic, and critical
// sections. A holder is used by one thread at a time, like the pointer it holds; what it holds
// follows the apartment rules of the object behind it. Header-only.
#pragma once

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Sync.h"

// ---- Critical sections and thread models ----------------------------------------------------

// A recursive lock held by its owner (ATL's critical section shape: Init / Term / Lock / Unlock).
class CComCriticalSection {
public:
    HRESULT Init() { return S_OK; }
    HRESULT Term() { return S_OK; }
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// The same, ready from construction.
class CComAutoCriticalSection : public CComCriticalSection {};

// No lock at all, for objects used by one thread.
class CComFakeCriticalSection {
public:
    HRESULT Init() { return S_OK; }
    HRESULT Term() { return S_OK; }
    void Lock() {}
    void Unlock() {}
};

// Plain counts: for objects that live in one single-threaded apartment.
class CComSingleThreadModel {
public:
    static ULONG WINAPI Increment(LONG* p) { return static_cast<ULONG>(++*p); }
    static ULONG WINAPI Decrement(LONG* p) { return static_cast<ULONG>(--*p); }
    using AutoCriticalSection = CComFakeCriticalSection;
    using CriticalSection = CComFakeCriticalSection;
    using ThreadModelNoCS = CComSingleThreadModel;
};

class CComMultiThreadModelNoCS {
public:
    static ULONG WINAPI Increment(LONG* p) { return static_cast<ULONG>(__atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST)); }
    static ULONG WINAPI Decrement(LONG* p) { return static_cast<ULONG>(__atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST)); }
    using AutoCriticalSection = CComFakeCriticalSection;
    using CriticalSection = CComFakeCriticalSection;
    using ThreadModelNoCS = CComMultiThreadModelNoCS;
};

// Atomic counts and a real lock: for objects that several threads call (free-threaded or "Both").
class CComMultiThreadModel {
public:
    static ULONG WINAPI Increment(LONG* p) { return CComMultiThreadModelNoCS::Increment(p); }
    static ULONG WINAPI Decrement(LONG* p) { return CComMultiThreadModelNoCS::Decrement(p); }
    using AutoCriticalSection = CComAutoCriticalSection;
    using CriticalSection = CComCriticalSection;
    using ThreadModelNoCS = CComMultiThreadModelNoCS;
};

// Objects default to apartment use; module-wide state (class objects, the module) to atomic.
using CComObjectThreadModel = CComSingleThreadModel;
using CComGlobalsThreadModel = CComMultiThreadModel;

// ---- CComPtr ---------------------------------------------------------------------------------

template <class T>
class CComPtr {
public:
    using _PtrClass = T;

    CComPtr() noexcept : p(nullptr) {}
    CComPtr(T* lp) noexcept : p(lp)
    {
        if (p)
            p->AddRef();
    }
    CComPtr(const CComPtr& other) noexcept : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~CComPtr()
    {
        if (p)
            p->Release();
    }

    CComPtr& operator=(T* lp)
    {
        if (lp)
            lp->AddRef();
        T* old = p;
        p = lp;
        if (old)
            old->Release();
        return *this;
    }
    CComPtr& operator=(const CComPtr& other) { return *this = other.p; }
    CComPtr& operator=(CComPtr&& other) noexcept
    {
        if (this != std::addressof(other)) {
            T* old = p;
            p = other.p;
            other.p = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }

    operator T*() const noexcept { return p; }
    T& operator*() const { return *p; }
    T* operator->() const noexcept { return p; }
    // The address for an out parameter; the holder must be empty (a held pointer would leak).
    T** operator&() noexcept { return &p; }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator==(T* other) const noexcept { return p == other; }
    bool operator<(T* other) const noexcept { return p < other; }

    void Release()
    {
        T* old = p;
        p = nullptr;
        if (old)
            old->Release();
    }
    // True when both pointers reach the same object (compared through their IUnknown).
    bool IsEqualObject(IUnknown* other) const
    {
        if (!p && !other)
            return true;
        if (!p || !other)
            return false;
        CComPtr<IUnknown> mine;
        CComPtr<IUnknown> theirs;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&mine));
        other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs));
        return mine.p == theirs.p;
    }
    // Takes over a reference without adding one.
    void Attach(T* lp)
    {
        T* old = p;
        p = lp;
        if (old)
            old->Release();
    }
    // Gives up the reference without releasing it.
    T* Detach() noexcept
    {
        T* held = p;
        p = nullptr;
        return held;
    }
    HRESULT CopyTo(T** target) const
    {
        if (!target)
            return E_POINTER;
        *target = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    template <class Q>
    HRESULT QueryInterface(Q** target) const
    {
        if (!p)
            return E_POINTER;
        return p->QueryInterface(com::IidOf<Q>(), reinterpret_cast<void**>(target));
    }
    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        return ::CoCreateInstance(clsid, outer, context, com::IidOf<T>(), reinterpret_cast<void**>(&p));
    }
    HRESULT CoCreateInstance(LPCOLESTR progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL)
    {
        CLSID clsid;
        HRESULT hr = ::CLSIDFromProgID(progId, &clsid);
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(clsid, outer, context);
        return hr;
    }

    T* p;
};

// A CComPtr that fills itself by QueryInterface from any interface it is given.
template <class T, const IID* piid = nullptr>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}
    CComQIPtr(const CComQIPtr& other) noexcept : CComPtr<T>(other.p) {}
    template <class U, std::enable_if_t<!std::is_same_v<U, T>, int> = 0>
    CComQIPtr(U* other) noexcept
    {
        if (other)
            other->QueryInterface(Iid(), reinterpret_cast<void**>(&this->p));
    }
    CComQIPtr& operator=(T* lp)
    {
        CComPtr<T>::operator=(lp);
        return *this;
    }
    CComQIPtr& operator=(const CComQIPtr& other)
    {
        CComPtr<T>::operator=(other.p);
        return *this;
    }
    template <class U, std::enable_if_t<!std::is_same_v<U, T>, int> = 0>
    CComQIPtr& operator=(U* other)
    {
        T* found = nullptr;
        if (other)
            other->QueryInterface(Iid(), reinterpret_cast<void**>(&found));
        this->Attach(found);
        return *this;
    }

private:
    static const IID& Iid()
    {
        if constexpr (piid == nullptr)
            return com::IidOf<T>();
        else
            return *piid;
    }
};

// ---- CComBSTR --------------------------------------------------------------------------------

// One BSTR, freed with the holder. Null is the empty string; a failed allocation leaves the
// holder null (Length 0), as the platform's wrapper does.
class CComBSTR {
public:
    CComBSTR() noexcept : m_str(nullptr) {}
    explicit CComBSTR(int length) : m_str(SysAllocStringLen(nullptr, static_cast<UINT>(length))) {}
    CComBSTR(int length, LPCOLESTR text) : m_str(SysAllocStringLen(text, static_cast<UINT>(length))) {}
    CComBSTR(LPCOLESTR text) : m_str(SysAllocString(text)) {}
    // 8-bit text is UTF-8 (the ANSI code page).
    CComBSTR(LPCSTR text) : m_str(text ? com::BstrFromUtf8(text) : nullptr) {}
    explicit CComBSTR(std::u16string_view text) : m_str(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    explicit CComBSTR(REFGUID guid)
    {
        OLECHAR text[39];
        StringFromGUID2(guid, text, 39);
        m_str = SysAllocString(text);
    }
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(other.m_str) { other.m_str = nullptr; }
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& other)
    {
        if (this != std::addressof(other)) {
            BSTR copy = other.Copy();
            SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    CComBSTR& operator=(CComBSTR&& other) noexcept
    {
        if (this != std::addressof(other)) {
            SysFreeString(m_str);
            m_str = other.m_str;
            other.m_str = nullptr;
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR text)
    {
        if (text != m_str) {
            SysFreeString(m_str);
            m_str = SysAllocString(text);
        }
        return *this;
    }
    CComBSTR& operator=(LPCSTR text)
    {
        SysFreeString(m_str);
        m_str = text ? com::BstrFromUtf8(text) : nullptr;
        return *this;
    }

    operator BSTR() const noexcept { return m_str; }
    // The address for an out parameter; the holder must be empty.
    BSTR* operator&() noexcept { return &m_str; }
    bool operator!() const noexcept { return m_str == nullptr; }
    bool operator==(const CComBSTR& other) const { return com::BstrView(m_str) == com::BstrView(other.m_str); }
    bool operator==(LPCOLESTR text) const
    {
        return com::BstrView(m_str) == (text ? std::u16string_view(text) : std::u16string_view());
    }
    bool operator<(const CComBSTR& other) const { return com::BstrView(m_str) < com::BstrView(other.m_str); }

    unsigned int Length() const { return SysStringLen(m_str); }
    unsigned int ByteLength() const { return SysStringByteLen(m_str); }
    // A new copy of the string (keeping its length), owned by the caller; null for null.
    BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
    HRESULT CopyTo(BSTR* target) const
    {
        if (!target)
            return E_POINTER;
        *target = Copy();
        return (*target || !m_str) ? S_OK : E_OUTOFMEMORY;
    }
    void Attach(BSTR text)
    {
        if (text != m_str) {
            SysFreeString(m_str);
            m_str = text;
        }
    }
    BSTR Detach() noexcept
    {
        BSTR held = m_str;
        m_str = nullptr;
        return held;
    }
    void Empty()
    {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    HRESULT Append(LPCOLESTR text, int length)
    {
        if (!text || length <= 0)
            return S_OK;
        UINT old = Length();
        BSTR joined = SysAllocStringLen(nullptr, old + static_cast<UINT>(length));
        if (!joined)
            return E_OUTOFMEMORY;
        if (old)
            std::memcpy(joined, m_str, old * sizeof(OLECHAR));
        std::memcpy(joined + old, text, static_cast<size_t>(length) * sizeof(OLECHAR));
        SysFreeString(m_str);
        m_str = joined;
        return S_OK;
    }
    HRESULT Append(LPCOLESTR text) { return text ? Append(text, static_cast<int>(std::u16string_view(text).size())) : S_OK; }
    HRESULT Append(const CComBSTR& other) { return Append(other.m_str, static_cast<int>(other.Length())); }
    HRESULT Append(OLECHAR character) { return Append(&character, 1); }
    HRESULT Append(LPCSTR text)
    {
        CComBSTR wide(text);
        return Append(wide);
    }
    HRESULT AppendBSTR(BSTR text) { return Append(text, static_cast<int>(SysStringLen(text))); }
    CComBSTR& operator+=(const CComBSTR& other)
    {
        Append(other);
        return *this;
    }
    CComBSTR& operator+=(LPCOLESTR text)
    {
        Append(text);
        return *this;
    }

    BSTR m_str;
};

// ---- CComVariant -----------------------------------------------------------------------------

// A VARIANT that clears itself. Constructors pick the type from the C++ type of the value.
class CComVariant : public tagVARIANT {
public:
    CComVariant() { VariantInit(this); }
    ~CComVariant() { Clear(); }
    CComVariant(const VARIANT& source)
    {
        VariantInit(this);
        InternalCopy(&source);
    }
    CComVariant(const CComVariant& source) : tagVARIANT()
    {
        VariantInit(this);
        InternalCopy(&source);
    }
    CComVariant(LPCOLESTR text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(text);
    }
    CComVariant(LPCSTR text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = text ? com::BstrFromUtf8(text) : nullptr;
    }
    CComVariant(const CComBSTR& text)
    {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = text.Copy();
    }
    CComVariant(bool value)
    {
        VariantInit(this);
        vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // VT_I4 by default; VT_INT and VT_ERROR are accepted as the type.
    CComVariant(int32_t value, VARTYPE type = VT_I4)
    {
        VariantInit(this);
        vt = (type == VT_INT || type == VT_ERROR) ? type : static_cast<VARTYPE>(VT_I4);
        lVal = value;
    }
    CComVariant(uint32_t value, VARTYPE type = VT_UI4)
    {
        VariantInit(this);
        vt = type == VT_UINT ? type : static_cast<VARTYPE>(VT_UI4);
        ulVal = value;
    }
    CComVariant(int16_t value)
    {
        VariantInit(this);
        vt = VT_I2;
        iVal = value;
    }
    CComVariant(uint16_t value)
    {
        VariantInit(this);
        vt = VT_UI2;
        uiVal = value;
    }
    CComVariant(char value)
    {
        VariantInit(this);
        vt = VT_I1;
        cVal = value;
    }
    CComVariant(BYTE value)
    {
        VariantInit(this);
        vt = VT_UI1;
        bVal = value;
    }
    CComVariant(int64_t value)
    {
        VariantInit(this);
        vt = VT_I8;
        llVal = value;
    }
    CComVariant(uint64_t value)
    {
        VariantInit(this);
        vt = VT_UI8;
        ullVal = value;
    }
    CComVariant(float value)
    {
        VariantInit(this);
        vt = VT_R4;
        fltVal = value;
    }
    // VT_R8 by default; VT_DATE is accepted as the type.
    CComVariant(double value, VARTYPE type = VT_R8)
    {
        VariantInit(this);
        vt = type == VT_DATE ? type : static_cast<VARTYPE>(VT_R8);
        dblVal = value;
    }
    CComVariant(IUnknown* unknown)
    {
        VariantInit(this);
        vt = VT_UNKNOWN;
        punkVal = unknown;
        if (unknown)
            unknown->AddRef();
    }

    CComVariant& operator=(const CComVariant& source)
    {
        if (this != &source)
            InternalCopy(&source);
        return *this;
    }
    CComVariant& operator=(const VARIANT& source)
    {
        if (this != &source)
            InternalCopy(&source);
        return *this;
    }
    bool operator==(const VARIANT& other) const;
    bool operator==(const CComVariant& other) const { return *this == static_cast<const VARIANT&>(other); }

    HRESULT Clear() { return VariantClear(this); }
    HRESULT Copy(const VARIANT* source) { return VariantCopy(this, source); }
    // Takes over the value of `source`, leaving it VT_EMPTY.
    HRESULT Attach(VARIANT* source)
    {
        if (!source)
            return E_INVALIDARG;
        HRESULT hr = Clear();
        if (SUCCEEDED(hr)) {
            std::memcpy(static_cast<VARIANT*>(this), source, sizeof(VARIANT));
            source->vt = VT_EMPTY;
        }
        return hr;
    }
    // Hands the value to `target` (cleared first), leaving this VT_EMPTY.
    HRESULT Detach(VARIANT* target)
    {
        if (!target)
            return E_POINTER;
        HRESULT hr = VariantClear(target);
        if (SUCCEEDED(hr)) {
            std::memcpy(target, static_cast<VARIANT*>(this), sizeof(VARIANT));
            vt = VT_EMPTY;
        }
        return hr;
    }
    // Converts in place (or from `source` when given).
    HRESULT ChangeType(VARTYPE type, const VARIANT* source = nullptr)
    {
        return VariantChangeType(this, source ? source : this, 0, type);
    }

private:
    void InternalCopy(const VARIANT* source)
    {
        HRESULT hr = VariantCopy(this, source);
        if (FAILED(hr)) {
            vt = VT_ERROR;
            scode = hr;
        }
    }
};

inline bool CComVariant::operator==(const VARIANT& other) const
{
    if (this == &other)
        return true;
    if (vt != other.vt)
        return false;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
        return com::BstrView(bstrVal) == com::BstrView(other.bstrVal);
    case VT_UNKNOWN:
        return punkVal == other.punkVal;
    case VT_I1:
    case VT_UI1:
        return bVal == other.bVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return iVal == other.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        return lVal == other.lVal;
    case VT_R4:
        return fltVal == other.fltVal;
    case VT_R8:
    case VT_DATE:
        return dblVal == other.dblVal;
    default:
        return llVal == other.llVal;
    }
}

// ---- Waiting ---------------------------------------------------------------------------------

// Waits for the event while dispatching the calling thread's messages, so that a
// single-threaded apartment keeps serving calls meanwhile. TRUE once the event is signalled,
// FALSE when the wait fails.
inline BOOL AtlWaitWithMessageLoop(HANDLE event)
{
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            return TRUE;
        if (result != WAIT_OBJECT_0 + 1)
            return FALSE;
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&message);
            if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0)
                return TRUE;
        }
    }
}
