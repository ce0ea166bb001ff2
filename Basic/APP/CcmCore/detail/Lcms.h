// The module's own Little CMS adapter (its own lcms2 context and error handler) and the check
// that turns what lcms2 reported on this thread into ZOCException 516.
#pragma once

#include "platform/lcms/LcmsAdapter.h"

namespace ccm::detail {

// Made on first use and never freed, so that the system profiles, kept for the life of the
// process, never outlive their context. Throws 30 when it cannot be made.
const lcms1::Adapter& Lcms();

// After an lcms2 call: throws 516 "signal error" with what lcms2 reported on this thread, or,
// when it reported nothing but the call failed, with cmsERROR_UNDEFINED and `failure`.
void CheckLcms(bool succeeded, const char* failure);
// The same for a caller that holds the adapter already (the per-pixel paths).
void CheckLcms(const lcms1::Adapter& lcms, bool succeeded, const char* failure);

}  // namespace ccm::detail
