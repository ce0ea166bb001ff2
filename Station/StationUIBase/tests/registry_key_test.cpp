// The registry-key helpers on the process's application object.
#include <gtest/gtest.h>

#include "Station/StationUIBase/RegistryKey.h"

namespace {

TEST(RegistryKeyTest, TheKeyIsSetOnceAndDroppedByAnEmptyName)
{
    CWinApp app("KeyTest");
    EXPECT_EQ(1, IsRegistryProfilePlatform());
    ASSERT_EQ(nullptr, app.m_pszRegistryKey);

    InitRegistryKey("TarvoTrv");
    EXPECT_STREQ("TarvoTrv", app.m_pszRegistryKey);
    EXPECT_STREQ("KeyTest", app.m_pszProfileName);

    SetProfileRegistryKey("Other");  // only when none is set
    EXPECT_STREQ("TarvoTrv", app.m_pszRegistryKey);

    InitRegistryKey("");
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);
    InitRegistryKey(nullptr);
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);

    SetRegistryKeyOnce(&app, "Again");
    EXPECT_STREQ("Again", app.m_pszRegistryKey);
    DropRegistryKey(&app);
    EXPECT_EQ(nullptr, app.m_pszRegistryKey);
    SetRegistryKeyOnce(nullptr, "x");
    DropRegistryKey(nullptr);
}

TEST(RegistryKeyTest, NoApplicationIsNoChange)
{
    InitRegistryKey("TarvoTrv");  // nothing to give the key to
    SUCCEED();
}

}  // namespace
