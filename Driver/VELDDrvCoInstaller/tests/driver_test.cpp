// CVELDDriver: keeping and switching the open card, the emulation levels with their waits on the
// virtual clock, the percent members, the drum members, the port and command members, and the
// records' defaults.
#include <cmath>
#include <limits>

#include "Driver/VELDDrvCoInstaller/VELDDriver.h"
#include "Driver/VELDDrvCoInstaller/tests/ApiFixture.h"
#include "testing/clock/VirtualClock.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::IRP_MJ_DEVICE_CONTROL;

// Opens the protected members to the tests.
class TestDriver : public CVELDDriver {
public:
    using CVELDDriver::CVELDDriver;
    using CVELDDriver::ReadPort;
    using CVELDDriver::ReceiveCommand;
    using CVELDDriver::TransmitCommand;
    using CVELDDriver::WritePort;
    using CVELDDriver::WritePortBuffer;
};

// Builds a script that completes a request with fixed bytes in the board's place. The vector is
// captured by value, so the script outlives the argument. The copy stops at the system buffer's
// length, and the true it returns tells the filter that the request is finished; a script that
// returns false lets the request go on to the device.
testing_support::RecordingFilter::Script Answer(std::vector<uint8_t> bytes)
{
    return [bytes](kernel::Request& r) {
        const uint32_t count = static_cast<uint32_t>(bytes.size());
        std::copy(bytes.begin(), bytes.begin() + std::min(count, r.SystemBufferLength()), r.SystemBuffer());
        r.Complete(kernel::STATUS_SUCCESS, count);
        return true;
    };
}

// Adds up the open requests the filter has recorded so far; each comparison counts as 0 or 1. The
// count is cumulative, so a card that is opened, closed and opened again gives 2, which is how the
// tests tell a kept handle from a new one.
int Creates(CountingFilter& filter)
{
    int creates = 0;
    for (const auto& seen : filter.Requests())
        creates += seen.major == kernel::IRP_MJ_CREATE;
    return creates;
}

using CoInstDriver = ApiTest;

TEST_F(CoInstDriver, OpenKeepsTheOpenCardAndClosesAnotherFirst)
{
    Start(2);
    // Both filters are taken before the first Open, so that they record every create and close the
    // test counts.
    auto& first = FilterOn(0);
    auto& second = FilterOn(1);
    CVELDDriver driver;
    EXPECT_FALSE(driver.IsOpen());
    ASSERT_TRUE(driver.Open(0));
    // Opening the card that is already open succeeds without a second create, so the count below
    // stays at 1. Opening card 1 instead must first give up the handle of card 0.
    ASSERT_TRUE(driver.Open(0));
    EXPECT_EQ(Creates(first), 1);
    ASSERT_TRUE(driver.Open(1));
    EXPECT_EQ(first.Closes(), 1);
    EXPECT_EQ(Creates(second), 1);
    EXPECT_TRUE(driver.IsOpen());

    // Any emulation level closes the handle; back at 0 the stored card opens again.
    EXPECT_TRUE(driver.SetEmulation(1));
    EXPECT_EQ(second.Closes(), 1);
    // At level 1 no handle is left, yet IsOpen answers true: emulation counts as open. The later
    // step back to 0 opens the card chosen last, card 1, so its creates go from 1 to 2 while those
    // of card 0 stay at 1.
    EXPECT_TRUE(driver.IsOpen());
    EXPECT_TRUE(driver.SetEmulation(2));
    EXPECT_TRUE(driver.SetEmulation(0));
    EXPECT_EQ(Creates(second), 2);
    EXPECT_EQ(Creates(first), 1);
    _HardwareStatus status;
    EXPECT_TRUE(driver.GetHardwareStatus(&status));
    EXPECT_TRUE(driver.Close());
    EXPECT_EQ(second.Closes(), 2);
    // A second Close succeeds with nothing left to close and adds no close request. From here on
    // the driver is neither open nor emulating, so a status call fails.
    EXPECT_TRUE(driver.Close());
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_FALSE(driver.GetHardwareStatus(&status));
}

TEST_F(CoInstDriver, RestartClosesAndRestartsTheStoredCard)
{
    Start(1);
    CVELDDriver driver;
    ASSERT_TRUE(driver.Open(0));
    // A restart builds the device anew under the next number, so the name in the stack shows how
    // many took place: this one gives VELDDrvDevice2 and the static Restart(0) below gives
    // VELDDrvDevice3. The driver's own handle is closed on the way and is not opened again.
    ASSERT_TRUE(driver.Restart());
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice2"}));
    EXPECT_TRUE(CVELDDriver::Restart(0));
    EXPECT_EQ(CVELDDriver::GetNumberOfCards(), 1u);
    // In emulation Restart reports success without reaching the board, so the name is still the
    // VELDDrvDevice3 left by the static call.
    CVELDDriver emulated(1);
    EXPECT_TRUE(emulated.Restart());
    EXPECT_EQ(Bed().StackNames(0), (std::vector<std::string>{"VELDDrvDevice3"}));
}

TEST_F(CoInstDriver, TheDestructorClosesTheHandle)
{
    Start(1);
    auto& filter = FilterOn();
    {
        CVELDDriver driver;
        ASSERT_TRUE(driver.Open(0));
    }
    EXPECT_EQ(filter.Closes(), 1);
}

// One row of the emulation tables: a member that waits, called with fixed valid arguments, and the
// wait in whole milliseconds expected of it at level 2.
struct Waiting {
    const char* name;
    std::function<bool(CVELDDriver&)> call;
    uint64_t milliseconds;
};

// Traced for 10,000,000: 5,000,000 × 220 + 1000 = 1,100,001,000, and the two integer divisions
// leave 1100. For 2048 they cut 226,280 down to 0. For 4,294,967,294 the product is
// 472,446,402,340, far past 32 bits, so that row fails if the arithmetic is done in a DWORD.
std::vector<Waiting> WaitingMembers()
{
    // The arguments are static because the calls run after this function has returned; lambdas
    // without captures can still reach them. Both emulation tests share them.
    static std::vector<WORD> words(1024);
    static _OutputParams output;
    static _AxisParams axis;
    static _ChannelParams channels[2];
    static _ChannelStatus statuses[2];
    static DWORD position;
    static BYTE impulse;
    // Write's wait is ((count / 2) × 220 + 1000) / 1000 / 1000 ms. The buffer is not read in
    // emulation, so a short one stands for the long counts.
    return {
        {"Write 10,000,000", [](CVELDDriver& d) { return d.Write(words.data(), 10'000'000); }, 1100},
        {"Write 2048", [](CVELDDriver& d) { return d.Write(words.data(), 2048); }, 0},
        {"Write 100,000,000", [](CVELDDriver& d) { return d.Write(words.data(), 100'000'000); }, 11'000},
        {"Write 4,294,967,294", [](CVELDDriver& d) { return d.Write(words.data(), 0xFFFFFFFE); }, 472'446},
        {"SetOutputParams", [](CVELDDriver& d) { return d.SetOutputParams(&output); }, 33},
        {"SetAxisXParams", [](CVELDDriver& d) { return d.SetAxisXParams(&axis, &position); }, 1500},
        {"SetAxisZParams", [](CVELDDriver& d) { return d.SetAxisZParams(&axis, &position); }, 1500},
        {"GetSyncImpulse", [](CVELDDriver& d) { return d.GetSyncImpulse(&impulse); }, 600},
        {"SetChannelParams", [](CVELDDriver& d) { return d.SetChannelParams(channels, 2); }, 50},
        {"GetChannelStatus", [](CVELDDriver& d) { return d.GetChannelStatus(statuses, 2); }, 1},
    };
}

TEST(CoInstEmulation, LevelTwoWaitsAsTheHardwareWouldAndLevelOneAtOnce)
{
    // The virtual clock has to be in place before the calls: it adds up the requested delays, so a
    // row of 472 seconds can be checked without spending that time.
    testing_support::ScopedVirtualClock clock;
    CVELDDriver waiting(2);
    CVELDDriver answering(1);
    for (const auto& member : WaitingMembers()) {
        SCOPED_TRACE(member.name);
        // The clock's total keeps growing over the test, so each call is measured as a difference
        // from a fresh reading. Milliseconds become nanoseconds by 1,000,000: 33 ms must add
        // 33,000,000.
        uint64_t before = clock.DelayedNanoseconds();
        EXPECT_TRUE(member.call(waiting));
        EXPECT_EQ(clock.DelayedNanoseconds() - before, member.milliseconds * 1'000'000);
        before = clock.DelayedNanoseconds();
        EXPECT_TRUE(member.call(answering));
        EXPECT_EQ(clock.DelayedNanoseconds() - before, 0u);
    }
}

TEST(CoInstEmulation, AboveLevelTwoTheWaitingMembersFailAndTheOthersSucceed)
{
    testing_support::ScopedVirtualClock clock;
    CVELDDriver driver(3);
    for (const auto& member : WaitingMembers()) {
        SCOPED_TRACE(member.name);
        EXPECT_FALSE(member.call(driver));
    }
    // The total is read from the clock's start, so zero shows that none of the refused calls
    // waited before it failed.
    EXPECT_EQ(clock.DelayedNanoseconds(), 0u);
    _HardwareInfo info;
    _AxisStatus axis;
    DWORD hours = 0;
    EXPECT_TRUE(driver.Reset());
    EXPECT_TRUE(driver.GetHardwareInfo(&info));
    EXPECT_TRUE(driver.GetAxisXStatus(&axis));
    EXPECT_TRUE(driver.GetOperatingHours(&hours));
    EXPECT_TRUE(driver.SetBlowupValue(10));
    EXPECT_TRUE(driver.IsOpen());
}

TEST(CoInstEmulation, RangesHoldInEmulationAndGetsLeaveTheirOutputs)
{
    TestDriver driver(1);
    // Emulation skips the board but not the argument checks. The analog limit is inclusive: 1000
    // passes and 1001 is refused, although neither would reach hardware.
    EXPECT_FALSE(driver.SetAnalogOutput(AnalogOutputID_QDX_AN0, 1001));
    EXPECT_TRUE(driver.SetAnalogOutput(AnalogOutputID_QDX_AN0, 1000));
    _IPGAndEncoderPulses pulses;
    // A default record has no IPG pulses and is refused for that; setting the one field to 1 is
    // enough to have it accepted.
    EXPECT_FALSE(driver.SetIPGAndEncoderPulses(&pulses));
    pulses.ipgPulses = 1;
    EXPECT_TRUE(driver.SetIPGAndEncoderPulses(&pulses));
    EXPECT_FALSE(driver.SetBlowupValue(100.5));
    EXPECT_FALSE(driver.SetDrumSpeedPercent(-0.1));
    EXPECT_FALSE(driver.GetHardwareInfo(nullptr));
    EXPECT_FALSE(driver.Write(nullptr, 2));
    EXPECT_FALSE(driver.SetOKSParams(nullptr, 1));
    _OKSParams oks;
    EXPECT_FALSE(driver.SetOKSParams(&oks, 0));
    EXPECT_FALSE(driver.WritePort(0, 1));
    EXPECT_TRUE(driver.WritePort(0x8300, 1));
    // The emulated getters report success but leave the caller's variable alone, so the 7.5 set
    // here must survive. A caller that runs under emulation has to initialise its outputs itself.
    double speed = 7.5;
    EXPECT_TRUE(driver.GetDrumSpeed(&speed));
    EXPECT_EQ(speed, 7.5);
    double suction = 3.0;
    EXPECT_TRUE(driver.GetSuctionValue(&suction));
    EXPECT_EQ(suction, 3.0);
}

// Fixture for the tests of request bytes: one base board, a filter that records what arrives, and
// a driver open at level 0, so that members send real requests.
class CoInstRequests : public ApiTest {
protected:
    void SetUp() override
    {
        Start(1);
        // The filter goes on before the card is opened, so the open itself is among the recorded
        // requests. Tests therefore compare Count() with an earlier reading and not with zero.
        filter_ = &FilterOn();
        ASSERT_TRUE(driver_.Open(0));
    }
    // Finds the newest request with this code, or nullptr if none was sent. The result points into
    // seen_, which each call replaces, so a pointer is good only until the next call of Last.
    const testing_support::RecordingFilter::Seen* Last(uint32_t code)
    {
        seen_ = filter_->Requests();
        for (auto it = seen_.rbegin(); it != seen_.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
    size_t Count() { return filter_->Requests().size(); }

    CountingFilter* filter_ = nullptr;
    TestDriver driver_;
    std::vector<testing_support::RecordingFilter::Seen> seen_;
};

TEST_F(CoInstRequests, PercentsGoInTenthsAndBadPercentsSendNothing)
{
    ASSERT_TRUE(driver_.SetBlowupValue(50.5));
    ASSERT_NE(Last(IOCTL_SET_BLOWUP_VALUE), nullptr);
    // 50.5 percent becomes 505 tenths, which is 0x01F9, sent low byte first as F9 01 00 00. The
    // upper end, 100 percent, becomes 1000, or 0x03E8.
    EXPECT_EQ(Last(IOCTL_SET_BLOWUP_VALUE)->input, (std::vector<uint8_t>{0xF9, 0x01, 0, 0}));
    ASSERT_TRUE(driver_.SetSuctionValue(100));
    EXPECT_EQ(Last(IOCTL_SET_SUCTION_VALUE)->input, (std::vector<uint8_t>{0xE8, 0x03, 0, 0}));
    const size_t before = Count();
    // NaN is in the list because it compares false with both bounds: a check for "below 0 or above
    // 100" would let it through. The unchanged count proves that refusal comes before any request
    // is sent.
    for (double bad : {101.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(driver_.SetBlowupValue(bad));
        EXPECT_FALSE(driver_.SetSuctionValue(bad));
        EXPECT_FALSE(driver_.SetDrumSpeedPercent(bad));
    }
    EXPECT_EQ(Count(), before);

    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_SUCTION_VALUE, Answer({0xF9, 0x01, 0, 0}));
    double suction = 0;
    ASSERT_TRUE(driver_.GetSuctionValue(&suction));
    EXPECT_DOUBLE_EQ(suction, 50.5);
}

TEST_F(CoInstRequests, DrumSpeedGoesInADefaultAxisRecord)
{
    ASSERT_TRUE(driver_.SetDrumSpeedPercent(100));
    const auto* seen = Last(IOCTL_SET_AXIS_Y_PARAMS);
    ASSERT_NE(seen, nullptr);
    // The record is the full 2068 bytes although only three fields differ from zero. Direction and
    // fast are the record's own defaults; the speed at offset 12 is 100 percent in tenths, 1000,
    // or E8 03.
    std::vector<uint8_t> expected(2068, 0);
    expected[4] = 1;                      // direction
    expected[8] = 1;                      // fast
    expected[12] = 0xE8, expected[13] = 0x03;  // speed 1000
    EXPECT_EQ(seen->input, expected);

    std::vector<uint8_t> status(13, 0);
    // The speed is the last four bytes of the 13-byte axis status. Unlike the suction value it is
    // not in tenths, so 1234 comes back as 1234.0.
    codec::EncodeU32(1234, status.data() + 9);
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_AXIS_Y_STATUS, Answer(status));
    double speed = 0;
    ASSERT_TRUE(driver_.GetDrumSpeed(&speed));
    EXPECT_EQ(speed, 1234.0);
}

TEST_F(CoInstRequests, PortBufferArmsThenWritesTheWordsAndCommandsGiveTheAnswerLength)
{
    std::vector<uint8_t> written;
    // The words are copied while the request is in progress, since they lie in the user's buffer.
    // Returning false passes the request on, so the board itself completes the write.
    filter_->SetScript(kernel::IRP_MJ_WRITE, 0, [&written](kernel::Request& r) {
        const auto* bytes = static_cast<const uint8_t*>(r.MapUserBuffer());
        if (bytes)
            written.assign(bytes, bytes + r.WriteLength());
        return false;
    });
    const WORD words[3] = {1, 2, 0x0300};
    const size_t before = Count();
    ASSERT_TRUE(driver_.WritePortBuffer(0x8300, words, 3));
    const auto seen = filter_->Requests();
    // One call makes exactly two requests, in this order: a port write with value 0 and arm byte
    // 1, then the data. Three words make six bytes, low byte first, so 0x0300 ends up as 0, 3.
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_EQ(seen[before].code, IOCTL_WRITE_PORT);
    EXPECT_EQ(seen[before].input, (std::vector<uint8_t>{0x00, 0x83, 0, 0, 1}));
    EXPECT_EQ(seen[before + 1].major, kernel::IRP_MJ_WRITE);
    EXPECT_EQ(written, (std::vector<uint8_t>{1, 0, 2, 0, 0, 3}));

    ASSERT_TRUE(driver_.WritePort(0x8300, 0x1234));
    EXPECT_EQ(Last(IOCTL_WRITE_PORT)->input, (std::vector<uint8_t>{0x00, 0x83, 0x34, 0x12, 0}));
    WORD value = 0;
    EXPECT_TRUE(driver_.ReadPort(0x8300, &value));
    EXPECT_EQ(Last(IOCTL_READ_PORT)->input, (std::vector<uint8_t>{0x00, 0x83}));

    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_RECEIVE_COMMAND, Answer({'o', 'k', '!'}));
    // The whole buffer size, 253, is offered as the output length, and the length handed back is
    // the count the request completed with, here 3. The text is built from that length and does
    // not rely on a terminator.
    char answer[253] = {};
    DWORD length = 0;
    ASSERT_TRUE(driver_.ReceiveCommand("ST", 2, answer, sizeof answer, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(answer, 3), "ok!");
    EXPECT_EQ(Last(IOCTL_RECEIVE_COMMAND)->outputLength, 253u);
    EXPECT_TRUE(driver_.TransmitCommand("GO", 2));
    EXPECT_EQ(Last(IOCTL_TRANSMIT_COMMAND)->input, (std::vector<uint8_t>{'G', 'O'}));
    EXPECT_FALSE(driver_.TransmitCommand("", 0));
    EXPECT_TRUE(driver_.SetCoverLock(true));
    EXPECT_EQ(Last(IOCTL_SET_COVER_LOCK)->input, (std::vector<uint8_t>{1}));
}

TEST(CoInstRecords, DefaultsAreTheProtocolsAndEachEncodesToItsSize)
{
    _HardwareInfo info;
    // The unary plus passes a copy of the field to the check instead of a reference to it, and
    // widens byte fields to int so that a failure prints a number.
    EXPECT_EQ(+info.unitId, 0xFFFFFFFFu);
    EXPECT_EQ(+info.lowestCircumference, 2500u);
    EXPECT_EQ(+info.highestCircumference, 120000u);
    EXPECT_EQ(+info.serialNumber, 0u);
    EXPECT_EQ(+_OutputStatus{}.currentBank, 3u);
    _AxisParams axis;
    EXPECT_EQ(+axis.direction, 1u);
    EXPECT_EQ(+axis.fast, 1);
    EXPECT_EQ(+axis.speed, 0u);
    _ChannelParams channel;
    EXPECT_EQ(+channel.on, 1);
    EXPECT_EQ(+channel.regulated, 1);
    EXPECT_EQ(+channel.resetRequest, 0);
    _ChannelStatus status;
    EXPECT_EQ(+status.laserWaterFlow, 1u);
    EXPECT_EQ(+status.aomWaterFlow, 1u);
    EXPECT_EQ(+status.criticalError, 1);
    EXPECT_EQ(+status.on, 0);

    // Each record's bytes: its defaults at their offsets, zeros elsewhere.
    std::vector<uint8_t> bytes(2068, 0xAA);
    // The buffer is filled with 0xAA beforehand, so any byte the encoder leaves out shows up as a
    // difference. Zero fields must be written too, not skipped.
    codec::Encode(axis, bytes.data());
    std::vector<uint8_t> expected(2068, 0);
    expected[4] = 1;
    expected[8] = 1;
    EXPECT_EQ(bytes, expected);
    bytes.assign(135, 0xAA);
    codec::Encode(info, bytes.data());
    expected.assign(135, 0);
    expected[0] = expected[1] = expected[2] = expected[3] = 0xFF;
    codec::EncodeU32(2500, expected.data() + 30);
    codec::EncodeU32(120000, expected.data() + 34);
    EXPECT_EQ(bytes, expected);
    bytes.assign(39, 0xAA);
    codec::Encode(status, bytes.data());
    expected.assign(39, 0);
    expected[28] = 1;
    expected[32] = 1;
    expected[38] = 1;
    EXPECT_EQ(bytes, expected);
    bytes.assign(27, 0xAA);
    codec::Encode(channel, bytes.data());
    expected.assign(27, 0);
    expected[24] = 1;
    expected[26] = 1;
    EXPECT_EQ(bytes, expected);
    bytes.assign(19, 0xAA);
    codec::Encode(_OutputStatus{}, bytes.data());
    expected.assign(19, 0);
    expected[6] = 3;
    EXPECT_EQ(bytes, expected);
    // These six records have no default other than zero, so only size and extent are checked. The
    // buffer is one byte longer than the record: for 9 bytes the result must be nine zeros and
    // then the untouched 0xAA.
    for (const auto& [size, encode] : std::vector<std::pair<size_t, std::function<void(uint8_t*)>>>{
             {9, [](uint8_t* p) { codec::Encode(_HardwareStatus{}, p); }},
             {21, [](uint8_t* p) { codec::Encode(_IPGAndEncoderPulses{}, p); }},
             {31, [](uint8_t* p) { codec::Encode(_OutputParams{}, p); }},
             {16, [](uint8_t* p) { codec::Encode(_OKSParams{}, p); }},
             {24, [](uint8_t* p) { codec::Encode(_SimmerParams{}, p); }},
             {13, [](uint8_t* p) { codec::Encode(_AxisStatus{}, p); }},
         }) {
        SCOPED_TRACE(size);
        bytes.assign(size + 1, 0xAA);
        encode(bytes.data());
        expected.assign(size, 0);
        expected.push_back(0xAA);  // nothing written past the record
        EXPECT_EQ(bytes, expected);
    }
}

}  // namespace
}  // namespace velddrv_test
