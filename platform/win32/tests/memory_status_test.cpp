// The memory status from scripted readings, and one reading of the system's own.
#include <gtest/gtest.h>

#include "platform/win32/LastError.h"
#include "platform/win32/MemoryStatus.h"
#include "platform/win32/WinError.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Replaces the readings source for as long as the object lives and puts the former one back at the
// end, so nested objects must end in reverse order.
class ScriptedReadings {
public:
    explicit ScriptedReadings(win32::MemoryReadings readings, bool ok = true)
    {
        // Captures copies, because the constructor's parameters are gone by the time the source is
        // called. With ok false the reading counts as failed although out is filled.
        previous_ = win32::SetMemoryReadingsSource([readings, ok](win32::MemoryReadings& out) {
            out = readings;
            return ok;
        });
    }
    ~ScriptedReadings() { win32::SetMemoryReadingsSource(std::move(previous_)); }

private:
    win32::MemoryReadingsSource previous_;
};

MEMORYSTATUSEX Status()
{
    MEMORYSTATUSEX status{};
    // The size must be set before the call, which refuses a structure with another length.
    status.dwLength = sizeof status;
    EXPECT_TRUE(GlobalMemoryStatusEx(&status));
    return status;
}

TEST(MemoryStatus, FiguresFromTheReadings)
{
    win32::MemoryReadings readings;
    readings.meminfo =
        "MemTotal:       16777216 kB\nMemFree:          512000 kB\nMemAvailable:   10240000 kB\n"
        "Buffers:            100 kB\nSwapTotal:       4194304 kB\nSwapFree:        1048576 kB\n";
    readings.statm = "25600 300 20 1 0 100 0\n";  // 100 MiB mapped in pages of 4 KiB
    readings.pageSize = 4096;
    readings.addressSpaceLimit = 8 * 1024 * kMiB;
    ScriptedReadings scripted(readings);
    const MEMORYSTATUSEX status = Status();
    EXPECT_EQ(status.ullTotalPhys, 16384 * kMiB);
    // 10240000 kB / 1024 is 10000 MiB, taken from MemAvailable; MemFree would give 500.
    EXPECT_EQ(status.ullAvailPhys, 10000 * kMiB);
    // The page file figures are memory plus swap: 4194304 kB of swap add 4096 MiB to the total,
    // and 1048576 kB free add 1024 to what is available.
    EXPECT_EQ(status.ullTotalPageFile, (16384 + 4096) * kMiB);
    EXPECT_EQ(status.ullAvailPageFile, (10000 + 1024) * kMiB);
    EXPECT_EQ(status.ullTotalVirtual, 8192 * kMiB);
    EXPECT_EQ(status.ullAvailVirtual, (8192 - 100) * kMiB);
    // Integer division drops the fraction: 638400 / 16384 gives 38.
    EXPECT_EQ(status.dwMemoryLoad, (16384u - 10000u) * 100u / 16384u);

    MEMORYSTATUS plain{};
    GlobalMemoryStatus(&plain);
    EXPECT_EQ(plain.dwTotalPhys, 16384 * kMiB);
    EXPECT_EQ(plain.dwAvailPageFile, (10000 + 1024) * kMiB);
}

TEST(MemoryStatus, NoLimitMeansTheUserAddressSpace)
{
    win32::MemoryReadings readings;
    readings.meminfo = "MemTotal: 1024 kB\nMemAvailable: 2048 kB\n";  // more available than total
    readings.statm = "";
    ScriptedReadings scripted(readings);
    const MEMORYSTATUSEX status = Status();
    EXPECT_EQ(status.ullTotalVirtual, win32::kUserAddressSpace);
    // An empty statm counts as nothing mapped, so the whole space is available.
    EXPECT_EQ(status.ullAvailVirtual, win32::kUserAddressSpace);
    // The 2048 kB reading is capped at the total of 1024 kB.
    EXPECT_EQ(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_EQ(status.ullTotalPageFile, status.ullTotalPhys);
}

TEST(MemoryStatus, BadArgumentsAndFailedReadings)
{
    EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
    MEMORYSTATUSEX wrong{};
    wrong.dwLength = 12;
    EXPECT_FALSE(GlobalMemoryStatusEx(&wrong));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // There is no result to check here; the call only has to return.
    GlobalMemoryStatus(nullptr);
    {
        ScriptedReadings failing(win32::MemoryReadings{}, false);
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        EXPECT_FALSE(GlobalMemoryStatusEx(&status));
        MEMORYSTATUS plain{};
        GlobalMemoryStatus(&plain);
        EXPECT_EQ(plain.dwTotalPhys, 0u);
    }
}

TEST(MemoryStatus, TheSystemsOwnReading)
{
    // The figures differ between machines, so only their relations are tested.
    const MEMORYSTATUSEX status = Status();
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_GT(status.ullAvailVirtual, 0u);
    EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
}

}  // namespace
