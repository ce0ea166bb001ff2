// The stand-in allocator: no reserved region; the largest block is the available memory.
#include "platform/allocators/LargeAllocator.h"

#include "platform/win32/MemoryStatus.h"

namespace {

class SystemLargeAllocator final : public LargeAllocatorItf {
public:
    const void* GetReservedBase() const override { return nullptr; }
    uint64_t GetLargestFreeBlock() const override
    {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
    }
};

SystemLargeAllocator g_systemAllocator;

}  // namespace

LargeAllocatorItf* g_pLargeAllocator = &g_systemAllocator;
