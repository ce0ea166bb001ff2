// Test profiles made on lcms2's own API, so that tests need no profile files of their own:
//   - LUT-based CMY and CMYK output profiles (version 2, Lab PCS, media white D50) whose tables
//     are naive complements of sRGB (CMY = 1 - RGB; CMYK with full black generation);
//   - a grey profile (D50, gamma 2.2) and lcms2's XYZ identity profile;
//   - lcms2's sRGB profile with a made-up colour space signature;
//   - lcms2's sRGB profile cut right after its tag table (every tag body missing).
// Each maker returns the profile's bytes, empty when lcms2 failed. Uses lcms2's global context.
// Safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace colour_testing {

using ProfileBytes = std::vector<std::uint8_t>;

ProfileBytes CmyProfile();
ProfileBytes CmykProfile();
ProfileBytes GrayProfile();
ProfileBytes XyzProfile();
ProfileBytes SrgbProfile();
// sRGB with its colour space signature (header bytes 16 to 19) replaced.
ProfileBytes ProfileWithSignature(std::uint32_t signature);
ProfileBytes SrgbCutAfterTagTable();

// Writes bytes to a file; false when the file cannot be written.
bool WriteProfile(const std::filesystem::path& file, const ProfileBytes& bytes);

}  // namespace colour_testing
