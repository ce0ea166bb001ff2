// The class library's hash maps: the template CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>, the named
// maps CMapPtrToPtr, CMapWordToPtr, CMapStringToPtr, CMapStringToString and CMapStringToOb, and
// CTypedPtrMap over a pointer map. Keys hash with HashKey (pointers and numbers: value >> 4;
// strings: a multiplicative byte hash; string keys are case-sensitive); iteration with
// GetStartPosition/GetNextAssoc visits buckets in order. Removing the element just returned by
// GetNextAssoc keeps the iteration valid. Running out of memory throws CMemoryException*.
// A map is not safe for concurrent use; distinct maps are independent.
#pragma once

#include <type_traits>

#include "platform/mfc/Exception.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/Position.h"
#include "platform/mfc/String.h"
#include "platform/mfc/detail/Allocator.h"

template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key)
{
    if constexpr (std::is_pointer_v<ARG_KEY>)
        return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
    else
        return static_cast<UINT>(static_cast<uintptr_t>(key) >> 4);
}

template <>
inline UINT HashKey<LPCSTR>(LPCSTR key)
{
    UINT nHash = 0;
    for (; key && *key; ++key)
        nHash = (nHash << 5) + nHash + static_cast<unsigned char>(*key);
    return nHash;
}

template <>
inline UINT HashKey<const CString&>(const CString& key)
{
    return HashKey<LPCSTR>(static_cast<LPCSTR>(key));
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
    struct CAssoc {
        CAssoc(ARG_KEY k, UINT hash) : nHashValue(hash), key(k), value() {}
        CAssoc* pNext = nullptr;
        UINT nHashValue;
        KEY key;
        VALUE value;
    };

public:
    using BASE_KEY = KEY;
    using BASE_VALUE = VALUE;

    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CMap() override
    {
        RemoveAll();
        ::operator delete(m_pHashTable);
    }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    // TRUE and the value when the key is present.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        UINT nHash;
        CAssoc* assoc = GetAssocAt(key, nHash);
        if (!assoc)
            return FALSE;
        rValue = assoc->value;
        return TRUE;
    }
    // The value for the key, inserted (value-initialised) when missing.
    VALUE& operator[](ARG_KEY key)
    {
        UINT nHash;
        CAssoc* assoc = GetAssocAt(key, nHash);
        if (assoc)
            return assoc->value;
        if (!m_pHashTable)
            InitHashTable(m_nHashTableSize);
        assoc = mfc::detail::AfxNewNode<CAssoc>(key, nHash);
        UINT bucket = nHash % m_nHashTableSize;
        assoc->pNext = m_pHashTable[bucket];
        m_pHashTable[bucket] = assoc;
        ++m_nCount;
        return assoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    // TRUE when the key was present and is removed.
    BOOL RemoveKey(ARG_KEY key)
    {
        if (!m_pHashTable)
            return FALSE;
        UINT nHash = HashKey<ARG_KEY>(key);
        CAssoc** link = &m_pHashTable[nHash % m_nHashTableSize];
        for (CAssoc* assoc = *link; assoc; link = &assoc->pNext, assoc = *link) {
            if (assoc->nHashValue == nHash && assoc->key == key) {
                *link = assoc->pNext;
                mfc::detail::AfxDeleteNode(assoc);
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        if (m_pHashTable) {
            for (UINT bucket = 0; bucket < m_nHashTableSize; ++bucket) {
                for (CAssoc* assoc = m_pHashTable[bucket]; assoc;) {
                    CAssoc* next = assoc->pNext;
                    mfc::detail::AfxDeleteNode(assoc);
                    assoc = next;
                }
                m_pHashTable[bucket] = nullptr;
            }
        }
        m_nCount = 0;
    }

    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    // The key and value at rNextPosition; rNextPosition moves on, null after the last element.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (!rNextPosition || !m_pHashTable)
            AfxThrowInvalidArgException();
        CAssoc* assoc = reinterpret_cast<CAssoc*>(rNextPosition);
        if (rNextPosition == BEFORE_START_POSITION)
            assoc = FirstFrom(0);
        if (!assoc)
            AfxThrowInvalidArgException();
        CAssoc* next = assoc->pNext ? assoc->pNext : FirstFrom(assoc->nHashValue % m_nHashTableSize + 1);
        rNextPosition = reinterpret_cast<POSITION>(next);
        rKey = assoc->key;
        rValue = assoc->value;
    }

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // Sets the number of buckets (best a prime); only while the map is empty.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        if (m_nCount != 0 || nHashSize == 0)
            AfxThrowInvalidArgException();
        ::operator delete(m_pHashTable);
        m_pHashTable = nullptr;
        m_nHashTableSize = nHashSize;
        if (bAllocNow) {
            void* table = ::operator new(sizeof(CAssoc*) * nHashSize, std::nothrow);
            if (!table)
                AfxThrowMemoryException();
            m_pHashTable = static_cast<CAssoc**>(table);
            for (UINT bucket = 0; bucket < nHashSize; ++bucket)
                m_pHashTable[bucket] = nullptr;
        }
    }

private:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const
    {
        nHash = HashKey<ARG_KEY>(key);
        if (!m_pHashTable)
            return nullptr;
        for (CAssoc* assoc = m_pHashTable[nHash % m_nHashTableSize]; assoc; assoc = assoc->pNext)
            if (assoc->nHashValue == nHash && assoc->key == key)
                return assoc;
        return nullptr;
    }
    CAssoc* FirstFrom(UINT bucket) const
    {
        for (; bucket < m_nHashTableSize; ++bucket)
            if (m_pHashTable[bucket])
                return m_pHashTable[bucket];
        return nullptr;
    }

    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

#define MFC_NAMED_MAP(name, key, arg_key, value, arg_value)                                    \
    class name : public CMap<key, arg_key, value, arg_value> {                                 \
        DECLARE_DYNAMIC(name)                                                                  \
        explicit name(INT_PTR nBlockSize = 10) : CMap<key, arg_key, value, arg_value>(nBlockSize) {} \
    };

MFC_NAMED_MAP(CMapPtrToPtr, void*, void*, void*, void*)
MFC_NAMED_MAP(CMapWordToPtr, WORD, WORD, void*, void*)
MFC_NAMED_MAP(CMapStringToPtr, CString, LPCSTR, void*, void*)
MFC_NAMED_MAP(CMapStringToOb, CString, LPCSTR, CObject*, CObject*)
MFC_NAMED_MAP(CMapStringToString, CString, LPCSTR, CString, LPCSTR)

#undef MFC_NAMED_MAP

// A pointer map whose keys and values have the given types instead of void* or CObject*.
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(KEY key, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_VALUE value{};
        if (!BASE_CLASS::Lookup(key, value))
            return FALSE;
        rValue = static_cast<VALUE>(value);
        return TRUE;
    }
    VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_KEY key{};
        typename BASE_CLASS::BASE_VALUE value{};
        BASE_CLASS::GetNextAssoc(rPosition, key, value);
        rKey = static_cast<KEY>(key);
        rValue = static_cast<VALUE>(value);
    }
};
