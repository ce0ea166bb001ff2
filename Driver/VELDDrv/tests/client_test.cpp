// A user-mode client through PlatformSetupApi against the driver in this process: interfaces,
// handles, control requests and their last errors, the event log read back, and a restart.
#include "Driver/VELDDrv/tests/ClientSteps.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/win32/WinError.h"
#include "testing/kernel/ScriptedBusUnit.h"

namespace velddrv_test {
namespace {

using namespace velddrv;

class Client : public DriverTest {
protected:
    void SetUp() override
    {
        // The unit listens at 0x8000 only, which is where writes to 0x8300 arrive once the low ten
        // address bits are dropped.
        unit_ = std::make_shared<testing_support::ScriptedBusUnit>(std::set<uint16_t>{0x8000});
        StartWithUnit(unit_);
    }
    std::shared_ptr<testing_support::ScriptedBusUnit> unit_;
};

TEST_F(Client, FindsOpensReadsAndWrites)
{
    const auto paths = FindInterfaces();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], "\\\\?\\pci#simboard#0#{813149b3-4494-45bb-9630-3fe6b7ed59e3}");
    HANDLE device = setupapi::OpenDeviceInterface(paths[0], 0xC0000000u, 0);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    // The 0xCD filling proves that the zeros expected below were written by the request and were
    // not there before.
    std::vector<uint8_t> info(135, 0xCD);
    DWORD returned = 0;
    ASSERT_TRUE(setupapi::DeviceIoControl(device, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(), 135, &returned));
    EXPECT_EQ(returned, 135u);
    EXPECT_EQ(info, std::vector<uint8_t>(135, 0));
    EXPECT_TRUE(ArmedWrite(device, 0x8300, {1, 2, 3, 4}));
    // Four values give exactly four writes, so nothing else that ArmedWrite does may reach this
    // unit's address.
    EXPECT_EQ(unit_->Writes().size(), 4u);
    EXPECT_TRUE(CloseHandle(device));
}

TEST_F(Client, AFailedRequestGivesItsLastErrorAndItsEventLogEntry)
{
    HANDLE device = OpenFirst();
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    setupapi::EventLogReader reader;
    // Taken before the failing request, so After(newest) returns only the entries which that
    // request adds.
    const int64_t newest = reader.Newest();
    // One byte short of the 135 that the request needs. The returned count starts at 7 to show
    // that a failure sets it to 0.
    std::vector<uint8_t> info(134);
    DWORD returned = 7;
    EXPECT_FALSE(setupapi::DeviceIoControl(device, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(), 134, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(returned, 0u);
    const auto entries = reader.After(newest);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 0xE0070005u);
    EXPECT_EQ(entries[0].device, "VELDDrvDevice1");
    EXPECT_NE(entries[0].text.find("Error invalid arguments for ioctl call!\r\n"), std::string::npos);
    CloseHandle(device);
}

TEST_F(Client, StatusesMapToTheirLastErrors)
{
    // The statuses have their top bit set and do not fit a signed 32-bit value, so the table keeps
    // them unsigned and the call casts them.
    const struct {
        uint32_t status;
        DWORD error;
    } cases[] = {
        {0xC000000D, ERROR_INVALID_PARAMETER}, {0xC0000001, ERROR_GEN_FAILURE}, {0xC00000B5, ERROR_SEM_TIMEOUT},
        {0xC000009A, ERROR_NOT_ENOUGH_MEMORY}, {0xC000000E, ERROR_DEV_NOT_EXIST},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setupapi::ErrorFromStatus(static_cast<int32_t>(c.status)), c.error) << std::hex << c.status;
}

TEST_F(Client, ARestartAfterANewMaskGivesTheNewStackAsTheNextBoard)
{
    // This handle stays open across the restart on purpose: it must then fail with a last error,
    // and it can still be closed at the end.
    HANDLE old = OpenFirst();
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(RestartWithMask(0x10));
    // The new stack does not take over the old number: the board is now VELDDrvDevice2, with the
    // device for mask 0x10 listed before it.
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice_RXA2", "VELDDrvDevice2"}));
    DWORD returned = 0;
    uint8_t status[9];
    EXPECT_FALSE(setupapi::DeviceIoControl(old, IOCTL_GET_HARDWARE_STATUS, nullptr, 0, status, 9, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    HANDLE fresh = OpenFirst();
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    std::vector<uint8_t> info(135);
    ASSERT_TRUE(setupapi::DeviceIoControl(fresh, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(), 135, &returned));
    // The mask given to the restart comes back as the little-endian value at byte 12 of the
    // hardware info.
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(info.data() + 12), 0x10u);
    CloseHandle(old);
    CloseHandle(fresh);
}

}  // namespace
}  // namespace velddrv_test
