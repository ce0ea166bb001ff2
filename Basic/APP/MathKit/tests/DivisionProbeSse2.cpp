// The division forms of the Sse2 vector rows, compiled from the same source as the library's.
#include "Basic/APP/MathKit/tests/DivisionProbe.h"
#include "Basic/APP/MathKit/detail/SimdSse2.h"
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"
#include "Basic/APP/MathKit/detail/VectorRows.inl"

namespace mktest {

using mathkit::detail::Sse2;

void Div255Lanes32Sse2(const uint32_t* in, uint32_t* out, size_t n)
{
    constexpr size_t kN = Sse2::kBytes / 4;
    for (size_t i = 0; i + kN <= n; i += kN) Sse2::Store(out + i, mathkit::detail::Div255x32<Sse2>(Sse2::Load(in + i)));
}

void Div255Lanes16Sse2(const uint16_t* in, uint16_t* out, size_t n)
{
    // Eight 16-bit lanes fill an SSE2 register, so n = 16 takes two rounds; elements past the last
    // whole vector would stay unwritten.
    constexpr size_t kN = Sse2::kBytes / 2;
    for (size_t i = 0; i + kN <= n; i += kN) Sse2::Store(out + i, mathkit::detail::Div255x16<Sse2>(Sse2::Load(in + i)));
}

void DivSmallLanesSse2(const uint32_t* in, uint32_t d, uint32_t* out, size_t n)
{
    constexpr size_t kN = Sse2::kBytes / 4;
    const auto reciprocal = Sse2::ScaledReciprocal(Sse2::Set32(d));
    // The product is truncated, so one that lands just below a whole number loses 1: 510 / 255
    // computed as 1.9999 would store 1 instead of 2.
    for (size_t i = 0; i + kN <= n; i += kN) Sse2::Store(out + i, Sse2::MulTruncF(Sse2::Load(in + i), reciprocal));
}

void Div65025LanesSse2(const uint32_t* in, uint32_t* out, size_t n)
{
    constexpr size_t kN = Sse2::kBytes / 4;
    for (size_t i = 0; i + kN <= n; i += kN) Sse2::Store(out + i, Sse2::DivTrunc65025F(Sse2::Load(in + i)));
}

void FactorDivLanesSse2(const uint16_t* in, uint16_t a, uint16_t* high, uint16_t* wide, size_t n)
{
    constexpr size_t kN = Sse2::kBytes / 2;
    const auto av = Sse2::Set16(a);
    const auto k = mathkit::detail::Factors255x16<Sse2>(av);
    for (size_t i = 0; i + kN <= n; i += kN) {
        const auto x = Sse2::Load(in + i);
        // Both results share the factor k but differ in range. For in = 65534 and a = 1, k is 258
        // and the high half of the product is 257, while 65534 / 255 truncates to 256; the wide
        // form exists for such inputs.
        Sse2::Store(high + i, Sse2::MulHiU16(x, k));
        Sse2::Store(wide + i, mathkit::detail::MulDiv255Wide<Sse2>(x, av, k));
    }
}

}  // namespace mktest
