// The large-block allocator of the outside Allocators library, stood in: the framework's
// memory-hungry objects take their big blocks from it, and the memory manager reads two of its
// figures. g_pLargeAllocator is the process's allocator; tests replace it with their own and
// put the previous one back. The stand-in reserves no region of its own, and what it can hand
// out in one piece is the memory the machine has available. Safe from any thread.
#pragma once

#include <cstdint>

class LargeAllocatorItf {
public:
    virtual ~LargeAllocatorItf() = default;

    // The base address of the region the allocator reserved, or null when it holds none.
    virtual const void* GetReservedBase() const = 0;
    // The bytes it can still hand out in one piece.
    virtual uint64_t GetLargestFreeBlock() const = 0;
};

// The process's allocator; never null unless a test sets it so.
extern LargeAllocatorItf* g_pLargeAllocator;
