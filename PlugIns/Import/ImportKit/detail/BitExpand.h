// Expands a bit map, most significant bit first, into one byte per pixel: 0xFF for a set bit,
// 0 for a clear one, eight pixels a table look-up. Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace importkit::detail {

inline void ExpandBitsMsbFirst(const uint8_t* bits, uint8_t* pixels, uint32_t count)
{
    static const std::array<uint64_t, 256> kPatterns = [] {
        std::array<uint64_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            uint8_t bytes[8];
            for (unsigned k = 0; k < 8; ++k)
                bytes[k] = (b >> (7 - k)) & 1 ? 0xFF : 0;
            std::memcpy(&t[b], bytes, 8);
        }
        return t;
    }();
    const uint32_t whole = count / 8;
    for (uint32_t i = 0; i < whole; ++i)
        std::memcpy(pixels + 8 * size_t{i}, &kPatterns[bits[i]], 8);
    for (uint32_t i = whole * 8; i < count; ++i)
        pixels[i] = (bits[i >> 3] >> (7 - (i & 7))) & 1 ? 0xFF : 0;
}

}  // namespace importkit::detail
