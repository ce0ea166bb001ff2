// A 64-bit counter that the processes of one data root share: 8 bytes of a file under run/,
// mapped by each process and changed with atomic operations. It tells other processes cheaply
// that something happened (a registry key was deleted, a file range was locked); it is never
// the only record of anything, so a process that dies mid-way can only make it say too much.
// Unavailable when the file cannot be made or mapped (a read-only data root); users then take
// their slow path. Safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>

namespace win32::detail {

class SharedCounter {
public:
    explicit SharedCounter(const std::filesystem::path& file);
    ~SharedCounter();
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;

    bool Available() const { return word_ != nullptr; }
    // Call only when Available.
    uint64_t Load() const;
    // Does nothing when unavailable.
    void Add(int64_t amount);

private:
    uint64_t* word_ = nullptr;
};

}  // namespace win32::detail
