// The serial laser-channel control: the status record parser and the sent record, the four codes
// with and without the serial control, and the thread on the laser model and the virtual clock
// (configuration and its retries, the watchdog, sending until the echo, stop).
#include <algorithm>
#include <functional>

#include "Driver/VELDDrv/detail/SerialStatusRecord.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/SerialPort.h"
#include "platform/kernel/board/models/ComModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::board::ComModel;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using Result = detail::SerialStatusParser::Result;

struct Parsed {
    std::vector<Result> results;  // each check, in order
    detail::SerialWords words{};  // the words at the last check
};

// Feeds the bytes one at a time, as the port would deliver them. The words are copied only when a
// check happens, so digits after the last check leave no trace in the result.
Parsed Parse(const std::string& bytes)
{
    detail::SerialStatusParser parser;
    Parsed p;
    for (char c : bytes) {
        const Result r = parser.Feed(static_cast<uint8_t>(c));
        if (r != Result::None) {
            p.results.push_back(r);
            p.words = parser.Words();
        }
    }
    return p;
}

TEST(SerialRecord, ParsesLines)
{
    struct Case {
        const char* name;
        // A std::string and not a C string, since the last case holds a zero byte that would
        // otherwise end it early.
        std::string bytes;
        std::vector<Result> results;
        detail::SerialWords words;
    };
    // A line feed or the end of the ninth word starts a check, and the two together give one
    // result. Words keep their low 16 bits: 123456789 is stored as 52501. Words that are not
    // written again keep their old value, so after the wrap the 7 replaces word 0 and the other
    // eight stay.
    const Case cases[] = {
        {"valid line", "250,249,100,30,25,26,80,9,8618\n", {Result::Valid}, {250, 249, 100, 30, 25, 26, 80, 9, 8618}},
        {"wrong check word", "250,249,100,30,25,26,80,9,8619\n", {Result::Invalid}, {250, 249, 100, 30, 25, 26, 80, 9, 8619}},
        {"short line checked at its line feed", "1,2,3\n", {Result::Invalid}, {1, 2, 3}},
        // 1234567890: nine digits are kept, the tenth ends the number and is dropped.
        {"ten digits keep nine", "1234567890,0,0,0,0,0,0,0,0\n", {Result::Invalid},
         {static_cast<uint16_t>(123456789u), 0, 0, 0, 0, 0, 0, 0, 0}},
        // The eleventh digit begins the next number.
        {"eleven digits", "12345678901\n", {Result::Invalid}, {static_cast<uint16_t>(123456789u), 1}},
        {"any separator", "250;249 100x30,25,26,80,9,8618\n", {Result::Valid}, {250, 249, 100, 30, 25, 26, 80, 9, 8618}},
        // Without a line feed the ninth word triggers the check; the index wraps to 0.
        {"index wraps at nine", "250,249,100,30,25,26,80,9,8618,7\n", {Result::Valid, Result::Invalid},
         {7, 249, 100, 30, 25, 26, 80, 9, 8618}},
        {"bytes of any kind", std::string("\xff\x00\x80\r\n", 5), {Result::Invalid}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = Parse(c.bytes);
        EXPECT_EQ(p.results, c.results);
        EXPECT_EQ(p.words, c.words);
    }
}

TEST(SerialRecord, MeaningOfAValidRecord)
{
    // Words 0 and 1 count in steps of two and are in the opposite order to the fields: word 0
    // (250) is the set power 500, word 1 (249) the measured power 498. Word 6 is the AOM set value
    // and word 7 the status code.
    const detail::SerialWords w = {250, 249, 100, 30, 25, 26, 80, 9, 8618};
    _ChannelStatus s;
    // The record says nothing about this field, so the value set here must survive the store.
    s.on = 7;
    detail::StoreSerialStatus(w, s);
    EXPECT_EQ(s.power, 498u);
    EXPECT_EQ(s.powerSet, 500u);
    EXPECT_EQ(s.laserSet, 100u);
    EXPECT_EQ(s.aomSet, 80u);
    EXPECT_EQ(s.laserTemperature, 30u);
    EXPECT_EQ(s.aomInflowTemperature, 25u);
    EXPECT_EQ(s.aomOutflowTemperature, 26u);
    EXPECT_EQ(s.stable, 1);
    EXPECT_EQ(s.criticalError, 0);
    EXPECT_EQ(s.laserWaterFlow, 1u);
    EXPECT_EQ(s.aomWaterFlow, 1u);
    EXPECT_EQ(s.on, 7);
    EXPECT_EQ(detail::SerialStatusFromCode(9), 0u);

    struct Code {
        uint8_t code;
        uint32_t serial;
        uint32_t laserFlow, aomFlow;
        uint8_t stable, critical;
    };
    // Code 4 clears the AOM water flow and code 5 the laser water flow. Only code 9 gives stable.
    // Codes 0 and 200 are neither stable nor critical and have no serial status.
    const Code codes[] = {{0, 0, 1, 1, 0, 0},       {1, 16384, 1, 1, 0, 1}, {3, 16384, 1, 1, 0, 1},
                          {4, 262144, 1, 0, 0, 1},  {5, 4096, 0, 1, 0, 1},  {6, 16, 1, 1, 0, 1},
                          {8, 16, 1, 1, 0, 1},      {9, 0, 1, 1, 1, 0},     {200, 0, 1, 1, 0, 0}};
    for (const Code& c : codes) {
        SCOPED_TRACE(int(c.code));
        detail::SerialWords words{};
        words[7] = c.code;
        // The same status is used for all rows, so each store must write both flows and both flags
        // afresh: the AOM flow cleared by code 4 has to be 1 again for code 5.
        detail::StoreSerialStatus(words, s);
        EXPECT_EQ(detail::SerialStatusFromCode(c.code), c.serial);
        EXPECT_EQ(s.laserWaterFlow, c.laserFlow);
        EXPECT_EQ(s.aomWaterFlow, c.aomFlow);
        EXPECT_EQ(s.stable, c.stable);
        EXPECT_EQ(s.criticalError, c.critical);
    }
}

TEST(SerialRecord, SentRecord)
{
    _ChannelParams p;
    p.power = 1000;
    p.regulated = 1;
    p.powerIncrement = 1;
    p.powerDecrement = 2;
    const auto bytes = detail::CompleteSendRecord(detail::BuildSendWords(p, false));
    // Power is sent halved and low byte first: 1000 becomes 500 = 0x01F4, so F4 01. The second
    // word has increment 1 at bit 10 (0x0400) and decrement 2 at bit 13 (0x4000), together 0x4400.
    // The last two bytes are the check word.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), Bytes({0xF4, 0x01, 0x00, 0x44, 0x9D, 0x64}));
    // Not regulated, acknowledge, and fields cut to their three bits.
    p.regulated = 0;
    p.powerIncrement = 9;
    p.powerDecrement = 15;
    const auto w = detail::BuildSendWords(p, true);
    // Bit 8 means not regulated and bit 9 is the acknowledge. Increment 9 is 1001 in binary and
    // keeps only its low three bits, 1; decrement 15 becomes 7. The whole word is 0xE700.
    EXPECT_EQ(w[1], (1u << 8) | (1u << 9) | (1u << 10) | (7u << 13));
}

// Builds a request of n equal records of 27 bytes each, encoded one behind the other.
std::vector<uint8_t> ChannelParams(uint32_t n, uint32_t power, uint32_t inc, uint32_t dec)
{
    std::vector<uint8_t> b(27 * n);
    _ChannelParams p;
    p.power = power;
    p.powerIncrement = inc;
    p.powerDecrement = dec;
    for (uint32_t i = 0; i < n; ++i)
        codec::Encode(p, b.data() + 27 * i);
    return b;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

size_t CountOf(const std::vector<uint32_t>& ids, uint32_t id) { return static_cast<size_t>(std::count(ids.begin(), ids.end(), id)); }

// The fixture keeps the model as well as the open file, so a test can change what the laser sends
// and look at the port's log while it talks to the driver through requests.
class ComTest : public DriverTest {
protected:
    // One board with the COM unit and the laser model on the given port.
    void StartCom(uint32_t channelControlType = 2, std::optional<uint32_t> usedCom = 1, uint32_t modelCom = 1)
    {
        // A model that the test made beforehand is kept, so faults can be in place before the
        // thread first runs. In that case modelCom has no effect.
        if (!model_)
            model_ = std::make_shared<ComModel>(modelCom);
        auto board = MaskBoard(0);
        board.key["DeviceMask"] = DeviceMask_COM;
        board.key["ChannelControlType"] = channelControlType;
        // Without a value the key has no port number at all, and the driver then uses COM1.
        if (usedCom)
            board.key["ChannelControlUsedCOM"] = *usedCom;
        board.config.extraUnits.push_back(model_);
        Start({board});
        file_ = Bed().Open();
        // The assertion leaves only this function, not the test that called it.
        ASSERT_TRUE(file_);
    }
    void Pass(int64_t ms) { kernel::DelayExecution(kernel::Timeout::RelativeMs(ms)); }
    // Lets virtual time pass in 100 ms steps until `done` holds (at most `ms`): the thread runs
    // on its own, so a fixed step could look before it took its turn.
    bool PassUntil(const std::function<bool()>& done, int64_t ms = 5000)
    {
        // The condition is tested before the first step, so one that already holds costs no
        // virtual time. It is called once more for the result, so it must be free of side effects.
        for (int64_t t = 0; t < ms && !done(); t += 100)
            Pass(100);
        return done();
    }
    bool Traced(const std::string& part) { return Contains(Bed().Traces(), part); }
    // Looks at the whole event log from its beginning, so it fits tests that start one board, not
    // those that start several in turn.
    bool Configured() { return CountOf(EventIds(EventsAfter(0)), 0x60070057) != 0; }
    // Returns the nine raw bytes; the serial status is the little-endian 32-bit value that starts
    // at byte 1.
    std::vector<uint8_t> Status()
    {
        std::vector<uint8_t> out;
        EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_GET_HARDWARE_STATUS, {}, 9, &out), STATUS_SUCCESS);
        return out;
    }
    _ChannelStatus Channel0()
    {
        std::vector<uint8_t> out;
        EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_GET_CHANNEL_STATUS, {}, 39, &out), STATUS_SUCCESS);
        _ChannelStatus s;
        // Decoding needs all 39 bytes. After a failed request the caller gets the unfilled record,
        // and the expectation above has already reported the failure.
        if (out.size() == 39)
            codec::Decode(out.data(), s);
        return s;
    }
    std::shared_ptr<ComModel> model_;
    std::shared_ptr<kernel::FileObject> file_;
};

// One complete configuration is these six requests in this order. Tests that compare the log size
// count in them: 6 is one configuration, 12 is two.
const std::vector<uint32_t> kConfigSequence = {
    kernel::IOCTL_SERIAL_RESET_DEVICE, kernel::IOCTL_SERIAL_SET_BAUD_RATE, kernel::IOCTL_SERIAL_SET_LINE_CONTROL,
    kernel::IOCTL_SERIAL_SET_HANDFLOW, kernel::IOCTL_SERIAL_SET_TIMEOUTS, kernel::IOCTL_SERIAL_SET_QUEUE_SIZE};

TEST_F(ComTest, ConfiguresThePortAndPublishesTheStatus)
{
    StartCom();
    ASSERT_TRUE(PassUntil([&] { return Configured(); }));
    EXPECT_EQ(model_->Port()->ControlLog(), kConfigSequence);
    const auto s = model_->Port()->CurrentSettings();
    EXPECT_EQ(s.baudRate, 9600u);
    EXPECT_EQ(s.lineControl.stopBits, 0);
    EXPECT_EQ(s.lineControl.parity, 0);
    EXPECT_EQ(s.lineControl.wordLength, 8);
    // Joining the fields with OR gives 0 only if each of them is 0.
    EXPECT_EQ(s.handflow.controlHandShake | s.handflow.flowReplace | s.handflow.xonLimit | s.handflow.xoffLimit, 0u);
    // With interval and multiplier both at their maximum, a Windows serial read returns as soon as
    // some bytes are there and otherwise waits at most the constant, here 1000 ms.
    EXPECT_EQ(s.timeouts.readInterval, 0xFFFFFFFFu);
    EXPECT_EQ(s.timeouts.readTotalMultiplier, 0xFFFFFFFFu);
    EXPECT_EQ(s.timeouts.readTotalConstant, 1000u);
    EXPECT_EQ(s.timeouts.writeTotalMultiplier, 0xFFFFFFFFu);
    EXPECT_EQ(s.timeouts.writeTotalConstant, 1000u);
    EXPECT_EQ(s.queueSize.inSize | s.queueSize.outSize, 0u);
    const auto ids = EventIds(EventsAfter(0));
    EXPECT_EQ(CountOf(ids, 0x60070065), 1u);
    EXPECT_EQ(CountOf(ids, 0x60070057), 1u);

    // The state is read, changed and put back, so the fields not named here keep the model's
    // values.
    ComModel::State state = model_->CurrentState();
    state.powerWord = 250;
    state.power = 249;
    model_->SetState(state);
    // The thread needs a new record before the value shows. The model's 249 is reported doubled,
    // as 498.
    EXPECT_TRUE(PassUntil([&] { return Channel0().power == 498; }));
    const _ChannelStatus c = Channel0();
    EXPECT_EQ(c.power, 498u);
    EXPECT_EQ(c.powerSet, 500u);
    EXPECT_EQ(c.stable, 1);
    EXPECT_EQ(c.criticalError, 0);
    EXPECT_EQ(Status(), std::vector<uint8_t>(9, 0));
}

TEST_F(ComTest, StatusCodesBecomeTheSerialStatus)
{
    StartCom();
    ASSERT_TRUE(PassUntil([&] { return Configured(); }));
    struct Case {
        uint8_t code;
        uint32_t serial;
    };
    // Code 6 comes twice to show that an unchanged status gives no second warning.
    const Case cases[] = {{1, 16384}, {4, 262144}, {5, 4096}, {6, 16}, {6, 16}, {9, 0}};
    // Codes 1, 4 and 5 bring this to 3, so the first 6 still counts as a change; by the second it
    // is 4 and no warning is expected.
    uint32_t warnings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        // The number of the newest event marks the start of this case. It is taken before the code
        // changes, so the warning falls after it.
        const int64_t before = EventsAfter(0).empty() ? 0 : EventsAfter(0).back().record;
        model_->SetCode(c.code);
        // A non-zero serial status is reported with 0x80 added: code 6 gives 16 | 0x80 = 144. Code
        // 9 gives plain 0.
        const uint32_t expected = c.serial == 0 ? 0u : (c.serial | 0x80u);
        auto serial = [&] { return win32::ReadLittleEndian<uint32_t>(Status().data() + 1); };
        EXPECT_TRUE(PassUntil([&] { return serial() == expected; }));
        // For the repeated code the wait above ends at once. This pause lets more records arrive,
        // so that an unwanted warning would have time to appear.
        Pass(300);
        EXPECT_EQ(serial(), expected);
        const size_t logged = CountOf(EventIds(EventsAfter(before)), 0xA0070049);
        // The warning comes only when the status changes to a non-zero one.
        const bool change = c.serial != 0 && (c.code != 6 || warnings == 3);
        EXPECT_EQ(logged, change ? 1u : 0u);
        if (change)
            ++warnings;
    }
}

TEST_F(ComTest, RequestSizes)
{
    StartCom();
    ASSERT_TRUE(PassUntil([&] { return Configured(); }));
    struct Case {
        const char* name;
        uint32_t code;
        uint32_t input;
        uint32_t output;
        kernel::NTSTATUS status;
        uint32_t returned;
    };
    // Parameter records have 27 bytes and status records 39. A size must be a whole number of
    // records, at least one for the parameters, and 256 records are one too many: 39 * 255 = 9945
    // bytes pass, 39 * 256 do not.
    const Case cases[] = {
        {"params 256 records", IOCTL_SET_CHANNEL_PARAMS, 27 * 256, 0, STATUS_INVALID_PARAMETER, 0},
        {"params 28 bytes", IOCTL_SET_CHANNEL_PARAMS, 28, 0, STATUS_INVALID_PARAMETER, 0},
        {"params none", IOCTL_SET_CHANNEL_PARAMS, 0, 0, STATUS_INVALID_PARAMETER, 0},
        {"params with output", IOCTL_SET_CHANNEL_PARAMS, 27, 1, STATUS_INVALID_PARAMETER, 0},
        {"status 256 records", IOCTL_GET_CHANNEL_STATUS, 0, 39 * 256, STATUS_INVALID_PARAMETER, 0},
        {"status 40 bytes", IOCTL_GET_CHANNEL_STATUS, 0, 40, STATUS_INVALID_PARAMETER, 0},
        {"status 255 records", IOCTL_GET_CHANNEL_STATUS, 0, 39 * 255, STATUS_SUCCESS, 39 * 255},
        {"hardware status 8", IOCTL_GET_HARDWARE_STATUS, 0, 8, STATUS_INVALID_PARAMETER, 0},
        {"set error 2 bytes", IOCTL_SET_ERROR, 2, 0, STATUS_INVALID_PARAMETER, 0},
        {"set error output", IOCTL_SET_ERROR, 1, 1, STATUS_INVALID_PARAMETER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = EventsAfter(0).empty() ? 0 : EventsAfter(0).back().record;
        std::vector<uint8_t> out;
        EXPECT_EQ(Bed().Ioctl(*file_, c.code, std::vector<uint8_t>(c.input), c.output, &out), c.status);
        EXPECT_EQ(out.size(), c.returned);
        // A refused request logs two events, in the order given below, and a successful one logs
        // none.
        const auto ids = EventIds(EventsAfter(before));
        if (c.status == STATUS_SUCCESS)
            EXPECT_TRUE(ids.empty());
        else
            EXPECT_EQ(ids, (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
    }
}

TEST_F(ComTest, ThreeStatusRecordsAreCopiesOfRecordZero)
{
    StartCom();
    // The set value 100 comes from the model's record, so once it shows, the driver has taken in
    // at least one valid record.
    ASSERT_TRUE(PassUntil([&] { return Channel0().laserSet == 100; }));
    std::vector<uint8_t> out;
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_GET_CHANNEL_STATUS, {}, 3 * 39, &out), STATUS_SUCCESS);
    ASSERT_EQ(out.size(), 3u * 39);
    _ChannelStatus first;
    codec::Decode(out.data(), first);
    EXPECT_EQ(first.laserSet, 100u);
    EXPECT_EQ(first.stable, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + 39, out.begin() + 39 * i));
        EXPECT_EQ(out[39 * i + 37], 0);  // the on byte stays as the caller's buffer had it
    }
}

TEST_F(ComTest, WithoutSerialControlNoThreadRunsAndCodesPassWithTheirCounts)
{
    // Any type other than 2 would do only if the driver treats it alike; 8 is the one tried here,
    // and with it the port is never opened.
    StartCom(8);
    Pass(2000);
    EXPECT_TRUE(model_->Port()->ControlLog().empty());
    EXPECT_FALSE(model_->Port()->IsOpen());
    std::vector<uint8_t> out;
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_GET_CHANNEL_STATUS, {}, 2 * 39, &out), STATUS_SUCCESS);
    EXPECT_EQ(out, std::vector<uint8_t>(78, 0));
    // The parameters are accepted with success although nothing will send them, as the empty
    // record list below shows.
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_SET_CHANNEL_PARAMS, ChannelParams(1, 1000, 1, 2), 0, &out), STATUS_SUCCESS);
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_SET_ERROR, {0}, 0, &out), STATUS_SUCCESS);
    EXPECT_EQ(Status().size(), 9u);
    Pass(1000);
    EXPECT_TRUE(model_->Records().empty());
    EXPECT_EQ(CountOf(EventIds(EventsAfter(0)), 0x60070065), 0u);
}

TEST_F(ComTest, FailingConfigurationIsRetriedHalfASecondLater)
{
    // Made before StartCom, which keeps it, so that the very first configuration meets the
    // failure.
    model_ = std::make_shared<ComModel>(1);
    model_->Port()->FailRequest(kernel::IOCTL_SERIAL_SET_BAUD_RATE, kernel::STATUS_UNSUCCESSFUL);
    StartCom();
    Pass(400);
    EXPECT_EQ(model_->Port()->ControlLog().size(), 2u);  // the retry waits its half second
    Pass(600);
    // The failed round stops after its second request. The retry starts again from the reset and
    // does not resume at the baud rate, so the log holds 2 + 6 = 8 requests.
    std::vector<uint32_t> expected = {kernel::IOCTL_SERIAL_RESET_DEVICE, kernel::IOCTL_SERIAL_SET_BAUD_RATE};
    expected.insert(expected.end(), kConfigSequence.begin(), kConfigSequence.end());
    EXPECT_EQ(model_->Port()->ControlLog(), expected);
    EXPECT_TRUE(Contains(Bed().Traces(),
                         "Error VELDDrvDevice_COM::ThreadSerialChannelControl(): (Config) Cannot IoCallDriver() for "
                         "configuration of COM. Status: 0xC0000001"));
    EXPECT_EQ(CountOf(EventIds(EventsAfter(0)), 0x60070057), 1u);
}

TEST_F(ComTest, PortMissingAtFirstIsFoundOnALaterRound)
{
    // The thread opens COM1 (no port number in the key) while the model sits on COM2: nothing
    // is configured until a port of that name appears.
    StartCom(2, std::nullopt, 2);
    Pass(2000);
    EXPECT_TRUE(model_->Port()->ControlLog().empty());
    // This model is never added to a board: making it is enough for the thread to find its port by
    // name.
    auto com1 = std::make_shared<ComModel>(1);
    Pass(1000);
    EXPECT_EQ(com1->Port()->ControlLog(), kConfigSequence);
    EXPECT_TRUE(Contains(Bed().Traces(), "Starting COM thread for COM: \\DosDevices\\COM1"));
    // Stops the thread while com1 still exists, since this local model is destroyed before the
    // fixture is.
    Bed().Kernel().Shutdown();
}

TEST_F(ComTest, SilenceOrBadCheckWordsReconfigureAfterTwentySeconds)
{
    for (bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "bad check word");
        // Without this StartCom would keep the first round's model, with its faults and its
        // request log.
        model_.reset();
        // The event log outlives the bed, so the second round must leave out the events of the
        // first.
        const int64_t before = EventsAfter(0).empty() ? 0 : EventsAfter(0).back().record;
        StartCom();
        Pass(1000);
        ComModel::Faults faults;
        faults.silent = silent;
        faults.badCheckWord = !silent;
        model_->SetFaults(faults);
        // About 16 seconds after the start the twenty have not passed, so the log must still hold
        // a single configuration. The wait below reaches far enough to see the second.
        Pass(15'000);
        EXPECT_EQ(model_->Port()->ControlLog().size(), 6u);
        EXPECT_TRUE(PassUntil([&] { return model_->Port()->ControlLog().size() == 12u; }, 10'000));
        EXPECT_EQ(CountOf(EventIds(EventsAfter(before)), 0x60070057), 2u);
        // A dropped record leaves no message of its own.
        EXPECT_EQ(CountOf(EventIds(EventsAfter(before)), 0xA0070049), 0u);
        // The file goes before the bed that opened it, and the next round starts on a bed of its
        // own.
        file_.reset();
        bed_.reset();
    }
}

TEST_F(ComTest, PendingParametersAreSentUntilTheEchoMatches)
{
    StartCom();
    Pass(1000);
    ComModel::Faults faults;
    // The model still lists the records it gets but does not act on them, so its status never
    // echoes the new power and the driver has to go on sending.
    faults.ignoreRecords = true;
    model_->SetFaults(faults);
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_SET_CHANNEL_PARAMS, ChannelParams(2, 1000, 1, 2), 0), STATUS_SUCCESS);
    ASSERT_TRUE(PassUntil([&] { return model_->Records().size() >= 3; }));
    const auto records = model_->Records();
    ASSERT_GE(records.size(), 3u);
    // The first record goes before any status arrived with the parameters: still the cleared one.
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_EQ(std::vector<uint8_t>(records[i].begin(), records[i].end()), Bytes({0xF4, 0x01, 0x00, 0x44, 0x9D, 0x64}));
    EXPECT_TRUE(Contains(Bed().Traces(), "Received data successfully: Power PC: 500 Power stamp: 0"));
    EXPECT_FALSE(Contains(Bed().Traces(), "congruent"));

    // Now the model takes the next record over, its status repeats the sent values, and the driver
    // can stop.
    model_->SetFaults({});
    EXPECT_TRUE(PassUntil([&] { return Traced("Send and receive are congruent. No need to update hardware."); }));
    EXPECT_EQ(model_->CurrentState().powerWord, 500);
    // The echoed word 500 is reported doubled, which gives back the 1000 that was requested.
    EXPECT_TRUE(PassUntil([&] { return Channel0().powerSet == 1000u; }));
    const size_t sent = model_->Records().size();
    Pass(1000);
    EXPECT_EQ(model_->Records().size(), sent);  // nothing pending any more
    EXPECT_EQ(Channel0().powerSet, 1000u);
}

TEST_F(ComTest, ErrorAcknowledgeIsSentUntilEchoed)
{
    StartCom();
    Pass(1000);
    // The request succeeds with any single byte, but only a zero asks for the acknowledge.
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_SET_ERROR, {1}, 0), STATUS_SUCCESS);
    Pass(500);
    EXPECT_TRUE(model_->Records().empty());  // a non-zero byte changes nothing here
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_SET_ERROR, {0}, 0), STATUS_SUCCESS);
    ASSERT_TRUE(PassUntil([&] { return Traced("congruent"); }));
    const auto records = model_->Records();
    ASSERT_GE(records.size(), 1u);
    // The record sent after the last status carries the acknowledge (bit 9).
    const uint16_t w1 = win32::ReadLittleEndian<uint16_t>(records.back().data() + 2);
    EXPECT_EQ(w1 & 0x0200, 0x0200);
    // The model shows the acknowledge as 0x02 in its own flags, so it took the record over and did
    // not merely receive it.
    EXPECT_EQ(model_->CurrentState().flags & 0x02, 0x02);
    EXPECT_TRUE(Contains(Bed().Traces(), "congruent"));
    const size_t sent = records.size();
    Pass(1000);
    EXPECT_EQ(model_->Records().size(), sent);
}

TEST_F(ComTest, ReadAndWriteFailuresAreTracedAndTheThreadGoesOn)
{
    StartCom();
    Pass(1000);
    model_->Port()->FailRequest(kernel::SerialPort::kRead, kernel::STATUS_UNSUCCESSFUL);
    PassUntil([&] { return Traced("(Receive) Cannot IoCallDriver()"); });
    EXPECT_TRUE(Contains(Bed().Traces(), "(Receive) Cannot IoCallDriver(). Status: 0xC0000001"));
    // The failed read may have cut a status line: the next phase would then count words from the
    // middle of a line, and no record checks out until a read times out. A silent second ends
    // that phase, so the lines that follow start at word 0.
    ComModel::Faults silent;
    silent.silent = true;
    model_->SetFaults(silent);
    // Longer than the 1000 ms read timeout of the configuration, so a read is sure to end without
    // data.
    Pass(1500);
    model_->SetFaults({});
    // Only 4 of the 6 bytes go out. The driver traces this, and because the parameters are still
    // pending it sends the record again until the echo matches.
    model_->Port()->ShortWrite(4);
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_SET_CHANNEL_PARAMS, ChannelParams(1, 1000, 1, 2), 0), STATUS_SUCCESS);
    EXPECT_TRUE(PassUntil([&] { return Traced("congruent"); }));
    EXPECT_TRUE(Traced("(Send) Data inconsistent: 4, should be: 6"));
    // Still one configuration: neither the failed read nor the short write makes the thread set up
    // the port again.
    EXPECT_EQ(model_->Port()->ControlLog().size(), 6u);
}

TEST_F(ComTest, StopEndsTheThreadAndClosesThePort)
{
    StartCom();
    Pass(1000);
    EXPECT_TRUE(model_->Port()->IsOpen());
    // No time passes between this call and the checks, so Shutdown must return only after the
    // thread has ended and closed the port.
    Bed().Kernel().Shutdown();
    EXPECT_TRUE(Contains(Bed().Traces(), "Terminating COM thread!"));
    EXPECT_FALSE(model_->Port()->IsOpen());
}

TEST_F(ComTest, BoardFitsTheLaserModelOnItsPort)
{
    // Here the board makes the laser model itself from its configuration values. That is why
    // StartCom is not used, model_ stays empty and the port is looked up by name. The model's port
    // and the driver's port must both be 3.
    auto board = MaskBoard(DeviceMask_COM);
    board.config.values["SerialLaserPort"] = 3;
    board.config.values["LaserStatusCode"] = 5;
    board.key["ChannelControlType"] = 2;
    board.key["ChannelControlUsedCOM"] = 3;
    Start({board});
    file_ = Bed().Open();
    ASSERT_TRUE(file_);
    std::shared_ptr<kernel::SerialPort> port;
    ASSERT_EQ(kernel::FindSerialPort("\\DosDevices\\COM3", &port), STATUS_SUCCESS);
    // Byte 1 is the low byte of the serial status. Code 5 gives 4096 | 0x80 = 0x1080, so it is the
    // added 0x80 that makes this byte non-zero.
    ASSERT_TRUE(PassUntil([&] { return Status()[1] != 0; }));
    EXPECT_EQ(port->ControlLog(), kConfigSequence);
    const auto status = Status();
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(status.data() + 1), 4096u | 0x80u);
    EXPECT_EQ(Channel0().laserWaterFlow, 0u);
}

TEST_F(ComTest, ThreadThatCannotBeCreatedIsReportedAndTheStartGoesOn)
{
    // Set before the start, because that is when the driver creates its thread, and cleared right
    // after it so that nothing later is affected.
    kernel::InjectFault(kernel::Fault::ThreadCreation, 1);
    StartCom();
    kernel::ClearFaults();
    // The device starts all the same; the failure shows only in the trace, in one event and in a
    // port that is never configured.
    EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_SUCCESS);
    EXPECT_TRUE(Contains(Bed().Traces(),
                         "Error VELDDrvDevice_COM::OnStartDevice(): m_threadSerialChannelControl NOT initialized!"));
    EXPECT_EQ(CountOf(EventIds(EventsAfter(0)), 0xE007005A), 1u);
    Pass(1000);
    EXPECT_TRUE(model_->Port()->ControlLog().empty());
    Bed().Kernel().Shutdown();  // no thread to wait for
}

}  // namespace
}  // namespace velddrv_test
