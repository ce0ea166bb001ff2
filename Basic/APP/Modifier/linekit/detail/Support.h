// What every codec file shares beside the unit loops: the one place that raises, buffer
// allocation through the shared allocator with its size checks, and per-thread scratch space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Basic/APP/Modifier/linekit/LineKitError.h"

namespace linekit::detail {

[[noreturn]] void Raise(int32_t error, const char* sourceFile, int sourceLine);

#define LINEKIT_RAISE(error) ::linekit::detail::Raise((error), __FILE__, __LINE__)

// A buffer of `units` units from the shared allocator. More units than a uint32_t counts, or
// exhaustion: error 1.
void* AllocateBytes(uint64_t units, size_t unitSize);

template <class T>
T* AllocateUnits(uint64_t units)
{
    return static_cast<T*>(AllocateBytes(units, sizeof(T)));
}

// Frees a buffer of the shared allocator (null is fine).
void FreeUnits(void* buffer) noexcept;

// Makes *buffer hold at least `need` units, replacing it (nothing kept) when it does not. The
// new buffer is allocated before the old one is freed: when memory runs out the caller keeps
// its buffer, used length and capacity, never a freed pointer.
template <class T>
void EnsureExactly(T** buffer, uint32_t* capacity, uint64_t need)
{
    if (*buffer != nullptr && *capacity >= need)
        return;
    T* fresh = AllocateUnits<T>(need);
    FreeUnits(*buffer);
    *buffer = fresh;
    *capacity = uint32_t(need);
}

// Scratch space of at least `bytes` bytes for the length of one call. The first two live at a
// time on a thread reuse blocks kept for that thread (up to a bound), so the hot paths do not
// allocate; more, or larger ones, come from the allocator. Exhaustion: error 1.
class Scratch {
public:
    explicit Scratch(size_t bytes);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    template <class T>
    T* As() const
    {
        return static_cast<T*>(data_);
    }

private:
    void* data_ = nullptr;
    int slot_ = -1;  // the thread's slot in use, or -1 for an owned block
};

}  // namespace linekit::detail
