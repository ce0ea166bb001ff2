// Finds the real profiles that Debian packages install, for tests that check the colour code
// against profiles made by others:
//   icc-profiles-free: sRGB.icc (version 2), Gray.icc, LCMSXYZI.ICM, LCMSLABI.ICM
//   colord-data:       colord/sRGB.icc (version 4), colord/AdobeRGB1998.icc
//   libgs-common:      ghostscript/ps_cmyk.icc, ghostscript/default_cmyk.icc
// all under /usr/share/color/icc. Stateless; safe from any thread.
#pragma once

#include <string>

namespace colour_testing {

enum class DebianProfile {
    FreeSrgb,
    FreeGray,
    FreeXyzIdentity,
    FreeLabIdentity,
    ColordSrgb,
    ColordAdobeRgb,
    GhostscriptPsCmyk,
    GhostscriptDefaultCmyk,
};

// The profile's path, or empty with `why` naming the missing file and the package to install.
std::string FindDebianProfile(DebianProfile profile, std::string& why);

}  // namespace colour_testing
