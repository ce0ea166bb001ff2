// The progress windows: calls through the installed handler, cancel through the callback and the
// value's answer, and nothing at all without a handler.
#include <gtest/gtest.h>

#include "platform/progbar/ProgBar32.h"
#include "testing/trvfle32/ProgressRecorder.h"

namespace {

using testing_support::ProgressRecorder;
using Kind = ProgressRecorder::Kind;

// The context is the test's own counter, which must outlive the window's use of it.
void CountCancel(void* context) { ++*static_cast<int*>(context); }

TEST(ProgBar, CallsReachTheHandlerInOrder)
{
    ProgressRecorder recorder;
    // The null owner is an ordinary key here, so it opens, updates and closes like another window.
    EXPECT_TRUE(PROGRESS_InitWithCancel(nullptr, "Rotating...", 0, 100));
    EXPECT_TRUE(PROGRESS_CurrentValueEx(nullptr, 10, 2));
    EXPECT_TRUE(PROGRESS_CurrentValueEx(nullptr, 20, 2));
    PROGRESS_DeleteDlg(nullptr);
    ASSERT_EQ(recorder.calls.size(), 4u);
    EXPECT_EQ(recorder.calls[0].kind, Kind::kInit);
    EXPECT_EQ(recorder.calls[0].text, "Rotating...");
    EXPECT_EQ(recorder.calls[0].second, 100);
    EXPECT_EQ(recorder.calls[2].kind, Kind::kValue);
    EXPECT_EQ(recorder.calls[2].first, 20);
    EXPECT_EQ(recorder.calls[3].kind, Kind::kDelete);
    // A closed window takes no values and is not closed twice.
    EXPECT_TRUE(PROGRESS_CurrentValueEx(nullptr, 30, 2));
    PROGRESS_DeleteDlg(nullptr);
    // Closing removed the entry, so the late value returns TRUE without reaching the handler and
    // the second close ends early; the count stays at 4.
    EXPECT_EQ(recorder.calls.size(), 4u);
}

TEST(ProgBar, CancelRunsTheCallbackOnceAndStopsTheValues)
{
    ProgressRecorder recorder;
    recorder.cancelAfterValues = 2;
    int cancels = 0;
    PROGRESS_InitWithCancel(nullptr, "x", 0, 100);
    PROGRESS_SetCancelCallback(nullptr, CountCancel, &cancels);
    EXPECT_TRUE(PROGRESS_CurrentValueEx(nullptr, 1, 2));
    // The cancel arrives during the second value, and the flag is read after the handler returns,
    // so this same call answers FALSE.
    EXPECT_FALSE(PROGRESS_CurrentValueEx(nullptr, 2, 2));
    EXPECT_EQ(cancels, 1);
    // The window is already marked cancelled, so another press returns before the callback and the
    // counter stays at 1.
    progbar::PressCancel(nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(PROGRESS_CurrentValueEx(nullptr, 3, 2));
    PROGRESS_DeleteDlg(nullptr);
    // Opened again, the window starts uncancelled.
    recorder.cancelAfterValues = 0;
    // A new opening starts from a fresh entry, which also has no callback until one is set again.
    PROGRESS_InitWithCancel(nullptr, "y", 0, 100);
    EXPECT_TRUE(PROGRESS_CurrentValueEx(nullptr, 1, 2));
    PROGRESS_DeleteDlg(nullptr);
}

TEST(ProgBar, WithoutHandlerNothingHappens)
{
    int cancels = 0;
    // With no handler this returns TRUE before an entry is made; the callback and the press below
    // then find no window, which is why the counter stays 0.
    EXPECT_TRUE(PROGRESS_InitWithCancel(nullptr, "x", 0, 100));
    PROGRESS_SetCancelCallback(nullptr, CountCancel, &cancels);
    progbar::PressCancel(nullptr);
    EXPECT_TRUE(PROGRESS_CurrentValueEx(nullptr, 50, 2));
    PROGRESS_DeleteDlg(nullptr);
    EXPECT_EQ(cancels, 0);
}

}  // namespace
