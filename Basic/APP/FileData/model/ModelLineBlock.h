// CModelLineBlock: one block of a model's line cache, a run of consecutive lines held by one
// LineData object, with one entry per line: its lock count, its dirty flag and the thread that
// holds it. The block keeps every line's ILineData pointer, so a lookup queries nothing.
//
// Threads: a block belongs to its model and is guarded by the package lock.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "Basic/APP/lines/LineDataItf.h"
#include "platform/com/AtlCom.h"

struct CModelLineEntry {
    uint32_t uiLockCount = 0;
    uint8_t boDirty = 0;
    uint8_t boUnreadable = 0;  // its stored form failed to load; it is loaded again when read
    std::thread::id holder;  // the thread that took the line, while it is locked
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
            if (entries[i].uiLockCount != 0) {
                return true;
            }
        }
        return false;
    }
};
