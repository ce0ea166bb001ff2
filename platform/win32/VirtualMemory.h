// VirtualQuery: what the process's address space holds at an address, as Windows reports it.
// The layer answers from the host's own record of the process's mappings, one host mapping per
// region: a view of a file mapping (FileMapping.h) is reported as one region from its base to
// its end, so RegionSize at a view's base address is the view's length. Safe from any thread.
#pragma once

#include "platform/win32/FileMapping.h"
#include "platform/win32/WinTypes.h"

// Region states and types.
#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_FREE 0x00010000u
#define MEM_PRIVATE 0x00020000u
#define MEM_MAPPED 0x00040000u
#define MEM_IMAGE 0x01000000u

struct MEMORY_BASIC_INFORMATION {
    PVOID BaseAddress;      // the page that holds the address
    PVOID AllocationBase;   // the start of the region's host mapping
    DWORD AllocationProtect;
    SIZE_T RegionSize;      // from BaseAddress to the end of the region
    DWORD State;            // MEM_COMMIT, or MEM_FREE for an address nothing is mapped at
    DWORD Protect;          // PAGE_* of the region (0 for a free region)
    DWORD Type;             // MEM_MAPPED (file or section backed) or MEM_PRIVATE; 0 when free
};
using PMEMORY_BASIC_INFORMATION = MEMORY_BASIC_INFORMATION*;

// Describes the region at `address` into `buffer`. Returns the bytes written
// (sizeof(MEMORY_BASIC_INFORMATION)), or 0 with ERROR_INVALID_PARAMETER for a buffer that is
// null or too small, or an address beyond the process's address space.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length);
