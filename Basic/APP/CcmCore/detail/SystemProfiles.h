// The system profiles, made in memory by Little CMS on first use and kept open for the life of
// the process: 0 sRGB ("sRGB Color Space Profile.icm"), 1 the XYZ identity ("lcmsxyzi.icm"),
// 2 the Lab identity ("lcmslabi.icm"). No system directory is needed.
#pragma once

#include <lcms2.h>

namespace ccm::detail {

constexpr int kSystemSRGB = 0;
constexpr int kSystemXYZ = 1;
constexpr int kSystemLab = 2;

// Throws 22 for an index outside 0 ... 2, 10 when the profile cannot be made.
cmsHPROFILE SystemProfile(int index);

}  // namespace ccm::detail
