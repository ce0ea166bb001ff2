#include "Driver/VELDDrv/detail/UnitArithmetic.h"

#include <algorithm>

namespace velddrv {
namespace {

constexpr uint32_t kSimmerClock = 12'000'000;
constexpr uint32_t kStepsPerFactor = 5'000;

uint16_t Cap(uint64_t v) { return static_cast<uint16_t>(std::min<uint64_t>(v, 0xFFFF)); }

}  // namespace

uint16_t RxaPulseWord(uint32_t p5)
{
    if (p5 == 0)
        return 0;
    // In 64 bits: a P5 above 2,863,311 would wrap in 32 and give a small pulse word.
    const uint64_t scaled = std::min<uint64_t>(uint64_t{p5} * 1500 / 100000, 255);
    return static_cast<uint16_t>(0x8000 | scaled);
}

std::optional<std::array<uint16_t, 6>> SimmerWords(uint32_t f0, uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4,
                                                   uint32_t mode)
{
    if (f1 > 1000 || f4 > 1000 || mode > 3)
        return std::nullopt;
    if (mode == 0) {
        f3 = f0;
        f4 = f1;
        f2 = 0;
    }
    // A duty whose pulse is longer than the period wraps in 32 bits and so reads as the cap
    // 0xFFFF, as the unit expects.
    auto period = [](uint32_t f) { return f == 0 ? 0u : kSimmerClock / f - 1; };
    auto low = [&](uint32_t f, uint32_t duty) { return f == 0 ? 0u : period(f) - duty * 12000 / f; };
    constexpr uint16_t kModeWords[4] = {0x0000, 0x8000, 0xA000, 0xC000};
    return std::array<uint16_t, 6>{Cap(period(f0)),
                                   Cap(low(f0, f1)),
                                   Cap(f2 == 0 ? 0 : uint64_t{f2} * 12 - 1),
                                   Cap(period(f3)),
                                   Cap(low(f3, f4)),
                                   kModeWords[mode]};
}

bool TqdAdvanceFactor(uint32_t advance, uint32_t& carry, uint32_t& factor)
{
    if (advance < carry) {
        carry -= advance;
        factor = 0;
        return true;
    }
    const uint32_t d = advance - carry;
    const uint32_t f = d == 0 ? 0 : kStepsPerFactor / d;
    const uint32_t q = f == 0 ? 0 : kStepsPerFactor / f;
    if (q < d)
        return false;
    carry = q - d;
    factor = f;
    return true;
}

}  // namespace velddrv
