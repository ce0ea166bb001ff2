// The process-wide table of matt white factors: ten sets (0 … 9) of the fourteen factors of
// _EMattWhiteFactors, built in, overwritten once per process from the table
// "matt_white_factors" of the information database. A failed load leaves the table unloaded, so
// the next call loads again; rows read before the failure keep their values. Loading and reading
// run under a lock of their own, so the table is safe from any thread.
#pragma once

#include "Defines/TypeLibEnums.h"

#define PXM_API __attribute__((visibility("default")))

namespace pxm {

inline constexpr int kWhiteFactorSets = 10;
inline constexpr int kWhiteFactorsPerSet = 14;

// Loads the table when it is not loaded yet and gives factor `factor` of set `set` (both
// already checked by the caller). Throws COmbraException or ado::DbError when the load fails.
PXM_API double MattWhiteFactor(int set, _EMattWhiteFactors factor);
// Back to the built-in values and unloaded (the module's end, and tests).
PXM_API void ResetMattWhiteFactors();

}  // namespace pxm
