// Opening the profiles of the colour-transform component through the module's one Little CMS
// adapter (its own context and error slot). Safe from any thread.
#pragma once

#include <memory>
#include <string>

#include "platform/lcms/LcmsAdapter.h"

namespace colortransform::detail {

// Record numbers of the component's failures.
inline constexpr int kErrorFileNotFound = 0x1045;  // cause 2, the path as text
inline constexpr int kErrorColour = 4600;          // Little CMS's message, or what is missing
inline constexpr int kCauseFileNotFound = 2;

const lcms1::Adapter& Lcms();

// The file a profile path names: a bare file name ("Monitor.icm") lies in the system colour
// folder (the system directory's "color" folder); any other path is taken as it is.
std::string ResolveProfilePath(const std::string& path);

// Opens the profile of a path (UTF-8). The built-in identities need no file. Throws
// COmbraException 0x1045 for a missing file, 4600 for one Little CMS cannot read.
std::shared_ptr<void> OpenProfileFile(const std::string& path);
// Opens a profile from bytes; throws 4600 when Little CMS cannot read them.
std::shared_ptr<void> OpenProfileData(const void* data, size_t size);
// True when the path names a profile Little CMS opens.
bool ProfileOpens(const std::string& path) noexcept;

// Throws COmbraException 4600 with Little CMS's pending message on this thread, or `fallback`.
[[noreturn]] void ThrowColourError(const char* fallback, int line);

}  // namespace colortransform::detail
