/*
 * Compares GetSystemInfo with what sysconf says about the host, and checks that a processor count
 * override takes precedence until it is cleared. An override outlasts the call that sets it, so a
 * test that sets one must clear it again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win32/SystemInfo.h"

namespace {

TEST(SystemInfo, ReportsOnlineProcessorsPageSizeAndAddressRange)
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_LT(info.lpMinimumApplicationAddress, info.lpMaximumApplicationAddress);
    // A stack address lies in the application range.
    int local = 0;
    EXPECT_GE(static_cast<void*>(&local), info.lpMinimumApplicationAddress);
    EXPECT_LE(static_cast<void*>(&local), info.lpMaximumApplicationAddress);
    // Nothing to compare: a null pointer only has to be survived.
    GetSystemInfo(nullptr);
}

TEST(SystemInfo, OverrideReplacesTheProcessorCountUntilCleared)
{
    SetProcessorCountOverride(4);
    EXPECT_EQ(ProcessorCountOverride(), 4u);
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, 4u);
    // One bit per processor from the lowest up: 4 processors give binary 1111, or 0xF.
    EXPECT_EQ(info.dwActiveProcessorMask, 0xFu);
    // Zero means no override, not zero processors.
    SetProcessorCountOverride(0);
    EXPECT_EQ(ProcessorCountOverride(), 0u);
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace
