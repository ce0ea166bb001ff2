// The GVL unit on the controller model: the byte handshake and the framed strings with their
// faults, the commands each code sends and the answers it decodes, and the channel values
// through the two calibration tables.
#include <algorithm>

#include "Driver/VELDDrv/VELDDrvDevice_GVL.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/board/models/GvlModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::board::GvlModel;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;

// Builds a command from raw bytes. Commands may contain zero bytes, at which a plain C string
// would end: {'O', 's', 0, 0, 1} stays five characters long here, but would shrink to "Os" as a
// literal.
std::string Str(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Lays the values out as the requests carry them, four bytes each with the lowest first: 1000
// becomes E8 03 00 00.
std::vector<uint8_t> U32Bytes(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> b;
    for (uint32_t v : values) {
        b.resize(b.size() + 4);
        win32::WriteLittleEndian<uint32_t>(b.data() + b.size() - 4, v);
    }
    return b;
}

// Looks for a part of a line, so the expected text may leave out what stands before or after it in
// the trace.
bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Fixture for a board whose only added unit is a GvlModel. Tests reach the driver at two levels:
// through gvl_ they call the byte and string routines directly, and through Ioctl they send whole
// requests down the stack. The model records both the raw words and the commands it understood, so
// the same exchange can be checked on the line and by its meaning. StartGvl comes first in every
// test, as it fills all three members.
class GvlTest : public DriverTest {
protected:
    void StartGvl(uint32_t channelControlType = 0)
    {
        model_ = std::make_shared<GvlModel>();
        auto board = MaskBoard(0);
        board.key["DeviceMask"] = DeviceMask_GVL;
        // Selects whether channel values travel to the controller: with 0 the temperature and flow
        // commands are left out, with 1 they are sent and read.
        board.key["ChannelControlType"] = channelControlType;
        board.config.extraUnits.push_back(model_);
        Start({board});
        file_ = Bed().Open();
        ASSERT_TRUE(file_);
        // Walks from the top of the stack downwards until a device turns out to be the GVL driver,
        // so the test does not depend on its place in the stack.
        for (kernel::Device* d = Bed().Kernel().StackTop(0); d && !gvl_; d = d->Lower())
            gvl_ = dynamic_cast<VELDDrvDevice_GVL*>(d);
        ASSERT_NE(gvl_, nullptr);
        // Traffic from the start is dropped, so the logs begin with what the test itself causes.
        model_->ClearLogs();
    }
    kernel::NTSTATUS Ioctl(uint32_t code, const std::vector<uint8_t>& in, uint32_t out,
                           std::vector<uint8_t>* answer = nullptr)
    {
        return Bed().Ioctl(*file_, code, in, out, answer);
    }
    // The bytes the driver put on the line (each write with the strobe low).
    std::vector<uint8_t> SentBytes()
    {
        std::vector<uint8_t> bytes;
        // Bit 8 is the strobe and the low byte carries the data: 0x0241 counts as 'A' (0x41),
        // while the idle word 0x0300 has the strobe high and is skipped.
        for (uint16_t w : model_->Writes())
            if ((w & 0x0100) == 0)
                bytes.push_back(static_cast<uint8_t>(w));
        return bytes;
    }
    // Marks the end of the event log before a step, so that the step's own events can be picked
    // out afterwards; 0 when the log is empty.
    int64_t LastRecord()
    {
        const auto events = EventsAfter(0);
        return events.empty() ? 0 : events.back().record;
    }
    std::shared_ptr<GvlModel> model_;
    std::shared_ptr<kernel::FileObject> file_;
    VELDDrvDevice_GVL* gvl_ = nullptr;
};

TEST_F(GvlTest, CharacterHandshakeWritesTheShadowAtEveryPoll)
{
    StartGvl();
    for (bool line : {false, true}) {
        SCOPED_TRACE(line ? "input bit 11 set" : "input bit 11 clear");
        model_->SetInputBit11(line);
        model_->ClearLogs();
        ASSERT_TRUE(gvl_->SendChar8000('A'));
        // Input bit 11 has to reappear as 0x0400 in every word written. Sending 'A' with the line
        // set therefore gives 0x0700 for the polls, then 0x0641, then 0x0700.
        const uint16_t echo = line ? 0x0400 : 0;
        const auto writes = model_->Writes();
        // At least one poll, the byte with the strobe low and the closing idle word. The indexes
        // below rely on this minimum.
        ASSERT_GE(writes.size(), 3u);
        EXPECT_EQ(writes[writes.size() - 2], 0x0241 | echo);
        EXPECT_EQ(writes.back(), 0x0300 | echo);
        for (size_t i = 0; i + 2 < writes.size(); ++i)
            EXPECT_EQ(writes[i], 0x0300 | echo);
    }
}

TEST_F(GvlTest, StringFramesAndTheirLimits)
{
    StartGvl();
    const uint8_t qu[] = {'Q', 'u'};
    ASSERT_TRUE(gvl_->SendString8000(qu, 2, true));
    // The length byte counts itself, the data and the checksum: 2 + 2 = 4. The checksum is the sum
    // of the data bytes alone, 0x51 + 0x75 = 0xC6, and a zero byte follows the frame.
    EXPECT_EQ(SentBytes(), Bytes({0x04, 0x51, 0x75, 0xC6, 0x00}));
    EXPECT_EQ(model_->Commands(), std::vector<std::string>{"Qu"});

    model_->ClearLogs();
    // With its two extra bytes a string of 254 would need a length of 256, which one byte cannot
    // hold. This, an empty string and a null pointer have to be refused before a single word is
    // written.
    std::vector<uint8_t> big(254, 'x');
    EXPECT_FALSE(gvl_->SendString8000(big.data(), 254, true));
    EXPECT_FALSE(gvl_->SendString8000(big.data(), 0, true));
    EXPECT_FALSE(gvl_->SendString8000(nullptr, 2, true));
    EXPECT_TRUE(model_->Writes().empty());
    EXPECT_TRUE(Contains(Bed().Traces(), "Error VELDDrvDevice_GVL::SendString8000(): Invalid string length: 254"));
    EXPECT_TRUE(Contains(Bed().Traces(), "Error VELDDrvDevice_GVL::SendString8000(): Invalid string."));
    // 253 bytes make the longest frame.
    std::vector<uint8_t> longest(253, 'y');
    EXPECT_TRUE(gvl_->SendString8000(longest.data(), 253, true));
    // 253 + 2 = 255. The refused strings wrote nothing, so the first byte in the log is the length
    // of this frame.
    EXPECT_EQ(SentBytes().front(), 255);
}

TEST_F(GvlTest, ReceivedFramesAreChecked)
{
    StartGvl();
    model_->SetAnswer("Gh", {0x01, 0x02});
    const uint8_t gh[] = {'G', 'h'};
    uint8_t buffer[16] = {};
    // The result is the number of data bytes without the frame, or -1 on failure.
    EXPECT_EQ(gvl_->ReceiveString8000(gh, 2, buffer, sizeof buffer), 2);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(gvl_->ReceiveString8000(gh, 2, buffer, 1), -1);  // the answer does not fit
    EXPECT_TRUE(Contains(Bed().Traces(), "ReceiveString8000(): String length invalid: 4"));

    struct Case {
        const char* name;
        GvlModel::Faults faults;
        std::string trace;
    };
    // Each fault breaks one check. A length byte of 2 leaves 2 - 2 = 0 data bytes; the answer 1, 2
    // adds up to 3 but arrives with a sum of 4; a length of 40 means 38 data bytes for a buffer of
    // 16; and a silent controller runs into the timeout.
    GvlModel::Faults two, sum, tooLong, silent;
    two.lengthByte = 2;
    sum.wrongSum = true;
    tooLong.lengthByte = 40;
    silent.noReply = true;
    const Case cases[] = {
        {"length byte 2", two, "Error VELDDrvDevice_GVL::ReceiveString8000(): Data length invalid: 0"},
        {"wrong sum", sum, "VELDDrvDevice_GVL::ReceiveString8000: Error with checksum: 4 calculated: 3"},
        {"too long", tooLong, "Error VELDDrvDevice_GVL::ReceiveString8000(): String length invalid: 40"},
        {"no answer", silent, "VELDDrvDevice_GVL::ReceiveChar8000: Timeout on waiting for ~BIT_XUA_RW_WGT_STROBE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a message from an earlier case could satisfy the search.
        Bed().ClearTraces();
        model_->SetFaults(c.faults);
        EXPECT_EQ(gvl_->ReceiveString8000(gh, 2, buffer, sizeof buffer), -1);
        EXPECT_TRUE(Contains(Bed().Traces(), c.trace));
    }
    // The controller is well again: the next exchange works.
    model_->SetFaults({});
    // A failed exchange must leave nothing behind that would spoil the next one.
    EXPECT_EQ(gvl_->ReceiveString8000(gh, 2, buffer, sizeof buffer), 2);
}

TEST_F(GvlTest, ControllerThatIsNeverBusyFailsAfterTwoSeconds)
{
    StartGvl();
    GvlModel::Faults faults;
    // The controller never reports busy, so already the first byte of the frame, the length 4, is
    // left waiting. That is why the trace names 4 and not 'Q'.
    faults.busyAfterBytes = 0;
    model_->SetFaults(faults);
    const uint64_t start = kernel::NowNanoseconds();
    const uint8_t qu[] = {'Q', 'u'};
    EXPECT_FALSE(gvl_->SendString8000(qu, 2, true));
    const uint64_t elapsed = kernel::NowNanoseconds() - start;
    // The lower bound proves that the full two seconds are waited, the upper one that the send
    // gives up after the first byte instead of waiting again for each of the others.
    EXPECT_GE(elapsed, 2'000'000'000u);
    EXPECT_LT(elapsed, 2'100'000'000u);
    EXPECT_TRUE(Contains(Bed().Traces(),
                         "Error VELDDrvDevice_GVL::SendChar8000(): Timeout on waiting for BIT_XUA_RW_WGT_BUSY. Char "
                         "to send: 4"));
    EXPECT_TRUE(Contains(Bed().Traces(), "Error VELDDrvDevice_GVL::SendString8000(): Cannot send StringLength"));

    // Busy stays clear after the second byte: the third waits in vain.
    faults.busyAfterBytes = 2;
    model_->SetFaults(faults);
    Bed().ClearTraces();
    EXPECT_FALSE(gvl_->SendString8000(qu, 2, true));
    EXPECT_TRUE(Contains(Bed().Traces(), "Char to send: 117"));
    EXPECT_TRUE(Contains(Bed().Traces(), "Error VELDDrvDevice_GVL::SendString8000(): Cannot send data number: 1"));
    // A failed request through a code: link failure, nothing passes down.
    const int64_t before = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_COVER_LOCK, {1}, 0), STATUS_UNSUCCESSFUL);
    // The first event names the cause, here the link, and 0xE0070002 follows it. A refused request
    // logs 0xE0070005 in the first place instead, so the order matters.
    EXPECT_EQ(EventIds(EventsAfter(before)), (std::vector<uint32_t>{0xE0070003, 0xE0070002}));
}

TEST_F(GvlTest, CodesBecomeCommands)
{
    StartGvl();
    _HardwareInfo info;
    info.deviceType = 3;
    info.serialNumber = 0x01020304;
    std::vector<uint8_t> infoBytes(135);
    codec::Encode(info, infoBytes.data());
    std::vector<uint8_t> axisY(2068);
    _AxisParams drum;
    drum.speed = 500;
    codec::Encode(drum, axisY.data());
    std::vector<uint8_t> drumOff = axisY;
    // Byte 9 of the encoded record is the stop flag; the speed of 500 stays in place.
    drumOff[9] = 1;  // stop: the speed counts as 0

    struct Case {
        const char* name;
        uint32_t code;
        std::vector<uint8_t> input;
        std::vector<std::string> commands;
    };
    // The cases run in this order on one unit and build on each other. The driver keeps 24 output
    // bits for ids 16 to 39 and sends all of them, highest byte first: 16 sets the last bit, 39
    // adds 0x80 in the first byte, 40 lies outside and repeats the old state, and switching 16 off
    // leaves 0x80. Analog bytes are kept likewise: id 11 is the first, id 18 the eighth, and 500
    // becomes 500 * 255 / 1000 = 127, rounded down. Operating hours keep their low 16 bits.
    const Case cases[] = {
        {"error acknowledge", IOCTL_SET_ERROR, {0}, {"Qu"}},
        {"error set", IOCTL_SET_ERROR, {1}, {}},
        {"operating hours", IOCTL_SET_OPERATING_HOURS, U32Bytes({0x12345}), {Str({'C', 's', 0x23, 0x45})}},
        {"hardware info", IOCTL_SET_HARDWARE_INFO, infoBytes, {Str({'R', 'f', 0, 0, 0, 3, 1, 2, 3, 4})}},
        {"digital 16 on", IOCTL_SET_DIGITAL_OUTPUT, {16, 0, 0, 0, 1}, {Str({'O', 's', 0, 0, 1})}},
        {"digital 39 on", IOCTL_SET_DIGITAL_OUTPUT, {39, 0, 0, 0, 1}, {Str({'O', 's', 0x80, 0, 1})}},
        {"digital 40 changes nothing", IOCTL_SET_DIGITAL_OUTPUT, {40, 0, 0, 0, 1}, {Str({'O', 's', 0x80, 0, 1})}},
        {"digital 16 off", IOCTL_SET_DIGITAL_OUTPUT, {16, 0, 0, 0, 0}, {Str({'O', 's', 0x80, 0, 0})}},
        {"analog 11 at 1000", IOCTL_SET_ANALOG_OUTPUT, U32Bytes({11, 1000}),
         {Str({'A', 's', 0xFF, 0, 0, 0, 0, 0, 0, 0})}},
        {"analog 18 at 500", IOCTL_SET_ANALOG_OUTPUT, U32Bytes({18, 500}),
         {Str({'A', 's', 0xFF, 0, 0, 0, 0, 0, 0, 127})}},
        {"drum 500", IOCTL_SET_AXIS_Y_PARAMS, axisY, {"Dn"}},
        {"drum stopped", IOCTL_SET_AXIS_Y_PARAMS, drumOff, {"Do"}},
        {"suction on", IOCTL_SET_SUCTION_VALUE, U32Bytes({1000}), {"Wn"}},
        {"suction off", IOCTL_SET_SUCTION_VALUE, U32Bytes({0}), {"Wo"}},
        {"cover locked", IOCTL_SET_COVER_LOCK, {1}, {"Ve"}},
        {"cover released", IOCTL_SET_COVER_LOCK, {0}, {"Vo"}},
        {"shutter open", IOCTL_SET_SHUTTER_OPEN, {1}, {"Bo"}},
        {"shutter closed", IOCTL_SET_SHUTTER_OPEN, {0}, {"Bc"}},
        {"blow-up on", IOCTL_SET_BLOWUP_VALUE, U32Bytes({1}), {"Bn"}},
        {"blow-up off", IOCTL_SET_BLOWUP_VALUE, U32Bytes({0}), {"Bf"}},
        {"raw command", IOCTL_TRANSMIT_COMMAND, {'F', 'o', '0', '8', '5'}, {"Fo085"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_->ClearLogs();
        const int64_t before = LastRecord();
        EXPECT_EQ(Ioctl(c.code, c.input, 0), STATUS_SUCCESS);
        EXPECT_EQ(model_->Commands(), c.commands);
        // A successful request logs nothing at all, not even information.
        EXPECT_TRUE(EventsAfter(before).empty());
    }
}

TEST_F(GvlTest, AnswersAreDecoded)
{
    StartGvl();
    // Two-byte numbers arrive with the high byte first: 0x0102 is 258 hours, and 0x01F4 from "Gs"
    // is a speed of 500.
    model_->SetAnswer("Gh", {0x01, 0x02});
    model_->SetAnswer("St", {0x11, 0x22, 0x33, 0x44});
    model_->SetAnswer("Ag", {128, 0, 0, 0, 0, 0, 0, 255});
    model_->SetAnswer("Gs", {0x01, 0xF4});
    model_->SetAnswer("Tv", {77});
    model_->SetAnswer("Rn", {'V', '1', '.', '2', 'a', 'b', 'c', 'd', 5, 0, 0, 0, 9, 9});
    std::vector<uint8_t> out;
    ASSERT_EQ(Ioctl(IOCTL_GET_OPERATING_HOURS, {}, 4, &out), STATUS_SUCCESS);
    EXPECT_EQ(out, U32Bytes({258}));
    ASSERT_EQ(Ioctl(IOCTL_GET_ANALOG_INPUT, U32Bytes({20}), 4, &out), STATUS_SUCCESS);
    // Ids 20 to 27 select the eight bytes of "Ag", scaled from 255 to 1000 and rounded down: 128 *
    // 1000 / 255 gives 501, and the 255 of id 27 gives exactly 1000.
    EXPECT_EQ(out, U32Bytes({501}));
    ASSERT_EQ(Ioctl(IOCTL_GET_ANALOG_INPUT, U32Bytes({27}), 4, &out), STATUS_SUCCESS);
    EXPECT_EQ(out, U32Bytes({1000}));
    ASSERT_EQ(Ioctl(IOCTL_GET_HARDWARE_STATUS, {}, 9, &out), STATUS_SUCCESS);
    // The four status bytes keep the order in which they arrived and start at offset 1.
    EXPECT_EQ(out, Bytes({0, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}));
    ASSERT_EQ(Ioctl(IOCTL_GET_AXIS_Y_STATUS, {}, 13, &out), STATUS_SUCCESS);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(out.data() + 9), 500u);
    ASSERT_EQ(Ioctl(IOCTL_GET_SUCTION_VALUE, {}, 4, &out), STATUS_SUCCESS);
    EXPECT_EQ(out, U32Bytes({77}));
    ASSERT_EQ(Ioctl(IOCTL_GET_HARDWARE_INFO, {}, 135, &out), STATUS_SUCCESS);
    // Read by offset: the record's packed fields at 26 and on are not aligned.
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(out.data() + 8), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + 38, 8), "V1.2abcd");
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(out.data() + 12), DeviceMask_GVL);
    // A device type outside 1 to 6 in the answer fails the request.
    model_->SetAnswer("Rn", {0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0});
    EXPECT_EQ(Ioctl(IOCTL_GET_HARDWARE_INFO, {}, 135, &out), STATUS_UNSUCCESSFUL);

    // Digital states: ids 16 to 39 from "Og", 81 to 104 from "Ig"; others keep their byte.
    model_->SetAnswer("Og", {0x80, 0x00, 0x01});
    model_->SetAnswer("Ig", {0x00, 0x02, 0x00});
    ASSERT_EQ(Ioctl(IOCTL_GET_DIGITAL_INPUT, U32Bytes({16, 39, 17, 90, 81, 5}), 6, &out), STATUS_SUCCESS);
    // One byte per id asked. "Og" has its top and bottom bits set, for 39 and 16, and 17 is clear.
    // In "Ig" bit 9 is set, which is id 81 + 9 = 90, while 81 is clear. Id 5 belongs to neither
    // range.
    EXPECT_EQ(out, Bytes({1, 1, 0, 1, 0, 0}));
}

TEST_F(GvlTest, FixingSystemIsAskedAgainAfterAReidentification)
{
    StartGvl();
    struct Case {
        std::vector<std::vector<uint8_t>> answers;
        kernel::NTSTATUS status;
        uint32_t id;
        std::vector<std::string> commands;
    };
    // An answer of 0xFF makes the driver send "Si" and ask once more, and the second answer
    // counts. 16 is still accepted and 17 is not, yet 0xFE passes through as it is, although it is
    // larger.
    const Case cases[] = {
        {{{0xFF}, {3}}, STATUS_SUCCESS, 3, {"Ti", "Si", "Ti"}},
        {{{0xFE}}, STATUS_SUCCESS, 0xFE, {"Ti"}},
        {{{16}}, STATUS_SUCCESS, 16, {"Ti"}},
        {{{17}}, STATUS_UNSUCCESSFUL, 0, {"Ti"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        model_->SetAnswers("Ti", c.answers);
        model_->ClearLogs();
        const int64_t before = LastRecord();
        std::vector<uint8_t> out;
        EXPECT_EQ(Ioctl(IOCTL_GET_FIXING_SYSTEM_ID, {}, 4, &out), c.status);
        EXPECT_EQ(model_->Commands(), c.commands);
        if (c.status == STATUS_SUCCESS) {
            EXPECT_EQ(out, U32Bytes({c.id}));
        } else {
            EXPECT_EQ(EventIds(EventsAfter(before)), (std::vector<uint32_t>{0xE007003D, 0xE0070002}));
        }
    }
}

TEST_F(GvlTest, BadRequestsAreRefusedBeforeAnyTraffic)
{
    StartGvl();
    _HardwareInfo info;
    std::vector<uint8_t> infoBytes(135);
    // The values next to the accepted range of 1 to 6.
    for (uint32_t type : {0u, 7u}) {
        info.deviceType = type;
        codec::Encode(info, infoBytes.data());
        EXPECT_EQ(Ioctl(IOCTL_SET_HARDWARE_INFO, infoBytes, 0), STATUS_INVALID_PARAMETER);
    }
    std::vector<uint8_t> drum(2068);
    // Offset 12 of the axis record is the speed, here one above the limit of 1000.
    win32::WriteLittleEndian<uint32_t>(drum.data() + 12, 1001);
    struct Case {
        const char* name;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t output;
    };
    // Two kinds of mistakes: values just above their limit, and lengths that do not fit. Channel
    // parameters come in records of 27 bytes and channel status in records of 39, so 28 and 40 are
    // no whole number of records, and 256 records are too many. A digital query needs four input
    // bytes for each output byte, and a command has to fit the 253 bytes of a frame.
    const Case cases[] = {
        {"suction 1001", IOCTL_SET_SUCTION_VALUE, U32Bytes({1001}), 0},
        {"blow-up 1001", IOCTL_SET_BLOWUP_VALUE, U32Bytes({1001}), 0},
        {"analog 1001", IOCTL_SET_ANALOG_OUTPUT, U32Bytes({11, 1001}), 0},
        {"drum 1001", IOCTL_SET_AXIS_Y_PARAMS, drum, 0},
        {"operating hours 3 bytes", IOCTL_SET_OPERATING_HOURS, {1, 2, 3}, 0},
        {"digital input 5 bytes for 1", IOCTL_GET_DIGITAL_INPUT, {16, 0, 0, 0, 0}, 1},
        {"channel params 28 bytes", IOCTL_SET_CHANNEL_PARAMS, std::vector<uint8_t>(28), 0},
        {"channel params 256 records", IOCTL_SET_CHANNEL_PARAMS, std::vector<uint8_t>(27 * 256), 0},
        {"channel status 256 records", IOCTL_GET_CHANNEL_STATUS, {}, 39 * 256},
        {"channel status 40 bytes", IOCTL_GET_CHANNEL_STATUS, {}, 40},
        {"transmit nothing", IOCTL_TRANSMIT_COMMAND, {}, 0},
        {"transmit 254 bytes", IOCTL_TRANSMIT_COMMAND, std::vector<uint8_t>(254, 'a'), 0},
        {"receive without room", IOCTL_RECEIVE_COMMAND, {'G', 'h'}, 0},
        {"receive 254 bytes", IOCTL_RECEIVE_COMMAND, std::vector<uint8_t>(254, 'a'), 4},
        {"set error 2 bytes", IOCTL_SET_ERROR, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_->ClearLogs();
        const int64_t before = LastRecord();
        EXPECT_EQ(Ioctl(c.code, c.input, c.output), STATUS_INVALID_PARAMETER);
        // Raw words are checked rather than commands, so even a frame that was begun and broken
        // off would show.
        EXPECT_TRUE(model_->Writes().empty());
        EXPECT_EQ(EventIds(EventsAfter(before)), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
    }
}

TEST_F(GvlTest, RawRequestReturnsTheAnswerLength)
{
    StartGvl();
    model_->SetAnswer("Gx", {9, 8, 7});
    std::vector<uint8_t> out;
    ASSERT_EQ(Ioctl(IOCTL_RECEIVE_COMMAND, {'G', 'x', '1'}, 16, &out), STATUS_SUCCESS);
    // The caller offers 16 bytes but gets back just the three received, so the length of the
    // result tells the length of the answer.
    EXPECT_EQ(out, Bytes({9, 8, 7}));
    EXPECT_EQ(model_->Commands(), std::vector<std::string>{"Gx1"});
    // An answer longer than the caller's buffer fails.
    EXPECT_EQ(Ioctl(IOCTL_RECEIVE_COMMAND, {'G', 'x'}, 2, &out), STATUS_UNSUCCESSFUL);
}

// Encodes one channel record of 27 bytes. A zero in one of the three values means that no command
// is sent for it.
std::vector<uint8_t> ChannelParamsBytes(uint32_t f4, uint32_t f8, uint32_t f12, uint8_t on, uint8_t reset)
{
    std::vector<uint8_t> b(27);
    _ChannelParams p;
    p.further[0] = f4;
    p.further[1] = f8;
    p.further[2] = f12;
    p.on = on;
    p.resetRequest = reset;
    codec::Encode(p, b.data());
    return b;
}

TEST_F(GvlTest, ChannelParametersGoThroughTheTables)
{
    for (uint32_t type : {0u, 1u}) {
        SCOPED_TRACE(type);
        StartGvl(type);
        struct Case {
            std::vector<uint8_t> input;
            std::vector<std::string> withControl;
        };
        // The expected lists also fix the order: on or off first, then the reset, then the values.
        // The tables turn 150 into 30 (0x1E), 3800 into 252 and 7000 into 222 (0xDE).
        const Case cases[] = {
            {ChannelParamsBytes(150, 0, 0, 1, 0), {"Ln", Str({'T', 'n', 0x1E})}},
            {ChannelParamsBytes(0, 3800, 0, 0, 0), {"Lf", Str({'T', 'm', 252})}},
            {ChannelParamsBytes(0, 0, 7000, 1, 1), {"Ln", "Lr", Str({'D', 'm', 0xDE})}},
            {ChannelParamsBytes(150, 0, 7000, 0, 1), {"Lf", "Lr", Str({'T', 'n', 0x1E})}},
            {ChannelParamsBytes(0, 0, 0, 1, 0), {"Ln"}},
        };
        for (const Case& c : cases) {
            model_->ClearLogs();
            ASSERT_EQ(Ioctl(IOCTL_SET_CHANNEL_PARAMS, c.input, 0), STATUS_SUCCESS);
            std::vector<std::string> expected = c.withControl;
            // Without channel control the commands starting with T or D must be missing, while
            // those for on, off and reset stay the same.
            if (type == 0)
                expected.erase(std::remove_if(expected.begin(), expected.end(),
                                              [](const std::string& s) { return s[0] == 'T' || s[0] == 'D'; }),
                               expected.end());
            EXPECT_EQ(model_->Commands(), expected);
        }
        // Only the first record counts.
        auto two = ChannelParamsBytes(150, 0, 0, 1, 0);
        auto second = ChannelParamsBytes(0, 0, 7000, 0, 1);
        two.insert(two.end(), second.begin(), second.end());
        model_->ClearLogs();
        ASSERT_EQ(Ioctl(IOCTL_SET_CHANNEL_PARAMS, two, 0), STATUS_SUCCESS);
        // The second record asks for off, so "Lf" would stand here if it had been used.
        EXPECT_EQ(model_->Commands().front(), "Ln");
        // The file is released before the bed it was opened on, and both go before the next pass
        // starts a new board.
        file_.reset();
        bed_.reset();
    }
}

TEST_F(GvlTest, ChannelStatusFromTheControllersBits)
{
    StartGvl(1);
    struct Case {
        uint32_t v;
        uint8_t on, critical;
        uint32_t at28, at32;
    };
    // On needs bits 20 and 22 together; bit 20 alone is not enough. Bits 4, 12, 14, 17 and 18 each
    // raise the critical error, and two of them also force a flow to zero: bit 12 the one at
    // offset 28, bit 18 the one at 32.
    const Case cases[] = {
        {(1u << 20) | (1u << 22), 1, 0, 7000, 7000},
        {1u << 20, 0, 0, 7000, 7000},
        {1u << 4, 0, 1, 7000, 7000},
        {1u << 12, 0, 1, 0, 7000},
        {1u << 18, 0, 1, 7000, 0},
        {1u << 14, 0, 1, 7000, 7000},
        {1u << 17, 0, 1, 7000, 7000},
    };
    // The reverse of the parameter test: 30 is read back as 150 and 222 as 7000.
    model_->SetAnswer("Gt", {30});
    model_->SetAnswer("Gf", {222});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        // The status word is sent with its lowest byte first, so bit 20 lands in the third byte.
        model_->SetAnswer("St", {static_cast<uint8_t>(c.v), static_cast<uint8_t>(c.v >> 8),
                                 static_cast<uint8_t>(c.v >> 16), static_cast<uint8_t>(c.v >> 24)});
        std::vector<uint8_t> out;
        ASSERT_EQ(Ioctl(IOCTL_GET_CHANNEL_STATUS, {}, 2 * 39, &out), STATUS_SUCCESS);
        ASSERT_EQ(out.size(), 78u);
        // The controller has one state, and both records asked for have to carry it.
        for (int i = 0; i < 2; ++i) {
            alignas(4) _ChannelStatus s;
            codec::Decode(out.data() + 39 * i, s);
            EXPECT_EQ(s.on, c.on);
            EXPECT_EQ(s.laserTemperature, 150u);  // offset 16
            EXPECT_EQ(s.laserWaterFlow, c.at28);
            EXPECT_EQ(s.aomWaterFlow, c.at32);
            EXPECT_EQ(s.stable, 1);
            EXPECT_EQ(s.criticalError, c.critical);
        }
    }
}

TEST_F(GvlTest, ChannelStatusWithoutChannelControlOnlySetsTheOnByte)
{
    StartGvl(0);
    // 0x50 in the third byte sets bits 20 and 22, the pair that means on.
    model_->SetAnswer("St", {0, 0, 0x50, 0});
    std::vector<uint8_t> out;
    ASSERT_EQ(Ioctl(IOCTL_GET_CHANNEL_STATUS, {}, 39, &out), STATUS_SUCCESS);
    std::vector<uint8_t> expected(39, 0);
    // Offset 37 is the on byte. Temperature, flow and the stable flag stay zero, and the command
    // list below shows that "Gt" and "Gf" are not even asked.
    expected[37] = 1;
    EXPECT_EQ(out, expected);
    EXPECT_EQ(model_->Commands(), std::vector<std::string>{"St"});
}

}  // namespace
}  // namespace velddrv_test
