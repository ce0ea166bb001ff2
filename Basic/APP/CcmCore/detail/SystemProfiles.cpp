/*
 * Makes each built-in profile once per process, in the context of the shared adapter, and hands
 * out the same handle afterwards. The handles stay owned here, so callers must not close them.
 */
#include "Basic/APP/CcmCore/detail/SystemProfiles.h"

#include <mutex>

#include "Basic/APP/CcmCore/detail/Errors.h"
#include "Basic/APP/CcmCore/detail/Lcms.h"

namespace ccm::detail {

namespace {

constexpr int kSystemProfiles = 3;
constexpr const char* kSystemProfileNames[kSystemProfiles] = {
    "sRGB Color Space Profile.icm",
    "lcmsxyzi.icm",
    "lcmslabi.icm",
};

}  // namespace

cmsHPROFILE SystemProfile(int index)
{
    if (index < 0 || index >= kSystemProfiles)
        ThrowOutOfRange();
    static std::once_flag made[kSystemProfiles];
    static cmsHPROFILE profiles[kSystemProfiles];
    // A throw inside leaves the flag unset, so a failed creation is tried again on the next call.
    std::call_once(made[index], [index] {
        const lcms1::Adapter& lcms = Lcms();
        cmsHPROFILE profile = index == kSystemSRGB  ? lcms.cmsCreate_sRGBProfile()
                              : index == kSystemXYZ ? lcms.cmsCreateXYZProfile()
                                                    : lcms.cmsCreateLabProfile();
        // Drops whatever lcms2 reported meanwhile: a failure shows as the opening error below, and
        // no stale report reaches a later CheckLcms as 516.
        lcms.ClearError();
        if (!profile)
            ThrowOpeningError(kSystemProfileNames[index]);
        profiles[index] = profile;
    });
    return profiles[index];
}

}  // namespace ccm::detail
