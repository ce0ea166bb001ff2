// The exact integer arithmetic every kernel shares: truncating division of signed products
// by 255 and by 65025, without a hardware division. Header-only, constexpr, no state.
#pragma once

#include <cstdint>

namespace mathkit::detail {

// The largest magnitude the divisions accept: 2^24 - 2 (covers 65535 * 255 and 255 * 255 * 256).
inline constexpr int32_t kDivDomain = (1 << 24) - 2;

// floor(p / 255) for 0 <= p <= kDivDomain. With p = 255 q + r, (p + q + 1) >> 8 is exactly q,
// so the estimate p >> 8 is refined twice; two steps reach q everywhere below 2^24 - 1. The
// 32-bit vector form (VectorRows.inl) uses the same steps.
static constexpr uint32_t DivFloor255(uint32_t p)
{
    return (p + ((p + (p >> 8) + 1) >> 8) + 1) >> 8;
}

// trunc(x / 255) for |x| <= kDivDomain.
static constexpr int32_t DivTrunc255(int32_t x)
{
    return x < 0 ? -static_cast<int32_t>(DivFloor255(static_cast<uint32_t>(-x)))
                 : static_cast<int32_t>(DivFloor255(static_cast<uint32_t>(x)));
}

// trunc(x / 65025) for |x| <= kDivDomain: floor(floor(p / 255) / 255) = floor(p / 65025).
static constexpr int32_t DivTrunc65025(int32_t x)
{
    return x < 0 ? -static_cast<int32_t>(DivFloor255(DivFloor255(static_cast<uint32_t>(-x))))
                 : static_cast<int32_t>(DivFloor255(DivFloor255(static_cast<uint32_t>(x))));
}

}  // namespace mathkit::detail
