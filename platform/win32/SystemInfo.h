// The system's processors, page size and application address range, with one test override of
// the processor count. While the override is set, GetSystemInfo reports it as the processor
// count and ProcessorCountOverride returns it, so that code sizing itself from the processors
// (the worker pool's affinity count included) sees the same number on any machine. Safe from
// any thread.
#pragma once

#include "platform/win32/WinTypes.h"

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;  // 9: x86-64
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;  // the first dwNumberOfProcessors bits
    DWORD dwNumberOfProcessors;       // online CPUs, or the override
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;    // 64 KiB
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

#define PROCESSOR_ARCHITECTURE_AMD64 9

// Fills *info; a null pointer does nothing.
void GetSystemInfo(LPSYSTEM_INFO info);

// Makes the processor count `count` until it is set to 0 again (tests only).
void SetProcessorCountOverride(DWORD count);
// The overriding processor count, 0 while none is set.
DWORD ProcessorCountOverride();
