// The per-pixel formulas of the kernels in scalar integer form: the blend, the weights, the
// tonal-range weights, luminance and rescale. The scalar rows and the tails of the vector rows
// use them. Every function has internal linkage (static), so that the copies compiled into
// the AVX2 translation unit are never picked for the other paths.
#pragma once

#include <cstdint>

#include "Basic/APP/MathKit/detail/Arith.h"
#include "Basic/APP/MathKit/detail/RowOps.h"

namespace mathkit::detail {

static inline int MinInt(int a, int b)
{
    return a < b ? a : b;
}
static inline int MaxInt(int a, int b)
{
    return a > b ? a : b;
}
static inline int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// trunc(m * o / 255), the usual weight.
static inline int Weigh(int m, int o)
{
    return DivTrunc255(m * o);
}

// d + trunc((t - d) * a / 255).
static inline int BlendValue(int d, int t, int a)
{
    return d + DivTrunc255((t - d) * a);
}

// The weight of an 8-bit mask value m under a weight form (SourceAlpha and ToneL12 are formed
// by the colour rows themselves).
static inline int MaskWeight(Weight w, int m, int o)
{
    switch (w) {
    case Weight::Mask:
        return Weigh(m, o);
    case Weight::MaskInverted:
        return Weigh(255 - m, o);
    case Weight::MaskFlat:
        return m != 0 ? o : 0;
    default:
        return o;
    }
}

// Bytes 0, 1 and 2 of d toward those of t; byte 3 of d stays.
static inline uint32_t BlendColour(uint32_t d, uint32_t t, int a)
{
    uint32_t r = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = BlendValue(static_cast<int>((d >> shift) & 0xFF), static_cast<int>((t >> shift) & 0xFF), a);
        r |= static_cast<uint32_t>(c) << shift;
    }
    return r;
}

// Byte 3 of d toward value; bytes 0 to 2 stay.
static inline uint32_t BlendAlphaByte(uint32_t d, int value, int a)
{
    const int alpha = BlendValue(static_cast<int>(d >> 24), value, a);
    return (d & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
}

// Y = trunc((30 R + 59 G + 11 B) / 100).
static inline int Luminance(uint32_t p)
{
    const int b = static_cast<int>(p & 0xFF);
    const int g = static_cast<int>((p >> 8) & 0xFF);
    const int r = static_cast<int>((p >> 16) & 0xFF);
    return (30 * r + 59 * g + 11 * b) / 100;
}

// The pixel p of luminance y0 rescaled to luminance y1 (0 ... 255): each of red, green and
// blue becomes min(255, c * y1 / y0), or y1 when y0 is 0; alpha stays.
static inline uint32_t Rescale(uint32_t p, int y0, int y1)
{
    uint32_t r = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((p >> shift) & 0xFF);
        const int n = y0 != 0 ? MinInt(255, c * y1 / y0) : y1;
        r |= static_cast<uint32_t>(n) << shift;
    }
    return r;
}

// The summed tone weight of an 8-bit value over the selected ranges. The middle weight of
// 255 alone is -1; the sum is taken as at least 0 so that Darker never lightens and Lighter
// never overflows.
static inline int ToneWeightL08(int v, const ToneArgs& a)
{
    int w = 0;
    if (a.low) w += 255 - MinInt(2 * v, 255);
    if (a.middle) w += v < 128 ? 2 * v : 509 - 2 * v;
    if (a.high) w += 2 * MaxInt(v - 127, 0);
    return MaxInt(w, 0);
}

// The summed tone weight of a 16-bit value (12-bit weights; values above 4095 follow the same
// formulas), at least 0.
static inline int64_t ToneWeightL12(int64_t v, const ToneArgs& a)
{
    int64_t w = 0;
    if (a.low) w += 4095 - (2 * v < 4095 ? 2 * v : 4095);
    if (a.middle) w += v < 2048 ? 2 * v : 8189 - 2 * v;
    if (a.high) w += 2 * (v > 2047 ? v - 2047 : 0);
    return w > 0 ? w : 0;
}

// The summed tone weight of a colour pixel's density v = 255 - Y.
static inline int ToneWeightTRC(int v, const ToneArgs& a)
{
    int w = 0;
    if (a.low) w += 255 - MinInt(2 * v, 255);
    if (a.middle) w += v < 128 ? 2 * v : 255 - MinInt(4 * v - 508, 255);
    if (a.high) w += MinInt(4 * MaxInt(v - 127, 0), 255);
    return w;
}

}  // namespace mathkit::detail
