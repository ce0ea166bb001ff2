/*
 * Checks the screen metrics, monitor list and colour macros against fixed values. The monitor
 * provider is shared state that GetSystemMetrics and EnumDisplayMonitorRects both consult, so the
 * test that installs one removes it again.
 */
#include <gtest/gtest.h>

#include "platform/win32/Display.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Monitors.h"

namespace {

TEST(Display, MetricsOfTheFixedScreen)
{
    const struct {
        int index;
        int value;
    } cases[] = {{SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CYFRAME, 4}, {SM_CXFRAME, 4},
                 {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {12345, 0}};
    // The last row shows that an unknown index gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
}

TEST(Display, MonitorsComeFromTheInstalledProviderOrAreTheWholeScreen)
{
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    const std::vector<RECT> whole = EnumDisplayMonitorRects();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].right, 1920);
    EXPECT_EQ(whole[0].bottom, 1080);
    SetMonitorProvider([] { return std::vector<RECT>{RECT{0, 0, 1280, 1024}, RECT{1280, 0, 2560, 1024}}; });
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(EnumDisplayMonitorRects()[1].left, 1280);
    // A null provider brings back the single rectangle of the whole screen, which also keeps the
    // two monitors out of later tests.
    SetMonitorProvider(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST(Gdi, ColorRefIsRedInTheLowByte)
{
    EXPECT_EQ(RGB(255, 0, 0), 0x0000FFu);
    EXPECT_EQ(RGB(255, 0, 255), 0xFF00FFu);
    EXPECT_EQ(GetRValue(0x123456), 0x56);
    EXPECT_EQ(GetGValue(0x123456), 0x34);
    EXPECT_EQ(GetBValue(0x123456), 0x12);
}

}  // namespace
