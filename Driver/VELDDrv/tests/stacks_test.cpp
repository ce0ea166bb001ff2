// Stacks: which devices AddDevice makes for a mask, in which order, with which names and named
// objects, and what a failed construction, allocation or key open leaves.
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Faults.h"

namespace velddrv_test {
namespace {

using kernel::STATUS_INSUFFICIENT_RESOURCES;
using kernel::STATUS_NO_SUCH_DEVICE;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;

class Stacks : public DriverTest {
protected:
    // An armed fault is kept outside the test's bed, so it is cleared after each test. One whose
    // count was never reached would otherwise strike in a later test.
    void TearDown() override { kernel::ClearFaults(); }
};

TEST_F(Stacks, MaskZeroIsTheBaseDeviceAloneInBusModeWithTheRegisterTest)
{
    StartOne(0);
    // StackNames lists the topmost device first, so the base device, which is made first, stands
    // last in the longer lists below.
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice1"}));
    EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_SUCCESS);
    EXPECT_TRUE(Bed().Kernel().ObjectExists("\\eventVELDDrv01"));
}

TEST_F(Stacks, PzjMaskPutsPzjOverBaseInPlainModeWithoutRegisterTestOrInterrupt)
{
    auto board = MaskBoard(0x01);
    board.config.units = 0x01;
    Start({board});
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice_PZJ1", "VELDDrvDevice1"}));
    EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_SUCCESS);
    // Plain mode makes no bus lock, no interrupt event and connects no routine.
    EXPECT_FALSE(Bed().Kernel().ObjectExists("\\eventVELDDrv01"));
    EXPECT_FALSE(Bed().Kernel().ObjectExists("\\eventVELDDrv11"));
}

TEST_F(Stacks, FullMaskStacksTheUnitsInCreationOrder)
{
    // The mask has seven bits set and seven unit devices stand over the base. The units value
    // lacks bit 0x20, yet no device is left out: the mask decides what is made, not what the board
    // carries. Read from the bottom up, the list is the creation order, RXA first and COM last.
    auto board = MaskBoard(0x1BE);
    board.config.units = 0x19E;
    board.keyStrings["NIOSSrecFile"] = "C:\\VELD\\nios.srec";
    Start({board});
    EXPECT_EQ(Bed().StackNames(0),
              (std::vector<std::string>{"VELDDrvDevice_COM1", "VELDDrvDevice_YKF1", "VELDDrvDevice_QDX1",
                                        "VELDDrvDevice_IPG1", "VELDDrvDevice_GVL1", "VELDDrvDevice_TQD1",
                                        "VELDDrvDevice_RXA1", "VELDDrvDevice1"}));
}

TEST_F(Stacks, FailedConstructionKeepsTheDevicesMadeBefore)
{
    auto board = MaskBoard(0x1BE);
    board.config.units = 0x19E;
    // The old bed is destroyed before the next is built; assigning alone would have both alive for
    // a moment. The bed is made by hand because the fault must be armed before Load, during which
    // AddDevice runs.
    bed_.reset();
    bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector{board});
    // Attaches: base, RXA, TQD, GVL, then IPG.
    kernel::InjectFault(kernel::Fault::DeviceAttach, 5);
    ASSERT_EQ(Bed().Load(&DriverEntry), STATUS_SUCCESS);
    // The failure shows in the board's AddDevice status only; DriverEntry has already succeeded.
    EXPECT_EQ(Bed().Kernel().AddDeviceStatus(0), STATUS_NO_SUCH_DEVICE);
    EXPECT_EQ(Bed().StackNames(0),
              (std::vector<std::string>{"VELDDrvDevice_GVL1", "VELDDrvDevice_TQD1", "VELDDrvDevice_RXA1",
                                        "VELDDrvDevice1"}));
    const auto traces = Bed().Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(),
                        "VELDDrv: Error VELDDrv::AddDevice(): Cannot construct VELDDrvDevice_IPG Status: 0xC000000E"),
              traces.end());
}

TEST_F(Stacks, FailedAllocationGivesInsufficientResources)
{
    bed_.reset();
    bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector{MaskBoard(0x10)});
    kernel::InjectFault(kernel::Fault::PoolAllocation, 2);  // the base device, then RXA
    ASSERT_EQ(Bed().Load(&DriverEntry), STATUS_SUCCESS);
    // A failed allocation is told apart from a failed constructor: it has its own status, and its
    // trace says "Cannot create" with no status appended.
    EXPECT_EQ(Bed().Kernel().AddDeviceStatus(0), STATUS_INSUFFICIENT_RESOURCES);
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice1"}));
    const auto traces = Bed().Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "VELDDrv: Error VELDDrv::AddDevice(): Cannot create VELDDrvDevice_RXA"),
              traces.end());
}

TEST_F(Stacks, UnopenableKeyGivesNoDevice)
{
    bed_.reset();
    bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector{MaskBoard(0)});
    // The first key open comes before the base device is made, so here even that is missing,
    // unlike after the two failures above.
    kernel::InjectFault(kernel::Fault::RegistryOpen, 1);
    ASSERT_EQ(Bed().Load(&DriverEntry), STATUS_SUCCESS);
    EXPECT_EQ(Bed().Kernel().AddDeviceStatus(0), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(Bed().StackNames(0).empty());
    const auto traces = Bed().Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "VELDDrv: Error VELDDrv::AddDevice(): Cannot get registry params"),
              traces.end());
}

TEST_F(Stacks, TwoBoardsAreNumberedOneAndTwoWithTheirOwnObjects)
{
    Start({MaskBoard(0), MaskBoard(0)});
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice1"}));
    EXPECT_EQ(Bed().StackNames(1), (std::vector<std::string>{"VELDDrvDevice2"}));
    // The last digit of each name is the board number, which counts from 1 while the bed's board
    // index counts from 0.
    for (const char* name : {"\\eventVELDDrv01", "\\eventVELDDrv11", "\\callbackVELDDrv1", "\\eventVELDDrv02"})
        EXPECT_TRUE(Bed().Kernel().ObjectExists(name)) << name;
}

TEST_F(Stacks, PzeBitMakesNoDevice)
{
    auto board = MaskBoard(0x40);
    // The bit is set in the units as well, so the missing device cannot be put down to missing
    // hardware.
    board.config.units = 0x40;
    Start({board});
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice1"}));
}

TEST_F(Stacks, RestartRebuildsTheStackAsTheNextBoardAndOldFilesFail)
{
    StartOne(0);
    auto file = Bed().Open();
    ASSERT_TRUE(file);
    // The mask is read when the stack is built, so the new value takes effect only with the
    // restart.
    Bed().SetKeyValue(0, "DeviceMask", 0x10);
    ASSERT_EQ(Bed().Kernel().RestartInstance("PCI\\SIMBOARD\\0"), STATUS_SUCCESS);
    // The board number moves on to 2 instead of being used again, although only one board is
    // present.
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice_RXA2", "VELDDrvDevice2"}));
    EXPECT_EQ(Bed().Ioctl(*file, velddrv::IOCTL_GET_HARDWARE_STATUS, {}, 9), STATUS_NO_SUCH_DEVICE);
    auto fresh = Bed().Open();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(Bed().Ioctl(*fresh, velddrv::IOCTL_GET_HARDWARE_STATUS, {}, 9), STATUS_SUCCESS);
}

}  // namespace
}  // namespace velddrv_test
