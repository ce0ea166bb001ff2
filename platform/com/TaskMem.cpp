/*
 * Backs the task allocator with the C heap, so a block from either allocating call can be resized
 * or freed by the others.
 */
#include "platform/com/TaskMem.h"

#include <cstdlib>

#include "platform/com/TaskMemFaults.h"

LPVOID CoTaskMemAlloc(SIZE_T size)
{
    if (com::TaskMemAllocationFails())
        return nullptr;
    // malloc(0) may return null, which callers would read as failure.
    return std::malloc(size == 0 ? 1 : size);
}

LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size)
{
    if (block == nullptr)
        return CoTaskMemAlloc(size);
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

void CoTaskMemFree(LPVOID block)
{
    std::free(block);
}
