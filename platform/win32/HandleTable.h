// HandleTable<T>: hands out 32-bit ids for objects that the system passes around as numbers
// (kernel handles, windows, registry keys, GIT cookies, marshalled interfaces, registered
// classes). The table owns its objects (a shared_ptr each) from Add until Remove; Find hands
// out a shared reference, so an object stays alive while a caller uses it even if another
// thread removes its id meanwhile. All members are safe to call from any thread; each holds the
// table's one mutex for its own length, and no object is destroyed under it.
//
// Which table: this one is for handles that own what they name. Self-owning COM objects that
// carry their own entry (observer ids, final-destroy ids) take their ids from the lock-free
// OmbraId table (platform/utilities/IdTable.h) instead.
//
// An id is a slot index (20 bits, at most 1,048,575 slots) plus a 12-bit generation of the
// slot, never 0; a never-issued or released id is a miss. The generation steps on every Remove
// and takes the values 1 to 4,095. A slot whose last generation has been released is retired for
// good instead of going back to the free list, so no id is ever handed out twice and a stale id
// stays a miss for the table's whole life; the table is full only after about 4 x 10^9 ids.
// Freed slots are reused last-freed first.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace win32 {

template <class T>
class HandleTable {
public:
    // Stores the object and returns its id (never 0), or 0 when the table is full.
    uint32_t Add(std::shared_ptr<T> object)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots)
                return 0;
            index = static_cast<uint32_t>(slots_.size());
            slots_.push_back(Slot{});
        }
        Slot& slot = slots_[index];
        slot.object = std::move(object);
        return MakeId(index, slot.generation);
    }

    // The object behind an id, or null for a miss.
    std::shared_ptr<T> Find(uint32_t id) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Slot* slot = SlotOf(id);
        return slot ? slot->object : nullptr;
    }

    // Removes the id and returns its object, or null for a miss.
    std::shared_ptr<T> Remove(uint32_t id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Slot* slot = const_cast<Slot*>(SlotOf(id));
        if (!slot)
            return nullptr;
        std::shared_ptr<T> object = std::move(slot->object);
        slot->object.reset();
        // A slot that has used up its generations never takes an object again: its next id
        // would repeat one already handed out.
        if (slot->generation == kGenerationMask) {
            ++retired_;
            return object;
        }
        ++slot->generation;
        free_.push_back(IndexOf(id));
        return object;
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_.size() - free_.size() - retired_;
    }

private:
    // 20 bits of index (about a million live objects), 12 bits of generation.
    static constexpr uint32_t kIndexBits = 20;
    static constexpr uint32_t kMaxSlots = (1u << kIndexBits) - 1;
    static constexpr uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;

    struct Slot {
        std::shared_ptr<T> object;
        uint32_t generation = 1;
    };

    // Index 0 is stored as 1 so that an id is never 0 even in generation 0.
    static uint32_t MakeId(uint32_t index, uint32_t generation) { return (generation << kIndexBits) | (index + 1); }
    static uint32_t IndexOf(uint32_t id) { return (id & kMaxSlots) - 1; }

    const Slot* SlotOf(uint32_t id) const
    {
        if ((id & kMaxSlots) == 0)
            return nullptr;
        uint32_t index = IndexOf(id);
        if (index >= slots_.size())
            return nullptr;
        const Slot& slot = slots_[index];
        if (!slot.object || slot.generation != (id >> kIndexBits))
            return nullptr;
        return &slot;
    }

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t retired_ = 0;  // slots whose generations are used up
};

}  // namespace win32
