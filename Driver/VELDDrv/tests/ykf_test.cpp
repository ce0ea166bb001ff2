// The YKF unit on the processor model: check nibbles and the link's word sequence, datagram
// sizes and the six answer checks, the datagram controls and their values, the create request's
// switches, the pulse readout, the prescaler over the drum and the error flags.
#include "Driver/VELDDrv/tests/YkfFixture.h"
#include "testing/kernel/RecordingFilter.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::board::YkfModel;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;

// The nibble is a base value plus the number of set bits. 0x00 is divisible by 9 and has no bits:
// 2 + 0. 0xFF is 255, divisible by 5 but not by 9 or 7: 4 + 8 = 12. 0x12 is 18, divisible by 9
// with two bits: 2 + 2 = 4.
TEST(YkfLink, CheckNibbles)
{
    EXPECT_EQ(YkfCheckNibble(0x00), 2);
    EXPECT_EQ(YkfCheckNibble(0xFF), 12);
    EXPECT_EQ(YkfCheckNibble(0x12), 4);
    for (int b = 1; b < 256; ++b) {
        int base = 7;
        // The order of the divisors matters because the first match wins: 18 is also divisible by
        // 3 and 2 but takes the 2 of divisor 9. A byte that none of them divides keeps 7.
        for (auto [d, v] : {std::pair{9, 2}, std::pair{7, 3}, std::pair{5, 4}, std::pair{3, 5}, std::pair{2, 6}})
            if (b % d == 0) {
                base = v;
                break;
            }
        int bits = 0;
        for (int k = 0; k < 8; ++k)
            bits += (b >> k) & 1;
        // The result fits four bits: the largest is 7 + 7 = 14, for example for 127, while the one
        // byte with eight bits gives 12.
        EXPECT_EQ(YkfCheckNibble(static_cast<uint8_t>(b)), base + bits) << b;
        // Driver and model each have their own function for this rule, and the link works only
        // while both agree, so a change to one needs the same change in the other.
        EXPECT_EQ(YkfCheckNibble(static_cast<uint8_t>(b)), kernel::board::YkfCheckNibble(static_cast<uint8_t>(b)));
    }
}

TEST(YkfLink, DataTypeSizes)
{
    struct Case {
        uint32_t type;
        int size;
    };
    // A negative size is no byte count: -1 marks types without a size, such as 0 and 20 at the
    // edges, and -2 marks type 19, whose length the caller chooses. The datagram size test below
    // shows 80 bytes accepted for it and 81 refused.
    const Case cases[] = {{1, 0}, {2, 4}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 4}, {8, 4}, {9, 4}, {10, 4},
                          {11, -1}, {12, -1}, {13, 4}, {14, 4}, {15, 8}, {16, 1}, {17, 2}, {18, 4}, {19, -2},
                          {0, -1}, {20, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(YkfDataTypeSize(c.type), c.size) << c.type;
}

// Revision 0 keeps the thread off the link; the device is reached directly.
class YkfLinkTest : public YkfTest {
protected:
    void SetUp() override
    {
        Options o;
        o.revision = 0;
        // A create request is refused at revision 0, so the fixture must not try to open the
        // device.
        o.open = false;
        StartYkf(o);
        // Words written during the start would otherwise stand in front of those a test compares.
        model_->ClearLogs();
    }
};

TEST_F(YkfLinkTest, OneByteMakesTheWordSequence)
{
    // The data word 0x6341 carries the byte 0x41 at the bottom and its check nibble 4 + 2 = 6 at
    // the top. The check byte follows in the same form: 0x7306 has the nibble 5 + 2 = 7.
    const uint8_t a = 'A';
    ASSERT_TRUE(ykf_->SendString(&a, 1, true));
    // 'A' = 65: divisible by 5 (4) with two bits set; its check byte 6 is divisible by 3 (5) with
    // two bits set.
    EXPECT_EQ(model_->LinkWrites(), (std::vector<uint16_t>{0x400, 0x6341, 0x100, 0x7306, 0x100, 0x0000}));
    EXPECT_EQ(model_->Strings(), std::vector<std::string>{"A"});
    // A null pointer and a length of zero are each refused on their own, with the other argument
    // valid.
    EXPECT_FALSE(ykf_->SendString(nullptr, 1, true));
    EXPECT_FALSE(ykf_->SendString(&a, 0, true));
    EXPECT_TRUE(Traced("Error VELDDrvDevice_YKF::SendString(): Invalid arguments"));
}

TEST_F(YkfLinkTest, ReceivedBytesAreCheckedAndBounded)
{
    model_->SetStatusText("Version 7");
    const uint8_t r = 'R';
    uint8_t buffer[16] = {};
    ASSERT_EQ(ykf_->ReceiveString(&r, 1, buffer, sizeof buffer, true), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 9), "Version 7");
    // More bytes than the buffer: nothing is stored past it.
    uint8_t small[5] = {};
    // The call is told of 4 bytes while the array has 5, so the last one serves as a guard. The
    // text is longer, and the fifth byte received ends the call with a result of 0.
    EXPECT_EQ(ykf_->ReceiveString(&r, 1, small, 4, true), 0u);
    EXPECT_EQ(small[4], 0);
    EXPECT_TRUE(Traced("Error VELDDrvDevice_YKF::ReceiveString(): Received String too large: 5, May be: 4"));
    YkfModel::Faults faults;
    faults.badNibble = true;
    model_->SetFaults(faults);
    model_->ClearLogs();
    EXPECT_EQ(ykf_->ReceiveString(&r, 1, buffer, sizeof buffer, false), 0u);
    // 86 is 'V', the first character of the text. It is divisible by 2 but not by 9, 7, 5 or 3,
    // and has four bits set: 6 + 4 = 10, against the 11 that the fault sends.
    EXPECT_TRUE(Traced("Error VELDDrvDevice_YKF::ReceiveString(): Wrong checksum: 11, Should be: 10 at cycle: 0, Data: 86"));
    // The log was cleared after the fault was set, so these three strings are the one request and
    // its repeats.
    EXPECT_EQ(model_->Strings().size(), 3u);  // three tries
}

TEST_F(YkfLinkTest, DatagramSizesAreCheckedBeforeSending)
{
    // The buffer really has 81 bytes, so even the oversized call below names memory that exists.
    std::vector<uint8_t> data(81, 7);
    EXPECT_FALSE(ykf_->Transmit(5, 11, data.data(), 4));
    EXPECT_FALSE(ykf_->Transmit(5, 12, data.data(), 4));
    EXPECT_FALSE(ykf_->Transmit(20, 19, data.data(), 81));
    EXPECT_FALSE(ykf_->Transmit(5, 6, data.data(), 4));  // type 6 carries 2 bytes
    // Message ids run from 1 to 25, and the two calls test the values just outside. Type 1 carries
    // no data, so the null pointer with size 0 is not the reason for the refusal.
    EXPECT_FALSE(ykf_->Transmit(0, 1, nullptr, 0));
    EXPECT_FALSE(ykf_->Transmit(26, 1, nullptr, 0));
    EXPECT_TRUE(model_->LinkWrites().empty());
    EXPECT_TRUE(Traced("Error VELDDrvDevice_YKF::Transmit(): Send: Invalid size of data!"));
    EXPECT_TRUE(Traced("Error VELDDrvDevice_YKF::Transmit(): Send: Invalid message id!"));
    uint8_t answer[104];
    ASSERT_TRUE(ykf_->Transmit(20, 19, data.data(), 80, answer));
    const auto d = model_->Datagrams();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].data, std::vector<uint8_t>(80, 7));
    // In the answer the message id stands at offset 0 and the watermark at offset 12.
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(answer), 20u);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(answer + 12), kYkfWatermark);
}

TEST_F(YkfLinkTest, EachAnswerFaultFailsAfterThreeTries)
{
    struct Case {
        const char* name;
        YkfModel::Faults faults;
        std::string trace;
    };
    // Each fault damages one property of the answer, so each case must stop at its own check. An
    // invalid id and a valid id that differs from the one sent are separate checks with separate
    // messages.
    YkfModel::Faults sum, mark, id, other, size, nibble;
    sum.badChecksum = true;
    mark.badWatermark = true;
    id.badId = true;
    other.otherId = true;
    size.badSize = true;
    nibble.badNibble = true;
    const Case cases[] = {
        {"checksum", sum, "Transmit(): Receive: Invalid checksum!"},
        {"watermark", mark, "Transmit(): Receive: Invalid watermark!"},
        {"id", id, "Transmit(): Receive: Invalid message id!"},
        {"other id", other, "Transmit(): Receive: Send receive invalid message id!"},
        {"size", size, "Transmit(): Receive: Invalid size of data!"},
        {"nibble", nibble, "Transmit(): Send: Transmission error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_->SetFaults(c.faults);
        model_->ClearLogs();
        // Traces of the previous case would otherwise satisfy the search below.
        Bed().ClearTraces();
        EXPECT_FALSE(ykf_->Transmit(10, 1, nullptr, 0));
        EXPECT_TRUE(Traced(c.trace));
        // The model logs the datagram on each try, even in the nibble case, whose trace speaks of
        // a send error.
        EXPECT_EQ(model_->Datagrams().size(), 3u);
    }
    // A data size beyond the answer buffer: refused, nothing stored past it.
    size.badSize = true;
    model_->SetFaults(size);
    EXPECT_FALSE(ykf_->Transmit(23, 1, nullptr, 0));
    model_->SetFaults({});
    // The call that failed above works once the faults are gone, so failed tries leave nothing
    // behind that blocks the link.
    EXPECT_TRUE(ykf_->Transmit(10, 1, nullptr, 0));
}

TEST_F(YkfTest, DatagramControls)
{
    StartRunning();
    std::vector<uint8_t> drum(2068);
    // The drum value sits at offset 12 of the 2068-byte axis block.
    win32::WriteLittleEndian<uint32_t>(drum.data() + 12, 500);
    struct Case {
        const char* name;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t id;
        std::vector<uint8_t> data;
    };
    // The range 0 to 1000 is spread over 16 bits, lowest byte first: 1000 gives 0xFFFF, and 500
    // gives 32767.5, cut to 0x7FFF. The explicit pulse shares message 6 with the suction and uses
    // the two ends of that range.
    const Case cases[] = {
        {"suction 1000", IOCTL_SET_SUCTION_VALUE, U32s({1000}), 6, {0xFF, 0xFF}},
        {"blow-up 500", IOCTL_SET_BLOWUP_VALUE, U32s({500}), 5, {0xFF, 0x7F}},
        {"drum 500", IOCTL_SET_AXIS_Y_PARAMS, drum, 4, {0xFF, 0x7F}},
        {"pulse on", IOCTL_SET_PULSE_EXPLICIT, {1}, 6, {0xFF, 0xFF}},
        {"pulse off", IOCTL_SET_PULSE_EXPLICIT, {0}, 6, {0, 0}},
        {"shutter", IOCTL_SET_SHUTTER_OPEN, {1}, 7, {1, 0, 0, 0}},
        {"error off", IOCTL_SET_ERROR, {0}, 3, {}},
        {"heartbeat 0", IOCTL_SET_HEARTBEAT, U32s({0}), 25, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_->ClearLogs();
        ASSERT_EQ(Ioctl(c.code, c.input, 0), STATUS_SUCCESS);
        // Messages picks out one id, so the polling that goes on meanwhile does not disturb the
        // count.
        const auto m = Messages(c.id);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].data, c.data);
    }
    // The fast/slow selection of the axes, inverted by nothing here.
    std::vector<uint8_t> axis(2068);
    axis[8] = 1;
    model_->ClearLogs();
    ASSERT_EQ(Ioctl(IOCTL_SET_AXIS_Z_PARAMS, axis, 4), STATUS_SUCCESS);
    ASSERT_EQ(Messages(9).size(), 1u);
    EXPECT_EQ(Messages(9)[0].data, Bytes({1, 0, 0, 0}));

    // Heartbeat 1 writes the link words 2 and the counter, which then increments.
    model_->ClearLogs();
    ASSERT_EQ(Ioctl(IOCTL_SET_HEARTBEAT, U32s({1}), 0), STATUS_SUCCESS);
    ASSERT_EQ(Ioctl(IOCTL_SET_HEARTBEAT, U32s({1}), 0), STATUS_SUCCESS);
    // The first beat writes 0 and the second 1. Value 0 of the same control goes out as message 25
    // instead, as the table above shows, and leaves the counter alone.
    EXPECT_EQ(model_->Heartbeats(), (std::vector<std::pair<uint16_t, uint16_t>>{{2, 0}, {2, 1}}));
    EXPECT_TRUE(Messages(25).empty());

    // Bad values and sizes: refused before any traffic.
    model_->ClearLogs();
    EXPECT_EQ(Ioctl(IOCTL_SET_SUCTION_VALUE, U32s({1001}), 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ioctl(IOCTL_SET_BLOWUP_VALUE, U32s({1001}), 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ioctl(IOCTL_SET_HEARTBEAT, U32s({2}), 0), STATUS_INVALID_PARAMETER);
    win32::WriteLittleEndian<uint32_t>(drum.data() + 12, 1001);
    EXPECT_EQ(Ioctl(IOCTL_SET_AXIS_Y_PARAMS, drum, 0), STATUS_INVALID_PARAMETER);
    // Channel records have 27 bytes, so 28 is not a whole number of them. The next line asks for
    // the status of 256 channels, which is refused too.
    EXPECT_EQ(Ioctl(IOCTL_SET_CHANNEL_PARAMS, std::vector<uint8_t>(28), 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ioctl(IOCTL_GET_CHANNEL_STATUS, {}, 39 * 256), STATUS_INVALID_PARAMETER);
    // Only the thread's polling may have talked meanwhile.
    for (const auto& d : model_->Datagrams())
        EXPECT_TRUE(d.id == 10 || (d.id >= 14 && d.id <= 18)) << d.id;
    // Datagrams appear among the strings as well. The polling's are told by their length of at
    // least 24 bytes, its status request by the single R.
    for (const auto& s : model_->Strings())
        EXPECT_TRUE(s == "R" || s.size() >= 24) << s;
}

TEST_F(YkfTest, WithoutRunningSoftwareDatagramControlsFailWithoutTraffic)
{
    model_ = std::make_shared<YkfModel>();
    model_->SetCondition(3);  // the processor never asks for software and never runs it
    StartYkf({});
    Pass(3000);
    ASSERT_EQ(ykf_->ProcessorState(), 0u);
    model_->ClearLogs();
    std::vector<uint8_t> drum(2068);
    // The inputs are all within their limits, so STATUS_UNSUCCESSFUL here comes from the
    // processor's state, whereas a bad value gives STATUS_INVALID_PARAMETER.
    for (auto [code, input] : {std::pair{IOCTL_SET_SUCTION_VALUE, U32s({10})}, std::pair{IOCTL_SET_SHUTTER_OPEN, Bytes({1})},
                               std::pair{IOCTL_SET_ERROR, Bytes({0})}, std::pair{IOCTL_SET_HEARTBEAT, U32s({0})},
                               std::pair{IOCTL_SET_AXIS_Y_PARAMS, drum}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Ioctl(code, input, 0), STATUS_UNSUCCESSFUL);
    }
    EXPECT_EQ(Ioctl(IOCTL_FLASH_HARDWARE, WidePath("C:\\image.bin"), 0), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(model_->LinkWrites().empty());
}

TEST_F(YkfTest, CreateChecksTheRevisionAndSwitchesTheOutputPath)
{
    Options o;
    o.revision = 0;
    o.open = false;
    StartYkf(o);
    kernel::NTSTATUS status = STATUS_SUCCESS;
    EXPECT_FALSE(Bed().Open(0, &status));
    EXPECT_EQ(Count(EventIds(EventsAfter(0)), 0xE0070055), 1u);
    file_.reset();
    bed_.reset();

    struct Case {
        uint32_t mask;
        bool ify;
        uint16_t control;
    };
    // Two switches are combined in all four ways: the RXA mask sets bit 0 of the control register
    // and ify sets bit 3, so both together give 9. The check masks out the other bits.
    const Case cases[] = {{DeviceMask_YKF, false, 0}, {DeviceMask_YKF | DeviceMask_RXA, false, 1},
                          {DeviceMask_YKF, true, 8}, {DeviceMask_YKF | DeviceMask_RXA, true, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask + c.ify);
        model_.reset();
        Options run;
        run.mask = c.mask;
        run.ify = c.ify;
        // The start leaves the device closed because the create request itself is what moves the
        // switch.
        run.open = false;
        StartYkf(run);
        auto file = Bed().Open();
        ASSERT_TRUE(file);
        EXPECT_EQ(model_->Control() & 0x0009, c.control);
        file.reset();
        bed_.reset();
    }

    // A register that never echoes: the switch gives up after a second.
    model_.reset();
    model_ = std::make_shared<YkfModel>();
    YkfModel::Faults faults;
    faults.noEcho = true;
    model_->SetFaults(faults);
    Options dumb;
    // The RXA mask asks for bit 0, so the create request has a change to wait for that this model
    // never echoes.
    dumb.mask = DeviceMask_YKF | DeviceMask_RXA;
    dumb.open = false;
    StartYkf(dumb);
    const uint64_t at = kernel::NowNanoseconds();
    EXPECT_FALSE(Bed().Open());
    // The clock counts nanoseconds, and the bound is one second. It has a lower side only: giving
    // up earlier would fail the test.
    EXPECT_GE(kernel::NowNanoseconds() - at, 1'000'000'000u);
    EXPECT_EQ(Count(EventIds(EventsAfter(0)), 0xE0070045), 1u);
}

TEST_F(YkfTest, PulseReadoutIsCompletedHere)
{
    StartYkf({});
    model_->SetIndexed(0, 5);
    model_->SetIndexed(1, 2);
    model_->SetIndexed(5, 11);
    model_->SetIndexed(6, 12);
    model_->SetIndexed(7, 13);
    model_->SetIndexed(4, 1);
    // A filter right below the unit sees whether the request goes on down.
    auto below = std::make_unique<testing_support::RecordingFilter>();
    // The filter goes between the unit and the device beneath it, so it records what the unit
    // passes on and misses what the unit completes itself.
    below->InsertAbove(ykf_->Lower());
    std::vector<uint8_t> out;
    ASSERT_EQ(Ioctl(IOCTL_GET_IPG_ENCODER_PULSES, {}, 21, &out), STATUS_SUCCESS);
    for (const auto& seen : below->Requests())
        EXPECT_NE(seen.code, IOCTL_GET_IPG_ENCODER_PULSES);
    ASSERT_EQ(Ioctl(IOCTL_GET_HARDWARE_STATUS, {}, 9, &out), STATUS_SUCCESS);
    // This also proves that the filter sees traffic at all; without it the loop above would pass
    // on an empty list.
    EXPECT_EQ(below->Requests().back().code, IOCTL_GET_HARDWARE_STATUS);  // no error flags: it passes
    ASSERT_EQ(Ioctl(IOCTL_GET_IPG_ENCODER_PULSES, {}, 21, &out), STATUS_SUCCESS);
    alignas(4) _IPGAndEncoderPulses p;
    codec::Decode(out.data(), p);
    // The count is put together from two 16-bit registers, index 0 low and index 1 high: 5 + 2 *
    // 65536 = 131077.
    EXPECT_EQ(p.ipgPulses, 5u + 2u * 65536u);
    EXPECT_EQ(p.syncDelay, 13u);
    EXPECT_EQ(p.encoderA, 11u);
    EXPECT_EQ(p.encoderB, 12u);
    EXPECT_EQ(p.ipgReady, 1);
    // The pulse count and both encoder values become zero while indexes 4 and 7 keep 1 and 13.
    // Those two do not save the readout, which then fails with two events in this order.
    for (uint16_t index : {0, 1, 5, 6})
        model_->SetIndexed(index, 0);
    const int64_t before = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_GET_IPG_ENCODER_PULSES, {}, 21, &out), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventIds(EventsAfter(before)), (std::vector<uint32_t>{0xE0070042, 0xE0070002}));
    // The filter leaves the stack before the stack goes.
    file_.reset();
    below.reset();
}

// Builds the 21-byte pulse request: w0 at offset 0, fixed values 7 and 9 at offsets 2 and 4, and
// the selection as four bytes at offset 16. The bytes not written stay zero.
std::vector<uint8_t> Pulses(uint16_t w0, uint32_t selection)
{
    std::vector<uint8_t> b(21);
    win32::WriteLittleEndian<uint16_t>(b.data(), w0);
    win32::WriteLittleEndian<uint16_t>(b.data() + 2, 7);
    win32::WriteLittleEndian<uint16_t>(b.data() + 4, 9);
    win32::WriteLittleEndian<uint32_t>(b.data() + 16, selection);
    return b;
}

TEST_F(YkfTest, PrescalerFollowsTheDrum)
{
    StartYkf({});
    struct Case {
        uint32_t rpm;
        kernel::NTSTATUS status;
        uint16_t prescaler, prescaler2;
        uint32_t event;
    };
    // The prescaler repeats one small number in three groups of five bits: 3 * (1 + 32 + 1024) =
    // 0x0C63 and 2 * 1057 = 0x0842. Up to 500 rpm it goes to 0xCF00, at 2000 and 5000 to 0xD300,
    // and the other register keeps its 0xFFFF mark. A stopped drum leaves both marks standing.
    const Case cases[] = {
        {50, STATUS_SUCCESS, 0x0C63, 0xFFFF, 0x60070061},  {500, STATUS_SUCCESS, 0x0000, 0xFFFF, 0x60070061},
        {2000, STATUS_SUCCESS, 0xFFFF, 0x0842, 0x60070061}, {5000, STATUS_SUCCESS, 0xFFFF, 0x0000, 0x60070061},
        {200, STATUS_SUCCESS, 0x0842, 0xFFFF, 0x60070061}, {0, STATUS_UNSUCCESSFUL, 0xFFFF, 0xFFFF, 0xE0070054},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        Bed().Board(0).Drum().SetRpm(c.rpm);
        // Marks written through the board so that an unwritten prescaler shows.
        kernel::board::BusUnit& unit = *model_;
        unit.Write(0xCF00, 0xFFFF);
        unit.Write(0xD300, 0xFFFF);
        const int64_t before = LastRecord();
        EXPECT_EQ(Ioctl(IOCTL_SET_IPG_ENCODER_PULSES, Pulses(3, 0), 0), c.status);
        EXPECT_EQ(model_->LastWrite(0xCF00), c.prescaler);
        EXPECT_EQ(model_->LastWrite(0xD300), c.prescaler2);
        EXPECT_EQ(EventIds(EventsAfter(before))[0], c.event);
    }
    // The pulse words reach their indexes.
    Bed().Board(0).Drum().SetRpm(500);
    ASSERT_EQ(Ioctl(IOCTL_SET_IPG_ENCODER_PULSES, Pulses(3, 2), 0), STATUS_SUCCESS);
    // At the same 500 rpm, selection 2 gives 1 in each group of five bits where selection 0 gave
    // 0, so the result depends on the selection as well as on the speed.
    EXPECT_EQ(model_->LastWrite(0xCF00), 0x0421);
    const int64_t before = LastRecord();
    // An unknown selection fails with its own event and STATUS_UNSUCCESSFUL. Values out of range,
    // such as the zero first word and the 5001 below, give STATUS_INVALID_PARAMETER.
    EXPECT_EQ(Ioctl(IOCTL_SET_IPG_ENCODER_PULSES, Pulses(3, 9), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventIds(EventsAfter(before))[0], 0xE0070060u);
    EXPECT_EQ(Ioctl(IOCTL_SET_IPG_ENCODER_PULSES, Pulses(0, 2), 0), STATUS_INVALID_PARAMETER);
    auto far = Pulses(3, 2);
    // The field at offset 4 is four bytes wide; Pulses fills its lower half and leaves the rest
    // zero.
    win32::WriteLittleEndian<uint32_t>(far.data() + 4, 5001);
    EXPECT_EQ(Ioctl(IOCTL_SET_IPG_ENCODER_PULSES, far, 0), STATUS_INVALID_PARAMETER);

    // The drum speed from the measured period; a stopped drum reads 0.
    std::vector<uint8_t> out;
    ASSERT_EQ(Ioctl(IOCTL_GET_AXIS_Y_STATUS, {}, 13, &out), STATUS_SUCCESS);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(out.data() + 9), 500u);
    Bed().Board(0).Drum().SetRpm(0);
    ASSERT_EQ(Ioctl(IOCTL_GET_AXIS_Y_STATUS, {}, 13, &out), STATUS_SUCCESS);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(out.data() + 9), 0u);
}

TEST_F(YkfTest, ErrorFlagsCompleteTheHardwareStatus)
{
    StartRunning();
    struct Case {
        uint32_t flags;
        uint32_t report;
    };
    // The flags add up in the report: 0x80 is present with each of them, 4 and 8 both add 0x200,
    // and 2 adds 0x8000. Flag value 6 combines 2 and 4 into 0x8280.
    const Case cases[] = {{1, 0x80}, {4, 0x280}, {8, 0x280}, {2, 0x8080}, {6, 0x8280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        model_->SetErrorFlags(c.flags);
        std::vector<uint8_t> out;
        // The unit learns of new flags only as time passes, so the status is requested again at
        // each step until the report at offset 1 fits.
        ASSERT_TRUE(PassUntil([&] {
            Ioctl(IOCTL_GET_HARDWARE_STATUS, {}, 9, &out);
            return win32::ReadLittleEndian<uint32_t>(out.data() + 1) == c.report;
        }));
        // The flags leave the processor state alone; it stays at 1000, the value of running
        // software.
        EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(out.data() + 5), 1000u);
    }
    model_->SetErrorFlags(0);
    std::vector<uint8_t> out;
    // The report returns to 0 once the flags are gone, so an error is not held after its cause.
    ASSERT_TRUE(PassUntil([&] {
        Ioctl(IOCTL_GET_HARDWARE_STATUS, {}, 9, &out);
        return win32::ReadLittleEndian<uint32_t>(out.data() + 1) == 0;
    }));
}

TEST_F(YkfTest, ChannelParametersGoToLatchBAndAsStrings)
{
    Options o;
    o.ify = true;
    o.channelControlType = 8;
    StartRunning(o);
    std::vector<uint8_t> records(27 * 5, 0);
    for (uint32_t c = 0; c < 5; ++c) {
        // Each 27-byte record has its value in the first two bytes and its on switch at offset 24.
        // Distinct values show whether a channel gets its own record.
        win32::WriteLittleEndian<uint16_t>(records.data() + 27 * c, static_cast<uint16_t>(0x1234 + c));
        records[27 * c + 24] = (c % 2 == 0 || c == 4) ? 1 : 0;
    }
    ASSERT_EQ(Ioctl(IOCTL_SET_CHANNEL_PARAMS, records, 0), STATUS_SUCCESS);
    // Channels 0 and 2 are on; channel 4 adds nothing; bits 13 to 15 are set.
    EXPECT_EQ(model_->LastWrite(0x6700), 0xE005);
    const auto on = model_->ChannelOn();
    const auto value = model_->ChannelValue();
    // Channel 4, absent from the latch, still reaches the processor, which therefore knows five
    // channels.
    ASSERT_EQ(on.size(), 5u);
    EXPECT_EQ(on.at(0), 1u);
    EXPECT_EQ(on.at(1), 0u);
    // Channel 3 is off, yet its value 0x1234 + 3 is sent all the same.
    EXPECT_EQ(value.at(3), 0x1237u);
}

}  // namespace
}  // namespace velddrv_test
