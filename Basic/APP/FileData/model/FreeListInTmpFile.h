// CFreeListInTmpFile: the free extents of a design's temporary file, shared by every model of
// every package of the design, and the design's file lock.
//
// The list serves first fit from the front; a freed extent goes in at the front, so the extent a
// line's previous version held is the first candidate for its next store. Extents are never
// merged and the temporary file never shrinks. A new or reset list holds one extent: offset 1,
// 2^63 - 2 bytes, so no line is ever stored at offset 0. Extents of size 0 stay in the list until
// a search walks over them (a search that finds an extent erases the empty ones in front of it,
// one that finds none erases them all).
//
// Since holes are never merged, the list grows by one extent with every rewrite of a line. So
// that a search does not walk it, the extents sit in slots in the order they were inserted (the
// front of the list is the newest slot) under a segment tree of the largest size and the number of
// extents below each node: the first fit is the newest slot whose size is large enough, found in
// O(log n), and the k-th extent from the front likewise. Erased slots are squeezed out when the
// slots run full.
//
// Threads: the file lock (recursive) guards the list and every seek and transfer on the
// pattern's main, temporary and tag archivers, which all packages share. Every member but
// FileLock() requires the caller to hold it. It is taken before any package lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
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
    // 0 met on the way are erased. The extent stays valid until it is erased (after it reached
    // size 0, at a later search) or the list is reset.
    CModelLineInfo* FindFreeSpace(uint64_t bytes);
    // Takes `bytes` from the front of an extent that FindFreeSpace returned (it may reach 0 and is
    // erased at the next search that walks over it).
    void TakeFreeSpace(CModelLineInfo* extent, uint64_t bytes);
    // Gives an extent back, at the front of the list; nothing when `bytes` is 0.
    void ReleaseFileSpace(uint64_t offset, uint64_t bytes);

    // The number of extents, empty ones not yet erased included, and the one at `index` from the
    // front.
    size_t GetCount() const { return m_count; }
    const CModelLineInfo& GetRecord(size_t index) const;

    CRecursiveLock& FileLock() { return m_fileLock; }

private:
    // An extent and its slot; the record comes first, so the record's address is the extent's.
    struct Extent {
        CModelLineInfo info;
        size_t slot = 0;
    };
    // One node of the tree: the largest size of a live extent below it and the number of live
    // extents below it. Erased slots count as size 0 and no extent.
    struct Node {
        uint64_t largest = 0;
        size_t live = 0;
    };

    void SetLeaf(size_t slot);
    void Erase(size_t slot);
    // Lays the live extents out again from slot 0 in `capacity` slots and rebuilds the tree.
    void Rebuild(size_t capacity);

    std::vector<std::unique_ptr<Extent>> m_slots;  // in insertion order; null = erased
    std::vector<Node> m_tree;                       // 2 × capacity nodes, the leaves from capacity
    size_t m_capacity = 0;                          // a power of two
    size_t m_count = 0;                             // live extents
    std::set<size_t> m_empty;                       // slots of live extents of size 0
    CRecursiveLock m_fileLock;
};
