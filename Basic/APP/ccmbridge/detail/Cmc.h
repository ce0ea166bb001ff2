// The CMC(l:c) step of DeltaCMC on two LCh colours (h in degrees), so the branch on h1 can be
// reached exactly. Stateless.
#pragma once

#include "Basic/APP/ccmbridge/CcmBridge.h"

namespace ccmbridge::detail {

CCMBRIDGE_API double CmcFromLch(const double (&lch1)[3], const double (&lch2)[3], double l, double c);

}  // namespace ccmbridge::detail
