// SSE2 (the x86-64 baseline): 16 pixels a step. grey > threshold is a non-zero saturated
// difference; the movemask's bit order is reversed within each byte for PX.
#include <emmintrin.h>

#include "platform/trvrst/detail/Kernels.h"

namespace trvrst::detail {

namespace {

// Moves bit i to bit 7 - i, so 0x03 becomes 0xC0. It is constexpr so that the table below can be
// filled at compile time.
constexpr uint8_t Reverse(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
    return r;
}

struct ReverseTable {
    uint8_t bits[256];
    constexpr ReverseTable() : bits{}
    {
        for (int i = 0; i < 256; ++i)
            bits[i] = Reverse(static_cast<uint8_t>(i));
    }
};
constexpr ReverseTable kReverse;

// Returns one bit per pixel, with pixel 0 in bit 0. The compare marks the unset pixels, so the
// mask is inverted. The inversion also turns on the upper 16 bits, and the final AND clears them;
// otherwise mask >> 8 would index past the 256-entry table and the count of set pixels would be
// too high.
inline unsigned SetMask(const uint8_t* grey, const uint8_t* thresholds)
{
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds));
    const __m128i unset = _mm_cmpeq_epi8(_mm_subs_epu8(g, t), _mm_setzero_si128());
    return ~static_cast<unsigned>(_mm_movemask_epi8(unset)) & 0xFFFF;
}

uint32_t PackedSse2(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                    uint8_t* out)
{
    // The remainder keeps the advance below q, so a single subtraction wraps the phase. With q 10
    // the step is 6, and phase 7 goes to 13 and then 3.
    const uint32_t step = 16 % q;
    uint32_t set = 0;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const unsigned mask = SetMask(grey + i, tileRow + phase);
        // With only pixels 0 and 2 set, the low byte is 0x05 and the table gives 0xA0.
        out[i / 8] = kReverse.bits[mask & 0xFF];
        out[i / 8 + 1] = kReverse.bits[mask >> 8];
        set += static_cast<uint32_t>(__builtin_popcount(mask));
        phase += step;
        if (phase >= q)
            phase -= q;
    }
    return set + PackedTail(grey + i, tileRow, q, phase, count - i, out + i / 8);
}

uint32_t BytesSse2(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                   uint8_t* out)
{
    const uint32_t step = 16 % q;
    uint32_t set = 0;
    size_t i = 0;
    const __m128i ones = _mm_set1_epi8(-1);
    for (; i + 16 <= count; i += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tileRow + phase));
        // The compare alone gives 255 for unset pixels; the XOR turns that into the 255 for set
        // that the output needs.
        const __m128i on = _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(g, t), _mm_setzero_si128()), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), on);
        set += static_cast<uint32_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(on))));
        phase += step;
        if (phase >= q)
            phase -= q;
    }
    return set + BytesTail(grey + i, tileRow, q, phase, count - i, out + i);
}

}  // namespace

KernelSet Sse2Kernels()
{
    return KernelSet{PackedSse2, BytesSse2};
}

}  // namespace trvrst::detail
