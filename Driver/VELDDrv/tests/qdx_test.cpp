// The drive-control unit's device on its model: analog and digital outputs, digital inputs, the
// axis inputs through the two masks, the readiness check before output, the stepper moves with
// their ramp timing on the virtual clock, and the drum speed sent on as an analog output.
#include "Driver/VELDDrv/VELDDrvDevice_QDX.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/board/models/QdxModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;
using kernel::board::QdxModel;

// Two analog outputs share each of these words: the tests expect ids 1 to 4 in the low bytes of
// words 0 to 3 and ids 5 to 8 in the high bytes.
constexpr uint16_t kWrda[4] = {0x4300, 0x4700, 0x4B00, 0x4F00};
// The digital outputs are spread over these three: id 9 on the first, 10 and 11 on the second, 12
// to 15 on the third. The second also carries the step bit of the moves.
constexpr uint16_t kPlSc = 0x5300, kCsetkt = 0x5700, kCsedir = 0x5F00;

// The driver's own codec lays out the eight bytes, so the request follows the layout of
// _AnalogOutput.
std::vector<uint8_t> Analog(uint32_t id, uint32_t value)
{
    std::vector<uint8_t> b(8);
    codec::Encode(_AnalogOutput{id, value}, b.data());
    return b;
}

std::vector<uint8_t> Digital(uint32_t id, uint8_t state)
{
    // Five bytes without padding: the id fills bytes 0 to 3 and the state follows directly at byte
    // 4.
    std::vector<uint8_t> b(5);
    win32::WriteLittleEndian<uint32_t>(b.data(), id);
    b[4] = state;
    return b;
}

// The 32-bit ids of a digital input request.
std::vector<uint8_t> Ids(std::initializer_list<uint32_t> ids)
{
    std::vector<uint8_t> b;
    for (uint32_t id : ids) {
        // The buffer grows before the write, because data() may move on a resize; the id then goes
        // into the last four bytes.
        b.resize(b.size() + 4);
        win32::WriteLittleEndian<uint32_t>(b.data() + b.size() - 4, id);
    }
    return b;
}

// An axis record: steps, direction, stop flag, mode byte, act byte, speed and ramp.
std::vector<uint8_t> AxisRecord(uint32_t steps, uint32_t direction, uint8_t stop, uint8_t mode, uint8_t act,
                                uint32_t speed, std::vector<uint16_t> ramp)
{
    // The record has its full size whatever the ramp length, so unused ramp entries stay 0, and so
    // does byte 8, which no argument sets. The ramp must fit behind offset 20, as the copying loop
    // does not check it.
    std::vector<uint8_t> b(sizeof(_AxisParams), 0);
    win32::WriteLittleEndian<uint32_t>(b.data(), steps);
    win32::WriteLittleEndian<uint32_t>(b.data() + 4, direction);
    b[9] = stop;
    b[10] = mode;
    b[11] = act;
    win32::WriteLittleEndian<uint32_t>(b.data() + 12, speed);
    // The length sits at offset 16 apart from the entries, so a test can overwrite it to claim a
    // longer ramp than the record was built with.
    win32::WriteLittleEndian<uint32_t>(b.data() + 16, static_cast<uint32_t>(ramp.size()));
    for (size_t k = 0; k < ramp.size(); ++k)
        win32::WriteLittleEndian<uint16_t>(b.data() + 20 + 2 * k, ramp[k]);
    return b;
}

class Qdx : public DriverTest {
protected:
    // Starts with no settings in the key. A test that needs settings calls StartQdx again, which
    // replaces both the model and the file.
    void SetUp() override { StartQdx({}); }
    void StartQdx(std::map<std::string, uint32_t> key)
    {
        // A fresh model for each start, so positions, write counts and forced inputs of an earlier
        // start do not carry over. Tests must therefore set inputs after this call.
        model_ = std::make_shared<QdxModel>();
        auto board = MaskBoard(DeviceMask_QDX);
        // The unit mask is emptied and the model added by hand, so the test keeps a pointer to the
        // unit that it drives and inspects.
        board.config.units = 0;
        board.config.extraUnits.push_back(model_);
        for (auto& [name, value] : key)
            board.key[name] = value;
        // The file opened on an earlier start is let go before Start runs again; a new one is
        // opened on the new start.
        file_.reset();
        Start({board});
        file_ = Bed().Open();
        // A fatal assertion leaves just this function. When SetUp called it, gtest then skips the
        // test body; a direct call from a test goes on to its next line.
        ASSERT_TRUE(file_);
    }
    kernel::NTSTATUS Ioctl(uint32_t code, const std::vector<uint8_t>& in, uint32_t out,
                           std::vector<uint8_t>* answer = nullptr)
    {
        return Bed().Ioctl(*file_, code, in, out, answer);
    }
    // Sums the write counts of the seven output addresses. Equal sums before and after a request
    // show that it wrote to none of them, which a look at the last value would miss if the same
    // value were written again.
    uint32_t TotalWrites()
    {
        uint32_t n = 0;
        for (uint16_t a : {kWrda[0], kWrda[1], kWrda[2], kWrda[3], kPlSc, kCsetkt, kCsedir})
            n += model_->WriteCount(a);
        return n;
    }
    // The number of the newest event, or 0 when the log is empty. Passed to EventsAfter later, it
    // limits the result to what was logged in between.
    int64_t LastRecord()
    {
        const auto events = EventsAfter(0);
        return events.empty() ? 0 : events.back().record;
    }
    std::shared_ptr<QdxModel> model_;
    std::shared_ptr<kernel::FileObject> file_;
};

// A value of 0 to 1000 becomes a byte of 0 to 255, rounded down: 4 * 255 / 1000 gives 1, and 500
// gives 127, which is 0x7F.
TEST_F(Qdx, AnalogOutputsScaleIntoTheirByteOfTheirWord)
{
    const struct {
        uint32_t id, value;
        uint16_t address, word;
    } cases[] = {
        {1, 1000, kWrda[0], 0x00FF},
        {2, 4, kWrda[1], 0x0001},
        {5, 1000, kWrda[0], 0xFFFF},  // high byte of word 0, the low byte kept
        {8, 500, kWrda[3], 0x7F00},
        {3, 0, kWrda[2], 0x0000},
    };
    // The order of the cases matters: id 5 expects 0xFFFF because id 1 has already put 0xFF into
    // the low byte of the same word.
    for (const auto& c : cases) {
        ASSERT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Analog(c.id, c.value), 0), STATUS_SUCCESS) << c.id;
        EXPECT_EQ(model_->LastWrite(c.address), c.word) << c.id;
    }
    // Ids just outside 1 to 8 succeed without a write. The request is accepted although this unit
    // has no such output.
    const uint32_t before = TotalWrites();
    EXPECT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Analog(0, 500), 0), STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Analog(9, 500), 0), STATUS_SUCCESS);
    EXPECT_EQ(TotalWrites(), before);
    const int64_t last = LastRecord();
    // A value one above the range is refused before any write. The log names the refusal first and
    // the failed request second.
    EXPECT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Analog(1, 1001), 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(EventIds(EventsAfter(last)), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
    EXPECT_EQ(TotalWrites(), before);
    // The value is valid here; the request fails because it brings an output buffer of four bytes
    // where none is expected.
    EXPECT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Analog(1, 5), 4), STATUS_INVALID_PARAMETER);
}

// Ids 10 and 11, 12 to 15 share words, so every case clears its bit again. Otherwise id 11 would
// be read back together with the bit of id 10, as 0x11 in place of 0x10.
TEST_F(Qdx, DigitalOutputsSetAndClearTheirBits)
{
    const struct {
        uint32_t id;
        uint16_t address, bit;
    } cases[] = {
        {9, kPlSc, 0x01}, {10, kCsetkt, 0x01}, {11, kCsetkt, 0x10}, {12, kCsedir, 0x01},
        {13, kCsedir, 0x10}, {14, kCsedir, 0x02}, {15, kCsedir, 0x20},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Ioctl(IOCTL_SET_DIGITAL_OUTPUT, Digital(c.id, 1), 0), STATUS_SUCCESS) << c.id;
        EXPECT_EQ(model_->LastWrite(c.address), c.bit) << c.id;
        ASSERT_EQ(Ioctl(IOCTL_SET_DIGITAL_OUTPUT, Digital(c.id, 0), 0), STATUS_SUCCESS) << c.id;
        EXPECT_EQ(model_->LastWrite(c.address), 0) << c.id;
    }
    // The neighbours of the range 9 to 15 are accepted and write nothing.
    const uint32_t before = TotalWrites();
    EXPECT_EQ(Ioctl(IOCTL_SET_DIGITAL_OUTPUT, Digital(8, 1), 0), STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SET_DIGITAL_OUTPUT, Digital(16, 1), 0), STATUS_SUCCESS);
    EXPECT_EQ(TotalWrites(), before);
}

TEST_F(Qdx, DigitalInputsGiveTheirBitsInTheirBytesAndLeaveOtherIds)
{
    // Ids 41 to 56 stand for bits 0 to 15 of the first word and 57 to 72 for those of the second.
    // So bit 12 of the first is id 53, and bits 1 and 11 of the second are ids 58 and 68.
    model_->ForceInputs(1u << 12, (1u << 1) | (1u << 11));
    std::vector<uint8_t> answer;
    const std::vector<uint8_t> ids = Ids({53, 40, 55, 58, 73, 68, 56, 59});
    ASSERT_EQ(Ioctl(IOCTL_GET_DIGITAL_INPUT, ids, 8, &answer), STATUS_SUCCESS);
    // Ids outside 41 to 72 leave their bytes: here the low bytes of the ids that share them.
    std::vector<uint8_t> expected(ids.begin(), ids.begin() + 8);
    // Position j of the answer belongs to the id at position j. Positions 1 and 4 hold ids 40 and
    // 73 and keep the request's bytes: byte 1 is 0 from id 53, byte 4 is 40, the low byte of the
    // second id.
    for (size_t j : {0, 2, 3, 5})
        expected[j] = 1;
    expected[6] = expected[7] = 0;
    EXPECT_EQ(answer, expected);
    // Three refusals: no ids at all, one answer byte for two ids, and two bytes of input, which do
    // not make up a whole 32-bit id.
    EXPECT_EQ(Ioctl(IOCTL_GET_DIGITAL_INPUT, {}, 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ioctl(IOCTL_GET_DIGITAL_INPUT, Ids({53, 55}), 1), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Ioctl(IOCTL_GET_DIGITAL_INPUT, {53, 55}, 2), STATUS_INVALID_PARAMETER);
    ASSERT_EQ(Ioctl(IOCTL_GET_SYNC_IMPULSE, {}, 1, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, (std::vector<uint8_t>{1}));
}

// Inversion comes first and the disable mask has the last word. With both masks 0x01 and a clear
// input, inversion gives 1 and disabling makes it 0; the other order would leave 1. The low four
// mask bits belong to x and the high four to z.
TEST_F(Qdx, AxisReadingsAreInvertedThenDisabled)
{
    const struct {
        const char* name;
        uint32_t invert, disable;
        uint16_t word2;
        int axis;
        std::vector<uint8_t> status;  // switch left, switch right, sensor left, sensor right
    } cases[] = {
        {"x plain", 0, 0, (1u << 1) | (1u << 12), 0, {1, 0, 0, 1}},
        {"x inverted", 0x0F, 0, (1u << 1) | (1u << 12), 0, {0, 1, 1, 0}},
        {"x sensor left disabled after inversion", 0x01, 0x01, 0, 0, {0, 0, 0, 0}},
        {"x switch right inverted", 0x08, 0, 0, 0, {0, 1, 0, 0}},
        {"x disabled", 0, 0x0F, 0xFFFF & ~(1u << 15), 0, {0, 0, 0, 0}},
        {"z plain", 0, 0, (1u << 3) | (1u << 14), 1, {1, 0, 0, 1}},
        {"z masks leave x", 0x0F, 0x0F, (1u << 4) | (1u << 13), 1, {0, 1, 1, 0}},
        {"z inverted and switch left disabled", 0xF0, 0x20, 0, 1, {0, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        // The masks come from the board's key, so every case starts the driver anew with its own
        // pair. The inputs are forced afterwards, on the new model.
        StartQdx({{"InvertSensorsAndSwitchesMask", c.invert}, {"DisableSensorsAndSwitchesMask", c.disable}});
        model_->ForceInputs(0, c.word2);
        std::vector<uint8_t> answer;
        ASSERT_EQ(Ioctl(c.axis == 0 ? IOCTL_GET_AXIS_X_STATUS : IOCTL_GET_AXIS_Z_STATUS, {}, 13, &answer),
                  STATUS_SUCCESS)
            << c.name;
        ASSERT_EQ(answer.size(), 13u) << c.name;
        // The four readings are bytes 4 to 7 of the 13; the remaining bytes are not checked here.
        EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 4, answer.begin() + 8), c.status) << c.name;
    }
}

// An active x input, a missing reference or the NTC signal stops the output, and the log gives the
// cause before the failed request. An active z input leaves a warning and the request succeeds.
TEST_F(Qdx, ReadinessCheckBeforeOutput)
{
    const struct {
        const char* name;
        uint16_t word2;
        bool reference, ntc;
        kernel::NTSTATUS status;
        std::vector<uint32_t> events;
    } cases[] = {
        {"ready", 0, true, false, STATUS_SUCCESS, {}},
        {"axis x sensor", 1u << 11, true, false, STATUS_UNSUCCESSFUL, {0xE0070008, 0xE0070002}},
        {"axis x switch", 1u << 2, true, false, STATUS_UNSUCCESSFUL, {0xE0070008, 0xE0070002}},
        {"axis z only warns", 1u << 13, true, false, STATUS_SUCCESS, {0xA0070058}},
        {"no reference", 0, false, false, STATUS_UNSUCCESSFUL, {0xE007003E, 0xE0070002}},
        {"ntc", 0, true, true, STATUS_UNSUCCESSFUL, {0xE007003F, 0xE0070002}},
    };
    for (const auto& c : cases) {
        // All three inputs are set for each case, since the model is kept across the cases and
        // would otherwise carry over the previous state.
        model_->ForceInputs(0, c.word2);
        model_->SetReference(c.reference);
        model_->SetNtc(c.ntc);
        const int64_t last = LastRecord();
        // The record is the same 31 zero bytes each time, so a different result can come from the
        // inputs alone.
        EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, std::vector<uint8_t>(31, 0), 0), c.status) << c.name;
        EXPECT_EQ(EventIds(EventsAfter(last)), c.events) << c.name;
    }
}

class QdxMove : public Qdx {
protected:
    // Runs the x axis to the end of its move. The answer is the number of steps made; an answer of
    // another size becomes 0xFFFFFFFF, which no test expects as a count.
    kernel::NTSTATUS Move(const std::vector<uint8_t>& record, uint32_t* answer = nullptr)
    {
        std::vector<uint8_t> out;
        const auto status = Ioctl(IOCTL_SET_AXIS_X_PARAMS, record, 4, &out);
        if (answer)
            *answer = out.size() == 4 ? win32::ReadLittleEndian<uint32_t>(out.data()) : 0xFFFFFFFF;
        return status;
    }
    // The bus time of one step (its input read and step write): the gap between the steps of a
    // move whose ramp value 65535 waits nothing. It loads that ramp.
    uint64_t MeasureBusTimeNs()
    {
        // The two steps move the axis and are timed, so the position is put back and the times are
        // cleared for the caller. The loaded ramp stays, so a test that needs another one must
        // load it after this call.
        const int64_t position = model_->Position(0);
        model_->ClearStepTimes();
        // The status is ignored: a move of two steps that meets no sensor runs out of steps and
        // reports failure, yet its times are what is needed.
        Move(AxisRecord(2, 1, 0, 0, 1, 0, {65535}));
        const auto times = model_->StepTimes(0);
        EXPECT_EQ(times.size(), 2u);
        model_->SetPosition(0, position);
        model_->ClearStepTimes();
        return times.size() == 2 ? times[1] - times[0] : 0;
    }
    // The waits between the steps recorded, in microseconds.
    static std::vector<uint64_t> WaitsUs(const std::vector<uint64_t>& times, uint64_t busNs)
    {
        // One wait fewer than there are steps, in whole microseconds rounded down. The bus time
        // must not exceed a gap, or the unsigned difference wraps.
        std::vector<uint64_t> waits;
        for (size_t k = 1; k < times.size(); ++k)
            waits.push_back((times[k] - times[k - 1] - busNs) / 1000);
        return waits;
    }
};

// An entry waits 65535 minus its value, so 65435 waits 100 and a larger value means a faster step.
const std::vector<uint16_t> kShortRamp = {65435, 65485, 65515, 65525};  // waits 100, 50, 20, 10 us

// Ten steps have nine gaps. The climb takes entries 1 to 3, the hold stays on the last, and after
// step 8, with two steps left, the wait is back at 20. The 100 of the first entry falls after step
// 10, so it is checked against the end time.
TEST_F(QdxMove, RampClimbsHoldsAndFallsAndRunningOutOfStepsFails)
{
    const uint64_t bus = MeasureBusTimeNs();
    const int64_t start = model_->Position(0);
    const int64_t last = LastRecord();
    EXPECT_EQ(Move(AxisRecord(10, 1, 0, 0, 1, 0, kShortRamp)), STATUS_UNSUCCESSFUL);
    const uint64_t end = kernel::NowNanoseconds();
    EXPECT_EQ(WaitsUs(model_->StepTimes(0), bus), (std::vector<uint64_t>{50, 20, 10, 10, 10, 10, 10, 20, 50}));
    ASSERT_EQ(model_->StepTimes(0).size(), 10u);
    EXPECT_GE(end - model_->StepTimes(0).back(), 100'000u);
    // Without that clearing the counter would show 12, as measuring the bus time made two steps
    // before.
    EXPECT_EQ(model_->StepCounter(0), 10u);  // cleared by the preparation
    EXPECT_EQ(model_->Position(0), start + 10);
    const auto ids = EventIds(EventsAfter(last));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE0070008u), ids.end());
    // The step bit is cleared again at the end.
    EXPECT_EQ(model_->LastWrite(kCsetkt), 0);
}

TEST_F(QdxMove, SensorAheadEndsTheMoveAsSuccess)
{
    // The end sensor answers 100 positions before the end of the axis, so seven steps upwards
    // reach it. The 1000 steps asked for are far from used up, which makes this a success.
    model_->SetPosition(0, model_->AxisLength() - 100 - 7);
    uint32_t answer = 0;
    EXPECT_EQ(Move(AxisRecord(1000, 1, 0, 0, 1, 0, kShortRamp), &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, 7u);
    EXPECT_EQ(model_->StepTimes(0).size(), 7u);
    // Direction 0 counts down.
    model_->SetPosition(0, 100 + 3);
    model_->ClearStepTimes();
    EXPECT_EQ(Move(AxisRecord(1000, 0, 0, 0, 1, 0, kShortRamp), &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, 3u);
}

TEST_F(QdxMove, ModeNonZeroEndsWhenAllInputsAreClear)
{
    // The start value 99 shows that the 0 really comes from the request. With all inputs clear at
    // the start, the move is over before its first step.
    uint32_t answer = 99;
    EXPECT_EQ(Move(AxisRecord(10, 1, 0, 1, 1, 0, kShortRamp), &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, 0u);
    EXPECT_TRUE(model_->StepTimes(0).empty());
    // Off a sensor: steps until the inputs clear.
    model_->SetPosition(0, 98);
    EXPECT_EQ(Move(AxisRecord(10, 1, 0, 1, 1, 0, kShortRamp), &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, 3u);
}

TEST_F(QdxMove, DefaultRampWaits2400UsAStepAndLengthZeroKeepsTheRamp)
{
    // This move must come before the bus time is measured, because measuring loads a ramp and the
    // default would be gone. The times are copied for the same reason: measuring clears them.
    EXPECT_EQ(Move(AxisRecord(4, 1, 0, 0, 1, 0, {})), STATUS_UNSUCCESSFUL);
    const auto defaultTimes = model_->StepTimes(0);
    const uint64_t bus = MeasureBusTimeNs();
    EXPECT_EQ(WaitsUs(defaultTimes, bus), (std::vector<uint64_t>{2400, 2400, 2400}));
    ASSERT_EQ(Move(AxisRecord(0, 1, 0, 0, 0, 0, kShortRamp)), STATUS_SUCCESS);  // loads the ramp, no move
    model_->ClearStepTimes();
    // Ramp length 0 means keep what is loaded, so the waits come from kShortRamp of the request
    // before.
    EXPECT_EQ(Move(AxisRecord(3, 1, 0, 0, 1, 0, {})), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(WaitsUs(model_->StepTimes(0), bus), (std::vector<uint64_t>{50, 20}));
}

TEST_F(QdxMove, StopRequestDuringAMoveRampsItDownAndEndsItAsSuccess)
{
    // After the fifth step a preparation with the stop flag arrives: the index falls from the
    // ramp's last entry, one entry a step, and the move ends when it reaches 0.
    model_->SetStepHook([&](int axis, uint32_t steps) {
        // The hook runs inside the outer move, so this request arrives while the first is still
        // under way. It has ramp length 0 and so leaves the ramp alone.
        if (axis == 0 && steps == 5) {
            EXPECT_EQ(Move(AxisRecord(0, 1, 1, 0, 1, 0, {})), STATUS_SUCCESS);
        }
    });
    const uint64_t bus = MeasureBusTimeNs();
    // The ramp is loaded after the bus time is measured, which would have replaced it. The act
    // byte 0 makes this a preparation without a move.
    ASSERT_EQ(Move(AxisRecord(0, 1, 0, 0, 0, 0, kShortRamp)), STATUS_SUCCESS);
    model_->ClearStepTimes();
    uint32_t answer = 0;
    EXPECT_EQ(Move(AxisRecord(1000, 1, 0, 0, 1, 0, {}), &answer), STATUS_SUCCESS);
    model_->SetStepHook(nullptr);
    EXPECT_EQ(answer, 7u);
    // Seven steps, six gaps: the wait is still 10 after step 5 and 20 after step 6. Nearly all of
    // the 1000 steps remain, so the fall comes from the stop flag.
    EXPECT_EQ(WaitsUs(model_->StepTimes(0), bus), (std::vector<uint64_t>{50, 20, 10, 10, 10, 20}));
}

TEST_F(QdxMove, ZeroStepsFailAndLongRampsAreRefusedUnchanged)
{
    // Zero steps with the act byte set is a failure, while the same count with act byte 0 just
    // loads the ramp, as the tests above do.
    EXPECT_EQ(Move(AxisRecord(0, 1, 0, 0, 1, 0, kShortRamp)), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(model_->StepTimes(0).empty());
    const uint32_t writes = TotalWrites();
    auto record = AxisRecord(5, 1, 0, 0, 1, 0, kShortRamp);
    // The length is raised by hand; the record itself keeps its size. The refusal must come before
    // any output or step.
    win32::WriteLittleEndian<uint32_t>(record.data() + 16, 1025);
    const int64_t last = LastRecord();
    EXPECT_EQ(Move(record), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(EventIds(EventsAfter(last)), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
    EXPECT_EQ(TotalWrites(), writes);
    EXPECT_TRUE(model_->StepTimes(0).empty());
}

// The speed is scaled like an analog value, 500 giving 127, into the word that id 3 of the analog
// request uses. A refused speed leaves the old output standing, and the stop flag sends 0 whatever
// the speed says.
TEST_F(Qdx, DrumSpeedGoesOutAsAnalogTwo)
{
    auto drum = [&](uint32_t speed, uint8_t stop) {
        return Ioctl(IOCTL_SET_AXIS_Y_PARAMS, AxisRecord(0, 1, stop, 0, 0, speed, {}), 0);
    };
    ASSERT_EQ(drum(500, 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kWrda[2]), 127);
    EXPECT_EQ(drum(1001, 0), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(model_->LastWrite(kWrda[2]), 127);
    ASSERT_EQ(drum(700, 1), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kWrda[2]), 0);
}

}  // namespace
}  // namespace velddrv_test
