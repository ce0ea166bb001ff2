// The blocks of many megabytes that a bitmap write stages its lines in. Allocate hands out a
// block of the asked size or null when it has none (the write then takes a smaller one from the
// heap), and may throw CMemoryException*; Free takes back what it handed out.
// g_pStagingAllocator is the process's allocator (the heap); a test may replace it while no
// bitmap write runs.
//
// Threads: any.
#pragma once

#include <cstddef>

class IStagingAllocator {
public:
    virtual ~IStagingAllocator() = default;
    virtual void* Allocate(size_t bytes) = 0;
    virtual void Free(void* block) = 0;
};

extern IStagingAllocator* g_pStagingAllocator;
