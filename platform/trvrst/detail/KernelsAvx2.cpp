// AVX2: 32 pixels a step. The bytes of each group of eight are reversed before the movemask, so
// that its bits come out in PX order (pixel 0 of a byte in bit 7). Compiled with -mavx2 and
// called only when the processor has AVX2.
#include <immintrin.h>

#include "platform/trvrst/detail/Kernels.h"

namespace trvrst::detail {

namespace {

// Gives 0xFF for each pixel whose grey is above its threshold and 0 for the others. AVX2 compares
// bytes for greater-than only as signed values, so the unsigned test goes through a saturated
// difference: 200 against 127 leaves 73 and is set, while 127 against 127 leaves 0 and stays
// unset.
inline __m256i SetBytes(const uint8_t* grey, const uint8_t* thresholds)
{
    const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grey));
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(thresholds));
    const __m256i unset = _mm256_cmpeq_epi8(_mm256_subs_epu8(g, t), _mm256_setzero_si256());
    return _mm256_xor_si256(unset, _mm256_set1_epi8(-1));
}

uint32_t PackedAvx2(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                    uint8_t* out)
{
    // The shuffle works inside each 128-bit lane, so the same sixteen indices stand twice.
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                             2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    // Being below q, the step takes phase to less than 2q, and one subtraction brings it back.
    // With q 109, phase 90 becomes 122 and then 13; with q 10 the step is 2.
    const uint32_t step = 32 % q;
    uint32_t set = 0;
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i on = SetBytes(grey + i, tileRow + phase);
        const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(on, reverse)));
        out[i / 8] = static_cast<uint8_t>(mask);
        out[i / 8 + 1] = static_cast<uint8_t>(mask >> 8);
        out[i / 8 + 2] = static_cast<uint8_t>(mask >> 16);
        out[i / 8 + 3] = static_cast<uint8_t>(mask >> 24);
        set += static_cast<uint32_t>(__builtin_popcount(mask));
        phase += step;
        if (phase >= q)
            phase -= q;
    }
    // Here i is a multiple of 32, so the tail starts on a whole output byte, and it handles at
    // most 31 pixels.
    return set + PackedTail(grey + i, tileRow, q, phase, count - i, out + i / 8);
}

uint32_t BytesAvx2(const uint8_t* grey, const uint8_t* tileRow, uint32_t q, uint32_t phase, size_t count,
                   uint8_t* out)
{
    const uint32_t step = 32 % q;
    uint32_t set = 0;
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i on = SetBytes(grey + i, tileRow + phase);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), on);
        // The count does not depend on bit order, so no shuffle is needed here.
        set += static_cast<uint32_t>(__builtin_popcount(static_cast<uint32_t>(_mm256_movemask_epi8(on))));
        phase += step;
        if (phase >= q)
            phase -= q;
    }
    return set + BytesTail(grey + i, tileRow, q, phase, count - i, out + i);
}

}  // namespace

KernelSet Avx2Kernels()
{
    return KernelSet{PackedAvx2, BytesAvx2};
}

}  // namespace trvrst::detail
