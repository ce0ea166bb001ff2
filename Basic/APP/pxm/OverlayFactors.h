// The process-wide overlay-factor table of the overlay simulation: entry i is the factor by
// which an ink is weighted when densities summing to i (0 … 16895, up to 66 full-tone inks) lie
// under it, from the settings store's overlay factors (GetOverlayFactors, in percent per 100 %
// of coverage) through GetInterpolatedOverlayFactor. Built once, under a lock of its own, on the
// first call that finds a settings store; freed at module end. Safe from any thread.
#pragma once

#define PXM_API __attribute__((visibility("default")))

namespace pxm {

inline constexpr int kOverlayFactorCount = 16896;

// The table, built now when it is missing; null when no settings store is registered or it
// fails to answer (the next call tries again).
PXM_API const float* OverlayFactorTable();
// Frees the table; the next OverlayFactorTable builds it again from the store.
PXM_API void FreeOverlayFactorTable();

}  // namespace pxm
