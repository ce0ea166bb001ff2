// Buffers for the memcpy yardsticks of the benchmarks. glibc's string moves on this processor class
// slow down by an order of magnitude when source and destination sit a few bytes apart modulo
// 4 KiB (a false dependency between the loads and the stores), so a yardstick whose buffers land
// there by chance flatters whatever it is compared with. Every benchmark that times a copy or
// compares with one takes its buffers from here: the destination starts 2 KiB past the source
// modulo 4 KiB, far from both slow cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// The distance, modulo 4 KiB, between a yardstick's source and destination.
inline constexpr uintptr_t kYardstickOffset = 2048;

// A destination of n elements of T that starts kYardstickOffset past `source` modulo 4 KiB.
template <class T>
class YardstickTarget {
public:
    YardstickTarget(size_t n, const void* source) : storage_(n + 4096 / sizeof(T) + 1)
    {
        const uintptr_t want = (reinterpret_cast<uintptr_t>(source) + kYardstickOffset) % 4096;
        const uintptr_t have = reinterpret_cast<uintptr_t>(storage_.data()) % 4096;
        data_ = storage_.data() + ((want + 4096 - have) % 4096) / sizeof(T);
    }
    YardstickTarget(const YardstickTarget&) = delete;
    YardstickTarget& operator=(const YardstickTarget&) = delete;

    T* data() { return data_; }

private:
    std::vector<T> storage_;
    T* data_;
};

// A source of n elements and a destination placed after it as YardstickTarget places it.
template <class T>
class YardstickPair {
public:
    explicit YardstickPair(size_t n) : source_(n), destination_(n, source_.data()) {}

    T* source() { return source_.data(); }
    T* destination() { return destination_.data(); }
    size_t size() const { return source_.size(); }

private:
    std::vector<T> source_;
    YardstickTarget<T> destination_;
};

}  // namespace bench
