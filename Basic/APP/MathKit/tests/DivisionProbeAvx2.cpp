// The division forms of the Avx2 vector rows, compiled from the same source as the library's.
#include "Basic/APP/MathKit/tests/DivisionProbe.h"
#include "Basic/APP/MathKit/detail/SimdAvx2.h"
#include "Basic/APP/MathKit/detail/RowOps.h"
#include "Basic/APP/MathKit/detail/ScalarRows.h"
#include "Basic/APP/MathKit/detail/VectorRows.inl"

namespace mktest {

using mathkit::detail::Avx2;

void Div255Lanes32Avx2(const uint32_t* in, uint32_t* out, size_t n)
{
    // Elements per vector: its bytes over the 4 bytes of one lane. The loop takes whole vectors,
    // so a remainder of n % kN elements would stay unwritten; hence the rule on n.
    constexpr size_t kN = Avx2::kBytes / 4;
    for (size_t i = 0; i + kN <= n; i += kN) Avx2::Store(out + i, mathkit::detail::Div255x32<Avx2>(Avx2::Load(in + i)));
}

void Div255Lanes16Avx2(const uint16_t* in, uint16_t* out, size_t n)
{
    // Sixteen 16-bit lanes fill an AVX2 register, which is why n has to be a multiple of 16 and
    // not just of 8.
    constexpr size_t kN = Avx2::kBytes / 2;
    for (size_t i = 0; i + kN <= n; i += kN) Avx2::Store(out + i, mathkit::detail::Div255x16<Avx2>(Avx2::Load(in + i)));
}

void DivSmallLanesAvx2(const uint32_t* in, uint32_t d, uint32_t* out, size_t n)
{
    constexpr size_t kN = Avx2::kBytes / 4;
    // The divisor is the same in each lane, so one reciprocal made before the loop serves the
    // whole array; d must not be 0.
    const auto reciprocal = Avx2::ScaledReciprocal(Avx2::Set32(d));
    for (size_t i = 0; i + kN <= n; i += kN) Avx2::Store(out + i, Avx2::MulTruncF(Avx2::Load(in + i), reciprocal));
}

void Div65025LanesAvx2(const uint32_t* in, uint32_t* out, size_t n)
{
    constexpr size_t kN = Avx2::kBytes / 4;
    for (size_t i = 0; i + kN <= n; i += kN) Avx2::Store(out + i, Avx2::DivTrunc65025F(Avx2::Load(in + i)));
}

void FactorDivLanesAvx2(const uint16_t* in, uint16_t a, uint16_t* high, uint16_t* wide, size_t n)
{
    constexpr size_t kN = Avx2::kBytes / 2;
    const auto av = Avx2::Set16(a);
    // The factor 257 a + 1 must fit 16 bits: a = 254 gives 65279, while 255 would give 65536.
    const auto k = mathkit::detail::Factors255x16<Avx2>(av);
    for (size_t i = 0; i + kN <= n; i += kN) {
        const auto x = Avx2::Load(in + i);
        Avx2::Store(high + i, Avx2::MulHiU16(x, k));
        Avx2::Store(wide + i, mathkit::detail::MulDiv255Wide<Avx2>(x, av, k));
    }
}

}  // namespace mktest
