// The machine's memory status as Windows reports it, read on Linux from /proc/meminfo,
// /proc/self/statm and the address-space limit (RLIMIT_AS):
//   total physical   MemTotal
//   avail physical   MemAvailable
//   total page file  MemTotal + SwapTotal
//   avail page file  MemAvailable + SwapFree
//   total virtual    RLIMIT_AS, or the 47-bit user space when unlimited
//   avail virtual    total virtual less the process's mapped size (statm's first field)
// so "page file in use" is the memory in use plus the swap in use. Tests replace the three
// readings with SetMemoryReadingsSource. Safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/WinTypes.h"

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;  // percent of the physical memory in use
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
};
using LPMEMORYSTATUS = MEMORYSTATUS*;

struct MEMORYSTATUSEX {
    DWORD dwLength;  // sizeof(MEMORYSTATUSEX), set by the caller
    DWORD dwMemoryLoad;
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;  // always 0
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

// Fills *status (a null pointer does nothing). When a reading fails the figures it gives are 0.
void GlobalMemoryStatus(LPMEMORYSTATUS status);
// Fills *status; FALSE with ERROR_INVALID_PARAMETER for a null pointer or a wrong dwLength, or
// when /proc/meminfo cannot be read.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

namespace win32 {

// The raw readings: the text of /proc/meminfo, the text of /proc/self/statm, the page size and
// the address-space limit in bytes (UINT64_MAX for none).
struct MemoryReadings {
    std::string meminfo;
    std::string statm;
    uint64_t pageSize = 4096;
    uint64_t addressSpaceLimit = UINT64_MAX;
};

// Fills the readings; false when they cannot be had.
using MemoryReadingsSource = std::function<bool(MemoryReadings&)>;

// Installs a source of readings (an empty one restores the system's) and returns the previous.
MemoryReadingsSource SetMemoryReadingsSource(MemoryReadingsSource source);

// The system's readings, whatever source is installed.
bool ReadSystemMemoryReadings(MemoryReadings& readings);

// The bytes of the user address space when no limit is set (47 bits).
inline constexpr uint64_t kUserAddressSpace = uint64_t{1} << 47;

}  // namespace win32
