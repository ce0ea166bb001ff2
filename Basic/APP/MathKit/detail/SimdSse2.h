// The SSE2 instruction set behind the one interface the vector rows are written against
// (VectorRows.inl): 16-byte vectors, with the few operations SSE2 lacks (unsigned 16-bit
// compares, 32-bit min/max, 32-to-16-bit unsigned packing) built from others. Included only by
// the SSE2 rows' translation unit.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mathkit::detail {
namespace {

struct Sse2 {
    using V = __m128i;
    static constexpr size_t kBytes = 16;
    static constexpr bool kHasByteShuffle = false;  // no LookUp256

    static V Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // kBytes / 2 mask bytes widened to 16-bit lanes, in order.
    static V LoadU8ToU16(const uint8_t* p)
    {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    // kBytes / 4 mask bytes widened to 32-bit lanes, in order.
    static V LoadU8ToU32(const uint8_t* p)
    {
        int32_t bits;
        std::memcpy(&bits, p, sizeof bits);
        const V zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
    }
    // kBytes / 4 16-bit values widened to 32-bit lanes, in order.
    static V LoadU16ToU32(const uint16_t* p)
    {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }

    static V Zero() { return _mm_setzero_si128(); }
    static V Set8(int v) { return _mm_set1_epi8(static_cast<char>(v)); }
    static V Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static V Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }

    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static V Select(V mask, V a, V b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }
    static bool IsZero(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF; }

    static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V AddSatU8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SubSatU8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V SubSatU16(V a, V b) { return _mm_subs_epu16(a, b); }

    static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
    static V MaxU8(V a, V b) { return _mm_max_epu8(a, b); }
    static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
    static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
    static V Min32(V a, V b) { return Select(_mm_cmpgt_epi32(a, b), b, a); }
    static V Max32(V a, V b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }

    static V CmpEq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    static V CmpEq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V CmpGt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    static V CmpGtU16(V a, V b)
    {
        const V bias = _mm_set1_epi16(static_cast<short>(0x8000));
        return _mm_cmpgt_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
    }

    static V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }

    static V Srl16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Sll16(V a, int n) { return _mm_slli_epi16(a, n); }
    static V Srl32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V Sra16(V a, int n) { return _mm_srai_epi16(a, n); }
    static V Sra32(V a, int n) { return _mm_srai_epi32(a, n); }
    static V Srl64(V a, int n) { return _mm_srli_epi64(a, n); }

    static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    // 16-bit lanes of 0 ... 255 to bytes (the inverse of UnpackLo8/UnpackHi8 with zero).
    static V PackU16To8(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    // Two vectors of 16-bit lanes loaded from consecutive memory (values 0 ... 255, or 0 and
    // -1 for the signed form) to one vector of bytes in memory order.
    static V PackU16To8InOrder(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V PackS16To8InOrder(V lo, V hi) { return _mm_packs_epi16(lo, hi); }
    // 32-bit lanes of 0 ... 65535 to 16-bit lanes (the inverse of UnpackLo16/UnpackHi16 with zero).
    static V PackU32To16(V lo, V hi)
    {
        const V bias32 = _mm_set1_epi32(0x8000);
        const V packed = _mm_packs_epi32(_mm_sub_epi32(lo, bias32), _mm_sub_epi32(hi, bias32));
        return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000)));
    }

    // 32-bit lanes of 0 ... 32767 to 16-bit lanes, lo's first.
    static V PackS32To16(V lo, V hi) { return _mm_packs_epi32(lo, hi); }
    // Bytes packed from four vectors of 32-bit lanes by PackS32To16 and PackU16To8: already in
    // memory order.
    static V OrderPackedQuarters(V bytes) { return bytes; }

    // Bytes 0, 1 and 2 of each 32-bit pixel of px to 3 consecutive bytes at d (12 bytes).
    static void Store24(uint8_t* d, V px)
    {
        const auto a = static_cast<uint64_t>(_mm_cvtsi128_si64(px));
        const auto b = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(px, 8)));
        const uint64_t lo = (a & 0xFFFFFFu) | ((a >> 8) & 0xFFFFFF000000u) | (b << 48);
        const auto hi = static_cast<uint32_t>(((b >> 16) & 0xFFu) | (((b >> 32) & 0xFFFFFFu) << 8));
        std::memcpy(d, &lo, sizeof lo);
        std::memcpy(d + 8, &hi, sizeof hi);
    }

    // The low bytes of the kBytes / 4 32-bit lanes (values 0 ... 255) to consecutive bytes at d.
    static void StoreU32AsU8(uint8_t* d, V v)
    {
        const V packed = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
        const int32_t bits = _mm_cvtsi128_si32(packed);
        std::memcpy(d, &bits, sizeof bits);
    }

    // 0xFF in each byte lane whose value v has bit v set in the 256-bit map `bits`, else 0.
    // SSE2 has no byte shuffle, so the bits are looked up one by one.
    static V LookUpBits(const uint8_t* bits, V v)
    {
        alignas(16) uint8_t values[kBytes];
        alignas(16) uint8_t flags[kBytes];
        _mm_store_si128(reinterpret_cast<__m128i*>(values), v);
        for (size_t k = 0; k < kBytes; ++k) flags[k] = (bits[values[k] >> 3] >> (values[k] & 7)) & 1 ? 0xFF : 0;
        return _mm_load_si128(reinterpret_cast<const __m128i*>(flags));
    }

    // 30 R + 59 G + 11 B of each 32-bit pixel (blue in byte 0), in 32-bit lanes.
    static V WeighRgb(V px)
    {
        const V byte = _mm_set1_epi32(0xFF);
        const V b = _mm_and_si128(px, byte);
        const V g = _mm_and_si128(_mm_srli_epi32(px, 8), byte);
        const V r = _mm_and_si128(_mm_srli_epi32(px, 16), byte);
        const V rg = _mm_add_epi32(_mm_mullo_epi16(r, _mm_set1_epi32(30)), _mm_mullo_epi16(g, _mm_set1_epi32(59)));
        return _mm_add_epi32(rg, _mm_mullo_epi16(b, _mm_set1_epi32(11)));
    }

    // The reciprocal MulTruncF divides by: 1 / d for 32-bit lanes of 1 ... 255, rounded, then
    // raised by the factor 1 + 2^-21.
    using F = __m128;
    static F ScaledReciprocal(V d)
    {
        return _mm_mul_ps(_mm_div_ps(_mm_set1_ps(1.0f), _mm_cvtepi32_ps(d)), _mm_set1_ps(1.0f + 0x1p-21f));
    }
    // trunc(n / d) for 32-bit lanes with 0 <= n <= 65535, from r = ScaledReciprocal(d): the
    // raised reciprocal lifts quotients that are whole numbers above the product's rounding
    // error and stays below the next whole number for every other quotient (the tests sweep
    // the whole domain).
    static V MulTruncF(V n, F r) { return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), r)); }

    // trunc(n / 65025) for 32-bit lanes with 0 <= n <= 65025 * 256, as a product with the
    // single-precision 1 / 65025 (rounded to nearest): n converts exactly, and the product's
    // rounding never carries a quotient across a whole number there (the tests sweep the whole
    // domain). A multiplication in place of the division, which is many times slower.
    static V DivTrunc65025F(V n)
    {
        return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(n), _mm_set1_ps(1.0f / 65025.0f)));
    }
};

}  // namespace
}  // namespace mathkit::detail
