// The same-apartment side of the Global Interface Table. For a registration whose object lives in a
// single-threaded apartment, the table keeps the home apartment and the interface pointer that the
// object's stub holds, so that a fetch on the home thread reads them without a lock and without
// touching the registration itself.
//
// Readers never block and never write: each slot is a sequence lock (odd while a writer changes
// it), and a read that overlaps a change reports a miss, after which the caller takes the table's
// locked path. Writers (Publish, Withdraw) must be serialised by the caller. Slots are indexed by
// the low 20 bits of the cookie and hold the whole cookie, so a cookie whose slot is taken by
// another registration simply has no entry here.
//
// Why the pointer stays valid without a reference of the table's own: a stub's references are
// released only on its home thread (at the stub's last handle, or when the apartment ends), and a
// reader that uses an entry is on that thread, so a registration revoked by another thread while
// the read runs leaves the object alive until the home thread gets to its queued release.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/com/Unknown.h"

namespace com::detail {

class Apartment;

class GitFastTable {
public:
    struct Entry {
        Apartment* home = nullptr;  // a single-threaded apartment
        IUnknown* object = nullptr;  // the stub's pointer for `iid`, without a reference
        IID iid{};

        // True when `other` is `iid`; compared as two words, the fetch's hot test.
        bool HoldsIid(REFIID other) const
        {
            uint64_t mine[2];
            uint64_t theirs[2];
            std::memcpy(mine, &iid, sizeof(mine));
            std::memcpy(theirs, &other, sizeof(theirs));
            return ((mine[0] ^ theirs[0]) | (mine[1] ^ theirs[1])) == 0;
        }
    };
    static_assert(sizeof(IID) == 2 * sizeof(uint64_t));

    // Puts an entry for `cookie`; does nothing when its slot holds another cookie. Writers only.
    void Publish(uint32_t cookie, const Entry& entry)
    {
        Slot& slot = SlotFor(cookie);
        if (slot.cookie.load(std::memory_order_relaxed) != 0)
            return;
        uint64_t iid[2];
        std::memcpy(iid, &entry.iid, sizeof(iid));
        Write(slot, cookie, entry.home, entry.object, iid);
    }

    // Drops the entry for `cookie`, if it has one. Writers only.
    void Withdraw(uint32_t cookie)
    {
        Slot* slot = FindSlot(cookie);
        if (!slot || slot->cookie.load(std::memory_order_relaxed) != cookie)
            return;
        const uint64_t none[2] = {0, 0};
        Write(*slot, 0, nullptr, nullptr, none);
    }

    // The entry for `cookie` as one consistent read; false when there is none or a writer was
    // changing its slot meanwhile.
    bool Read(uint32_t cookie, Entry& entry) const
    {
        const Slot* slot = FindSlot(cookie);
        if (!slot)
            return false;
        uint32_t sequence = slot->sequence.load(std::memory_order_acquire);
        if (sequence & 1)
            return false;
        uint32_t held = slot->cookie.load(std::memory_order_relaxed);
        entry.home = slot->home.load(std::memory_order_relaxed);
        entry.object = slot->object.load(std::memory_order_relaxed);
        uint64_t iid[2] = {slot->iid[0].load(std::memory_order_relaxed), slot->iid[1].load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot->sequence.load(std::memory_order_relaxed) != sequence || held != cookie || cookie == 0)
            return false;
        std::memcpy(&entry.iid, iid, sizeof(iid));
        return true;
    }

private:
    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kChunks = 1u << (kIndexBits - kChunkBits);

    struct Slot {
        std::atomic<uint32_t> sequence{0};
        std::atomic<uint32_t> cookie{0};
        std::atomic<Apartment*> home{nullptr};
        std::atomic<IUnknown*> object{nullptr};
        std::atomic<uint64_t> iid[2]{};
    };

    static uint32_t IndexOf(uint32_t cookie) { return cookie & ((1u << kIndexBits) - 1); }

    const Slot* FindSlot(uint32_t cookie) const
    {
        uint32_t index = IndexOf(cookie);
        const Slot* chunk = chunks_[index >> kChunkBits].load(std::memory_order_acquire);
        return chunk ? &chunk[index & (kChunkSize - 1)] : nullptr;
    }
    Slot* FindSlot(uint32_t cookie) { return const_cast<Slot*>(static_cast<const GitFastTable*>(this)->FindSlot(cookie)); }

    // Chunks are made on first use and kept for the process, so a reader never meets a freed one.
    Slot& SlotFor(uint32_t cookie)
    {
        uint32_t index = IndexOf(cookie);
        std::atomic<Slot*>& chunk = chunks_[index >> kChunkBits];
        Slot* slots = chunk.load(std::memory_order_relaxed);
        if (!slots) {
            slots = new Slot[kChunkSize];
            chunk.store(slots, std::memory_order_release);
        }
        return slots[index & (kChunkSize - 1)];
    }

    static void Write(Slot& slot, uint32_t cookie, Apartment* home, IUnknown* object, const uint64_t iid[2])
    {
        uint32_t sequence = slot.sequence.load(std::memory_order_relaxed);
        slot.sequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        slot.cookie.store(cookie, std::memory_order_relaxed);
        slot.home.store(home, std::memory_order_relaxed);
        slot.object.store(object, std::memory_order_relaxed);
        slot.iid[0].store(iid[0], std::memory_order_relaxed);
        slot.iid[1].store(iid[1], std::memory_order_relaxed);
        slot.sequence.store(sequence + 2, std::memory_order_release);
    }

    std::atomic<Slot*> chunks_[kChunks]{};
};

}  // namespace com::detail
