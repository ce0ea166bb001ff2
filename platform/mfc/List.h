// The class library's doubly linked lists: the template CList<TYPE, ARG_TYPE>, the named lists
// CPtrList, CObList and CStringList, and CTypedPtrList over a pointer list. Iteration runs on
// POSITION values: GetHeadPosition/GetNext from the front, GetTailPosition/GetPrev from the back;
// a position stays valid until its element is removed. Head or tail access on an empty list and a
// null position throw CInvalidArgException*; running out of memory throws CMemoryException*.
// A list is not safe for concurrent use; distinct lists are independent.
#pragma once

#include "platform/mfc/Exception.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/Position.h"
#include "platform/mfc/String.h"
#include "platform/mfc/detail/Allocator.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    struct CNode {
        explicit CNode(ARG_TYPE value) : data(value) {}
        CNode* pNext = nullptr;
        CNode* pPrev = nullptr;
        TYPE data;
    };

public:
    // The block size is the class library's allocation granularity; kept for its signature.
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

    TYPE RemoveHead()
    {
        CNode* node = NonEmpty(m_pNodeHead);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* node = NonEmpty(m_pNodeTail);
        TYPE value(node->data);
        Unlink(node);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(GetHeadPosition(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(GetTailPosition(), newElement); }
    void AddHead(CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        for (POSITION pos = pNewList->GetTailPosition(); pos;)
            AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(CList* pNewList)
    {
        if (!pNewList)
            AfxThrowInvalidArgException();
        INT_PTR count = pNewList->GetCount();  // the list may be this one
        POSITION pos = pNewList->GetHeadPosition();
        for (INT_PTR i = 0; i < count; ++i)
            AddTail(pNewList->GetNext(pos));
    }

    void RemoveAll()
    {
        for (CNode* node = m_pNodeHead; node;) {
            CNode* next = node->pNext;
            mfc::detail::AfxDeleteNode(node);
            node = next;
        }
        m_pNodeHead = m_pNodeTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }
    // The element at rPosition; rPosition moves to the next (previous) one, null at the end.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* node = FromPosition(rPosition);
        rPosition = ToPosition(node->pNext);
        return node->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* node = FromPosition(rPosition);
        rPosition = ToPosition(node->pNext);
        return node->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* node = FromPosition(rPosition);
        rPosition = ToPosition(node->pPrev);
        return node->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* node = FromPosition(rPosition);
        rPosition = ToPosition(node->pPrev);
        return node->data;
    }

    TYPE& GetAt(POSITION position) { return FromPosition(position)->data; }
    const TYPE& GetAt(POSITION position) const { return FromPosition(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { FromPosition(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(FromPosition(position)); }

    // Inserts before (after) the position; a null position inserts at the head (tail).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        CNode* node = mfc::detail::AfxNewNode<CNode>(newElement);
        CNode* before = position ? FromPosition(position) : m_pNodeHead;
        node->pNext = before;
        node->pPrev = before ? before->pPrev : nullptr;
        LinkIn(node);
        return ToPosition(node);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* node = mfc::detail::AfxNewNode<CNode>(newElement);
        CNode* after = position ? FromPosition(position) : m_pNodeTail;
        node->pPrev = after;
        node->pNext = after ? after->pNext : nullptr;
        LinkIn(node);
        return ToPosition(node);
    }

    // The first element equal to searchValue after startAfter (null: from the head), or null.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        CNode* node = startAfter ? FromPosition(startAfter)->pNext : m_pNodeHead;
        for (; node; node = node->pNext)
            if (node->data == searchValue)
                return ToPosition(node);
        return nullptr;
    }
    // The position of the element with that zero-based index, or null.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* node = m_pNodeHead;
        while (nIndex-- > 0)
            node = node->pNext;
        return ToPosition(node);
    }

private:
    static POSITION ToPosition(CNode* node) { return reinterpret_cast<POSITION>(node); }
    static CNode* FromPosition(POSITION pos)
    {
        if (!pos || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    static CNode* NonEmpty(CNode* node)
    {
        if (!node)
            AfxThrowInvalidArgException();
        return node;
    }
    void LinkIn(CNode* node)
    {
        if (node->pPrev)
            node->pPrev->pNext = node;
        else
            m_pNodeHead = node;
        if (node->pNext)
            node->pNext->pPrev = node;
        else
            m_pNodeTail = node;
        ++m_nCount;
    }
    void Unlink(CNode* node)
    {
        if (node->pPrev)
            node->pPrev->pNext = node->pNext;
        else
            m_pNodeHead = node->pNext;
        if (node->pNext)
            node->pNext->pPrev = node->pPrev;
        else
            m_pNodeTail = node->pPrev;
        --m_nCount;
        mfc::detail::AfxDeleteNode(node);
    }

    CNode* m_pNodeHead = nullptr;
    CNode* m_pNodeTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

#define MFC_NAMED_LIST(name, type, arg)                                  \
    class name : public CList<type, arg> {                               \
        DECLARE_DYNAMIC(name)                                            \
        explicit name(INT_PTR nBlockSize = 10) : CList<type, arg>(nBlockSize) {} \
    };

MFC_NAMED_LIST(CPtrList, void*, void*)
MFC_NAMED_LIST(CObList, CObject*, CObject*)
MFC_NAMED_LIST(CStringList, CString, const CString&)

#undef MFC_NAMED_LIST

// A pointer list whose elements are TYPE (a pointer type) instead of void* or CObject*.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
};
