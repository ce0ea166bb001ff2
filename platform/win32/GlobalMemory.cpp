/*
 * Hands out heap blocks and keeps a record of each in one mutex-guarded map, keyed by handle.
 * GlobalAlloc enters the record, the lock, unlock and size calls look it up, and GlobalFree takes
 * it out. Freeing does not consult the lock count.
 */
#include "platform/win32/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

struct Block {
    void* data;
    SIZE_T size;
    UINT lockCount;
    bool moveable;
};

// The one heap of the process: every live block by its handle.
struct Heap {
    std::mutex lock;
    std::unordered_map<HGLOBAL, Block*> blocks;
};

Heap& TheHeap()
{
    static Heap* heap = new Heap;  // outlives every static destructor that frees a block
    return *heap;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // A zero-byte block still gets an address of its own, so that its handle is unique.
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!data)
        return nullptr;
    Block* block = new (std::nothrow) Block{data, bytes, 0, (flags & GMEM_MOVEABLE) != 0};
    if (!block) {
        std::free(data);
        return nullptr;
    }
    // A moveable handle is the address of the record, a fixed one that of the data; both are live
    // allocations, so no two live handles are equal.
    HGLOBAL handle = block->moveable ? static_cast<HGLOBAL>(block) : static_cast<HGLOBAL>(data);
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    heap.blocks.emplace(handle, block);
    return handle;
}

LPVOID GlobalLock(HGLOBAL handle)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    auto it = heap.blocks.find(handle);
    if (it == heap.blocks.end())
        return nullptr;
    if (it->second->moveable)
        ++it->second->lockCount;
    return it->second->data;
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    auto it = heap.blocks.find(handle);
    // The zero test keeps the unsigned count from wrapping; fixed blocks are never counted, so
    // they end here too.
    if (it == heap.blocks.end() || it->second->lockCount == 0)
        return FALSE;
    // After two locks the first unlock gives TRUE (count 1), the second FALSE (count 0).
    return --it->second->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    Block* block = nullptr;
    {
        Heap& heap = TheHeap();
        std::lock_guard<std::mutex> guard(heap.lock);
        auto it = heap.blocks.find(handle);
        if (it == heap.blocks.end())
            return handle;
        block = it->second;
        // The entry must go before the memory does: a freed address can be handed to another
        // thread at once, and its emplace would fail on the stale key.
        heap.blocks.erase(it);
    }
    std::free(block->data);
    delete block;
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> guard(heap.lock);
    auto it = heap.blocks.find(handle);
    return it == heap.blocks.end() ? 0 : it->second->size;
}
