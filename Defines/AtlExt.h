// Small COM helpers that every framework module compiles in: the BSTR holder COmbraBSTR, the
// interface-pointer array CComPtrArray, and CreateTemplateComponent, which creates a framework
// coclass by CLSID with a creation-info block. They raise COmbraException (1 when memory runs
// out, 5 for an index beyond the count, the HRESULT checks' codes for failed calls), with this
// header as the source file. Holders and arrays are used by one thread at a time.
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Includes/OmbraException.h"
#include "Includes/OmbraItf.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlBase.h"
#include "platform/com/BStr.h"

namespace ombra::detail {

[[noreturn, gnu::cold, gnu::noinline]] inline void ThrowAtlExt(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

}  // namespace ombra::detail

// ---- COmbraBSTR -----------------------------------------------------------------------------

// One owned BSTR (null for none), freed when the holder goes or is assigned. Texts are UTF-16;
// the 8-bit forms take UTF-8 (the ANSI code page), invalid sequences becoming U+FFFD.
class COmbraBSTR {
public:
    COmbraBSTR() noexcept : m_str(nullptr) {}
    // A copy of the text; null for null. Throws 1 when the copy of a non-empty text fails.
    COmbraBSTR(const OLECHAR* text) : m_str(SysAllocString(text))
    {
        if (!m_str && text && *text)
            ombra::detail::ThrowAtlExt(OMBRA_E_OUTOFMEMORY, __LINE__);
    }
    // The 8-bit text converted; null for null.
    COmbraBSTR(const char* text) : m_str(text ? com::BstrFromUtf8(text) : nullptr)
    {
        if (!m_str && text)
            ombra::detail::ThrowAtlExt(OMBRA_E_OUTOFMEMORY, __LINE__);
    }
    // The first `length` units of the text (zeros for a null text); 6 for a negative length.
    COmbraBSTR(int length, const OLECHAR* text) : m_str(nullptr)
    {
        if (length < 0)
            ombra::detail::ThrowAtlExt(OMBRA_E_INVALIDVALUE, __LINE__);
        m_str = SysAllocStringLen(text, static_cast<UINT>(length));
        if (!m_str)
            ombra::detail::ThrowAtlExt(OMBRA_E_OUTOFMEMORY, __LINE__);
    }
    COmbraBSTR(const COmbraBSTR& other) : m_str(other.Copy()) {}
    COmbraBSTR(COmbraBSTR&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
    ~COmbraBSTR() { SysFreeString(m_str); }

    // Frees the held text, then holds a copy of `text`; throws 1 when the copy of a non-empty
    // text fails. An empty text gives an empty BSTR.
    COmbraBSTR& operator=(const OLECHAR* text)
    {
        if (text == m_str)
            return *this;
        SysFreeString(m_str);
        m_str = SysAllocString(text);
        if (!m_str && text && *text)
            ombra::detail::ThrowAtlExt(OMBRA_E_OUTOFMEMORY, __LINE__);
        return *this;
    }
    COmbraBSTR& operator=(const COmbraBSTR& other)
    {
        if (this != std::addressof(other)) {
            BSTR copy = other.Copy();
            SysFreeString(m_str);
            m_str = copy;
        }
        return *this;
    }
    COmbraBSTR& operator=(COmbraBSTR&& other) noexcept
    {
        if (this != std::addressof(other)) {
            SysFreeString(m_str);
            m_str = std::exchange(other.m_str, nullptr);
        }
        return *this;
    }

    // A new copy of the held text (its length kept) for the caller; null for a null or empty
    // text. Throws 1 when the copy of a non-empty text fails.
    BSTR Copy() const
    {
        UINT length = SysStringLen(m_str);
        if (length == 0)
            return nullptr;
        BSTR copy = SysAllocStringLen(m_str, length);
        if (!copy)
            ombra::detail::ThrowAtlExt(OMBRA_E_OUTOFMEMORY, __LINE__);
        return copy;
    }

    // `count` units from `start`: the whole text for start 0 and a count of at least the length,
    // the part when start + count lies within the text, else (count 0 included) an empty text.
    COmbraBSTR Mid(int start, int count) const
    {
        const int length = static_cast<int>(Length());
        if (count <= 0 || start < 0 || start > length)
            return COmbraBSTR(0, nullptr);
        if (start == 0 && count >= length)
            return COmbraBSTR(length, m_str);
        if (count > length - start)
            return COmbraBSTR(0, nullptr);
        return COmbraBSTR(count, m_str + start);
    }
    COmbraBSTR Left(int count) const { return Mid(0, count); }

    // Inserts one character before unit `position` (the length appends): the text is
    // reallocated one unit longer and its tail moves up by one. Throws 5 for a position beyond
    // the length, 1 when the allocation fails for a non-empty text.
    void Insert(int position, OLECHAR character);

    UINT Length() const { return SysStringLen(m_str); }
    std::u16string_view View() const { return com::BstrView(m_str); }
    operator BSTR() const noexcept { return m_str; }
    // The address for an out parameter; the holder must be empty.
    BSTR* operator&() noexcept { return &m_str; }
    // Gives the text up without freeing it.
    BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
    // Takes over a text, freeing the held one.
    void Attach(BSTR text)
    {
        if (text != m_str) {
            SysFreeString(m_str);
            m_str = text;
        }
    }

    BSTR m_str;
};

// ---- CreateTemplateComponent -----------------------------------------------------------------

namespace ombra::detail {

// A component whose creation failed after it was made still holds the references it took on
// itself; it is given its final destroy so that it goes with the last temporary reference.
inline void EndUnfinishedComponent(IUnknown* component) noexcept
{
    CComPtr<IFinalDestroy> finalDestroy;
    if (SUCCEEDED(component->QueryInterface(IID_IFinalDestroy, reinterpret_cast<void**>(&finalDestroy))) &&
        finalDestroy)
        finalDestroy->FinalDestroy();
}

}  // namespace ombra::detail

// Creates the class in process through IOmbraCreate, calls Create with the block and its size,
// and queries Itf into `out`, which then holds the only reference beyond the object's own
// (anything `out` held before is released first). Throws COmbraException: 25 for a class that is
// not registered, 17 for one without IOmbraCreate (or without Itf), the object's own record for a
// failed Create. After a failure `out` is empty and a made object has been given its final
// destroy.
template <class Itf, class Info>
void CreateTemplateComponent(CComPtr<Itf>& out, REFCLSID clsid, Info* info)
{
    out.Release();
    CComPtr<IOmbraCreate> create;
    ThrowIfFailedChecked(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOmbraCreate,
                                            reinterpret_cast<void**>(&create)),
                         nullptr);
    try {
        ThrowIfFailedChecked(create->Create(reinterpret_cast<BYTE*>(info), static_cast<unsigned int>(sizeof(Info))),
                             create);
        CComPtr<Itf> wanted;
        ThrowIfFailed(create->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(&wanted)), create);
        out = std::move(wanted);
    } catch (...) {
        ombra::detail::EndUnfinishedComponent(create);
        throw;
    }
}

// ---- CComPtrArray ---------------------------------------------------------------------------

// An array of interface pointers: every non-null entry holds one reference; entries may be null.
template <class T>
class CComPtrArray {
public:
    CComPtrArray() = default;
    CComPtrArray(const CComPtrArray&) = delete;
    CComPtrArray& operator=(const CComPtrArray&) = delete;
    // Releases every held entry.
    ~CComPtrArray() { ReleaseAll(); }

    ULONG GetCount() const { return static_cast<ULONG>(m_entries.size()); }
    ULONG GetSize() const { return GetCount(); }

    // Resizes to n entries, but only when n is larger than the count or `force` is set. n 0
    // releases everything. With `keep` the first min(n, count) entries stay and the entries
    // dropped by shrinking are released; without it every entry is released. New entries are
    // null.
    void SetSize(ULONG n, bool keep, bool force)
    {
        if (n <= GetCount() && !force)
            return;
        if (n == 0 || !keep) {
            ReleaseAll();
            m_entries.assign(n, nullptr);
            return;
        }
        while (GetCount() > n) {
            T* dropped = m_entries.back();
            m_entries.pop_back();
            if (dropped)
                dropped->Release();
        }
        m_entries.resize(n, nullptr);
    }

    // Appends p with a reference of its own.
    void Add(T* p)
    {
        m_entries.push_back(p);
        if (p)
            p->AddRef();
    }

    // Inserts p (with a reference) before the entry at `index`; `index` equal to the count
    // appends. Throws 5, with the array unchanged, for an index beyond the count.
    void InsertAt(T* p, ULONG index)
    {
        if (index > GetCount())
            ombra::detail::ThrowAtlExt(OMBRA_E_INDEX, __LINE__);
        m_entries.insert(m_entries.begin() + index, p);
        if (p)
            p->AddRef();
    }

    // Replaces the entry at `index` by p (with a reference), releasing the old one. Throws 5,
    // with the array unchanged, for an index not below the count.
    void SetAt(ULONG index, T* p)
    {
        if (index >= GetCount())
            ombra::detail::ThrowAtlExt(OMBRA_E_INDEX, __LINE__);
        if (p)
            p->AddRef();
        T* old = std::exchange(m_entries[index], p);
        if (old)
            old->Release();
    }

    // Releases and clears the entry; returns what Release returned, 0 for a null entry or an
    // index not below the count. The count stays.
    ULONG ReleaseAt(ULONG index)
    {
        if (index >= GetCount() || !m_entries[index])
            return 0;
        return std::exchange(m_entries[index], nullptr)->Release();
    }

    // Releases the entry and closes the gap; nothing for an index not below the count.
    void RemoveAt(ULONG index)
    {
        if (index >= GetCount())
            return;
        ReleaseAt(index);
        m_entries.erase(m_entries.begin() + index);
    }

    // The entry without a reference (possibly null). Throws 5 for an index not below the count.
    T* GetAt(ULONG index) const
    {
        if (index >= GetCount())
            ombra::detail::ThrowAtlExt(OMBRA_E_INDEX, __LINE__);
        return m_entries[index];
    }

    // The entry with a reference for the caller. E_POINTER for a null out pointer, E_INVALIDARG
    // (*out null) for an index not below the count.
    HRESULT GetAt(ULONG index, T** out) const
    {
        if (!out)
            return E_POINTER;
        if (index >= GetCount()) {
            *out = nullptr;
            return E_INVALIDARG;
        }
        *out = m_entries[index];
        if (*out)
            (*out)->AddRef();
        return S_OK;
    }

    // Creates a component into the entry at `index` (see CreateTemplateComponent), releasing the
    // entry's old pointer. Throws 5 for an index not below the count, and what the creation
    // throws.
    template <class Info>
    void CreateAt(ULONG index, REFCLSID clsid, Info* info)
    {
        if (index >= GetCount())
            ombra::detail::ThrowAtlExt(OMBRA_E_INDEX, __LINE__);
        CComPtr<T> created;
        CreateTemplateComponent(created, clsid, info);
        T* old = std::exchange(m_entries[index], created.Detach());
        if (old)
            old->Release();
    }

private:
    void ReleaseAll()
    {
        std::vector<T*> entries;
        entries.swap(m_entries);
        for (T* p : entries)
            if (p)
                p->Release();
    }

    std::vector<T*> m_entries;
};
