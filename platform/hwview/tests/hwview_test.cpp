// The hardware-status window calls with and without a handler.
#include <gtest/gtest.h>

#include "testing/ports/HwViewRecorder.h"
#include "platform/hwview/HwView32.h"

namespace {

using testing_support::HwViewCall;

// The open window is state of the whole process, so this test closes what it opened and leaves the
// next one a closed window.
TEST(HwView, WithoutAHandlerTheCallsOnlyHandOutTheHandle)
{
    const DWORD handle = HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr);
    EXPECT_GT(handle, 0xFFFFu);
    EXPECT_EQ(handle, HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr));
    EXPECT_EQ(handle, HDWGUI_ShowHDWInfo(handle, 3016, "text"));
    HDWGUI_HideHDWInfo(handle);
    EXPECT_EQ(0u, HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr));
    // The handle of a closed window is stale.
    EXPECT_EQ(0u, HDWGUI_ShowHDWInfo(handle, 3016, "text"));
    // Handles count up, so the reopened window has a new one and the old handle cannot address it
    // by mistake.
    EXPECT_NE(handle, HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr));
    HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr);
}

TEST(HwView, TheHandlerSeesOpenShowHideAndClose)
{
    testing_support::HwViewRecorder recorder;
    const DWORD handle = HDWGUI_ShowHDWInfo(hwview::kOpenWindow, 0, nullptr);
    HDWGUI_ShowHDWInfo(handle, 3016, "Laser ready");
    HDWGUI_ShowHDWInfo(handle, 3011, nullptr);
    HDWGUI_HideHDWInfo(handle);
    // One above the open handle is the number the next opening would get, so it is not valid yet.
    HDWGUI_HideHDWInfo(handle + 1);  // not the window: ignored
    HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr);
    HDWGUI_ShowHDWInfo(hwview::kCloseWindow, 0, nullptr);  // already closed: nothing

    const auto calls = recorder.Calls();
    // Seven calls were made, but the hide with the wrong handle and the second close reach nobody,
    // which leaves five. ASSERT stops here on another count, because the indexing below needs all
    // five.
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(HwViewCall::Kind::kOpen, calls[0].kind);
    EXPECT_EQ(HwViewCall::Kind::kShow, calls[1].kind);
    EXPECT_EQ(3016u, calls[1].messageId);
    EXPECT_EQ("Laser ready", calls[1].text);
    EXPECT_FALSE(calls[2].hasText);
    EXPECT_EQ(HwViewCall::Kind::kHide, calls[3].kind);
    EXPECT_EQ(HwViewCall::Kind::kClose, calls[4].kind);
    for (const HwViewCall& call : calls)
        EXPECT_EQ(handle, call.handle);
}

}  // namespace
