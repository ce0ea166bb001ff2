// The one content generator of pixel lines for tests and benchmarks: four kinds of content,
// reproducible from a seed on every platform (its own generator, no library distributions).
//
//   Uniform     every pixel one value
//   Raw         no two neighbours equal
//   DesignLike  runs of geometric length with mean 32 pixels; one segment in eight a literal
//               stretch of 8 or more pixels (no two neighbours equal inside it)
//   Worst       a random mix of one-pixel literals and two-pixel runs
//
// 16-bit values stay within 12 bits, as the framework's 16-bit grey lines hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lines {

enum class LineContent { Uniform, Raw, DesignLike, Worst };

inline constexpr LineContent kAllLineContents[] = {LineContent::Uniform, LineContent::Raw, LineContent::DesignLike,
                                                   LineContent::Worst};

const char* LineContentName(LineContent kind);

template <class T>
std::vector<T> MakeLineContent(LineContent kind, size_t count, uint64_t seed);

// A small reproducible generator (splitmix64).
class LineRandom {
public:
    explicit LineRandom(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, bound) (bound > 0).
    uint64_t Below(uint64_t bound) { return Next() % bound; }

private:
    uint64_t state_;
};

}  // namespace lines
