// What the file calls report about a file: FILETIME (100 ns units since 1601-01-01 UTC) from and
// to the host's timespec, and the attributes and times of a name.
#pragma once

#include <sys/stat.h>

#include <ctime>

#include "platform/win32/File.h"
#include "platform/win32/WinTypes.h"

namespace win32::detail {

constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;  // 1970-01-01 in FILETIME units

inline FILETIME FileTimeOf(const struct timespec& time)
{
    int64_t ticks = static_cast<int64_t>(time.tv_sec) * static_cast<int64_t>(kTicksPerSecond) + time.tv_nsec / 100 +
                    static_cast<int64_t>(kUnixEpochTicks);
    uint64_t value = ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

inline struct timespec TimespecOf(const FILETIME& time)
{
    int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
                    static_cast<int64_t>(kUnixEpochTicks);
    int64_t seconds = ticks / static_cast<int64_t>(kTicksPerSecond);
    int64_t rest = ticks % static_cast<int64_t>(kTicksPerSecond);
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    struct timespec out = {};
    out.tv_sec = static_cast<time_t>(seconds);
    out.tv_nsec = static_cast<long>(rest * 100);
    return out;
}

// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY (no write bits) or FILE_ATTRIBUTE_NORMAL.
DWORD AttributesOf(mode_t mode);

// The attributes, times and size of a name (followed through links); false with errno set.
bool FileInfoOf(const char* hostPath, WIN32_FILE_ATTRIBUTE_DATA& info);

}  // namespace win32::detail
