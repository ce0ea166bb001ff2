// Memory status from the Linux readings (see MemoryStatus.h).
#include "platform/win32/MemoryStatus.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace win32 {
namespace {

// A function-local static is built on first use, under the language's own guard, so the lock also
// works for callers that run during static initialisation.
std::mutex& SourceLock()
{
    static std::mutex lock;
    return lock;
}

// Shared, so that a reading in progress keeps the source it started with.
std::shared_ptr<const MemoryReadingsSource>& Source()
{
    static std::shared_ptr<const MemoryReadingsSource> source;
    return source;
}

// Reads until read() returns 0 instead of asking for the size first, because files under /proc
// report a size of 0. On failure `text` may hold old or partial content, so callers must not use
// it.
bool ReadWholeFile(const char* path, std::string& text)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text.resize(4096);
    size_t used = 0;
    for (;;) {
        // Doubling (4096, 8192, ...) keeps the requested length above zero; a zero-length read
        // would return 0 and look like the end of the file.
        if (used == text.size())
            text.resize(text.size() * 2);
        const ssize_t got = ::read(fd, text.data() + used, text.size() - used);
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    text.resize(used);
    return true;
}

// The value in kB of a /proc/meminfo line "Name: value kB", in bytes; 0 when missing.
uint64_t MemInfoBytes(std::string_view text, std::string_view name)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Requiring the colon right after the name keeps a name from matching a longer one that
        // merely starts with it.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':') {
            uint64_t value = 0;
            // For "MemTotal:  16384 kB" the leading blanks are skipped, the digits build 16384,
            // and the blank after them ends the loop, giving 16777216 bytes. A value of 0 runs on
            // to the "k" and stops there.
            for (char c : line.substr(name.size() + 1)) {
                if (c >= '0' && c <= '9')
                    value = value * 10 + static_cast<uint64_t>(c - '0');
                else if (value != 0 || (c != ' ' && c != '\t'))
                    break;
            }
            return value * 1024;
        }
        at = end + 1;
    }
    return 0;
}

uint64_t FirstNumber(std::string_view text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

bool Read(MemoryReadings& readings)
{
    // Only the pointer is copied under the lock. The source itself runs unlocked, so a slow one
    // does not block others and one that calls SetMemoryReadingsSource does not deadlock.
    std::shared_ptr<const MemoryReadingsSource> source;
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        source = Source();
    }
    if (source && *source)
        return (*source)(readings);
    return ReadSystemMemoryReadings(readings);
}

}  // namespace

MemoryReadingsSource SetMemoryReadingsSource(MemoryReadingsSource source)
{
    // An empty function is stored as a null pointer, which Read takes as the system's readings.
    auto next = source ? std::make_shared<const MemoryReadingsSource>(std::move(source)) : nullptr;
    std::shared_ptr<const MemoryReadingsSource> previous;
    {
        std::lock_guard<std::mutex> guard(SourceLock());
        previous = std::exchange(Source(), std::move(next));
    }
    return previous ? *previous : MemoryReadingsSource();
}

bool ReadSystemMemoryReadings(MemoryReadings& readings)
{
    if (!ReadWholeFile("/proc/meminfo", readings.meminfo))
        return false;
    // Only meminfo is essential. With statm cleared, FirstNumber gives 0 and the whole address
    // space counts as available.
    if (!ReadWholeFile("/proc/self/statm", readings.statm))
        readings.statm.clear();
    const long page = ::sysconf(_SC_PAGESIZE);
    readings.pageSize = page > 0 ? static_cast<uint64_t>(page) : 4096;
    rlimit limit{};
    readings.addressSpaceLimit =
        (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) ? limit.rlim_cur : UINT64_MAX;
    return true;
}

}  // namespace win32

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // One buffer per thread lets the strings keep their capacity between calls. The two numbers
    // are reset because a source may leave them unset and would otherwise inherit the previous
    // call's values.
    thread_local win32::MemoryReadings readings;
    readings.pageSize = 4096;
    readings.addressSpaceLimit = UINT64_MAX;
    if (!win32::Read(readings)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string_view info = readings.meminfo;
    const uint64_t total = win32::MemInfoBytes(info, "MemTotal");
    uint64_t avail = win32::MemInfoBytes(info, "MemAvailable");
    // Without this cap, total - avail below would wrap around to a huge unsigned number.
    if (avail > total)
        avail = total;
    const uint64_t swapTotal = win32::MemInfoBytes(info, "SwapTotal");
    uint64_t swapFree = win32::MemInfoBytes(info, "SwapFree");
    if (swapFree > swapTotal)
        swapFree = swapTotal;
    const uint64_t space = std::min(readings.addressSpaceLimit, win32::kUserAddressSpace);
    // The first statm field counts pages: 1000 pages of 4096 bytes are 4096000 bytes mapped.
    const uint64_t mapped = win32::FirstNumber(readings.statm) * readings.pageSize;

    // The percentage rounds down: with 8 GiB total and 3 GiB available, 5/8 gives 62. A missing
    // MemTotal yields 0 instead of a division by zero.
    status->dwMemoryLoad = total ? static_cast<DWORD>((total - avail) * 100 / total) : 0;
    status->ullTotalPhys = total;
    status->ullAvailPhys = avail;
    status->ullTotalPageFile = total + swapTotal;
    status->ullAvailPageFile = avail + swapFree;
    status->ullTotalVirtual = space;
    status->ullAvailVirtual = mapped < space ? space - mapped : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status)
{
    if (!status)
        return;
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    // This call has no result to report failure with, so zeroed figures stand in for it; the last
    // error set by the inner call remains.
    if (!GlobalMemoryStatusEx(&ex))
        std::memset(&ex, 0, sizeof ex);
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = ex.dwMemoryLoad;
    status->dwTotalPhys = ex.ullTotalPhys;
    status->dwAvailPhys = ex.ullAvailPhys;
    status->dwTotalPageFile = ex.ullTotalPageFile;
    status->dwAvailPageFile = ex.ullAvailPageFile;
    status->dwTotalVirtual = ex.ullTotalVirtual;
    status->dwAvailVirtual = ex.ullAvailVirtual;
}
