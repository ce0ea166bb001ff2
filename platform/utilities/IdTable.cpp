#include "platform/utilities/IdTable.h"

#include <atomic>
#include <cstdint>
#include <new>

// The table is a fixed array of slots, made in chunks on first use, indexed by the low bits of
// the id. Ids come from one process-wide counter that each thread draws from in blocks, so that
// threads making objects at once do not meet on a lock or a shared cache line. An id whose slot
// still holds a live entry is skipped, so a live id is unique, and an id value comes round again
// only after the counter has passed all 2^32 values: until then a stale id names no newer
// object. A lookup takes the slot of the id and compares the id its entry holds. No lock
// anywhere.

namespace {

constexpr uint32_t kSlotBits = 20;                  // at most about a million live ids
constexpr uint32_t kSlots = 1u << kSlotBits;
constexpr uint32_t kChunkBits = 12;                 // slots are made 4096 at a time
constexpr uint32_t kChunkSlots = 1u << kChunkBits;
constexpr uint32_t kChunks = kSlots / kChunkSlots;
constexpr uint32_t kBlock = 1024;                   // ids a thread takes from the counter at once

struct Chunk {
    std::atomic<OmbraIdEntry*> slots[kChunkSlots];
};

// Never freed, so that objects that outlive static destruction can still give their ids back.
// The counter has a cache line of its own: it is written by every thread now and then, the chunk
// pointers are read by every call.
alignas(64) std::atomic<Chunk*> g_chunks[kChunks];
struct alignas(64) Counter {
    std::atomic<uint32_t> value{0};
};
Counter g_counter;

struct Block {
    uint32_t next = 0;
    uint32_t end = 0;
};
// Initial-exec: read straight off the thread pointer, without a look-up call per object. A few
// bytes, which the loader's reserve for libraries loaded later also holds when a component
// module brings this library in.
thread_local Block t_block __attribute__((tls_model("initial-exec")));

uint32_t NextCandidate(Block& block)
{
    if (block.next == block.end) {
        // kBlock divides 2^32, so a block never straddles the wrap of the counter.
        block.next = g_counter.value.fetch_add(kBlock, std::memory_order_relaxed);
        block.end = block.next + kBlock;
    }
    return block.next++;
}

// The chunk that holds the id's slot; made when `make` is set (null only when memory is out).
Chunk* ChunkOf(uint32_t id, bool make)
{
    std::atomic<Chunk*>& cell = g_chunks[(id & (kSlots - 1)) >> kChunkBits];
    Chunk* chunk = cell.load(std::memory_order_acquire);
    if (chunk || !make)
        return chunk;
    auto* made = new (std::nothrow) Chunk{};
    if (!made)
        return nullptr;
    if (cell.compare_exchange_strong(chunk, made, std::memory_order_acq_rel, std::memory_order_acquire))
        return made;
    delete made;  // another thread made it first
    return chunk;
}

std::atomic<OmbraIdEntry*>& SlotOf(Chunk* chunk, uint32_t id)
{
    return chunk->slots[id & (kChunkSlots - 1)];
}

}  // namespace

ULONG OmbraIdAssign(OmbraIdEntry& entry)
{
    if (entry.id != 0)
        return entry.id;
    Block& block = t_block;  // one look-up of the thread's block
    for (uint32_t attempt = 0; attempt < kSlots; ++attempt) {
        uint32_t id = NextCandidate(block);
        if (id == 0)
            continue;
        Chunk* chunk = ChunkOf(id, true);
        if (!chunk)
            return 0;
        // The id is in the entry before the slot publishes it.
        entry.id = id;
        OmbraIdEntry* expected = nullptr;
        if (SlotOf(chunk, id).compare_exchange_strong(expected, &entry, std::memory_order_release,
                                                      std::memory_order_relaxed))
            return id;
        // A live id holds this slot: skip to the next value.
    }
    entry.id = 0;
    return 0;
}

OmbraIdEntry* OmbraIdFind(ULONG id, EOmbraIdKind kind)
{
    if (id == 0)
        return nullptr;
    Chunk* chunk = ChunkOf(id, false);
    if (!chunk)
        return nullptr;
    OmbraIdEntry* entry = SlotOf(chunk, id).load(std::memory_order_acquire);
    if (!entry || entry->id != id || entry->kind != kind)
        return nullptr;
    return entry;
}

void OmbraIdRelease(OmbraIdEntry& entry)
{
    if (entry.id == 0)
        return;
    // Only the entry's owner frees its slot, and no one else writes a slot that is taken.
    if (Chunk* chunk = ChunkOf(entry.id, false)) {
        std::atomic<OmbraIdEntry*>& slot = SlotOf(chunk, entry.id);
        if (slot.load(std::memory_order_relaxed) == &entry)
            slot.store(nullptr, std::memory_order_release);
    }
    entry.id = 0;
}

ULONG OmbraIdOfObject(const void* object, EOmbraIdKind kind)
{
    for (std::atomic<Chunk*>& cell : g_chunks)
        if (Chunk* chunk = cell.load(std::memory_order_acquire))
            for (std::atomic<OmbraIdEntry*>& slot : chunk->slots) {
                OmbraIdEntry* entry = slot.load(std::memory_order_acquire);
                if (entry && entry->object == object && entry->kind == kind)
                    return entry->id;
            }
    return 0;
}

size_t OmbraIdCount()
{
    size_t count = 0;
    for (std::atomic<Chunk*>& cell : g_chunks)
        if (Chunk* chunk = cell.load(std::memory_order_acquire))
            for (std::atomic<OmbraIdEntry*>& slot : chunk->slots)
                if (slot.load(std::memory_order_relaxed))
                    ++count;
    return count;
}
