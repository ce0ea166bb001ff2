// The scalar row operations: the scalar path's table, the tails of the vector rows, and the
// code the kernels fall back to where buffers overlap. Each pixel reads its inputs before it
// writes, in the row's order, so overlapping rows give the pixel-by-pixel result. Internal
// linkage throughout (see Pixel.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Basic/APP/MathKit/detail/Pixel.h"
#include "Basic/APP/MathKit/detail/RowOps.h"

namespace mathkit::detail {

// The index of the k-th pixel of a row of n pixels walked in direction kStep (1 or -1).
template <int kStep>
static inline size_t Walk(size_t k, size_t n)
{
    // For n = 5 the reverse walk maps k = 0 to 4 and k = 4 to 0. k must stay below n, or the
    // unsigned subtraction wraps.
    return kStep > 0 ? k : n - 1 - k;
}

static inline void ScalarFill32(uint32_t* d, uint32_t value, size_t n)
{
    for (size_t i = 0; i < n; ++i) d[i] = value;
}

static inline void ScalarKeyCopy(uint32_t* d, const uint32_t* s, uint32_t key, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = s[i];
        // The comparison covers all 32 bits, so a pixel with the key's colour but another top byte
        // is still copied. A match leaves d as it was.
        if (v != key) d[i] = v;
    }
}

static inline void ScalarTo24(uint8_t* d, const uint32_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // Reading the whole pixel first lets a row be packed in place: pixel i is written to bytes
        // 3i to 3i + 2, which never reach the unread pixel at 4i + 4.
        const uint32_t v = s[i];
        d[3 * i] = static_cast<uint8_t>(v);
        d[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        d[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
}

static inline void ScalarShift12To8(uint8_t* d, const uint16_t* s, size_t n)
{
    // 4095 becomes 255. The cast keeps only the low 8 bits, so 4096 wraps to 0 instead of
    // saturating.
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(s[i] >> 4);
}

static inline void ScalarTwoLevel8(uint8_t* d, const uint8_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) d[i] = s[i] != 0 ? 255 : 0;
}

static inline void ScalarTwoLevel16To8(uint8_t* d, const uint16_t* s, size_t n)
{
    // The full 16-bit value is tested before narrowing, so values 1 to 15, which a shift by 4
    // would lose, still become 255.
    for (size_t i = 0; i < n; ++i) d[i] = s[i] != 0 ? 255 : 0;
}

static inline void ScalarTwoLevel16(uint16_t* d, const uint16_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) d[i] = s[i] != 0 ? 4095 : 0;
}

// p = table[p] a 64-bit word at a time: eight look-ups per word for 8-bit rows, four for 16-bit.
template <class T>
static inline void ScalarLutByWords(T* p, const T* table, size_t n)
{
    constexpr size_t kPerWord = sizeof(uint64_t) / sizeof(T);
    constexpr int kBits = 8 * sizeof(T);
    constexpr uint64_t kMask = (uint64_t{1} << kBits) - 1;
    size_t i = 0;
    // Only whole words are taken here. With n = 10 and 8-bit values one word covers pixels 0 to 7
    // and the last loop does 8 and 9.
    for (; i + kPerWord <= n; i += kPerWord) {
        uint64_t v;
        // memcpy allows a row of any alignment and avoids reading T objects through a uint64_t
        // pointer.
        std::memcpy(&v, p + i, sizeof v);
        uint64_t out = 0;
        // Each result goes back to the bit position its index came from, so the byte order of the
        // machine does not matter. The index is not checked: the table needs an entry for every
        // value in the row.
        for (int k = 0; k < 64; k += kBits) out |= static_cast<uint64_t>(table[(v >> k) & kMask]) << k;
        std::memcpy(p + i, &out, sizeof out);
    }
    for (; i < n; ++i) p[i] = table[p[i]];
}

static inline void ScalarLutL08(uint8_t* p, const uint8_t* table, size_t n)
{
    ScalarLutByWords(p, table, n);
}

static inline void ScalarLutL12(uint16_t* p, const uint16_t* table, size_t n)
{
    ScalarLutByWords(p, table, n);
}

// The blend of 8- or 16-bit rows; T is the value type, kFull the two-level value.
template <int kStep, class T, int kFull>
static inline void ScalarBlendValues(T* d, const T* s, T t, const uint8_t* m, Weight w, uint8_t o, bool skipZero,
                                     bool twoLevel, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        const size_t i = Walk<kStep>(k, n);
        const int dv = d[i];
        const int tv = s != nullptr ? s[i] : t;
        // This comes before the two-level step, so a skipped pixel keeps even a partial value. A
        // constant t of 0 skips the whole row.
        if (skipZero && tv == 0) continue;
        // A missing mask counts as 0, which gives weight 0 under Mask but the full opacity under
        // MaskInverted.
        const int a = MaskWeight(w, m != nullptr ? m[i] : 0, o);
        // With d = 100, t = 200 and a = 128, 12800 / 255 truncates to 50 and r is 150. As a is at
        // most 255, r stays between d and t and needs no clamp; 65535 * 255 still fits the
        // division's domain.
        int r = BlendValue(dv, tv, a);
        // This looks at the result, not at the weight: a non-zero d becomes full even where a is
        // 0.
        if (twoLevel && r != 0) r = kFull;
        d[i] = static_cast<T>(r);
    }
}

// The direction is a parameter for rows that overlap. If d starts one element after s, a
// left-to-right walk would overwrite s[i + 1] before reading it; kStep = -1 reads it first.
template <int kStep>
static inline void ScalarBlendL08Dir(uint8_t* d, const uint8_t* s, uint8_t t, const uint8_t* m, Weight w,
                                     uint8_t o, bool skipZero, bool twoLevel, size_t n)
{
    ScalarBlendValues<kStep, uint8_t, 255>(d, s, t, m, w, o, skipZero, twoLevel, n);
}

template <int kStep>
static inline void ScalarBlendL12Dir(uint16_t* d, const uint16_t* s, uint16_t t, const uint8_t* m, Weight w,
                                     uint8_t o, bool skipZero, bool twoLevel, size_t n)
{
    ScalarBlendValues<kStep, uint16_t, 4095>(d, s, t, m, w, o, skipZero, twoLevel, n);
}

template <int kStep>
static inline void ScalarBlendTRCDir(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, Weight w,
                                     uint8_t o, bool alphaOnly, size_t n)
{
    const auto* m8 = static_cast<const uint8_t*>(m);
    // Both pointers view the same mask, and w decides which is read. ToneL12 reads 16-bit elements
    // and has no null check, so it needs a mask.
    const auto* m16 = static_cast<const uint16_t*>(m);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = Walk<kStep>(k, n);
        const uint32_t dv = d[i];
        const uint32_t tv = s != nullptr ? s[i] : t;
        int a;
        if (w == Weight::SourceAlpha) {
            a = Weigh(static_cast<int>(tv >> 24), o);
        } else if (w == Weight::ToneL12) {
            // 4095 >> 4 is 255, the full weight. Larger values are capped there, since a weight
            // above 255 would push the blend past its target.
            a = Weigh(MinInt(m16[i] >> 4, 255), o);
        } else {
            a = MaskWeight(w, m8 != nullptr ? m8[i] : 0, o);
        }
        // The alpha form takes byte 3 of the source as its target, so under SourceAlpha that byte
        // sets both the target and the weight.
        d[i] = alphaOnly ? BlendAlphaByte(dv, static_cast<int>(tv >> 24), a) : BlendColour(dv, tv, a);
    }
}

// The table entries have no direction argument and walk left to right; a right-to-left walk needs
// the Dir form.
static inline void ScalarBlendL08(uint8_t* d, const uint8_t* s, uint8_t t, const uint8_t* m, Weight w, uint8_t o,
                                  bool skipZero, bool twoLevel, size_t n)
{
    ScalarBlendL08Dir<1>(d, s, t, m, w, o, skipZero, twoLevel, n);
}

static inline void ScalarBlendL12(uint16_t* d, const uint16_t* s, uint16_t t, const uint8_t* m, Weight w,
                                  uint8_t o, bool skipZero, bool twoLevel, size_t n)
{
    ScalarBlendL12Dir<1>(d, s, t, m, w, o, skipZero, twoLevel, n);
}

static inline void ScalarBlendTRC(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, Weight w, uint8_t o,
                                  bool alphaOnly, size_t n)
{
    ScalarBlendTRCDir<1>(d, s, t, m, w, o, alphaOnly, n);
}

static inline void ScalarSelectL08(uint8_t* d, const uint8_t* m, uint8_t v, bool inverted, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // The mask acts as a switch: 1 selects as fully as 255, and the value is stored unblended.
        if ((m[i] != 0) != inverted) d[i] = v;
    }
}

static inline void ScalarSelectL12(uint16_t* d, const uint8_t* m, uint16_t v, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (m[i] != 0) d[i] = v;
    }
}

static inline void ScalarApplyAlphaL08(uint8_t* p, const uint8_t* m, uint8_t o, bool twoLevel, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const int v = p[i];
        const int mv = m[i];
        int r;
        if (o == 255) {
            // This shortcut gives what the general branch would for o = 255, with fewer divisions.
            // Two-level here means the mask is on or off; v itself is kept, not made full.
            r = twoLevel ? (mv == 0 ? 0 : v) : DivTrunc255(mv * v);
        } else {
            const int mm = twoLevel ? (mv != 0 ? 255 : 0) : mv;
            // Truncating twice is part of the result: m = 2, o = 254, v = 200 gives weight 1 and
            // then 0, where a single division by 65025 would give 1.
            r = DivTrunc255(v * Weigh(mm, o));
        }
        p[i] = static_cast<uint8_t>(r);
    }
}

static inline void ScalarApplyAlphaL12(uint16_t* p, const uint8_t* m, uint8_t o, size_t n)
{
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(DivTrunc255(p[i] * Weigh(m[i], o)));
}

// PostApplyAlpha keeps its double-precision form: value * mask * (the double nearest 1/255).
static constexpr double kOneBy255 = 1.0 / 255.0;

static inline void ScalarPostAlphaL08(uint8_t* p, const uint8_t* m, size_t n)
{
    // The integer product is formed first and is exact, so only the multiplication by kOneBy255
    // rounds before the cast truncates: 128 * 200 gives 100.39, stored as 100.
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(m[i] * p[i] * kOneBy255);
}

static inline void ScalarPostAlphaL12(uint16_t* p, const uint8_t* m, size_t n)
{
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(m[i] * p[i] * kOneBy255);
}

static inline void ScalarToneL08(uint8_t* p, const uint8_t* m, const ToneArgs& a, size_t n)
{
    const int o = a.opacity;
    for (size_t i = 0; i < n; ++i) {
        const int v = p[i];
        const int mv = m[i];
        // Empty pixels stay empty when darkening, whatever the mask says.
        if (a.darker && v == 0) continue;
        int amount;
        if (AllRanges(a)) {
            amount = o == 255 ? mv : Weigh(mv, o);
        } else {
            const int w = ToneWeightL08(v, a);
            if (o == 255) {
                amount = DivTrunc255(mv * w);
            } else {
                // The two directions scale differently, and every path must reproduce it: mv =
                // 255, o = 128, w = 255 gives 127 by the shift and 128 by the division. The weight
                // can reach 256, and 255 * 255 * 256 is still inside the division's domain.
                amount = a.darker ? (mv * o * w) >> 16 : DivTrunc65025(mv * o * w);
            }
        }
        // A higher value is darker in these rows, so Darker adds.
        p[i] = static_cast<uint8_t>(ClampInt(a.darker ? v + amount : v - amount, 0, 255));
    }
}

static inline void ScalarToneL12(uint16_t* p, const uint8_t* m, const ToneArgs& a, size_t n)
{
    const int64_t o = a.opacity;
    for (size_t i = 0; i < n; ++i) {
        const int64_t v = p[i];
        const int64_t mv = m[i];
        int64_t amount;
        if (AllRanges(a)) {
            amount = o == 255 ? mv : Weigh(static_cast<int>(mv), static_cast<int>(o));
        } else {
            const int64_t w = ToneWeightL12(v, a);
            // The product needs 64 bits: 255 * 4095 * 4095 is already above the int32_t maximum
            // before the opacity is multiplied in.
            amount = o == 255 ? (mv * w * 4095) >> 16 : (mv * o * w * 4095) >> 24;
        }
        int64_t r = a.darker ? v + amount : v - amount;
        // The cap applies even where amount is 0, so an input of 5000 comes out as 4095.
        r = r < 0 ? 0 : (r > 4095 ? 4095 : r);
        p[i] = static_cast<uint16_t>(r);
    }
}

static inline void ScalarToneTRC(uint32_t* p, const uint8_t* m, const ToneArgs& a, size_t n)
{
    const int o = a.opacity;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t px = p[i];
        const int mv = m[i];
        const int y0 = Luminance(px);
        int amount;
        if (AllRanges(a)) {
            amount = o == 255 ? mv : Weigh(mv, o);
        } else {
            // The ranges are defined on density, so luminance is inverted for the weight, while
            // the change itself is applied to luminance and Darker subtracts.
            const int w = ToneWeightTRC(255 - y0, a);
            amount = o == 255 ? DivTrunc255(mv * w) : DivTrunc65025(mv * o * w);
        }
        // No change leaves the pixel as it is: a near-black pixel whose luminance rounds to 0
        // would otherwise turn black or grey under a mask value of 0.
        if (amount == 0) continue;
        const int y1 = a.darker ? MaxInt(y0 - amount, 0) : MinInt(y0 + amount, 255);
        // Scaling all three colours by y1 / y0 keeps their proportions: red 200, green 100, blue
        // 50 has y0 = 124, and y1 = 62 gives 100, 50, 25.
        p[i] = Rescale(px, y0, y1);
    }
}

static inline void ScalarTransferL08(uint8_t* from, uint8_t* to, const uint8_t* b, const TransferArgs& a, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const int s = from[i];
        const int d = to[i];
        const int bv = b[i];
        // The opacity limits what arrives, but the source loses its share by bv alone. With s =
        // 200, bv = 128, opacity 128 and d = 0, t is 64: the target gets 50 and the source drops
        // by 100.
        const int t = Weigh(bv, a.opacity);
        // Protection is looked up by the source value and only stops the source from being
        // reduced; the target still receives the tone.
        const bool kept = a.protect != nullptr && a.protect[s] != 0;
        if (a.moveEvery) {
            if (!a.twoLevel) {
                // An empty source pixel takes part too and pulls the target toward 0, unlike the
                // branch for s != 0 below.
                to[i] = static_cast<uint8_t>(BlendValue(d, s, t));
                if (!kept) from[i] = static_cast<uint8_t>(s - DivTrunc255(s * bv));
            } else if (t != 0 && DivTrunc255(s * t) != 0) {
                to[i] = 255;
                if (!kept) from[i] = 0;
            }
        } else if (!a.twoLevel) {
            if (s != 0) {
                to[i] = static_cast<uint8_t>(BlendValue(d, s, t));
                if (!a.copyOnly && !kept) from[i] = static_cast<uint8_t>(s - DivTrunc255(s * bv));
            } else if (a.clearEmpty && bv != 0) {
                // The target is cleared outright under any non-zero bv, without regard to the
                // opacity.
                to[i] = 0;
            }
        } else if (a.clearEmpty) {
            if (t != 0) {
                // Under the brush the target becomes the on/off state of the source, so it can be
                // cleared as well as set; the last branch can only set it.
                to[i] = s != 0 ? 255 : 0;
                if (!a.copyOnly) from[i] = 0;
            }
        } else if (t != 0 && s != 0) {
            to[i] = 255;
            if (!a.copyOnly && !kept) from[i] = 0;
        }
    }
}

static inline void ScalarTransferL08ToTRC(uint8_t* from, uint32_t* to, const uint8_t* b, uint8_t o, bool copyOnly,
                                          uint32_t colour, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const int s = from[i];
        const uint32_t d = to[i];
        const int bv = b[i];
        const int t = Weigh(bv, o);
        if (copyOnly) {
            // The tone acts as coverage for the given colour, so s = 0 leaves the target
            // unchanged.
            to[i] = BlendColour(d, colour, Weigh(s, t));
        } else {
            // The multiplication repeats one byte in blue, green and red: s = 55 gives 200, or
            // 0xC8C8C8. An empty tone gives white, which is blended in as well.
            const uint32_t grey = static_cast<uint32_t>(255 - s) * 0x010101u;
            to[i] = BlendColour(d, grey, t);
            from[i] = static_cast<uint8_t>(s - DivTrunc255(s * bv));
        }
    }
}

static inline void ScalarTransferTRCToL08(const uint32_t* from, uint8_t* to, const uint8_t* b, uint8_t o,
                                          bool twoLevel, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // White gives 0 and black 255, matching the tone rows, where higher is darker.
        const int g = 255 - Luminance(from[i]);
        const int d = to[i];
        const int t = Weigh(b[i], o);
        if (!twoLevel) {
            to[i] = static_cast<uint8_t>(BlendValue(d, g, t));
        } else if (t != 0 && g > 127) {
            // Only pixels with luminance below 128 set the target; lighter ones leave it alone and
            // never clear it.
            to[i] = 255;
        }
    }
}

}  // namespace mathkit::detail
