/*
 * Fills pixel lines from a single seeded generator, so the order of the draws is part of the
 * result: adding or moving one changes the content for a given seed. Values pass through helpers
 * that keep neighbours different where a kind needs it.
 */
#include "testing/lines/LineContent.h"

#include <cmath>

namespace lines {

namespace {

template <class T>
T RandomValue(LineRandom& rng)
{
    if constexpr (sizeof(T) == 2)
        return T(rng.Below(0x1000));
    else
        return T(rng.Next());
}

// A value other than `avoid`.
template <class T>
T OtherValue(LineRandom& rng, T avoid)
{
    T v = RandomValue<T>(rng);
    // A collision is settled by stepping to the next value instead of drawing again. It wraps
    // within the allowed range: 0xFFF becomes 0 for 16 bits, 255 becomes 0 for 8 bits.
    if (v == avoid)
        v = sizeof(T) == 2 ? T((v + 1) & 0xFFF) : T(v + 1);
    return v;
}

// Geometric on {1, 2, ...} with the given mean.
size_t Geometric(LineRandom& rng, double mean)
{
    // Uses the top 53 bits, as many as a double holds exactly; the added half keeps u above zero,
    // so its logarithm is finite.
    const double u = (double(rng.Next() >> 11) + 0.5) * (1.0 / 9007199254740992.0);
    // Inverts the geometric distribution with success chance 1/mean. For mean 8 and u = 0.5 the
    // quotient is about 5.19, which gives 6.
    return 1 + size_t(std::floor(std::log(u) / std::log(1.0 - 1.0 / mean)));
}

}  // namespace

const char* LineContentName(LineContent kind)
{
    switch (kind) {
    case LineContent::Uniform:
        return "uniform";
    case LineContent::Raw:
        return "raw";
    case LineContent::DesignLike:
        return "design";
    case LineContent::Worst:
        return "worst";
    }
    return "?";
}

template <class T>
std::vector<T> MakeLineContent(LineContent kind, size_t count, uint64_t seed)
{
    LineRandom rng(seed * 0x2545F4914F6CDD1Dull + 0x1234567);
    std::vector<T> out;
    out.reserve(count);
    T prev = RandomValue<T>(rng);
    auto push = [&](T v) {
        // Pixels past count are dropped, so a segment may overshoot: with 90 of 100 pixels filled,
        // a run of 20 adds 10.
        if (out.size() < count)
            out.push_back(v);
        prev = v;
    };
    switch (kind) {
    case LineContent::Uniform:
        out.assign(count, RandomValue<T>(rng));
        break;
    case LineContent::Raw:
        while (out.size() < count)
            push(OtherValue(rng, prev));
        break;
    case LineContent::DesignLike:
        while (out.size() < count) {
            if (rng.Below(8) == 0) {
                // The smallest draw is 1, so a literal stretch has at least 8 pixels unless the
                // line ends first.
                const size_t n = 7 + Geometric(rng, 8);
                for (size_t i = 0; i < n; ++i)
                    push(OtherValue(rng, prev));
            } else {
                // Mean 32: at least two pixels, so the stretch is a run of its own.
                const size_t n = 1 + Geometric(rng, 31);
                // Differing from the last pixel keeps this run from merging with the segment
                // before it.
                const T v = OtherValue(rng, prev);
                for (size_t i = 0; i < n; ++i)
                    push(v);
            }
        }
        break;
    case LineContent::Worst:
        while (out.size() < count) {
            const T v = OtherValue(rng, prev);
            push(v);
            if (rng.Below(2) == 0)
                push(v);
        }
        break;
    }
    return out;
}

// The template body is visible only here, so another pixel type needs its own instantiation.
template std::vector<uint8_t> MakeLineContent<uint8_t>(LineContent, size_t, uint64_t);
template std::vector<uint16_t> MakeLineContent<uint16_t>(LineContent, size_t, uint64_t);
template std::vector<uint32_t> MakeLineContent<uint32_t>(LineContent, size_t, uint64_t);

}  // namespace lines
