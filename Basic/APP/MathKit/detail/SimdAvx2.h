// The AVX2 instruction set behind the interface of SimdSse2.h: 32-byte vectors. Unpacks and
// packs work within each 128-bit half, as in SSE2, so an unpack followed by the matching pack
// restores the order; the widening loads give lanes in memory order, which is the order of the
// 32-bit pixels. Included only by the AVX2 rows' translation unit, which is compiled with -mavx2.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace mathkit::detail {
namespace {

struct Avx2 {
    using V = __m256i;
    static constexpr size_t kBytes = 32;
    static constexpr bool kHasByteShuffle = true;

    static V Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static V LoadU8ToU16(const uint8_t* p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static V LoadU8ToU32(const uint8_t* p)
    {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static V LoadU16ToU32(const uint16_t* p)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }

    static V Zero() { return _mm256_setzero_si256(); }
    static V Set8(int v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static V Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static V Set64(uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }

    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    static bool IsZero(V a) { return _mm256_testz_si256(a, a) != 0; }

    static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V AddSatU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SubSatU8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V SubSatU16(V a, V b) { return _mm256_subs_epu16(a, b); }

    static V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    static V MaxU8(V a, V b) { return _mm256_max_epu8(a, b); }
    static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
    static V Min32(V a, V b) { return _mm256_min_epi32(a, b); }
    static V Max32(V a, V b) { return _mm256_max_epi32(a, b); }

    static V CmpEq8(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    static V CmpEq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V CmpGt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V CmpGtU16(V a, V b)
    {
        const V bias = _mm256_set1_epi16(static_cast<short>(0x8000));
        return _mm256_cmpgt_epi16(_mm256_xor_si256(a, bias), _mm256_xor_si256(b, bias));
    }

    static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }

    static V Srl16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Sll16(V a, int n) { return _mm256_slli_epi16(a, n); }
    static V Srl32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V Sra16(V a, int n) { return _mm256_srai_epi16(a, n); }
    static V Sra32(V a, int n) { return _mm256_srai_epi32(a, n); }
    static V Srl64(V a, int n) { return _mm256_srli_epi64(a, n); }

    static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V PackU16To8(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    // The packs interleave the halves of their inputs; the permutation restores memory order.
    static V PackU16To8InOrder(V lo, V hi) { return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8); }
    static V PackS16To8InOrder(V lo, V hi) { return _mm256_permute4x64_epi64(_mm256_packs_epi16(lo, hi), 0xD8); }
    static V PackU32To16(V lo, V hi) { return _mm256_packus_epi32(lo, hi); }
    // 32-bit lanes of 0 ... 32767 to 16-bit lanes, in the order of the packs (each half holds
    // four lanes of lo, then four of hi).
    static V PackS32To16(V lo, V hi) { return _mm256_packs_epi32(lo, hi); }
    // Bytes packed from four vectors of 32-bit lanes by PackS32To16 and PackU16To8 (a with b, c
    // with d, then the two) put in memory order: each half then holds four bytes of every input.
    static V OrderPackedQuarters(V bytes)
    {
        return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }

    // 24 bytes: the low 12 bytes of each half after the shuffle, joined.
    static void Store24(uint8_t* d, V px)
    {
        const V shuffle = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                           8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const V packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(px, shuffle),
                                                     _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(packed, 1));
    }

    static void StoreU32AsU8(uint8_t* d, V v)
    {
        const V bytes = _mm256_packus_epi16(_mm256_packs_epi32(v, v), v);  // each half: its 4 values first
        const V joined = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(joined));
    }

    // Byte v selects map byte v >> 3 (a shuffle in each 16-byte half of the map, the half chosen
    // by bit 7 of v) and within it bit v & 7.
    static V LookUpBits(const uint8_t* bits, V v)
    {
        const V low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bits)));
        const V high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + 16)));
        const V index = _mm256_and_si256(_mm256_srli_epi16(v, 3), _mm256_set1_epi8(0x0F));
        const V byte = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, index), _mm256_shuffle_epi8(high, index), v);
        const V masks = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        const V bit = _mm256_shuffle_epi8(masks, _mm256_and_si256(v, _mm256_set1_epi8(7)));
        return _mm256_cmpeq_epi8(_mm256_and_si256(byte, bit), bit);
    }

    // table[v] for each byte v, from the table's 16 rows of 16 entries (each in both halves),
    // every odd row given as its XOR with the even row before it (LookUpRows). Each pair of rows
    // is looked up at once: the even row shuffled by the low four bits of v, the odd one by an
    // index that keeps them only where bit 4 of v is set (bit 7 set zeroes a shuffled byte), and
    // the two XORed. Bits 5 to 7 then pick the pair in a tree of blends, each blend steered by
    // one bit moved to bit 7.
    static V LookUp256(const V* rows, V v)
    {
        const V low = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
        const V odd = _mm256_or_si256(low, _mm256_andnot_si256(_mm256_slli_epi16(v, 3), _mm256_set1_epi8(-128)));
        V level[8];
        for (int k = 0; k < 8; ++k) {
            level[k] = _mm256_xor_si256(_mm256_shuffle_epi8(rows[2 * k], low), _mm256_shuffle_epi8(rows[2 * k + 1], odd));
        }
        int count = 8;
        for (int bit = 5; bit < 8; ++bit) {
            const V steer = _mm256_slli_epi16(v, 7 - bit);
            for (int k = 0; k < count / 2; ++k) level[k] = _mm256_blendv_epi8(level[2 * k], level[2 * k + 1], steer);
            count /= 2;
        }
        return level[0];
    }

    // The 16 rows LookUp256 reads, from a 256-entry table.
    static void LookUpRows(const uint8_t* table, V* rows)
    {
        for (int k = 0; k < 16; ++k) {
            __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k));
            if (k % 2 == 1) row = _mm_xor_si128(row, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * (k - 1))));
            rows[k] = _mm256_broadcastsi128_si256(row);
        }
    }

    // The 128-bit half `part` of a in both halves.
    static V HalfInBoth(V a, int part)
    {
        return part == 0 ? _mm256_permute4x64_epi64(a, 0x44) : _mm256_permute4x64_epi64(a, 0xEE);
    }
    static V Shuffle8(V a, V index) { return _mm256_shuffle_epi8(a, index); }

    // The byte indices that spread eight 16-bit weights w0 ... w7 (in each half, as HalfInBoth
    // leaves them) over the channel words of eight colour pixels, in the order of UnpackLo8
    // (high false: w0, w1 in the low half, w4, w5 in the high half) or UnpackHi8 (w2, w3 and
    // w6, w7): each pixel's weight on blue, green and red and 0 on alpha, or on alpha alone.
    // With `local`, each half spreads its own w0 ... w3 instead (the weights of its four pixels).
    static V ChannelSpread(bool alphaOnly, bool high, bool local = false)
    {
        alignas(32) int8_t index[32];
        for (int half = 0; half < 2; ++half) {
            for (int pixel = 0; pixel < 2; ++pixel) {
                const int weight = (local ? 0 : 4 * half) + 2 * (high ? 1 : 0) + pixel;
                for (int channel = 0; channel < 4; ++channel) {
                    const bool weighed = alphaOnly ? channel == 3 : channel < 3;
                    int8_t* at = index + 16 * half + 8 * pixel + 2 * channel;
                    at[0] = weighed ? static_cast<int8_t>(2 * weight) : int8_t{-128};
                    at[1] = weighed ? static_cast<int8_t>(2 * weight + 1) : int8_t{-128};
                }
            }
        }
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(index));
    }

    // The alpha bytes of eight colour pixels in 16-bit lanes: those of each half's four pixels
    // in its words 0 ... 3 (the order ChannelSpread's `local` form reads), the other words 0.
    static V AlphaWords(V px)
    {
        const V index = _mm256_setr_epi8(3, -128, 7, -128, 11, -128, 15, -128, -128, -128, -128, -128, -128, -128, -128,
                                         -128, 3, -128, 7, -128, 11, -128, 15, -128, -128, -128, -128, -128, -128,
                                         -128, -128, -128);
        return _mm256_shuffle_epi8(px, index);
    }

    // Byte k of each 32-bit pixel, in 32-bit lanes.
    static V ChannelLanes(V px, int k)
    {
        const char z = -128;
        const auto c = static_cast<char>(k);
        return _mm256_shuffle_epi8(px, _mm256_setr_epi8(c, z, z, z, c + 4, z, z, z, c + 8, z, z, z, c + 12, z, z, z, c, z,
                                                        z, z, c + 4, z, z, z, c + 8, z, z, z, c + 12, z, z, z));
    }

    // Pixels of the channels blue, green, red and alpha given in 32-bit lanes of 0 ... 2^31 - 1,
    // each clipped at 255 by the packs (signed to 16 bits, then unsigned to 8).
    static V JoinChannels(V b, V g, V r, V a)
    {
        // Each half then holds its four pixels' blue bytes, green, red and alpha, in turn.
        const V planes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
        return _mm256_shuffle_epi8(planes, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8,
                                                            12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    }

    // 30 R + 59 G + 11 B: byte products summed in pairs (11 B + 59 G, 30 R + 0 A), then the pairs.
    static V WeighRgb(V px)
    {
        const V pairs = _mm256_maddubs_epi16(px, _mm256_set1_epi32(0x001E3B0B));
        return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
    }

    using F = __m256;
    static F ScaledReciprocal(V d)
    {
        return _mm256_mul_ps(_mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(d)),
                             _mm256_set1_ps(1.0f + 0x1p-21f));
    }
    static V MulTruncF(V n, F r) { return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), r)); }

    static V DivTrunc65025F(V n)
    {
        return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(1.0f / 65025.0f)));
    }
};

}  // namespace
}  // namespace mathkit::detail
