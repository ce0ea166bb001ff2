// CFreeListInTmpFile: the free extents of a design's temporary file, shared by every model of
// every package of the design, and the design's file lock.
//
// The list serves first fit from the front; a freed extent goes in at the front, so the extent a
// line's previous version held is the first candidate for its next store. Extents are never
// merged and the temporary file never shrinks. A new or reset list holds one extent: offset 1,
// 2^63 - 2 bytes, so no line is ever stored at offset 0.
//
// Threads: the file lock (recursive) guards the list and every seek and transfer on the
// pattern's main, temporary and tag archivers, which all packages share. Every member but
// FileLock() requires the caller to hold it. It is taken before any package lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Basic/APP/FileData/model/ModelLineInfo.h"
#include "Basic/APP/FileData/model/RecursiveLock.h"

class CFreeListInTmpFile {
public:
    static constexpr uint64_t kFirstOffset = 1;
    static constexpr uint64_t kInitialBytes = (uint64_t{1} << 63) - 2;

    CFreeListInTmpFile();
    CFreeListInTmpFile(const CFreeListInTmpFile&) = delete;
    CFreeListInTmpFile& operator=(const CFreeListInTmpFile&) = delete;

    // Frees every extent and puts back the single initial one.
    void Reset();
    // The first extent of at least `bytes` bytes, null when none is large enough. Extents of size
    // 0 met on the way are erased.
    CModelLineInfo* FindFreeSpace(uint64_t bytes);
    // Takes `bytes` from the front of an extent that FindFreeSpace returned (it may reach 0 and is
    // erased at the next search).
    static void TakeFreeSpace(CModelLineInfo* extent, uint64_t bytes);
    // Gives an extent back, at the front of the list; nothing when `bytes` is 0.
    void ReleaseFileSpace(uint64_t offset, uint64_t bytes);

    size_t GetCount() const { return m_records.size(); }
    const CModelLineInfo& GetRecord(size_t index) const { return *m_records[index]; }

    CRecursiveLock& FileLock() { return m_fileLock; }

private:
    std::vector<std::unique_ptr<CModelLineInfo>> m_records;
    CRecursiveLock m_fileLock;
};
