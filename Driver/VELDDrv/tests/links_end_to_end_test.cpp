// A laser machine run as an outside program runs it, through PlatformSetupApi on the in-process
// transport and the virtual clock: a board with the GVL and YKF units and both peers' models. The
// processor loads its software, channel parameters reach it, the status comes from its thread, an
// X move runs through the base device's re-issue, and nothing is logged as an error.
#include "Driver/VELDDrv/tests/ClientSteps.h"
#include "Driver/VELDDrv/tests/YkfFixture.h"
#include "platform/kernel/board/models/GvlModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;

class LaserMachine : public YkfTest {
protected:
    void SetUp() override
    {
        gvl_ = std::make_shared<kernel::board::GvlModel>();
        gvl_->SetAnswer("St", {0, 0, 0x50, 0});
        gvl_->SetAxisSpeed(10'000);
        model_ = std::make_shared<kernel::board::YkfModel>();
        WriteDriveFile("C:\\nios.srec", ThreeRecords());
        auto board = MaskBoard(0);
        board.key["DeviceMask"] = 0x88;
        board.key["ChannelControlType"] = 8;
        board.keyStrings["NIOSSrecFile"] = "C:\\nios.srec";
        board.config.extraUnits = {gvl_, model_};
        Start({board});
    }
    bool Control(HANDLE device, uint32_t code, const std::vector<uint8_t>& in, std::vector<uint8_t>* out,
                 uint32_t outLength)
    {
        std::vector<uint8_t> buffer(outLength);
        DWORD returned = 0;
        const bool ok = setupapi::DeviceIoControl(device, code, in.empty() ? nullptr : in.data(),
                                                  static_cast<DWORD>(in.size()), outLength ? buffer.data() : nullptr,
                                                  outLength, &returned);
        buffer.resize(returned);
        if (out)
            *out = buffer;
        return ok;
    }
    std::shared_ptr<kernel::board::GvlModel> gvl_;
};

TEST_F(LaserMachine, RunsThroughBothLinks)
{
    HANDLE device = OpenFirst();
    ASSERT_NE(device, INVALID_HANDLE_VALUE);

    // The download's progress as the hardware status shows it, up to the running software.
    std::vector<uint32_t> progress;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> status;
        ASSERT_TRUE(Control(device, IOCTL_GET_HARDWARE_STATUS, {}, &status, 9));
        ASSERT_EQ(status.size(), 9u);
        progress.push_back(win32::ReadLittleEndian<uint32_t>(status.data() + 5));
        if (progress.back() == 1000)
            break;
        Pass(100);
    }
    ASSERT_EQ(progress.back(), 1000u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(model_->Lines().size(), 3u);

    // Channel parameters reach the processor as "Ln" and "Lv".
    std::vector<uint8_t> params(2 * 27, 0);
    win32::WriteLittleEndian<uint16_t>(params.data(), 600);
    params[24] = 1;
    win32::WriteLittleEndian<uint16_t>(params.data() + 27, 700);
    ASSERT_TRUE(Control(device, IOCTL_SET_CHANNEL_PARAMS, params, nullptr, 0));
    EXPECT_EQ(model_->ChannelOn(), (std::map<uint32_t, uint32_t>{{0, 1}, {1, 0}}));
    EXPECT_EQ(model_->ChannelValue(), (std::map<uint32_t, uint32_t>{{0, 600}, {1, 700}}));

    // The status request returns what the thread polled for the channels of the last request.
    std::vector<uint8_t> status;
    ASSERT_TRUE(Control(device, IOCTL_GET_CHANNEL_STATUS, {}, &status, 2 * 39));
    Pass(2000);
    ASSERT_TRUE(Control(device, IOCTL_GET_CHANNEL_STATUS, {}, &status, 2 * 39));
    ASSERT_EQ(status.size(), 78u);
    alignas(4) _ChannelStatus c1;
    codec::Decode(status.data() + 39, c1);
    EXPECT_EQ(c1.power, 15001u);
    EXPECT_EQ(c1.powerSet, 14001u);
    EXPECT_EQ(c1.laserSet, 16001u);
    EXPECT_EQ(c1.stable, 1);
    EXPECT_EQ(c1.on, 1);  // from the controller's status bits 20 and 22

    // An X move: the base device re-issues it, the GVL unit moves the controller's axis.
    _AxisParams axis;
    axis.target = 3000;
    std::vector<uint8_t> record(2068);
    codec::Encode(axis, record.data());
    std::vector<uint8_t> answer;
    ASSERT_TRUE(Control(device, IOCTL_SET_AXIS_X_PARAMS, record, &answer, 4));
    EXPECT_EQ(gvl_->Position(0), 3000);
    EXPECT_EQ(answer, Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Messages(8).size(), 1u);  // the fast/slow selection went to the processor

    for (const auto& e : EventsAfter(0))
        EXPECT_NE(e.id & 0xC0000000u, 0xC0000000u) << std::hex << e.id << " " << e.text;
    EXPECT_TRUE(CloseHandle(device));
}

}  // namespace
}  // namespace velddrv_test
