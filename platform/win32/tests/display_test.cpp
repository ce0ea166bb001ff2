#include <gtest/gtest.h>

#include "platform/win32/Display.h"
#include "platform/win32/Gdi.h"

namespace {

TEST(Display, MetricsOfTheFixedScreen)
{
    const struct {
        int index;
        int value;
    } cases[] = {{SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CYFRAME, 4}, {SM_CXFRAME, 4},
                 {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {12345, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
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
