/*
 * Answers an address query by scanning /proc/self/maps afresh on each call, until a line contains
 * the queried page or starts above it. The result is built in a local record and copied to the
 * caller's buffer only on success, so a failed call leaves that buffer untouched.
 */
#include "platform/win32/VirtualMemory.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// Tests execute first, then write, because each combination has its own PAGE_* value. Private
// writable mappings map to the copy-on-write values: "rw-p" gives PAGE_WRITECOPY, "rw-s" gives
// PAGE_READWRITE.
DWORD ProtectionOf(const char* perms)
{
    bool read = perms[0] == 'r', write = perms[1] == 'w', execute = perms[2] == 'x', shared = perms[3] == 's';
    if (execute)
        return write ? (shared ? PAGE_EXECUTE_READWRITE : PAGE_EXECUTE_WRITECOPY) : (read ? PAGE_EXECUTE_READ : PAGE_EXECUTE);
    if (write)
        return shared ? PAGE_READWRITE : PAGE_WRITECOPY;
    return read ? PAGE_READONLY : PAGE_NOACCESS;
}

}  // namespace

SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length)
{
    if (!buffer || length < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    // Clears the offset within the page, which works because page sizes are powers of two: with
    // 4096-byte pages, 0x12345 becomes 0x12000.
    const uintptr_t base = at & ~(page - 1);
    // The host lists the process's mappings in address order, one per line:
    // "start-end perms offset dev inode [path]".
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    MEMORY_BASIC_INFORMATION info{};
    info.BaseAddress = reinterpret_cast<PVOID>(base);
    info.State = MEM_FREE;
    bool found = false, beyond = true;
    char line[4096];
    while (std::fgets(line, sizeof(line), maps)) {
        uintptr_t start = 0, end = 0;
        char perms[8] = {};
        unsigned long long offset = 0, inode = 0;
        char device[32] = {};
        int consumed = 0;
        // %n is not counted in the result, so 6 means that every field up to the inode was read.
        // The space before it skips the padding, which leaves `consumed` at the path or at the
        // line's end.
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s %llx %31s %llu %n", &start, &end, perms, &offset, device,
                        &inode, &consumed) < 6)
            continue;
        if (!std::strchr(line, '\n')) {
            // A path longer than the line buffer: skip the rest of that line.
            int c;
            while ((c = std::fgetc(maps)) != EOF && c != '\n') {
            }
        }
        if (base < start) {
            // The address lies in the gap before this mapping.
            info.AllocationBase = nullptr;
            info.RegionSize = start - base;
            beyond = false;
            break;
        }
        if (base < end) {
            const char* path = line + consumed;
            bool named = *path != '\0' && *path != '\n';
            info.AllocationBase = reinterpret_cast<PVOID>(start);
            info.AllocationProtect = ProtectionOf(perms);
            info.Protect = info.AllocationProtect;
            info.RegionSize = end - base;
            info.State = MEM_COMMIT;
            // An inode, a shared mapping or an absolute path makes the region MEM_MAPPED;
            // anonymous memory and bracketed names such as [heap] stay MEM_PRIVATE.
            info.Type = (inode != 0 || perms[3] == 's' || (named && *path == '/')) ? MEM_MAPPED : MEM_PRIVATE;
            found = true;
            beyond = false;
            break;
        }
    }
    std::fclose(maps);
    if (!found && beyond) {
        // Past the last mapping: the top of the user address space (47 bits on this platform).
        constexpr uintptr_t kUserTop = uintptr_t{1} << 47;
        if (base >= kUserTop) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        info.RegionSize = kUserTop - base;
    }
    *buffer = info;
    return sizeof(MEMORY_BASIC_INFORMATION);
}
