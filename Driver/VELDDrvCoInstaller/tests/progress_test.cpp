// The "Progress" window on the virtual clock: its texts, a poll once a second, and the three
// ways it closes; and the co-installer showing it while the board's download runs.
#include <gtest/gtest.h>

#include "Driver/VELDDrvCoInstaller/ProgressWindow.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/tests/ApiFixture.h"
#include "Station/hwconf32/tests/PageContext.h"
#include "testing/FakeWindow.h"
#include "testing/clock/VirtualClock.h"

namespace velddrv_test {
namespace {

using namespace velddrv;

class CoInstProgress : public ApiTest {
protected:
    void SetUp() override
    {
        Start(1);
        device_ = VELDDRV_Open(0);
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
        filter_ = &FilterOn();
        // The download state the board reports; a negative one fails the read.
        filter_->SetScript(kernel::IRP_MJ_DEVICE_CONTROL, IOCTL_GET_HARDWARE_STATUS, [this](kernel::Request& r) {
            if (state_ < 0) {
                r.Complete(kernel::STATUS_UNSUCCESSFUL, 0);
                return true;
            }
            _HardwareStatus status;
            status.downloadState = static_cast<uint32_t>(state_);
            codec::Encode(status, r.SystemBuffer());
            r.Complete(kernel::STATUS_SUCCESS, 9);
            return true;
        });
        window_.Add(IDC_PROGRESS_TEXT, "Static");
        window_.Add(IDC_PROGRESS_BAR, "msctls_progress32");
    }
    void TearDown() override { VELDDRV_Close(device_); }

    // Steps of the window's loop until it ends or `steps` ran; the steps made.
    int Run(ProgressWindow& progress, hwconf32_test::FakePageContext& context, int steps)
    {
        int made = 0;
        while (made < steps && context.Ended() == 0) {
            progress.OnMessage(context, kProgressStep, 0, 0);
            ++made;
        }
        return made;
    }
    CString Text() { return window_.Child(IDC_PROGRESS_TEXT)->Text(); }
    CString Bar() { return window_.Child(IDC_PROGRESS_BAR)->Text(); }

    HANDLE device_ = INVALID_HANDLE_VALUE;
    CountingFilter* filter_ = nullptr;
    testing_support::FakeWindow window_;
    int state_ = 400;
};

TEST_F(CoInstProgress, PollsOnceASecondUntilTheDownloadFinishes)
{
    testing_support::ScopedVirtualClock clock;
    ProgressWindow progress(device_);
    hwconf32_test::FakePageContext context(progress, window_);
    progress.OnInitDialog(context);
    EXPECT_EQ(Text(), "Connecting to hardware...");
    EXPECT_EQ(Bar(), "0");
    // Each step sleeps 50 ms; the twentieth makes the first poll.
    EXPECT_EQ(Run(progress, context, 19), 19);
    EXPECT_EQ(progress.Polls(), 0);
    Run(progress, context, 1);
    EXPECT_EQ(progress.Polls(), 1);
    EXPECT_EQ(Text(), "Downloading software...");
    EXPECT_EQ(Bar(), "400");
    EXPECT_EQ(clock.Elapsed(), 1'000'000'000u);
    state_ = 999;
    Run(progress, context, 20);
    EXPECT_EQ(progress.Polls(), 2);
    EXPECT_EQ(Bar(), "999");
    EXPECT_EQ(context.Ended(), 0);
    state_ = 1000;
    EXPECT_EQ(Run(progress, context, 100), 20);
    EXPECT_EQ(context.Ended(), IDOK);
    EXPECT_EQ(progress.Polls(), 3);
    // Once closed, further steps neither sleep nor poll.
    const uint64_t closed = clock.Elapsed();
    progress.OnMessage(context, kProgressStep, 0, 0);
    EXPECT_EQ(clock.Elapsed(), closed);
}

TEST_F(CoInstProgress, AFailedReadOrCancelClosesIt)
{
    testing_support::ScopedVirtualClock clock;
    {
        ProgressWindow progress(device_);
        hwconf32_test::FakePageContext context(progress, window_);
        progress.OnInitDialog(context);
        state_ = -1;
        EXPECT_EQ(Run(progress, context, 100), 20);
        EXPECT_EQ(context.Ended(), IDOK);
    }
    ProgressWindow progress(device_);
    hwconf32_test::FakePageContext context(progress, window_);
    progress.OnInitDialog(context);
    state_ = 10;
    Run(progress, context, 30);
    progress.OnCancel(context);
    EXPECT_EQ(context.Ended(), IDCANCEL);
}

TEST_F(CoInstProgress, DownloadRunningNeedsAReadableStateBelow1000)
{
    EXPECT_TRUE(DownloadRunning(device_));
    state_ = 1000;
    EXPECT_FALSE(DownloadRunning(device_));
    state_ = -1;
    EXPECT_FALSE(DownloadRunning(device_));
}

}  // namespace
}  // namespace velddrv_test
