// The class library's growable arrays: the template CArray<TYPE, ARG_TYPE>, the named arrays
// (CPtrArray, CObArray, CStringArray, CByteArray, CWordArray, CDWordArray, CUIntArray) and
// CTypedPtrArray over a pointer array. Indexes are INT_PTR; an index outside the array (where the
// operation does not grow it) throws CInvalidArgException*, running out of memory
// CMemoryException*. An array is not safe for concurrent use; distinct arrays are independent.
#pragma once

#include <vector>

#include "platform/mfc/Exception.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/detail/Allocator.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // New elements are value-initialised; nGrowBy (-1 keeps it) is the growth step.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    const TYPE* GetData() const { return m_data.data(); }
    TYPE* GetData() { return m_data.data(); }

    // Sets the element, growing the array when nIndex lies beyond it.
    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        if (nIndex >= GetSize()) {
            TYPE copy(newElement);  // newElement may live in this array
            GrowTo(nIndex);
            m_data.push_back(static_cast<TYPE&&>(copy));
        } else {
            m_data[static_cast<size_t>(nIndex)] = newElement;
        }
    }
    // Appends; returns the new element's index.
    INT_PTR Add(ARG_TYPE newElement)
    {
        m_data.push_back(newElement);
        return GetSize() - 1;
    }
    // Appends the other array; returns the index of its first element here.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR nOldSize = GetSize();
        if (&src == this) {
            std::vector<TYPE, mfc::detail::AfxAllocator<TYPE>> copy(src.m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return nOldSize;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }

    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    // Inserts nCount copies before nIndex; an index beyond the end grows the array first.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        TYPE copy(newElement);
        GrowTo(nIndex);
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), copy);
    }
    void InsertAt(INT_PTR nStartIndex, CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            AfxThrowInvalidArgException();
        std::vector<TYPE, mfc::detail::AfxAllocator<TYPE>> copy(pNewArray->m_data);
        GrowTo(nStartIndex);
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

private:
    // Appends value-initialised elements up to nSize (insert, not resize, which g++ 12 misjudges
    // at -O3 as an overflow).
    void GrowTo(INT_PTR nSize)
    {
        if (nSize > GetSize())
            m_data.insert(m_data.end(), static_cast<size_t>(nSize - GetSize()), TYPE());
    }

    size_t Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }

    std::vector<TYPE, mfc::detail::AfxAllocator<TYPE>> m_data;
    INT_PTR m_nGrowBy = 0;
};

#define MFC_NAMED_ARRAY(name, type, arg)           \
    class name : public CArray<type, arg> {        \
        DECLARE_DYNAMIC(name)                      \
    };

MFC_NAMED_ARRAY(CPtrArray, void*, void*)
MFC_NAMED_ARRAY(CObArray, CObject*, CObject*)
MFC_NAMED_ARRAY(CStringArray, CString, const CString&)
MFC_NAMED_ARRAY(CByteArray, BYTE, BYTE)
MFC_NAMED_ARRAY(CWordArray, WORD, WORD)
MFC_NAMED_ARRAY(CDWordArray, DWORD, DWORD)
MFC_NAMED_ARRAY(CUIntArray, UINT, UINT)

#undef MFC_NAMED_ARRAY

// A pointer array whose elements are TYPE (a pointer type) instead of void* or CObject*.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
public:
    TYPE GetAt(INT_PTR nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(INT_PTR nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1)
    {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};
