// The vector forms of the division by 255, applied to whole arrays so that tests can sweep
// their domains: out[i] = floor(in[i] / 255) through the 32-bit-lane form (inputs up to
// 2^24 - 2) and the 16-bit-lane form (every 16-bit input) of one instruction set. n is a
// multiple of 16. The small-divisor forms give out[i] = trunc(n[i] / d) through the reciprocal
// the colour rescale multiplies by (n up to 65535, d 1 ... 255); the 65025 forms give
// out[i] = trunc(in[i] / 65025) through the product Lighter uses (inputs up to 65025 * 256).
// The factor forms give, for a weight a of 0 ... 254, high[i] = the multiply-high of in[i] and
// 257 a + 1 (floor(in[i] * a / 255) for in[i] up to 255) and wide[i] = floor(in[i] * a / 255)
// for every 16-bit input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mktest {

void Div255Lanes32Sse2(const uint32_t* in, uint32_t* out, size_t n);
void Div255Lanes16Sse2(const uint16_t* in, uint16_t* out, size_t n);
void DivSmallLanesSse2(const uint32_t* in, uint32_t d, uint32_t* out, size_t n);
void Div65025LanesSse2(const uint32_t* in, uint32_t* out, size_t n);
void FactorDivLanesSse2(const uint16_t* in, uint16_t a, uint16_t* high, uint16_t* wide, size_t n);
// Only on processors with AVX2.
void Div255Lanes32Avx2(const uint32_t* in, uint32_t* out, size_t n);
void Div255Lanes16Avx2(const uint16_t* in, uint16_t* out, size_t n);
void DivSmallLanesAvx2(const uint32_t* in, uint32_t d, uint32_t* out, size_t n);
void Div65025LanesAvx2(const uint32_t* in, uint32_t* out, size_t n);
void FactorDivLanesAvx2(const uint16_t* in, uint16_t a, uint16_t* high, uint16_t* wide, size_t n);

}  // namespace mktest
