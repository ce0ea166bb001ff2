// The pulse generator's device on its model: the divider chain each pulse count programs, the
// refused counts that write nothing, the range in the hardware information and the size checks.
#include "Driver/VELDDrv/VELDDrvDevice_IPG.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/board/models/IpgModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using Pair = kernel::board::IpgModel::Pair;

// Runs the driver against a board whose one extra unit is the pulse generator's model, and keeps
// the model so that tests can read back what was written. The fatal assertion on the open file
// ends the test before its body, so the bodies may dereference file_ unchecked.
class Ipg : public DriverTest {
protected:
    void SetUp() override
    {
        auto board = MaskBoard(DeviceMask_IPG);
        board.config.units = 0;
        board.config.extraUnits.push_back(model_);
        Start({board});
        file_ = Bed().Open();
        ASSERT_TRUE(file_);
    }
    // Sends a full-size record, zero except for the count in its first four bytes, and asks for no
    // output.
    kernel::NTSTATUS SetPulses(uint32_t pulses)
    {
        std::vector<uint8_t> in(sizeof(_IPGAndEncoderPulses), 0);
        win32::WriteLittleEndian<uint32_t>(in.data(), pulses);
        return Bed().Ioctl(*file_, IOCTL_SET_IPG_ENCODER_PULSES, in, 0);
    }
    std::shared_ptr<kernel::board::IpgModel> model_ = std::make_shared<kernel::board::IpgModel>();
    std::shared_ptr<kernel::FileObject> file_;
};

// Pairs each data word with its select number, 0 to 4. Comparing the result with the model's
// writes therefore checks order as well as values.
std::vector<Pair> Selects(std::array<uint16_t, 5> data)
{
    std::vector<Pair> pairs;
    for (uint16_t s = 0; s < 5; ++s)
        pairs.emplace_back(s, data[s]);
    return pairs;
}

TEST_F(Ipg, PulseCountsProgramTheirDividerChain)
{
    // The words hold complements of the dividers. For 2600, slot 1600 becomes 65536 - 1600 =
    // 0xF9C0. The last word carries the quotient 246 as 256 - 246 = 0x0A in the high byte and its
    // half, 123, as 256 - 123 = 0x85 in the low byte.
    const struct {
        uint32_t pulses;
        std::array<uint16_t, 5> data;
    } cases[] = {
        {2500, {0, 0, 0, 0, 0x0080}},
        {128000, {0, 0, 0, 0, 0xFBFD}},
        {2600, {0, 0, 0xF9C0, 0x004F, 0x0A85}},
        {7000, {0, 0xFF2A, 0x072B, 0x006F, 0xA5D2}},
    };
    for (const auto& c : cases) {
        // The model accumulates writes, so each case starts from an empty list.
        model_->ClearWrites();
        ASSERT_EQ(SetPulses(c.pulses), STATUS_SUCCESS) << c.pulses;
        EXPECT_EQ(model_->Writes(), Selects(c.data)) << c.pulses;
    }
    const auto traces = Bed().Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(),
                        "VELDDrv: VELDDrvDevice_IPG::IOCTL_SET_IPG_ENCODER_PULSES_Handler(): Pulses: 7000"),
              traces.end());
}

TEST_F(Ipg, DividersOfTheEdgeCasesLandInTheirSlots)
{
    // 640000 / 2600 gives 246 with 400 left over, which the last slot takes up. 128000 divides
    // 640000 evenly, giving 5.
    EXPECT_EQ(ComputeIpgDividers(2600).slots, (std::array<uint32_t, 3>{0, 0, 1600}));
    EXPECT_EQ(ComputeIpgDividers(2600).q, 246u);
    EXPECT_EQ(ComputeIpgDividers(7000).slots, (std::array<uint32_t, 3>{0, 214, 63701}));
    EXPECT_EQ(ComputeIpgDividers(128000).q, 5u);
}

TEST_F(Ipg, CountsOutsideTheRangeAreRefusedWithoutAWrite)
{
    // 2499 and 128001 lie just outside the accepted range of 2500 to 128000. The writes are not
    // cleared first, so the start must not have written to the model either.
    for (uint32_t pulses : {0u, 2499u, 128001u}) {
        // Taken anew for each count, so the events of the previous refusal are not counted again.
        const auto last = EventsAfter(0).empty() ? 0 : EventsAfter(0).back().record;
        EXPECT_EQ(SetPulses(pulses), STATUS_INVALID_PARAMETER) << pulses;
        EXPECT_TRUE(model_->Writes().empty()) << pulses;
        EXPECT_EQ(EventIds(EventsAfter(last)), (std::vector<uint32_t>{0xE0070005, 0xE0070002})) << pulses;
    }
}

TEST_F(Ipg, WrongSizesAreRefused)
{
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_SET_IPG_ENCODER_PULSES, std::vector<uint8_t>(20, 0), 0),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_SET_IPG_ENCODER_PULSES, std::vector<uint8_t>(21, 0), 1),
              STATUS_INVALID_PARAMETER);
    // One byte less than the 135 that HardwareInfoCarriesThePulseRangeAndTheBaseMask reads
    // successfully.
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_GET_HARDWARE_INFO, {}, 134), STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(model_->Writes().empty());
}

TEST_F(Ipg, HardwareInfoCarriesThePulseRangeAndTheBaseMask)
{
    std::vector<uint8_t> info;
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_GET_HARDWARE_INFO, {}, 135, &info), STATUS_SUCCESS);
    ASSERT_EQ(info.size(), 135u);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(info.data() + 30), 2500u);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(info.data() + 34), 128000u);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(info.data() + 12), uint32_t{DeviceMask_IPG});
}

// Uses no fixture, because the fault must be in place before Load and each attempt needs a fresh
// bed.
TEST(IpgConstruction, MissingSemaphoreFailsTheConstruction)
{
    // The base device makes its dispatcher objects first; the fault finds the IPG's semaphore
    // as the first creation that leaves the base device whole.
    bool seen = false;
    for (uint32_t nth = 1; nth <= 8 && !seen; ++nth) {
        testing_support::KernelTestBed bed({MaskBoard(DeviceMask_IPG)});
        kernel::InjectFault(kernel::Fault::DispatcherCreation, nth);
        ASSERT_EQ(bed.Load(&DriverEntry), STATUS_SUCCESS);
        kernel::ClearFaults();
        const auto traces = bed.Traces();
        // Without this trace the fault hit some other creation or none, so the next attempt fails
        // a later one.
        if (std::find(traces.begin(), traces.end(),
                      "VELDDrv: Error VELDDrvDevice_IPG::VELDDrvDevice_IPG(constructor): Members not initialized "
                      "properly! Status: 0xC0000287") == traces.end())
            continue;
        seen = true;
        EXPECT_EQ(bed.Kernel().AddDeviceStatus(0), kernel::Status(0xC0000287));
        // Only the base device remains on the stack once the IPG device's construction has failed.
        EXPECT_EQ(bed.StackNames(0), (std::vector<std::string>{"VELDDrvDevice1"}));
    }
    // Without this check the test would pass even if none of the eight attempts reached the IPG's
    // semaphore.
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace velddrv_test
