/*
 * Looks a profile up in a fixed table of install paths and checks that the file is there. Nothing
 * is cached, so each call sees the current file system.
 */
#include "testing/colour/ProfileFinder.h"

#include <filesystem>

namespace colour_testing {

namespace {

struct KnownProfile {
    DebianProfile profile;
    const char* path;
    const char* package;
};

// A new enumerator needs a row here, or its lookup ends in "unknown profile".
constexpr KnownProfile kKnownProfiles[] = {
    {DebianProfile::FreeSrgb, "/usr/share/color/icc/sRGB.icc", "icc-profiles-free"},
    {DebianProfile::FreeGray, "/usr/share/color/icc/Gray.icc", "icc-profiles-free"},
    {DebianProfile::FreeXyzIdentity, "/usr/share/color/icc/LCMSXYZI.ICM", "icc-profiles-free"},
    {DebianProfile::FreeLabIdentity, "/usr/share/color/icc/LCMSLABI.ICM", "icc-profiles-free"},
    {DebianProfile::ColordSrgb, "/usr/share/color/icc/colord/sRGB.icc", "colord-data"},
    {DebianProfile::ColordAdobeRgb, "/usr/share/color/icc/colord/AdobeRGB1998.icc", "colord-data"},
    {DebianProfile::GhostscriptPsCmyk, "/usr/share/color/icc/ghostscript/ps_cmyk.icc", "libgs-common"},
    {DebianProfile::GhostscriptDefaultCmyk, "/usr/share/color/icc/ghostscript/default_cmyk.icc", "libgs-common"},
};

}  // namespace

std::string FindDebianProfile(DebianProfile profile, std::string& why)
{
    for (const KnownProfile& known : kKnownProfiles) {
        if (known.profile != profile)
            continue;
        std::error_code error;
        // With the error code, a path that cannot be examined counts as missing instead of
        // throwing. On success `why` is left untouched, so callers must judge by the returned
        // path.
        if (std::filesystem::is_regular_file(known.path, error))
            return known.path;
        why = std::string(known.path) + " is missing: install the Debian package " + known.package;
        return {};
    }
    why = "unknown profile";
    return {};
}

}  // namespace colour_testing
