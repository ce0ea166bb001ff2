// The process's peak resident set, for the memory figures of the benchmarks: read VmHWM, reset it
// to the current resident size before the phase to measure, read it again after, and report the
// rise.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// The peak resident set size in KiB (VmHWM of /proc/self/status); -1 when it cannot be read.
inline long PeakResidentKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Resets the peak to the current resident size; false when the kernel refuses the reset.
inline bool ResetPeakResident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear);
}

}  // namespace bench
