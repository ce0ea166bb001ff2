// GetKeyState's toggle bit from the installed key source.
#include <gtest/gtest.h>

#include "platform/win32/KeyState.h"

namespace {

// Reports no key as down and only VK_LCONTROL as toggled, so a nonzero key state can come from the
// toggle alone.
class ToggledControl : public win32::KeySource {
public:
    SHORT AsyncKeyState(int) override { return 0; }
    bool IsToggled(int virtualKey) override { return virtualKey == VK_LCONTROL; }
};

TEST(KeyStateTest, TheToggleBitComesFromTheKeySource)
{
    EXPECT_EQ(0, GetKeyState(VK_LCONTROL)) << "headless: no toggle";
    ToggledControl source;
    // Declared after the source, so it is destroyed first and never refers to a dead object.
    win32::ScopedKeySource installed(source);
    EXPECT_EQ(1, GetKeyState(VK_LCONTROL) & 0x0001);
    EXPECT_EQ(0, GetKeyState(VK_RCONTROL));
    EXPECT_EQ(0, GetKeyState(0));
    EXPECT_EQ(0, GetKeyState(255));
}

}  // namespace
