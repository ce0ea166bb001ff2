// The large-block allocator of the Allocators stand-in: blocks of many megabytes for staging
// buffers. Allocate hands out a block of the asked size or null when it has none (callers then
// fall back to the heap), and may throw CMemoryException*; Free takes back what it handed out.
// g_pLargeAllocator is the process's allocator (heap-backed by default); a test may replace it
// while no staging buffer is out.
//
// Threads: any.
#pragma once

#include <cstddef>

class ILargeAllocator {
public:
    virtual ~ILargeAllocator() = default;
    virtual void* Allocate(size_t bytes) = 0;
    virtual void Free(void* block) = 0;
};

extern ILargeAllocator* g_pLargeAllocator;
