#include "Basic/APP/FileData/model/StagingAllocator.h"

#include <cstdlib>

namespace {

// Blocks straight from the heap; null when the heap has none.
class CHeapStagingAllocator : public IStagingAllocator {
public:
    void* Allocate(size_t bytes) override { return std::malloc(bytes == 0 ? 1 : bytes); }
    void Free(void* block) override { std::free(block); }
};

CHeapStagingAllocator g_heapAllocator;

}  // namespace

IStagingAllocator* g_pStagingAllocator = &g_heapAllocator;
