// An allocator for the standard containers inside the collections: running out of memory throws
// CMemoryException*, as every allocation of the class library does.
#pragma once

#include <cstddef>
#include <new>

#include "platform/mfc/Exception.h"

namespace mfc::detail {

template <class T>
struct AfxAllocator {
    using value_type = T;
    AfxAllocator() = default;
    template <class U>
    AfxAllocator(const AfxAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            AfxThrowMemoryException();
        void* p = ::operator new(n * sizeof(T), std::nothrow);
        if (!p)
            AfxThrowMemoryException();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }

    template <class U>
    bool operator==(const AfxAllocator<U>&) const noexcept { return true; }
};

// A node of a list or map, allocated without throwing std::bad_alloc.
template <class Node, class... Args>
Node* AfxNewNode(Args&&... args)
{
    void* p = ::operator new(sizeof(Node), std::nothrow);
    if (!p)
        AfxThrowMemoryException();
    try {
        return new (p) Node(static_cast<Args&&>(args)...);
    } catch (...) {
        ::operator delete(p);
        throw;
    }
}

template <class Node>
void AfxDeleteNode(Node* node) noexcept
{
    if (node) {
        node->~Node();
        ::operator delete(node);
    }
}

}  // namespace mfc::detail
