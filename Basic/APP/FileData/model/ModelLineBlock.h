// CModelLineBlock: one block of a model's line cache, a run of consecutive lines held by one
// LineData object, with one entry per line: its lock count, its dirty flag and the thread that
// holds it. The block keeps every line's ILineData pointer, so a lookup queries nothing.
//
// Threads: a block belongs to its model. Its range, lines and entries change only under the
// package lock with the package's lookup lock held exclusively; a reader in the lookup lock's
// shared section takes a free line by a compare-and-swap of its lock count, so the lock count
// and the holder are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Basic/APP/lines/LineDataItf.h"
#include "platform/com/AtlCom.h"

struct CModelLineEntry {
    std::atomic<uint32_t> uiLockCount{0};
    uint8_t boDirty = 0;
    uint8_t boUnreadable = 0;  // its stored form failed to load; it is loaded again when read
    std::atomic<std::thread::id> holder{};  // the thread that took the line, while it is locked

    CModelLineEntry() = default;
    // Copied only where no reader can see the entry (a block built, refilled or dropped).
    CModelLineEntry(const CModelLineEntry& other) { *this = other; }
    CModelLineEntry& operator=(const CModelLineEntry& other)
    {
        uiLockCount.store(other.uiLockCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        boDirty = other.boDirty;
        boUnreadable = other.boUnreadable;
        holder.store(other.holder.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }

    // Takes the line when nobody holds it: 0 -> 1 for the calling thread.
    bool TryTake()
    {
        uint32_t free = 0;
        if (!uiLockCount.compare_exchange_strong(free, 1, std::memory_order_seq_cst)) {
            return false;
        }
        holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    // Gives one hold back; a release of a line nobody holds does nothing (false).
    bool Release()
    {
        uint32_t count = uiLockCount.load(std::memory_order_relaxed);
        do {
            if (count == 0) {
                return false;
            }
            if (count == 1) {
                holder.store(std::thread::id(), std::memory_order_relaxed);
            }
        } while (!uiLockCount.compare_exchange_weak(count, count - 1, std::memory_order_seq_cst));
        return true;
    }
    bool IsHeldBy(std::thread::id thread) const
    {
        return uiLockCount.load() != 0 && holder.load(std::memory_order_relaxed) == thread;
    }
};

struct CModelLineBlock {
    static constexpr uint32_t kEmpty = ~uint32_t{0};

    uint32_t uiStartLine = kEmpty;  // first line held; kEmpty while the block holds none
    uint32_t uiLinesHeld = 0;       // lines in use: the lines per block, fewer at the model's end
    uint32_t uiLinesAllocated = 0;  // lines the LineData object holds
    std::vector<CModelLineEntry> entries;       // one per allocated line
    CComPtr<IUnknown> pLineData;                // the LineData object, null while empty
    std::vector<CComPtr<ILineData>> lines;      // its lines, one per allocated line

    bool IsEmpty() const { return uiStartLine == kEmpty; }
    bool HoldsLockedLine() const
    {
        for (uint32_t i = 0; i < uiLinesHeld && i < entries.size(); ++i) {
            if (entries[i].uiLockCount.load() != 0) {
                return true;
            }
        }
        return false;
    }
};
