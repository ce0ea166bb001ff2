// The vector row operations, written once against an instruction-set wrapper S (Sse2 or Avx2)
// and compiled once per wrapper by RowsSse2.cpp and RowsAvx2.cpp, which include the wrapper
// and ScalarRows.h first. Every row works in whole vectors and finishes its tail with the
// scalar row, so it gives the scalar bits for every length.
//
// Arithmetic ranges: 8-bit blends run in 16-bit lanes (|t - d| * a <= 65025, divided by 255
// with a multiply-high); 16-bit blends and the products beyond 16 bits run in
// 32-bit lanes. Colour pixels keep their weight in the low half of a 32-bit lane, with the high
// half 0, so that 16-bit operations act on the low halves alone.

namespace mathkit::detail {
namespace {

// floor(p / 255) in 16-bit lanes for every p of 0 ... 65535: (p * 0x8081) >> 23, whose error
// stays below 1/255 over that range.
template <class S>
typename S::V Div255x16(typename S::V p)
{
    return S::Srl16(S::MulHiU16(p, S::Set16(0x8081)), 7);
}

// floor(p / 255) in 32-bit lanes for 0 <= p <= 2^24 - 2 (two refinement steps, as DivFloor255,
// with p + 1 shared).
template <class S>
typename S::V Div255x32(typename S::V p)
{
    const typename S::V p1 = S::Add32(p, S::Set32(1));
    const typename S::V q = S::Srl32(S::Add32(p1, S::Srl32(p, 8)), 8);
    return S::Srl32(S::Add32(p1, q), 8);
}

// The factor k = 257 a + 1 of 16-bit weights a of 0 ... 254, through which a multiply-high
// divides by 255: k / 65536 exceeds a / 255 by (255 - a) / (255 * 65536), so for x of 0 ... 255
// the multiply-high of x and k, floor(x * k / 65536), is floor(x * a / 255) exactly (x * a / 255
// lies at least 1/255 below the next whole number, the excess below 255 / 65536). Weight 255
// has no such factor (257 * 255 + 1 = 65536): the rows take these forms only at opacities
// below 255, where no weight reaches 255. The same identity with the opacity as the weight
// gives the weight of a mask value: floor(m * o / 255) = MulHiU16(m, Factor255(o)).
inline constexpr int Factor255(int a)
{
    return 257 * a + 1;
}

template <class S>
typename S::V Factors255x16(typename S::V a)
{
    return S::Add16(S::MulLo16(a, S::Set16(257)), S::Set16(1));
}

// Factors of weights held in the low halves of 32-bit lanes (high halves 0 and kept 0).
template <class S>
typename S::V Factors255x32(typename S::V a)
{
    return S::Add32(S::MulLo16(a, S::Set32(257)), S::Set32(1));
}

// floor(x * a / 255) for every 16-bit x, a of 0 ... 254 and k = Factor255(a): the
// multiply-high e = floor(x * k / 65536) is the quotient or one above it (x * k / 65536 exceeds
// x * a / 255 by less than 1), and the remainder x * a - 255 e, within -255 ... 254, tells
// which: its 16-bit form is negative exactly when e is one too large. The exhaustive tests
// sweep every x and a.
template <class S>
typename S::V MulDiv255Wide(typename S::V x, typename S::V a, typename S::V k)
{
    const typename S::V e = S::MulHiU16(x, k);
    const typename S::V rest = S::Sub16(S::MulLo16(x, a), S::Sub16(S::Sll16(e, 8), e));
    return S::Add16(e, S::Sra16(rest, 15));
}

// d + trunc((t - d) * a / 255) in 16-bit lanes with t, d and a in 0 ... 255: the magnitude is
// divided, the sign put back.
template <class S>
typename S::V Blend16(typename S::V t, typename S::V d, typename S::V a)
{
    const typename S::V neg = S::CmpGt16(d, t);
    const typename S::V diff = S::Sub16(S::Xor(S::Sub16(t, d), neg), neg);
    const typename S::V q = Div255x16<S>(S::MulLo16(diff, a));
    return S::Add16(d, S::Sub16(S::Xor(q, neg), neg));
}

// d + trunc((t - d) * a / 255) for vectors of bytes, with the weights of the low and high halves
// (the order of UnpackLo8/UnpackHi8) in 16-bit lanes: the magnitude |t - d| is formed in bytes,
// widened, weighed and divided, and added to or taken from d as t lies above or below it.
template <class S>
typename S::V Blend8(typename S::V t, typename S::V d, typename S::V alo, typename S::V ahi)
{
    using V = typename S::V;
    const V zero = S::Zero();
    const V high = S::MaxU8(t, d);
    const V diff = S::SubSatU8(high, S::MinU8(t, d));
    const V up = S::CmpEq8(high, t);
    const V qlo = Div255x16<S>(S::MulLo16(S::UnpackLo8(diff, zero), alo));
    const V qhi = Div255x16<S>(S::MulLo16(S::UnpackHi8(diff, zero), ahi));
    const V q = S::PackU16To8(qlo, qhi);
    return S::Select(up, S::Add8(d, q), S::SubSatU8(d, q));
}

// Blend8 for weights below 255, given as their factors (Factors255x16): the magnitude's
// quotient is one multiply-high.
template <class S>
typename S::V Blend8Factors(typename S::V t, typename S::V d, typename S::V klo, typename S::V khi)
{
    using V = typename S::V;
    const V zero = S::Zero();
    const V high = S::MaxU8(t, d);
    const V diff = S::SubSatU8(high, S::MinU8(t, d));
    const V up = S::CmpEq8(high, t);
    const V q = S::PackU16To8(S::MulHiU16(S::UnpackLo8(diff, zero), klo), S::MulHiU16(S::UnpackHi8(diff, zero), khi));
    return S::Select(up, S::Add8(d, q), S::SubSatU8(d, q));
}

// The full 32-bit products of two vectors of 16-bit lanes, as two vectors of 32-bit lanes
// (the order of UnpackLo16/UnpackHi16).
template <class S>
void Mul16To32(typename S::V a, typename S::V b, typename S::V& lo, typename S::V& hi)
{
    const typename S::V pl = S::MulLo16(a, b);
    const typename S::V ph = S::MulHiU16(a, b);
    lo = S::UnpackLo16(pl, ph);
    hi = S::UnpackHi16(pl, ph);
}

// ---- Fills, copies, conversions ----

template <class S>
void VFill32(uint32_t* d, uint32_t value, size_t n)
{
    constexpr size_t kN = S::kBytes / 4;
    const typename S::V v = S::Set32(value);
    size_t i = 0;
    for (; i + 4 * kN <= n; i += 4 * kN) {
        S::Store(d + i, v);
        S::Store(d + i + kN, v);
        S::Store(d + i + 2 * kN, v);
        S::Store(d + i + 3 * kN, v);
    }
    for (; i + kN <= n; i += kN) S::Store(d + i, v);
    ScalarFill32(d + i, value, n - i);
}

template <class S>
void VKeyCopy(uint32_t* d, const uint32_t* s, uint32_t key, size_t n)
{
    constexpr size_t kN = S::kBytes / 4;
    const typename S::V k = S::Set32(key);
    size_t i = 0;
    for (; i + kN <= n; i += kN) {
        const typename S::V sv = S::Load(s + i);
        const typename S::V dv = S::Load(d + i);
        S::Store(d + i, S::Select(S::CmpEq32(sv, k), dv, sv));
    }
    ScalarKeyCopy(d + i, s + i, key, n - i);
}

template <class S>
void VTo24(uint8_t* d, const uint32_t* s, size_t n)
{
    constexpr size_t kN = S::kBytes / 4;
    size_t i = 0;
    for (; i + kN <= n; i += kN) S::Store24(d + 3 * i, S::Load(s + i));
    ScalarTo24(d + 3 * i, s + i, n - i);
}

template <class S>
void VShift12To8(uint8_t* d, const uint16_t* s, size_t n)
{
    constexpr size_t kN = S::kBytes;
    const typename S::V low = S::Set16(0xFF);
    size_t i = 0;
    for (; i + kN <= n; i += kN) {
        const typename S::V lo = S::And(S::Srl16(S::Load(s + i), 4), low);
        const typename S::V hi = S::And(S::Srl16(S::Load(s + i + kN / 2), 4), low);
        S::Store(d + i, S::PackU16To8InOrder(lo, hi));
    }
    ScalarShift12To8(d + i, s + i, n - i);
}

template <class S>
void VTwoLevel8(uint8_t* d, const uint8_t* s, size_t n)
{
    constexpr size_t kN = S::kBytes;
    const typename S::V full = S::Set8(0xFF);
    size_t i = 0;
    for (; i + kN <= n; i += kN) S::Store(d + i, S::AndNot(S::CmpEq8(S::Load(s + i), S::Zero()), full));
    ScalarTwoLevel8(d + i, s + i, n - i);
}

template <class S>
void VTwoLevel16To8(uint8_t* d, const uint16_t* s, size_t n)
{
    constexpr size_t kN = S::kBytes;
    const typename S::V zero = S::Zero();
    size_t i = 0;
    for (; i + kN <= n; i += kN) {
        const typename S::V lo = S::CmpEq16(S::Load(s + i), zero);
        const typename S::V hi = S::CmpEq16(S::Load(s + i + kN / 2), zero);
        S::Store(d + i, S::AndNot(S::PackS16To8InOrder(lo, hi), S::Set8(0xFF)));
    }
    ScalarTwoLevel16To8(d + i, s + i, n - i);
}

template <class S>
void VTwoLevel16(uint16_t* d, const uint16_t* s, size_t n)
{
    constexpr size_t kN = S::kBytes / 2;
    const typename S::V full = S::Set16(4095);
    size_t i = 0;
    for (; i + kN <= n; i += kN) S::Store(d + i, S::AndNot(S::CmpEq16(S::Load(s + i), S::Zero()), full));
    ScalarTwoLevel16(d + i, s + i, n - i);
}

// Sixteen byte shuffles a vector (LookUp256). On the processors measured this runs at the cost of
// those shuffles alone (the benchmark's "LUT shuffles" floor): AVX2 has no wider byte table, the
// sixteen rows do not all fit the sixteen vector registers, and a row that mixes in scalar
// look-ups of a further 16 bytes a step ran slower, its loads competing with the rows' reloads.
template <class S>
void VLutL08(uint8_t* p, const uint8_t* table, size_t n)
{
    if constexpr (S::kHasByteShuffle) {
        using V = typename S::V;
        constexpr size_t kN = S::kBytes;
        V rows[16];
        S::LookUpRows(table, rows);
        size_t i = 0;
        for (; i + kN <= n; i += kN) S::Store(p + i, S::LookUp256(rows, S::Load(p + i)));
        ScalarLutL08(p + i, table, n - i);
    } else {
        ScalarLutL08(p, table, n);
    }
}

// Eight look-ups a step, the indices split from two 64-bit words and the entries gathered into
// 16-bit vector lanes by inserts, which leaves the shifts and ors of the word-at-a-time scalar
// row to the vector units; on the processors measured this runs faster than that row, than
// entries joined in pairs in general registers and inserted as 32-bit words, and than AVX2
// gathers, which read 32 bits per entry and are slow on some of them (about half the speed of
// this row on the line set).
template <class S>
void VLutL12(uint16_t* p, const uint16_t* table, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t lo;
        uint64_t hi;
        std::memcpy(&lo, p + i, sizeof lo);
        std::memcpy(&hi, p + i + 4, sizeof hi);
        __m128i a = _mm_cvtsi32_si128(table[lo & 0xFFFF]);
        __m128i b = _mm_cvtsi32_si128(table[hi & 0xFFFF]);
        a = _mm_insert_epi16(a, table[(lo >> 16) & 0xFFFF], 1);
        b = _mm_insert_epi16(b, table[(hi >> 16) & 0xFFFF], 1);
        a = _mm_insert_epi16(a, table[(lo >> 32) & 0xFFFF], 2);
        b = _mm_insert_epi16(b, table[(hi >> 32) & 0xFFFF], 2);
        a = _mm_insert_epi16(a, table[lo >> 48], 3);
        b = _mm_insert_epi16(b, table[hi >> 48], 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_unpacklo_epi64(a, b));
    }
    ScalarLutL12(p + i, table, n - i);
}

// ---- Blends ----

// The 16-bit weights of 8-bit mask lanes (already widened) under a weight form; at opacity 255
// (opaque) the weight of a mask value is the value itself.
template <class S, Weight kW>
typename S::V MaskWeights16(typename S::V m16, typename S::V o16, bool opaque)
{
    if constexpr (kW == Weight::MaskInverted) m16 = S::Xor(m16, S::Set16(255));
    if constexpr (kW == Weight::MaskFlat) {
        return S::AndNot(S::CmpEq16(m16, S::Zero()), o16);
    } else {
        return opaque ? m16 : Div255x16<S>(S::MulLo16(m16, o16));
    }
}

// The weights a and their factors k of 8-bit mask lanes (already widened) at an opacity below
// 255, ko = Factor255(o).
template <class S, Weight kW>
void MaskFactors16(typename S::V m16, typename S::V o16, typename S::V ko, typename S::V& a, typename S::V& k)
{
    if constexpr (kW == Weight::MaskInverted) m16 = S::Xor(m16, S::Set16(255));
    if constexpr (kW == Weight::MaskFlat) {
        const typename S::V set = S::CmpEq16(m16, S::Zero());
        a = S::AndNot(set, o16);
        k = S::AndNot(set, ko);  // weight 0 takes factor 0, which gives the same quotients, 0
    } else {
        a = S::MulHiU16(m16, ko);
        k = Factors255x16<S>(a);
    }
}

// The vector loop at opacities below 255, with factors in place of weights.
template <class S, bool kSrc, Weight kW>
void VBlendL08FactorLoop(uint8_t* d, const uint8_t* s, uint8_t t, const uint8_t* m, uint8_t o, bool skipZero,
                         bool twoLevel, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes;
    const V zero = S::Zero();
    const V full = S::Set8(0xFF);
    const V o16 = S::Set16(o);
    const V ko = S::Set16(Factor255(o));
    const V tv = S::Set8(t);
    for (; i + kN <= n; i += kN) {
        const V dv = S::Load(d + i);
        V sv = tv;
        if constexpr (kSrc) sv = S::Load(s + i);
        V klo = ko;
        V khi = ko;
        if constexpr (kW != Weight::Opacity) {
            // An inverted mask is inverted once in bytes, not in each half's 16-bit lanes.
            constexpr Weight kForm = kW == Weight::MaskInverted ? Weight::Mask : kW;
            V mv = S::Load(m + i);
            if constexpr (kW == Weight::MaskInverted) mv = S::Xor(mv, full);
            V a;
            MaskFactors16<S, kForm>(S::UnpackLo8(mv, zero), o16, ko, a, klo);
            MaskFactors16<S, kForm>(S::UnpackHi8(mv, zero), o16, ko, a, khi);
        }
        V r;
        if (twoLevel) {
            // Below weight 255 a blend ends at 0 only where d is 0 and trunc(s * a / 255) is 0:
            // toward a lower s it stays above s, toward a higher one at or above d. So the full
            // blend is not needed, only that quotient.
            const V q = S::PackU16To8(S::MulHiU16(S::UnpackLo8(sv, zero), klo), S::MulHiU16(S::UnpackHi8(sv, zero), khi));
            r = S::AndNot(S::CmpEq8(S::Or(q, dv), zero), full);
        } else {
            r = Blend8Factors<S>(sv, dv, klo, khi);
        }
        if (skipZero) r = S::Select(S::CmpEq8(sv, zero), dv, r);
        S::Store(d + i, r);
    }
}

template <class S, bool kSrc, Weight kW>
void VBlendL08Loop(uint8_t* d, const uint8_t* s, uint8_t t, const uint8_t* m, uint8_t o, bool skipZero,
                   bool twoLevel, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes;
    const V zero = S::Zero();
    const V full = S::Set8(0xFF);
    const V o16 = S::Set16(o);
    const V tv = S::Set8(t);
    const bool opaque = o == 255;
    for (; i + kN <= n; i += kN) {
        const V dv = S::Load(d + i);
        V sv = tv;
        if constexpr (kSrc) sv = S::Load(s + i);
        V alo = o16;
        V ahi = o16;
        if constexpr (kW != Weight::Opacity) {
            constexpr Weight kForm = kW == Weight::MaskInverted ? Weight::Mask : kW;
            V mv = S::Load(m + i);
            if constexpr (kW == Weight::MaskInverted) mv = S::Xor(mv, full);
            alo = MaskWeights16<S, kForm>(S::UnpackLo8(mv, zero), o16, opaque);
            ahi = MaskWeights16<S, kForm>(S::UnpackHi8(mv, zero), o16, opaque);
        }
        V r = Blend8<S>(sv, dv, alo, ahi);
        if (twoLevel) r = S::AndNot(S::CmpEq8(r, zero), full);
        if (skipZero) r = S::Select(S::CmpEq8(sv, zero), dv, r);
        S::Store(d + i, r);
    }
}

// Runs the vector loop of one weight form, with or without a source row.
template <class S, Weight kW>
void VBlendL08Form(uint8_t* d, const uint8_t* s, uint8_t t, const uint8_t* m, uint8_t o, bool skipZero,
                   bool twoLevel, size_t n, size_t& i)
{
    if (o != 255) {
        if (s != nullptr) VBlendL08FactorLoop<S, true, kW>(d, s, t, m, o, skipZero, twoLevel, n, i);
        else VBlendL08FactorLoop<S, false, kW>(d, s, t, m, o, skipZero, twoLevel, n, i);
    } else if (s != nullptr) {
        VBlendL08Loop<S, true, kW>(d, s, t, m, o, skipZero, twoLevel, n, i);
    } else {
        VBlendL08Loop<S, false, kW>(d, s, t, m, o, skipZero, twoLevel, n, i);
    }
}

template <class S>
void VBlendL08(uint8_t* d, const uint8_t* s, uint8_t t, const uint8_t* m, Weight w, uint8_t o, bool skipZero,
               bool twoLevel, size_t n)
{
    if (o == 0 && !twoLevel) return;  // every weight is 0: nothing changes
    size_t i = 0;
    switch (w) {
    case Weight::Mask:
        VBlendL08Form<S, Weight::Mask>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    case Weight::MaskInverted:
        VBlendL08Form<S, Weight::MaskInverted>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    case Weight::MaskFlat:
        VBlendL08Form<S, Weight::MaskFlat>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    case Weight::Opacity:
        VBlendL08Form<S, Weight::Opacity>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    default:
        break;
    }
    ScalarBlendL08(d + i, s != nullptr ? s + i : nullptr, t, m != nullptr ? m + i : nullptr, w, o, skipZero,
                   twoLevel, n - i);
}

// kFactors: the opacity is below 255, and the quotients come from MulDiv255Wide in 16-bit
// lanes instead of 32-bit products divided in 32-bit lanes.
template <class S, bool kSrc, Weight kW, bool kFactors>
void VBlendL12Loop(uint16_t* d, const uint16_t* s, uint16_t t, const uint8_t* m, uint8_t o, bool skipZero,
                   bool twoLevel, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 2;
    const V zero = S::Zero();
    const V full = S::Set16(4095);
    const V o16 = S::Set16(o);
    const V ko = S::Set16(Factor255(o));
    const V tv = S::Set16(t);
    for (; i + kN <= n; i += kN) {
        const V dv = S::Load(d + i);
        V sv = tv;
        if constexpr (kSrc) sv = S::Load(s + i);
        if constexpr (kFactors) {
            if (twoLevel) {
                // As in the 8-bit rows: below weight 255 a blend ends at 0 only where d is 0 and
                // trunc(s * a / 255) is 0, and that quotient is 0 exactly when it is for
                // min(s, 255), whose quotient is one multiply-high by the factor.
                V k = ko;
                if constexpr (kW != Weight::Opacity) {
                    V a;
                    MaskFactors16<S, kW>(S::LoadU8ToU16(m + i), o16, ko, a, k);
                }
                const V low = S::Sub16(sv, S::SubSatU16(sv, S::Set16(255)));
                V r = S::AndNot(S::CmpEq16(S::Or(S::MulHiU16(low, k), dv), zero), full);
                if (skipZero) r = S::Select(S::CmpEq16(sv, zero), dv, r);
                S::Store(d + i, r);
                continue;
            }
        }
        // |s - d| from the two saturated differences, one of them 0; `down` where s <= d.
        const V above = S::SubSatU16(sv, dv);
        const V below = S::SubSatU16(dv, sv);
        const V diff = S::Or(above, below);
        const V down = S::CmpEq16(above, zero);
        V q;
        if constexpr (kFactors) {
            V a = o16;
            V k = ko;
            if constexpr (kW != Weight::Opacity) MaskFactors16<S, kW>(S::LoadU8ToU16(m + i), o16, ko, a, k);
            q = MulDiv255Wide<S>(diff, a, k);
        } else {
            V a = o16;
            if constexpr (kW != Weight::Opacity) a = MaskWeights16<S, kW>(S::LoadU8ToU16(m + i), o16, o == 255);
            V plo;
            V phi;
            Mul16To32<S>(diff, a, plo, phi);
            q = S::PackU32To16(Div255x32<S>(plo), Div255x32<S>(phi));
        }
        V r = S::Add16(dv, S::Sub16(S::Xor(q, down), down));
        if (twoLevel) r = S::AndNot(S::CmpEq16(r, zero), full);
        if (skipZero) r = S::Select(S::CmpEq16(sv, zero), dv, r);
        S::Store(d + i, r);
    }
}

template <class S, Weight kW>
void VBlendL12Form(uint16_t* d, const uint16_t* s, uint16_t t, const uint8_t* m, uint8_t o, bool skipZero,
                   bool twoLevel, size_t n, size_t& i)
{
    if (o != 255) {
        if (s != nullptr) VBlendL12Loop<S, true, kW, true>(d, s, t, m, o, skipZero, twoLevel, n, i);
        else VBlendL12Loop<S, false, kW, true>(d, s, t, m, o, skipZero, twoLevel, n, i);
    } else if (s != nullptr) {
        VBlendL12Loop<S, true, kW, false>(d, s, t, m, o, skipZero, twoLevel, n, i);
    } else {
        VBlendL12Loop<S, false, kW, false>(d, s, t, m, o, skipZero, twoLevel, n, i);
    }
}

template <class S>
void VBlendL12(uint16_t* d, const uint16_t* s, uint16_t t, const uint8_t* m, Weight w, uint8_t o, bool skipZero,
               bool twoLevel, size_t n)
{
    if (o == 0 && !twoLevel) return;  // every weight is 0: nothing changes
    size_t i = 0;
    switch (w) {
    case Weight::Mask:
        VBlendL12Form<S, Weight::Mask>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    case Weight::MaskInverted:
        VBlendL12Form<S, Weight::MaskInverted>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    case Weight::MaskFlat:
        VBlendL12Form<S, Weight::MaskFlat>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    case Weight::Opacity:
        VBlendL12Form<S, Weight::Opacity>(d, s, t, m, o, skipZero, twoLevel, n, i);
        break;
    default:
        break;
    }
    ScalarBlendL12(d + i, s != nullptr ? s + i : nullptr, t, m != nullptr ? m + i : nullptr, w, o, skipZero,
                   twoLevel, n - i);
}

// kFactors: the opacity is below 255, and the weights are carried as their factors.
template <class S, bool kSrc, Weight kW, bool kFactors>
void VBlendTRCLoop(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, uint8_t o, bool alphaOnly, size_t n,
                   size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 4;
    const V zero = S::Zero();
    const V o32 = S::Set32(o);
    const V tv = S::Set32(t);
    // Weights act on blue, green and red, or on alpha alone.
    const V channels = S::Set64(alphaOnly ? 0xFFFF000000000000u : 0x0000FFFFFFFFFFFFu);
    const auto* m8 = static_cast<const uint8_t*>(m);
    const auto* m16 = static_cast<const uint16_t*>(m);
    for (; i + kN <= n; i += kN) {
        const V dv = S::Load(d + i);
        V sv = tv;
        if constexpr (kSrc) sv = S::Load(s + i);
        if constexpr (kFactors) {
            V k = S::Set32(Factor255(o));
            if constexpr (kW == Weight::SourceAlpha) {
                k = Factors255x32<S>(S::MulHiU16(S::Srl32(sv, 24), k));
            } else if constexpr (kW == Weight::ToneL12) {
                k = Factors255x32<S>(S::MulHiU16(S::Min16(S::Srl32(S::LoadU16ToU32(m16 + i), 4), S::Set32(255)), k));
            } else if constexpr (kW == Weight::MaskFlat) {
                k = S::AndNot(S::CmpEq32(S::LoadU8ToU32(m8 + i), zero), k);
            } else if constexpr (kW != Weight::Opacity) {
                V mv = S::LoadU8ToU32(m8 + i);
                if constexpr (kW == Weight::MaskInverted) mv = S::Xor(mv, S::Set32(255));
                k = Factors255x32<S>(S::MulHiU16(mv, k));
            }
            const V pair = S::Or(k, S::Sll32(k, 16));
            const V klo = S::And(S::UnpackLo32(pair, pair), channels);
            const V khi = S::And(S::UnpackHi32(pair, pair), channels);
            S::Store(d + i, Blend8Factors<S>(sv, dv, klo, khi));
        } else {
            V a = o32;
            if constexpr (kW == Weight::SourceAlpha) {
                a = Div255x16<S>(S::MulLo16(S::Srl32(sv, 24), o32));
            } else if constexpr (kW == Weight::ToneL12) {
                const V v = S::Min16(S::Srl32(S::LoadU16ToU32(m16 + i), 4), S::Set32(255));
                a = Div255x16<S>(S::MulLo16(v, o32));
            } else if constexpr (kW != Weight::Opacity) {
                V mv = S::LoadU8ToU32(m8 + i);
                if constexpr (kW == Weight::MaskInverted) mv = S::Xor(mv, S::Set32(255));
                if constexpr (kW == Weight::MaskFlat) {
                    a = S::AndNot(S::CmpEq32(mv, zero), o32);
                } else {
                    a = o == 255 ? mv : Div255x16<S>(S::MulLo16(mv, o32));
                }
            }
            const V pair = S::Or(a, S::Sll32(a, 16));
            const V wlo = S::And(S::UnpackLo32(pair, pair), channels);
            const V whi = S::And(S::UnpackHi32(pair, pair), channels);
            S::Store(d + i, Blend8<S>(sv, dv, wlo, whi));
        }
    }
}

// Colour rows with weights from a mask, two vectors of pixels a step, for instruction sets
// with byte shuffles: the weights of 2 kN pixels are formed once in 16-bit lanes and spread
// over the channels by shuffles, in place of forming them per vector in 32-bit lanes and
// pairing them there.
template <class S, bool kSrc, Weight kW, bool kFactors>
void VBlendTRCSpreadLoop(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, uint8_t o, bool alphaOnly,
                         size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 4;
    const V o16 = S::Set16(o);
    const V ko = S::Set16(Factor255(o));
    const V tv = S::Set32(t);
    const V spreadLo = S::ChannelSpread(alphaOnly, false);
    const V spreadHi = S::ChannelSpread(alphaOnly, true);
    const auto* m8 = static_cast<const uint8_t*>(m);
    const auto* m16 = static_cast<const uint16_t*>(m);
    for (; i + 2 * kN <= n; i += 2 * kN) {
        V a;  // the weights of the 2 kN pixels (or their factors), in memory order
        if constexpr (kFactors) {
            if constexpr (kW == Weight::ToneL12) {
                a = Factors255x16<S>(S::MulHiU16(S::Min16(S::Srl16(S::Load(m16 + i), 4), S::Set16(255)), ko));
            } else {
                V weights;
                MaskFactors16<S, kW>(S::LoadU8ToU16(m8 + i), o16, ko, weights, a);
            }
        } else if constexpr (kW == Weight::ToneL12) {
            a = Div255x16<S>(S::MulLo16(S::Min16(S::Srl16(S::Load(m16 + i), 4), S::Set16(255)), o16));
        } else {
            a = MaskWeights16<S, kW>(S::LoadU8ToU16(m8 + i), o16, o == 255);
        }
        for (size_t part = 0; part < 2; ++part) {
            uint32_t* dp = d + i + part * kN;
            V sv = tv;
            if constexpr (kSrc) sv = S::Load(s + i + part * kN);
            const V ap = S::HalfInBoth(a, static_cast<int>(part));
            const V lo = S::Shuffle8(ap, spreadLo);
            const V hi = S::Shuffle8(ap, spreadHi);
            S::Store(dp, kFactors ? Blend8Factors<S>(sv, S::Load(dp), lo, hi) : Blend8<S>(sv, S::Load(dp), lo, hi));
        }
    }
}

// The source-alpha blend of colour rows for instruction sets with byte shuffles: each
// vector's alpha bytes are weighed in 16-bit lanes and spread over the channels by shuffles.
template <class S, bool kFactors>
void VBlendTRCAlphaSpreadLoop(uint32_t* d, const uint32_t* s, uint8_t o, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 4;
    const V o16 = S::Set16(o);
    const V ko = S::Set16(Factor255(o));
    const V spreadLo = S::ChannelSpread(false, false, true);
    const V spreadHi = S::ChannelSpread(false, true, true);
    for (; i + kN <= n; i += kN) {
        const V sv = S::Load(s + i);
        if constexpr (kFactors) {
            const V k = Factors255x16<S>(S::MulHiU16(S::AlphaWords(sv), ko));
            S::Store(d + i, Blend8Factors<S>(sv, S::Load(d + i), S::Shuffle8(k, spreadLo), S::Shuffle8(k, spreadHi)));
        } else {
            const V a = Div255x16<S>(S::MulLo16(S::AlphaWords(sv), o16));
            S::Store(d + i, Blend8<S>(sv, S::Load(d + i), S::Shuffle8(a, spreadLo), S::Shuffle8(a, spreadHi)));
        }
    }
}

template <class S, Weight kW, bool kFactors>
void VBlendTRCFormAt(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, uint8_t o, bool alphaOnly, size_t n,
                     size_t& i)
{
    if constexpr (S::kHasByteShuffle && (kW == Weight::Mask || kW == Weight::MaskInverted ||
                                         kW == Weight::MaskFlat || kW == Weight::ToneL12)) {
        if (s != nullptr) VBlendTRCSpreadLoop<S, true, kW, kFactors>(d, s, t, m, o, alphaOnly, n, i);
        else VBlendTRCSpreadLoop<S, false, kW, kFactors>(d, s, t, m, o, alphaOnly, n, i);
    }
    if constexpr (S::kHasByteShuffle && kW == Weight::SourceAlpha) {
        if (s != nullptr && !alphaOnly) VBlendTRCAlphaSpreadLoop<S, kFactors>(d, s, o, n, i);
    }
    if (s != nullptr) VBlendTRCLoop<S, true, kW, kFactors>(d, s, t, m, o, alphaOnly, n, i);
    else if constexpr (kW != Weight::SourceAlpha) VBlendTRCLoop<S, false, kW, kFactors>(d, s, t, m, o, alphaOnly, n, i);
}

// Opacities below 255 carry the weights as their factors (Factor255).
template <class S, Weight kW>
void VBlendTRCForm(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, uint8_t o, bool alphaOnly, size_t n,
                   size_t& i)
{
    if (o != 255) VBlendTRCFormAt<S, kW, true>(d, s, t, m, o, alphaOnly, n, i);
    else VBlendTRCFormAt<S, kW, false>(d, s, t, m, o, alphaOnly, n, i);
}

template <class S>
void VBlendTRC(uint32_t* d, const uint32_t* s, uint32_t t, const void* m, Weight w, uint8_t o, bool alphaOnly,
               size_t n)
{
    if (o == 0) return;  // every weight is 0: nothing changes
    size_t i = 0;
    switch (w) {
    case Weight::Mask:
        VBlendTRCForm<S, Weight::Mask>(d, s, t, m, o, alphaOnly, n, i);
        break;
    case Weight::MaskInverted:
        VBlendTRCForm<S, Weight::MaskInverted>(d, s, t, m, o, alphaOnly, n, i);
        break;
    case Weight::MaskFlat:
        VBlendTRCForm<S, Weight::MaskFlat>(d, s, t, m, o, alphaOnly, n, i);
        break;
    case Weight::Opacity:
        VBlendTRCForm<S, Weight::Opacity>(d, s, t, m, o, alphaOnly, n, i);
        break;
    case Weight::SourceAlpha:
        VBlendTRCForm<S, Weight::SourceAlpha>(d, s, t, m, o, alphaOnly, n, i);
        break;
    case Weight::ToneL12:
        VBlendTRCForm<S, Weight::ToneL12>(d, s, t, m, o, alphaOnly, n, i);
        break;
    }
    const void* mt = nullptr;
    if (m != nullptr) {
        mt = w == Weight::ToneL12 ? static_cast<const void*>(static_cast<const uint16_t*>(m) + i)
                                  : static_cast<const void*>(static_cast<const uint8_t*>(m) + i);
    }
    ScalarBlendTRC(d + i, s != nullptr ? s + i : nullptr, t, mt, w, o, alphaOnly, n - i);
}

template <class S>
void VSelectL08(uint8_t* d, const uint8_t* m, uint8_t v, bool inverted, size_t n)
{
    constexpr size_t kN = S::kBytes;
    const typename S::V vv = S::Set8(v);
    size_t i = 0;
    for (; i + kN <= n; i += kN) {
        const typename S::V dv = S::Load(d + i);
        const typename S::V empty = S::CmpEq8(S::Load(m + i), S::Zero());
        S::Store(d + i, inverted ? S::Select(empty, vv, dv) : S::Select(empty, dv, vv));
    }
    ScalarSelectL08(d + i, m + i, v, inverted, n - i);
}

template <class S>
void VSelectL12(uint16_t* d, const uint8_t* m, uint16_t v, size_t n)
{
    constexpr size_t kN = S::kBytes / 2;
    const typename S::V vv = S::Set16(v);
    size_t i = 0;
    for (; i + kN <= n; i += kN) {
        const typename S::V dv = S::Load(d + i);
        const typename S::V empty = S::CmpEq16(S::LoadU8ToU16(m + i), S::Zero());
        S::Store(d + i, S::Select(empty, dv, vv));
    }
    ScalarSelectL12(d + i, m + i, v, n - i);
}

// ---- Mask application ----

// kMode 0: p = 0 where m = 0 (opacity 255, two-level); 1: p = trunc(p * m / 255) (opacity
// 255); 2: p = trunc(p * trunc(m' * o / 255) / 255), m' = 255 for m != 0 when two-level.
template <class S, int kMode>
void VApplyAlphaL08Loop(uint8_t* p, const uint8_t* m, uint8_t o, bool twoLevel, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes;
    const V zero = S::Zero();
    const V full = S::Set8(0xFF);
    const V ko = S::Set16(Factor255(o));
    for (; i + kN <= n; i += kN) {
        const V pv = S::Load(p + i);
        V mv = S::Load(m + i);
        if constexpr (kMode == 0) {
            S::Store(p + i, S::AndNot(S::CmpEq8(mv, zero), pv));
        } else if constexpr (kMode == 2) {
            // o is below 255 here: weights and products through factors (Factor255).
            if (twoLevel) mv = S::AndNot(S::CmpEq8(mv, zero), full);
            const V klo = Factors255x16<S>(S::MulHiU16(S::UnpackLo8(mv, zero), ko));
            const V khi = Factors255x16<S>(S::MulHiU16(S::UnpackHi8(mv, zero), ko));
            S::Store(p + i, S::PackU16To8(S::MulHiU16(S::UnpackLo8(pv, zero), klo),
                                          S::MulHiU16(S::UnpackHi8(pv, zero), khi)));
        } else {
            const V rlo = Div255x16<S>(S::MulLo16(S::UnpackLo8(pv, zero), S::UnpackLo8(mv, zero)));
            const V rhi = Div255x16<S>(S::MulLo16(S::UnpackHi8(pv, zero), S::UnpackHi8(mv, zero)));
            S::Store(p + i, S::PackU16To8(rlo, rhi));
        }
    }
}

template <class S>
void VApplyAlphaL08(uint8_t* p, const uint8_t* m, uint8_t o, bool twoLevel, size_t n)
{
    size_t i = 0;
    if (o == 255 && twoLevel) VApplyAlphaL08Loop<S, 0>(p, m, o, twoLevel, n, i);
    else if (o == 255) VApplyAlphaL08Loop<S, 1>(p, m, o, twoLevel, n, i);
    else VApplyAlphaL08Loop<S, 2>(p, m, o, twoLevel, n, i);
    ScalarApplyAlphaL08(p + i, m + i, o, twoLevel, n - i);
}

// p = trunc(p * trunc(m * o / 255) / 255) on 16-bit values; below opacity 255 through factors
// (Factor255, MulDiv255Wide) in 16-bit lanes.
template <class S>
void VApplyAlphaL12Loop(uint16_t* p, const uint8_t* m, uint8_t o, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 2;
    const V o16 = S::Set16(o);
    const V ko = S::Set16(Factor255(o));
    if (o != 255) {
        for (; i + kN <= n; i += kN) {
            const V a = S::MulHiU16(S::LoadU8ToU16(m + i), ko);
            S::Store(p + i, MulDiv255Wide<S>(S::Load(p + i), a, Factors255x16<S>(a)));
        }
        return;
    }
    for (; i + kN <= n; i += kN) {
        const V a = Div255x16<S>(S::MulLo16(S::LoadU8ToU16(m + i), o16));
        V lo;
        V hi;
        Mul16To32<S>(S::Load(p + i), a, lo, hi);
        S::Store(p + i, S::PackU32To16(Div255x32<S>(lo), Div255x32<S>(hi)));
    }
}

template <class S>
void VApplyAlphaL12(uint16_t* p, const uint8_t* m, uint8_t o, size_t n)
{
    size_t i = 0;
    VApplyAlphaL12Loop<S>(p, m, o, n, i);
    ScalarApplyAlphaL12(p + i, m + i, o, n - i);
}

// The double-precision product of PostApplyAlpha equals trunc(m * v / 255) for every m and v
// (the tests prove it over the whole domain), so the vector rows use the integer form.
template <class S>
void VPostAlphaL08(uint8_t* p, const uint8_t* m, size_t n)
{
    size_t i = 0;
    VApplyAlphaL08Loop<S, 1>(p, m, 255, false, n, i);
    ScalarPostAlphaL08(p + i, m + i, n - i);
}

template <class S>
void VPostAlphaL12(uint16_t* p, const uint8_t* m, size_t n)
{
    size_t i = 0;
    VApplyAlphaL12Loop<S>(p, m, 255, n, i);
    ScalarPostAlphaL12(p + i, m + i, n - i);
}

// ---- Darker and Lighter ----

enum class ToneKind { AllFull, AllOpacity, Weights, WeightsOpacity };

inline ToneKind KindOf(const ToneArgs& a)
{
    if (AllRanges(a)) return a.opacity == 255 ? ToneKind::AllFull : ToneKind::AllOpacity;
    return a.opacity == 255 ? ToneKind::Weights : ToneKind::WeightsOpacity;
}

// The summed tone weight as two lines: below the middle value c (128 for 8 bits, 2048 for 12)
// each selected range is linear in v (low: top - 2 v, middle: 2 v, high: 0), and from c on
// again (low: 0, middle: 2 top - 1 - 2 v, high: 2 v - (top - 1)), top being 255 or 4095. So
// the sum is a0 + b0 v below c and a1 + b1 v from c on, taken as at least 0; every
// intermediate stays within 16-bit signed lanes (|b v| <= 2 top, |a| <= 2 top - 1).
struct ToneLines {
    int a0;
    int b0;
    int a1;
    int b1;
};

inline ToneLines LinesOf(const ToneArgs& a, int top)
{
    const int low = a.low ? 1 : 0;
    const int middle = a.middle ? 1 : 0;
    const int high = a.high ? 1 : 0;
    return {top * low, 2 * (middle - low), (2 * top - 1) * middle - (top - 1) * high, 2 * (high - middle)};
}

template <class S>
struct ToneLineLanes {
    typename S::V middle;  // c
    typename S::V a0;
    typename S::V b0;
    typename S::V a1;
    typename S::V b1;

    ToneLineLanes(const ToneArgs& a, int top)
    {
        const ToneLines l = LinesOf(a, top);
        middle = S::Set16((top + 1) / 2);
        a0 = S::Set16(l.a0);
        b0 = S::Set16(l.b0);
        a1 = S::Set16(l.a1);
        b1 = S::Set16(l.b1);
    }

    typename S::V Weights(typename S::V v) const
    {
        const typename S::V below = S::Add16(a0, S::MulLo16(v, b0));
        const typename S::V above = S::Add16(a1, S::MulLo16(v, b1));
        return S::Max16(S::Select(S::CmpGt16(middle, v), below, above), S::Zero());
    }
};

// The L08 change of 16-bit lanes v (0 ... 255) under mask lanes m.
template <class S, ToneKind kKind, bool kDarker>
typename S::V ToneAmountL08(typename S::V v, typename S::V m, typename S::V o16, typename S::V ko,
                            const ToneLineLanes<S>& lines)
{
    using V = typename S::V;
    if constexpr (kKind == ToneKind::AllFull) {
        return m;
    } else if constexpr (kKind == ToneKind::AllOpacity) {
        return Div255x16<S>(S::MulLo16(m, o16));
    } else {
        const V w = lines.Weights(v);
        if constexpr (kKind == ToneKind::Weights) {
            return Div255x16<S>(S::MulLo16(m, w));
        } else {
            if constexpr (kDarker) {
                return S::MulHiU16(S::MulLo16(m, o16), w);  // floor(m * o * w / 65536)
            } else {
                // floor(m * w * o / 65025) as floor(floor(m * w * o / 255) / 255): m * w is at
                // most 255 * 256 and o at most 254 here, so the inner quotient is one
                // MulDiv255Wide and stays below 65536 for the outer one.
                const V inner = MulDiv255Wide<S>(S::MulLo16(m, w), o16, ko);
                return Div255x16<S>(inner);
            }
        }
    }
}

template <class S, ToneKind kKind, bool kDarker>
void VToneL08Loop(uint8_t* p, const uint8_t* m, const ToneArgs& a, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes;
    const V zero = S::Zero();
    const V o16 = S::Set16(a.opacity);
    const V ko = S::Set16(Factor255(a.opacity));
    const ToneLineLanes<S> lines(a, 255);
    for (; i + kN <= n; i += kN) {
        const V pv = S::Load(p + i);
        const V mv = S::Load(m + i);
        V r[2];
        for (int half = 0; half < 2; ++half) {
            const V v = half == 0 ? S::UnpackLo8(pv, zero) : S::UnpackHi8(pv, zero);
            const V mm = half == 0 ? S::UnpackLo8(mv, zero) : S::UnpackHi8(mv, zero);
            const V amount = ToneAmountL08<S, kKind, kDarker>(v, mm, o16, ko, lines);
            r[half] = kDarker ? S::Add16(v, amount) : S::Sub16(v, amount);
        }
        // The saturating pack clips v + amount at 255 and v - amount at 0; Darker leaves 0 as it is.
        const V out = S::PackU16To8(r[0], r[1]);
        S::Store(p + i, kDarker ? S::AndNot(S::CmpEq8(pv, zero), out) : out);
    }
}

template <class S, bool kDarker>
void VToneL08Kind(uint8_t* p, const uint8_t* m, const ToneArgs& a, size_t n, size_t& i)
{
    switch (KindOf(a)) {
    case ToneKind::AllFull:
        VToneL08Loop<S, ToneKind::AllFull, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::AllOpacity:
        VToneL08Loop<S, ToneKind::AllOpacity, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::Weights:
        VToneL08Loop<S, ToneKind::Weights, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::WeightsOpacity:
        VToneL08Loop<S, ToneKind::WeightsOpacity, kDarker>(p, m, a, n, i);
        break;
    }
}

template <class S>
void VToneL08(uint8_t* p, const uint8_t* m, const ToneArgs& a, size_t n)
{
    size_t i = 0;
    if (a.darker) VToneL08Kind<S, true>(p, m, a, n, i);
    else VToneL08Kind<S, false>(p, m, a, n, i);
    ScalarToneL08(p + i, m + i, a, n - i);
}

// 12-bit values; a vector holding a value above 4095 goes through the scalar row, whose
// products need 64 bits there.
template <class S, ToneKind kKind, bool kDarker>
void VToneL12Loop(uint16_t* p, const uint8_t* m, const ToneArgs& a, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 2;
    const V zero = S::Zero();
    const V o16 = S::Set16(a.opacity);
    const ToneLineLanes<S> lines(a, 4095);
    const V top = S::Set16(4095);
    const V above12 = S::Set16(0xF000);
    for (; i + kN <= n; i += kN) {
        const V v = S::Load(p + i);
        if (!S::IsZero(S::And(v, above12))) {
            ScalarToneL12(p + i, m + i, a, kN);
            continue;
        }
        const V mv = S::LoadU8ToU16(m + i);
        if constexpr (kKind == ToneKind::AllFull || kKind == ToneKind::AllOpacity) {
            const V amount = kKind == ToneKind::AllFull ? mv : Div255x16<S>(S::MulLo16(mv, o16));
            S::Store(p + i, kDarker ? S::Min16(S::Add16(v, amount), top) : S::Max16(S::Sub16(v, amount), zero));
        } else {
            const V w = lines.Weights(v);
            V lo;
            V hi;
            V amount[2];
            if constexpr (kKind == ToneKind::Weights) {
                // (m * w * 4095) >> 16, with m * w * 4096 below 2^32.
                Mul16To32<S>(mv, w, lo, hi);
                amount[0] = S::Srl32(S::Sub32(S::Sll32(lo, 12), lo), 16);
                amount[1] = S::Srl32(S::Sub32(S::Sll32(hi, 12), hi), 16);
            } else {
                // (q * 4095) >> 24 for q = m * o * w < 2^28: with q = 4096 a + b,
                // q * 4095 = a * 2^24 + (4095 b - 4096 a), the second term in -2^28 ... 2^24.
                Mul16To32<S>(S::MulLo16(mv, o16), w, lo, hi);
                const V q[2] = {lo, hi};
                for (int k = 0; k < 2; ++k) {
                    const V qa = S::Srl32(q[k], 12);
                    const V qb = S::And(q[k], S::Set32(4095));
                    const V rest = S::Sub32(S::Sub32(S::Sll32(qb, 12), qb), S::Sll32(qa, 12));
                    amount[k] = S::Add32(qa, S::Sra32(rest, 24));
                }
            }
            V r[2];
            for (int k = 0; k < 2; ++k) {
                const V v32 = k == 0 ? S::UnpackLo16(v, zero) : S::UnpackHi16(v, zero);
                r[k] = kDarker ? S::Min32(S::Add32(v32, amount[k]), S::Set32(4095))
                               : S::Max32(S::Sub32(v32, amount[k]), zero);
            }
            S::Store(p + i, S::PackU32To16(r[0], r[1]));
        }
    }
}

template <class S, bool kDarker>
void VToneL12Kind(uint16_t* p, const uint8_t* m, const ToneArgs& a, size_t n, size_t& i)
{
    switch (KindOf(a)) {
    case ToneKind::AllFull:
        VToneL12Loop<S, ToneKind::AllFull, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::AllOpacity:
        VToneL12Loop<S, ToneKind::AllOpacity, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::Weights:
        VToneL12Loop<S, ToneKind::Weights, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::WeightsOpacity:
        VToneL12Loop<S, ToneKind::WeightsOpacity, kDarker>(p, m, a, n, i);
        break;
    }
}

template <class S>
void VToneL12(uint16_t* p, const uint8_t* m, const ToneArgs& a, size_t n)
{
    size_t i = 0;
    if (a.darker) VToneL12Kind<S, true>(p, m, a, n, i);
    else VToneL12Kind<S, false>(p, m, a, n, i);
    ScalarToneL12(p + i, m + i, a, n - i);
}

// The luminance of colour pixels in 32-bit lanes: (30 R + 59 G + 11 B) / 100, the division by
// 100 as (n * 5243) >> 19 (exact for n < 43699).
template <class S>
typename S::V LuminanceLanes(typename S::V px)
{
    return S::Srl32(S::MulHiU16(S::WeighRgb(px), S::Set32(5243)), 3);
}

// The luminance of the 4 kN / 4 colour pixels at px as one vector of bytes in memory order. The
// weighted sums (at most 25,500) are packed to 16-bit lanes before the division by 100, which
// then takes two multiply-highs and shifts in place of four, and the packing to bytes one step.
template <class S>
typename S::V LuminanceBytes(const uint32_t* px)
{
    using V = typename S::V;
    constexpr size_t kQuarter = S::kBytes / 4;
    const V div = S::Set16(5243);
    const V lo = S::PackS32To16(S::WeighRgb(S::Load(px)), S::WeighRgb(S::Load(px + kQuarter)));
    const V hi = S::PackS32To16(S::WeighRgb(S::Load(px + 2 * kQuarter)), S::WeighRgb(S::Load(px + 3 * kQuarter)));
    return S::OrderPackedQuarters(
        S::PackU16To8(S::Srl16(S::MulHiU16(lo, div), 3), S::Srl16(S::MulHiU16(hi, div), 3)));
}

// The summed tone weight of a colour pixel's density v (ToneWeightTRC) as three lines: below
// 128 the low and middle ranges are linear in v (255 - 2 v and 2 v), from 128 to 190 the middle
// and high ones (763 - 4 v and 4 v - 508, neither clipped there), and from 191 on only the high
// range weighs, 255. No sum is negative, and every intermediate fits 16-bit signed lanes.
template <class S>
struct TRCToneLineLanes {
    typename S::V a0, b0, a1, b1, top;

    explicit TRCToneLineLanes(const ToneArgs& a)
    {
        const int low = a.low ? 1 : 0;
        const int middle = a.middle ? 1 : 0;
        const int high = a.high ? 1 : 0;
        a0 = S::Set16(255 * low);
        b0 = S::Set16(2 * (middle - low));
        a1 = S::Set16(763 * middle - 508 * high);
        b1 = S::Set16(4 * (high - middle));
        top = S::Set16(255 * high);
    }

    // The weights of densities v (0 ... 255) in the low halves of 32-bit lanes.
    typename S::V Weights(typename S::V v) const
    {
        const typename S::V below = S::Add16(a0, S::MulLo16(v, b0));
        const typename S::V between = S::Add16(a1, S::MulLo16(v, b1));
        return S::Select(S::CmpGt16(S::Set16(128), v), below, S::Select(S::CmpGt16(S::Set16(191), v), between, top));
    }
};

template <class S, ToneKind kKind, bool kDarker>
void VToneTRCLoop(uint32_t* p, const uint8_t* m, const ToneArgs& a, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 4;
    const V zero = S::Zero();
    const V byte = S::Set32(0xFF);
    const V o32 = S::Set32(a.opacity);
    const V ko = S::Set32(static_cast<uint32_t>(Factor255(a.opacity)));
    const TRCToneLineLanes<S> lines(a);
    for (; i + kN <= n; i += kN) {
        const V px = S::Load(p + i);
        const V mv = S::LoadU8ToU32(m + i);
        const V y0 = LuminanceLanes<S>(px);
        V amount;
        if constexpr (kKind == ToneKind::AllFull) {
            amount = mv;
        } else if constexpr (kKind == ToneKind::AllOpacity) {
            amount = Div255x16<S>(S::MulLo16(mv, o32));
        } else {
            // The weights' high halves may be set; the mask's, 0, clear them in the product.
            const V w = lines.Weights(S::Sub32(byte, y0));
            if constexpr (kKind == ToneKind::Weights) {
                amount = Div255x16<S>(S::MulLo16(mv, w));
            } else {
                // floor(m * w * o / 65025) as floor(floor(m * w * o / 255) / 255), as the 8-bit
                // rows do: m * w <= 65025 and o <= 254 here; the high halves stay 0.
                amount = Div255x16<S>(MulDiv255Wide<S>(S::MulLo16(mv, w), o32, ko));
            }
        }
        const V y1 = kDarker ? S::Max16(S::Sub16(y0, amount), zero) : S::Min16(S::Add16(y0, amount), byte);
        // Rescale each channel to y1: min(255, c * y1 / y0), or y1 where y0 is 0.
        // One division per pixel: the three channels multiply by its reciprocal.
        const typename S::F reciprocal = S::ScaledReciprocal(S::Max16(y0, S::Set32(1)));
        const V black = S::CmpEq32(y0, zero);
        V out;
        if constexpr (S::kHasByteShuffle) {
            // Black pixels take channels of 1, which their divisor of 1 rescales to y1; the
            // channels come out of the pixels by shuffles, and the packs that join them clip at 255.
            const V alpha = S::Set32(0xFF000000u);
            const V src = S::Select(black, S::Or(S::And(px, alpha), S::Set32(0x00010101u)), px);
            V c[3];
            for (int k = 0; k < 3; ++k) c[k] = S::MulTruncF(S::MulLo16(S::ChannelLanes(src, k), y1), reciprocal);
            out = S::JoinChannels(c[0], c[1], c[2], S::Srl32(px, 24));
        } else {
            out = S::And(px, S::Set32(0xFF000000u));
            for (int shift = 0; shift < 24; shift += 8) {
                const V c = S::And(S::Srl32(px, shift), byte);
                V scaled = S::Min32(S::MulTruncF(S::MulLo16(c, y1), reciprocal), byte);
                scaled = S::Select(black, y1, scaled);
                out = S::Or(out, S::Sll32(scaled, shift));
            }
        }
        // No change leaves the pixel as it is (see ScalarToneTRC).
        S::Store(p + i, S::Select(S::CmpEq32(amount, zero), px, out));
    }
}

template <class S, bool kDarker>
void VToneTRCKind(uint32_t* p, const uint8_t* m, const ToneArgs& a, size_t n, size_t& i)
{
    switch (KindOf(a)) {
    case ToneKind::AllFull:
        VToneTRCLoop<S, ToneKind::AllFull, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::AllOpacity:
        VToneTRCLoop<S, ToneKind::AllOpacity, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::Weights:
        VToneTRCLoop<S, ToneKind::Weights, kDarker>(p, m, a, n, i);
        break;
    case ToneKind::WeightsOpacity:
        VToneTRCLoop<S, ToneKind::WeightsOpacity, kDarker>(p, m, a, n, i);
        break;
    }
}

template <class S>
void VToneTRC(uint32_t* p, const uint8_t* m, const ToneArgs& a, size_t n)
{
    size_t i = 0;
    if (a.darker) VToneTRCKind<S, true>(p, m, a, n, i);
    else VToneTRCKind<S, false>(p, m, a, n, i);
    ScalarToneTRC(p + i, m + i, a, n - i);
}

// ---- Tone transfer ----

// Both rows are written in full; kernels call this only for disjoint rows, so the lanes a rule
// leaves alone keep their values. The weights t = floor(b * o / 255) are b itself at opacity
// 255 and, below it, multiply-highs by Factor255(o) (at most 254), which the blend then uses as
// factors; each rule forms only the values it reads.
// The rules, the full opacity, the protect table and the clearing of empty pixels are template
// arguments: with them fixed, each instance holds only the steps its case takes.
template <class S, bool kMoveEvery, bool kTwoLevel, bool kOpaque, bool kProtect, bool kClearEmpty>
void VTransferL08Loop(uint8_t* from, uint8_t* to, const uint8_t* b, const TransferArgs& a, size_t n, size_t& i)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes;
    const V zero = S::Zero();
    const V full = S::Set8(0xFF);
    const V ko = S::Set16(Factor255(a.opacity));
    const V copyOnly = a.copyOnly ? full : zero;
    for (; i + kN <= n; i += kN) {
        const V s = S::Load(from + i);
        const V d = S::Load(to + i);
        const V bv = S::Load(b + i);
        const V kept = kProtect ? S::LookUpBits(a.protectBits, s) : zero;
        const V blo = S::UnpackLo8(bv, zero);
        const V bhi = S::UnpackHi8(bv, zero);
        const V slo = S::UnpackLo8(s, zero);
        const V shi = S::UnpackHi8(s, zero);
        const V tlo = kOpaque ? blo : S::MulHiU16(blo, ko);
        const V thi = kOpaque ? bhi : S::MulHiU16(bhi, ko);
        const V hasS = S::AndNot(S::CmpEq8(s, zero), full);
        // s * trunc(t) / 255 and s - trunc(s * b / 255), in bytes.
        const auto blend = [&] {
            if constexpr (kOpaque) {
                return Blend8<S>(s, d, tlo, thi);
            } else {
                return Blend8Factors<S>(s, d, Factors255x16<S>(tlo), Factors255x16<S>(thi));
            }
        };
        const auto loss = [&] {
            return S::SubSatU8(s, S::PackU16To8(Div255x16<S>(S::MulLo16(slo, blo)),
                                                Div255x16<S>(S::MulLo16(shi, bhi))));
        };
        const auto hasT = [&] { return S::AndNot(S::CmpEq8(S::PackU16To8(tlo, thi), zero), full); };
        V newD;
        V newS;
        if constexpr (kMoveEvery) {
            if constexpr (!kTwoLevel) {
                newD = blend();
                newS = S::Select(kept, s, loss());
            } else {
                const V tone = S::PackU16To8(Div255x16<S>(S::MulLo16(slo, tlo)), Div255x16<S>(S::MulLo16(shi, thi)));
                const V hasTone = S::AndNot(S::CmpEq8(tone, zero), hasT());
                newD = S::Select(hasTone, full, d);
                newS = S::Select(S::AndNot(kept, hasTone), zero, s);
            }
        } else if constexpr (!kTwoLevel) {
            // Where s is 0 the loss is 0 as well, so only the blend needs s's test.
            const V noS = S::CmpEq8(s, zero);
            if constexpr (kClearEmpty) {
                const V clear = S::AndNot(S::CmpEq8(bv, zero), noS);
                newD = S::Select(noS, S::AndNot(clear, d), blend());
            } else {
                newD = S::Select(noS, d, blend());
            }
            newS = S::Select(S::Or(kept, copyOnly), s, loss());
        } else if (a.clearEmpty) {
            const V t = hasT();
            newD = S::Select(t, hasS, d);
            newS = S::Select(S::AndNot(copyOnly, t), zero, s);
        } else {
            const V both = S::And(hasT(), hasS);
            newD = S::Select(both, full, d);
            newS = S::Select(S::AndNot(S::Or(kept, copyOnly), both), zero, s);
        }
        S::Store(to + i, newD);
        S::Store(from + i, newS);
    }
}

template <class S, bool kMoveEvery, bool kTwoLevel, bool kOpaque, bool kClearEmpty>
void VTransferL08Protect(uint8_t* from, uint8_t* to, const uint8_t* b, const TransferArgs& a, size_t n, size_t& i)
{
    if (a.protectBits != nullptr) {
        VTransferL08Loop<S, kMoveEvery, kTwoLevel, kOpaque, true, kClearEmpty>(from, to, b, a, n, i);
    } else {
        VTransferL08Loop<S, kMoveEvery, kTwoLevel, kOpaque, false, kClearEmpty>(from, to, b, a, n, i);
    }
}

// Clearing empty pixels is a step of its own only in the blend of TransferToneL08ToL08's rules.
template <class S, bool kMoveEvery, bool kTwoLevel, bool kOpaque>
void VTransferL08Clear(uint8_t* from, uint8_t* to, const uint8_t* b, const TransferArgs& a, size_t n, size_t& i)
{
    if constexpr (!kMoveEvery && !kTwoLevel) {
        if (a.clearEmpty) {
            VTransferL08Protect<S, kMoveEvery, kTwoLevel, kOpaque, true>(from, to, b, a, n, i);
            return;
        }
    }
    VTransferL08Protect<S, kMoveEvery, kTwoLevel, kOpaque, false>(from, to, b, a, n, i);
}

template <class S, bool kMoveEvery, bool kTwoLevel>
void VTransferL08Opacity(uint8_t* from, uint8_t* to, const uint8_t* b, const TransferArgs& a, size_t n, size_t& i)
{
    if (a.opacity == 255) {
        VTransferL08Clear<S, kMoveEvery, kTwoLevel, true>(from, to, b, a, n, i);
    } else {
        VTransferL08Clear<S, kMoveEvery, kTwoLevel, false>(from, to, b, a, n, i);
    }
}

template <class S>
void VTransferL08(uint8_t* from, uint8_t* to, const uint8_t* b, const TransferArgs& a, size_t n)
{
    size_t i = 0;
    if (a.moveEvery) {
        if (a.twoLevel) {
            VTransferL08Opacity<S, true, true>(from, to, b, a, n, i);
        } else {
            VTransferL08Opacity<S, true, false>(from, to, b, a, n, i);
        }
    } else if (a.twoLevel) {
        VTransferL08Opacity<S, false, true>(from, to, b, a, n, i);
    } else {
        VTransferL08Opacity<S, false, false>(from, to, b, a, n, i);
    }
    ScalarTransferL08(from + i, to + i, b + i, a, n - i);
}

// Colour pixels toward per-pixel targets t with per-pixel weights a (32-bit lanes, the weight in
// the low half); alpha stays.
template <class S>
typename S::V BlendPixels(typename S::V d, typename S::V t, typename S::V a)
{
    using V = typename S::V;
    const V pair = S::Or(a, S::Sll32(a, 16));
    const V channels = S::Set64(0x0000FFFFFFFFFFFFu);
    const V wlo = S::And(S::UnpackLo32(pair, pair), channels);
    const V whi = S::And(S::UnpackHi32(pair, pair), channels);
    return Blend8<S>(t, d, wlo, whi);
}

// Tone of an 8-bit source into colour pixels (rows disjoint, both written in full).
template <class S>
void VTransferL08ToTRC(uint8_t* from, uint32_t* to, const uint8_t* b, uint8_t o, bool copyOnly, uint32_t colour,
                       size_t n)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes / 4;
    const V o32 = S::Set32(o);
    const V byte = S::Set32(0xFF);
    const V target = S::Set32(colour);
    size_t i = 0;
    for (; i + kN <= n; i += kN) {
        const V s = S::LoadU8ToU32(from + i);
        const V bv = S::LoadU8ToU32(b + i);
        const V t = Div255x16<S>(S::MulLo16(bv, o32));
        if (copyOnly) {
            S::Store(to + i, BlendPixels<S>(S::Load(to + i), target, Div255x16<S>(S::MulLo16(s, t))));
        } else {
            const V g = S::Sub32(byte, s);
            const V grey = S::Or(S::MulLo16(g, S::Set32(0x0101)), S::Sll32(g, 16));
            S::Store(to + i, BlendPixels<S>(S::Load(to + i), grey, t));
            S::StoreU32AsU8(from + i, S::Sub32(s, Div255x16<S>(S::MulLo16(s, bv))));
        }
    }
    ScalarTransferL08ToTRC(from + i, to + i, b + i, o, copyOnly, colour, n - i);
}

// The density of colour pixels into an 8-bit row, a vector of bytes a step: the densities of
// four vectors of pixels are packed to bytes and blended as the 8-bit blends do; below opacity
// 255 the weights t = floor(b * o / 255) (at most 254) are carried as their factors.
template <class S>
void VTransferTRCToL08(const uint32_t* from, uint8_t* to, const uint8_t* b, uint8_t o, bool twoLevel, size_t n)
{
    using V = typename S::V;
    constexpr size_t kN = S::kBytes;
    const V o16 = S::Set16(o);
    const V ko = S::Set16(Factor255(o));
    const V zero = S::Zero();
    const V full = S::Set8(0xFF);
    const V half = S::Set8(0x80);
    size_t i = 0;
    for (; i + kN <= n; i += kN) {
        const V g = S::Xor(LuminanceBytes<S>(from + i), full);  // 255 - y
        const V d = S::Load(to + i);
        const V bv = S::Load(b + i);
        const V blo = S::UnpackLo8(bv, zero);
        const V bhi = S::UnpackHi8(bv, zero);
        V r;
        if (twoLevel) {
            const V t = S::PackU16To8(Div255x16<S>(S::MulLo16(blo, o16)), Div255x16<S>(S::MulLo16(bhi, o16)));
            const V dark = S::AndNot(S::CmpEq8(t, zero), S::CmpEq8(S::MaxU8(g, half), g));  // t != 0, g > 127
            r = S::Select(dark, full, d);
        } else if (o == 255) {
            r = Blend8<S>(g, d, blo, bhi);
        } else {
            r = Blend8Factors<S>(g, d, Factors255x16<S>(S::MulHiU16(blo, ko)), Factors255x16<S>(S::MulHiU16(bhi, ko)));
        }
        S::Store(to + i, r);
    }
    ScalarTransferTRCToL08(from + i, to + i, b + i, o, twoLevel, n - i);
}

// The whole table of this instruction set.
template <class S>
constexpr RowOps MakeVectorRows()
{
    RowOps r{};
    r.Fill32 = &VFill32<S>;
    r.KeyCopy = &VKeyCopy<S>;
    r.To24 = &VTo24<S>;
    r.Shift12To8 = &VShift12To8<S>;
    r.TwoLevel8 = &VTwoLevel8<S>;
    r.TwoLevel16To8 = &VTwoLevel16To8<S>;
    r.TwoLevel16 = &VTwoLevel16<S>;
    r.LutL08 = &VLutL08<S>;
    r.LutL12 = &VLutL12<S>;
    r.BlendL08 = &VBlendL08<S>;
    r.BlendL12 = &VBlendL12<S>;
    r.BlendTRC = &VBlendTRC<S>;
    r.SelectL08 = &VSelectL08<S>;
    r.SelectL12 = &VSelectL12<S>;
    r.ApplyAlphaL08 = &VApplyAlphaL08<S>;
    r.ApplyAlphaL12 = &VApplyAlphaL12<S>;
    r.PostAlphaL08 = &VPostAlphaL08<S>;
    r.PostAlphaL12 = &VPostAlphaL12<S>;
    r.ToneL08 = &VToneL08<S>;
    r.ToneL12 = &VToneL12<S>;
    r.ToneTRC = &VToneTRC<S>;
    r.TransferL08 = &VTransferL08<S>;
    r.TransferL08ToTRC = &VTransferL08ToTRC<S>;
    r.TransferTRCToL08 = &VTransferTRCToL08<S>;
    return r;
}

}  // namespace
}  // namespace mathkit::detail
