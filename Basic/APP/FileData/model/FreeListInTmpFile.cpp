/*
 * Keeps the free extents of a temporary file and finds the newest one that is large enough.
 * Extents sit in slots in order of release, and a binary tree over the slots holds the largest
 * size and the live count below each node, so a search or an access by index follows one path from
 * the root. A caller gets a record from FindFreeSpace and passes that same pointer to
 * TakeFreeSpace. Slots, tree, empty set and count describe the same extents and must change
 * together.
 */
#include "Basic/APP/FileData/model/FreeListInTmpFile.h"

#include <algorithm>
#include <type_traits>

namespace {

constexpr size_t kInitialCapacity = 64;

}  // namespace

CFreeListInTmpFile::CFreeListInTmpFile()
{
    Reset();
}

void CFreeListInTmpFile::Reset()
{
    m_slots.clear();
    m_empty.clear();
    m_count = 0;
    auto extent = std::make_unique<Extent>();
    extent->info.ui64Offset = kFirstOffset;
    extent->info.ui64StoredSize = kInitialBytes;
    extent->info.boInTmpFile = 1;
    m_slots.push_back(std::move(extent));
    Rebuild(kInitialCapacity);
}

// Closes the gaps without changing the order, so newer extents keep the higher slots. Only the
// owning pointers move; the extents stay where they are, and records already handed out remain
// valid.
void CFreeListInTmpFile::Rebuild(size_t capacity)
{
    size_t next = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i]) {
            m_slots[i]->slot = next;
            if (i != next) {
                m_slots[next] = std::move(m_slots[i]);
            }
            ++next;
        }
    }
    m_slots.resize(next);
    m_capacity = capacity;
    // Leaves at least one leaf free for the next extent: 64 live extents need 65 leaves and double
    // the capacity to 128. Doubling from 64 also keeps it a power of two, so the leaves read from
    // left to right in slot order.
    while (m_capacity < next + 1) {
        m_capacity *= 2;
    }
    m_slots.reserve(m_capacity);
    m_tree.assign(2 * m_capacity, Node{});
    m_empty.clear();
    for (size_t i = 0; i < next; ++i) {
        m_tree[m_capacity + i] = Node{m_slots[i]->info.ui64StoredSize, 1};
        if (m_slots[i]->info.ui64StoredSize == 0) {
            m_empty.insert(i);
        }
    }
    // Runs from the last inner node down to the root at 1, so both children are ready before their
    // parent.
    for (size_t i = m_capacity - 1; i > 0; --i) {
        m_tree[i] = Node{std::max(m_tree[2 * i].largest, m_tree[2 * i + 1].largest),
                         m_tree[2 * i].live + m_tree[2 * i + 1].live};
    }
    m_count = next;
}

void CFreeListInTmpFile::SetLeaf(size_t slot)
{
    size_t i = m_capacity + slot;
    const Extent* extent = m_slots[slot].get();
    m_tree[i] = extent ? Node{extent->info.ui64StoredSize, 1} : Node{};
    for (i /= 2; i > 0; i /= 2) {
        m_tree[i] = Node{std::max(m_tree[2 * i].largest, m_tree[2 * i + 1].largest),
                         m_tree[2 * i].live + m_tree[2 * i + 1].live};
    }
}

// Leaves the slot in m_empty; the caller removes it there, since erasing it here would break the
// loop in FindFreeSpace.
void CFreeListInTmpFile::Erase(size_t slot)
{
    m_slots[slot].reset();
    SetLeaf(slot);
    --m_count;
}

CModelLineInfo* CFreeListInTmpFile::FindFreeSpace(uint64_t bytes)
{
    // An empty extent is erased before it could serve, so even a search for 0 bytes needs 1.
    const uint64_t needed = std::max<uint64_t>(bytes, 1);
    size_t found = m_capacity;  // none
    if (m_tree[1].largest >= needed) {
        size_t i = 1;
        while (i < m_capacity) {
            i = m_tree[2 * i + 1].largest >= needed ? 2 * i + 1 : 2 * i;  // the newer half first
        }
        found = i - m_capacity;
    }
    // The empty extents in front of the one found (newer slots) are those the walk met.
    const auto first = found == m_capacity ? m_empty.begin() : m_empty.upper_bound(found);
    for (auto it = first; it != m_empty.end(); ++it) {
        Erase(*it);
    }
    m_empty.erase(first, m_empty.end());
    return found == m_capacity ? nullptr : &m_slots[found]->info;
}

// The record must come from this list, as the cast back to its extent relies on it. Space is taken
// from the front and limited to what is there: asking for 100 of 60 takes 60. A used-up extent
// stays live until a search passes it.
void CFreeListInTmpFile::TakeFreeSpace(CModelLineInfo* extent, uint64_t bytes)
{
    static_assert(std::is_standard_layout_v<Extent>, "an extent's record must share its address");
    Extent* owner = reinterpret_cast<Extent*>(extent);
    const uint64_t taken = std::min(bytes, extent->ui64StoredSize);
    extent->ui64Offset += taken;
    extent->ui64StoredSize -= taken;
    SetLeaf(owner->slot);
    if (extent->ui64StoredSize == 0) {
        m_empty.insert(owner->slot);
    }
}

void CFreeListInTmpFile::ReleaseFileSpace(uint64_t offset, uint64_t bytes)
{
    if (bytes == 0) {
        return;
    }
    if (m_slots.size() == m_capacity) {
        // Squeeze out the erased slots; grow when more than half of them are live.
        Rebuild(m_count * 2 > m_capacity ? 2 * m_capacity : m_capacity);
    }
    auto extent = std::make_unique<Extent>();
    extent->info.ui64Offset = offset;
    extent->info.ui64StoredSize = bytes;
    extent->info.boInTmpFile = 1;
    extent->slot = m_slots.size();
    m_slots.push_back(std::move(extent));
    SetLeaf(m_slots.size() - 1);
    ++m_count;
}

// The index must be below the live count, and used-up extents not yet erased count too. If the
// newer half holds 3 extents, index 4 becomes index 1 in the older half.
const CModelLineInfo& CFreeListInTmpFile::GetRecord(size_t index) const
{
    // The index-th live extent from the newest slot down.
    size_t i = 1;
    while (i < m_capacity) {
        const size_t newer = m_tree[2 * i + 1].live;
        if (index < newer) {
            i = 2 * i + 1;
        } else {
            index -= newer;
            i = 2 * i;
        }
    }
    return m_slots[i - m_capacity]->info;
}
