// Finding, opening and restarting boards: the card count, the open of an index that does not
// exist, the single restart after the process's first failed open, and a restart that rebuilds
// the stack as the next board.
#include <optional>

#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/tests/ApiFixture.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/LastError.h"

namespace velddrv_test {
namespace {

using namespace velddrv;

// Fails the next `count` opens that reach the kernel, in front of the test bed's transport (a
// filter cannot stay in a stack that is restarted).
class FailingOpens : public setupapi::Transport {
public:
    explicit FailingOpens(int count) : inner_(setupapi::SetTransport(this)), left_(count) {}
    ~FailingOpens() override { setupapi::SetTransport(inner_); }
    bool Call(const setupapi::FrameRequest& request, setupapi::FrameAnswer& answer) override
    {
        if (request.kind == setupapi::FrameKind::Open && left_ > 0) {
            --left_;
            answer.status = kernel::STATUS_UNSUCCESSFUL;
            return true;
        }
        return inner_->Call(request, answer);
    }

private:
    setupapi::Transport* inner_;
    int left_;
};

using CoInstCards = ApiTest;

TEST_F(CoInstCards, TwoBoardsAreTwoCardsAndADisabledInterfaceIsNotCounted)
{
    Start(2);
    EXPECT_EQ(VELDDRV_GetNumberOfCards(), 2u);
    const auto paths = Bed().Kernel().DeviceInterfaces(GUID_VELDDRV_INTERFACE);
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(Bed().Kernel().SetDeviceInterfaceState(paths[1], false), kernel::STATUS_SUCCESS);
    EXPECT_EQ(VELDDRV_GetNumberOfCards(), 1u);
}

TEST_F(CoInstCards, WithoutAHostThereAreNoCards)
{
    // No test bed: the socket to a host that is not running.
    EXPECT_EQ(VELDDRV_GetNumberOfCards(), 0u);
    EXPECT_EQ(VELDDRV_Open(0), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(VELDDRV_Restart(0));
}

TEST_F(CoInstCards, OpenOfACardThatDoesNotExistGivesTheInvalidHandle)
{
    Start(1);
    EXPECT_EQ(VELDDRV_Open(5), INVALID_HANDLE_VALUE);
    // A missing card is found before the open step, so it does not count as an attempt.
    EXPECT_EQ(detail::OpenAttempts(), 0u);
    HANDLE first = VELDDRV_Open(0);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    HANDLE second = VELDDRV_Open(0);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_NE(first, second);
    EXPECT_TRUE(VELDDRV_Close(first));
    EXPECT_TRUE(VELDDRV_Close(second));
}

TEST_F(CoInstCards, TheFirstFailedOpenRestartsTheDeviceOnceAndTriesAgain)
{
    Start(1);
    std::optional<FailingOpens> failing(std::in_place, 1);
    HANDLE handle = VELDDRV_Open(0);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Bed().StackNames(0).front(), "VELDDrvDevice2");
    _HardwareStatus status;
    EXPECT_TRUE(VELDDRV_GetHardwareStatus(handle, &status));
    EXPECT_TRUE(VELDDRV_Close(handle));

    // A later failure is returned as it is: no second restart.
    failing.emplace(1);
    EXPECT_EQ(VELDDRV_Open(0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Bed().StackNames(0).back(), "VELDDrvDevice2");
    EXPECT_EQ(detail::OpenAttempts(), 3u);
}

TEST_F(CoInstCards, ASuccessfulFirstOpenUsesUpTheRestart)
{
    Start(1);
    HANDLE handle = VELDDRV_Open(0);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    VELDDRV_Close(handle);
    FailingOpens failing(1);
    EXPECT_EQ(VELDDRV_Open(0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Bed().StackNames(0).back(), "VELDDrvDevice1");
}

TEST_F(CoInstCards, RestartRebuildsTheStackAsTheNextBoard)
{
    Start(2);
    ASSERT_TRUE(VELDDRV_Restart(0));
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice3"}));
    EXPECT_EQ(Bed().StackNames(1), (std::vector<std::string>{"VELDDrvDevice2"}));
    EXPECT_FALSE(VELDDRV_Restart(2));
}

}  // namespace
}  // namespace velddrv_test
