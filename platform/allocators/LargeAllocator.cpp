#include "platform/allocators/LargeAllocator.h"

#include <cstdlib>

namespace {

// Blocks straight from the heap; null when the heap has none.
class CHeapLargeAllocator : public ILargeAllocator {
public:
    void* Allocate(size_t bytes) override { return std::malloc(bytes == 0 ? 1 : bytes); }
    void Free(void* block) override { std::free(block); }
};

CHeapLargeAllocator g_heapAllocator;

}  // namespace

ILargeAllocator* g_pLargeAllocator = &g_heapAllocator;
