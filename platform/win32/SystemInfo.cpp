/*
 * Answers system queries from sysconf and fixed x86-64 values. The processor count comes from a
 * process-wide atomic when that is non-zero, otherwise from the CPUs online at the time of the
 * call.
 */
#include "platform/win32/SystemInfo.h"

#include <unistd.h>

#include <atomic>

namespace {

std::atomic<DWORD> g_processorOverride{0};

}  // namespace

void GetSystemInfo(LPSYSTEM_INFO info)
{
    if (!info)
        return;
    *info = SYSTEM_INFO{};
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    const long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096u;
    // The user half of the x86-64 address space, without its first and last 64 KiB.
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x10000});
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x00007FFFFFFEFFFF});
    DWORD count = ProcessorCountOverride();
    if (count == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? static_cast<DWORD>(online) : 1u;
    }
    info->dwNumberOfProcessors = count;
    // Shifting a 64-bit value by 64 is undefined, so 64 or more processors give the full mask; 4
    // processors give (1 << 4) - 1 = 0xF.
    info->dwActiveProcessorMask = count >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << count) - 1;
    info->dwProcessorType = 8664;
    info->dwAllocationGranularity = 0x10000;
    info->wProcessorLevel = 6;
}

void SetProcessorCountOverride(DWORD count)
{
    g_processorOverride.store(count);
}

DWORD ProcessorCountOverride()
{
    return g_processorOverride.load();
}
