// An engraving as an outside program drives it through PlatformSetupApi, on the virtual clock:
// a board with the RXA output unit, the drive control and the pulse generator takes its pulses,
// simmer, output parameters and rows, then moves the feed axis to its sensor; a board with the
// TQD memory unit instead fills its banks in turn.
#include <algorithm>
#include <map>

#include "Driver/VELDDrv/VELDDrvDevice_IPG.h"
#include "Driver/VELDDrv/tests/ClientSteps.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/board/models/IpgModel.h"
#include "platform/kernel/board/models/QdxModel.h"
#include "platform/kernel/board/models/RxaModel.h"
#include "platform/kernel/board/models/TqdModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::board::IpgModel;
using kernel::board::QdxModel;
using kernel::board::RxaModel;
using kernel::board::TqdModel;

// Fixture that builds one virtual board from an output unit chosen by the test plus a QdxModel and
// an IpgModel, and then drives it like an outside client through a single device handle.
// StartBoard has to run first, because Send and Row go through device_. The models stay reachable,
// so a test can compare what it asked of the driver with what arrived at the hardware side.
class Engraving : public DriverTest {
protected:
    // The mask tells the driver which units to expect and extraUnits plugs the models in, so a
    // caller keeps the two in agreement. Entries of key are applied after MaskBoard and therefore
    // win over its values.
    template <class Output>
    void StartBoard(uint32_t mask, std::shared_ptr<Output> output, std::map<std::string, uint32_t> key)
    {
        qdx_ = std::make_shared<QdxModel>(1000);
        ipg_ = std::make_shared<IpgModel>();
        auto board = MaskBoard(mask);
        board.config.units = 0;
        board.config.extraUnits = {output, qdx_, ipg_};
        for (auto& [name, value] : key)
            board.key[name] = value;
        Start({board});
        device_ = OpenFirst();
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        // The handle is still INVALID_HANDLE_VALUE when the set-up failed before or at the open;
        // then there is nothing to close.
        if (device_ != INVALID_HANDLE_VALUE)
            CloseHandle(device_);
    }
    // Encodes the record and sends exactly sizeof(Record) bytes without an output buffer. Requests
    // that return data call DeviceIoControl directly instead.
    template <class Record>
    bool Send(uint32_t code, const Record& record)
    {
        std::vector<uint8_t> bytes(sizeof(Record));
        codec::Encode(record, bytes.data());
        DWORD returned = 0;
        return setupapi::DeviceIoControl(device_, code, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, 0,
                                         &returned);
    }
    bool Row(const std::vector<uint16_t>& words)
    {
        std::vector<uint8_t> bytes(words.size() * 2);
        for (size_t i = 0; i < words.size(); ++i)
            codec::EncodeU16(words[i], bytes.data() + 2 * i);
        DWORD written = 0;
        // A short write counts as a failure too, so a true result means that the whole row was
        // taken.
        return setupapi::WriteDevice(device_, bytes.data(), static_cast<DWORD>(bytes.size()), &written) &&
               written == bytes.size();
    }
    std::vector<uint32_t> Warnings(int64_t after)
    {
        std::vector<uint32_t> ids;
        // The top four bits of an event id hold the severity and the customer flag: 0x6 is
        // information, while an error such as 0xE0070002 gives 0xE and stays in the list.
        for (uint32_t id : EventIds(EventsAfter(after)))
            if ((id >> 28) != 0x6)  // information entries left out
                ids.push_back(id);
        return ids;
    }
    // Serves as a bookmark: taken before a step, it limits a later EventsAfter to what that step
    // logged. An empty log gives 0.
    int64_t LastRecord()
    {
        const auto events = EventsAfter(0);
        return events.empty() ? 0 : events.back().record;
    }

    std::shared_ptr<QdxModel> qdx_;
    std::shared_ptr<IpgModel> ipg_;
    HANDLE device_ = INVALID_HANDLE_VALUE;
};

TEST_F(Engraving, RowsThroughTheOutputUnitThenTheFeedAxisToItsSensor)
{
    auto rxa = std::make_shared<RxaModel>(0x0A07);
    StartBoard(DeviceMask_RXA | DeviceMask_QDX | DeviceMask_IPG, rxa, {{"EnableFastWrite", 1}});
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice_QDX1", "VELDDrvDevice_IPG1",
                                                             "VELDDrvDevice_RXA1", "VELDDrvDevice1"}));
    // Taken after the start, so that events logged while the stack came up do not count in the
    // final check.
    const int64_t start = LastRecord();

    std::vector<uint8_t> info(sizeof(_HardwareInfo));
    DWORD returned = 0;
    ASSERT_TRUE(setupapi::DeviceIoControl(device_, IOCTL_GET_HARDWARE_INFO, nullptr, 0, info.data(),
                                          static_cast<DWORD>(info.size()), &returned));
    // Fields are read by byte offset because the record is packed: 30 and 34, for example, are not
    // multiples of four.
    auto at = [&info](size_t offset) { return win32::ReadLittleEndian<uint32_t>(info.data() + offset); };
    EXPECT_EQ(at(0), 0x0A07u);
    EXPECT_EQ(at(30), 2500u);
    EXPECT_EQ(at(34), 0xFFFFu);
    EXPECT_EQ(at(12), 0x16u);

    _IPGAndEncoderPulses pulses;
    pulses.ipgPulses = 20000;
    pulses.encoderA = pulses.encoderB = 5000;
    ASSERT_TRUE(Send(IOCTL_SET_IPG_ENCODER_PULSES, pulses));
    ASSERT_TRUE(Send(IOCTL_SET_SIMMER_PARAMS, _SimmerParams{10000, 500, 0, 0, 0, 0}));
    _OutputParams reinitialise;
    reinitialise.reinitialise = 1;
    ASSERT_TRUE(Send(IOCTL_SET_OUTPUT_PARAMS, reinitialise));

    _OutputParams params;
    const uint32_t p[7] = {24000, 10, 1000, 500, 100, 1000, 10};
    std::copy(std::begin(p), std::end(p), params.P);
    // Drops the earlier writes, so that the comparison below sees just what this one request
    // caused.
    ipg_->ClearWrites();
    ASSERT_TRUE(Send(IOCTL_SET_OUTPUT_PARAMS, params));
    // The new circumference reprogrammed the pulse generator through the stack.
    std::vector<IpgModel::Pair> programmed;
    const auto data = ComputeIpgDividers(24000).data;
    // Each expected pair is the register index and its divider, in ascending order. The comparison
    // covers order and count as well as values, so an extra or repeated write fails.
    for (uint16_t select = 0; select < data.size(); ++select)
        programmed.emplace_back(select, data[select]);
    EXPECT_EQ(ipg_->Writes(), programmed);

    std::vector<std::vector<uint16_t>> rows = {
        std::vector<uint16_t>(512, 0xFFFF),
        std::vector<uint16_t>(512, 0x0F0F),
        std::vector<uint16_t>(512, 0x0000),
    };
    // A single odd word in the first row and in the very last place of the third makes shifted or
    // cut-off rows visible, which uniform rows would hide.
    rows[0][100] = 0;
    rows[2][511] = 0x0001;
    for (const auto& row : rows)
        ASSERT_TRUE(Row(row));
    // The same parameters go out again with the wait flag set, and the model's rows are compared
    // after that request has returned.
    params.waitUntilFinished = 1;
    ASSERT_TRUE(Send(IOCTL_SET_OUTPUT_PARAMS, params));
    EXPECT_EQ(rxa->Rows(), rows);

    std::vector<uint8_t> status(sizeof(_OutputStatus));
    ASSERT_TRUE(setupapi::DeviceIoControl(device_, IOCTL_GET_OUTPUT_STATUS, nullptr, 0, status.data(),
                                          static_cast<DWORD>(status.size()), &returned));
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(status.data() + 6), rxa->CurrentBank());

    // The feed axis: a preparation, then the move, which stops 100 steps before the end.
    _AxisParams axis;
    axis.target = 100000;
    axis.direction = 1;
    axis.referenceRun = 0;
    axis.singleStep = 1;
    axis.rampLength = 1;
    axis.ramp[0] = 65435;
    std::vector<uint8_t> record(sizeof(_AxisParams));
    codec::Encode(axis, record.data());
    uint8_t answer[4] = {};
    ASSERT_TRUE(setupapi::DeviceIoControl(device_, IOCTL_SET_AXIS_X_PARAMS, record.data(),
                                          static_cast<DWORD>(record.size()), answer, 4, &returned));
    // 900 is the 1000 given to QdxModel less the 100 steps. The answer below is not the distance
    // left to the target, which would be 100000 - 900 = 99100.
    EXPECT_EQ(qdx_->Position(0), 900);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(answer), 400u);
    EXPECT_EQ(Warnings(start), std::vector<uint32_t>{});
}

TEST_F(Engraving, BankFillsThroughTheMemoryUnit)
{
    auto tqd = std::make_shared<TqdModel>();
    StartBoard(DeviceMask_TQD | DeviceMask_QDX | DeviceMask_IPG, tqd, {{"EnableFastWrite", 1}});
    const int64_t start = LastRecord();
    _OutputParams reinitialise;
    reinitialise.reinitialise = 1;
    ASSERT_TRUE(Send(IOCTL_SET_OUTPUT_PARAMS, reinitialise));
    std::vector<uint8_t> oks(sizeof(_OKSParams));
    codec::Encode(_OKSParams{0, 500, 1000, 0}, oks.data());
    DWORD returned = 0;
    // The length is a fixed 16 here, whereas Send would pass the size of the record type.
    ASSERT_TRUE(setupapi::DeviceIoControl(device_, IOCTL_SET_OKS_PARAMS, oks.data(), 16, nullptr, 0, &returned));
    _OutputParams params;
    const uint32_t p[7] = {24000, 10, 1000, 500, 256, 0, 120};
    std::copy(std::begin(p), std::end(p), params.P);
    std::vector<uint32_t> banks;
    for (int fill = 0; fill < 4; ++fill) {
        // The same 130 three times still gives different factors, because the remainder of one
        // fill is carried into the next. The fills therefore depend on their order.
        params.P[6] = fill == 0 ? 120 : 130;
        ASSERT_TRUE(Send(IOCTL_SET_OUTPUT_PARAMS, params)) << fill;
        ASSERT_TRUE(Row(std::vector<uint16_t>(2048, static_cast<uint16_t>(0x1111 * (fill + 1))))) << fill;
        // Sampled after every row: the bank has to alternate with each fill, starting from 2.
        banks.push_back(tqd->CurrentBank());
    }
    EXPECT_EQ(banks, (std::vector<uint32_t>{2, 1, 2, 1}));
    // 120, then 130 three times: factors 41, 38, 39, 38 as the carry goes 1, 2, 0, 1.
    EXPECT_EQ(tqd->StepperFactor(), 38);
    EXPECT_EQ(Warnings(start), std::vector<uint32_t>{});
}

}  // namespace
}  // namespace velddrv_test
