// The system colour folder of the current data root (the system directory's "color" folder),
// where a bare profile name such as "Monitor.icm" is looked up. Safe from any thread.
#pragma once

#include <filesystem>

namespace colour_testing {

// Its host path, created when missing.
std::filesystem::path SystemColourFolder();

}  // namespace colour_testing
