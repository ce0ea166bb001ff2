// The two-bank output memory unit's device on its model: the stepper factor with its advance
// carry, the parameter checks, the trigger modes, the memory variants, the OKS channels, the
// bank fills with their sums, the memory test and the waits on the board interrupt.
#include <algorithm>
#include <map>

#include "Driver/VELDDrv/VELDDrvDevice_TQD.h"
#include "Driver/VELDDrv/tests/OutputUnitFixture.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/board/models/TqdModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;
using kernel::board::TqdModel;

struct TqdDefaults {
    // These values pass the parameter checks, so a case that changes one field is refused for that
    // field alone. P1 + P4 is 266, well under P2 at 1000, and P4 is one delay unit of 256.
    static constexpr uint32_t kP[7] = {20000, 10, 1000, 500, 256, 0, 120};
};
using Params = velddrv_test::Params<TqdDefaults>;

std::vector<uint8_t> Encode(const Params& params) { return params.Bytes(); }

Params WithAdvance(uint32_t advance)
{
    // Only the advance in P6 differs from the defaults, so the stepper factor is the one result
    // that should change.
    Params params;
    params.p[6] = advance;
    return params;
}

std::vector<uint8_t> Reinitialisation() { return Params::Reinitialisation(); }

std::vector<uint8_t> OksRecords(std::initializer_list<_OKSParams> records)
{
    std::vector<uint8_t> b(records.size() * sizeof(_OKSParams));
    size_t i = 0;
    // Records are packed back to back; the index moves on inside the call, after the offset has
    // been taken from it.
    for (const auto& record : records)
        codec::Encode(record, b.data() + sizeof(_OKSParams) * i++);
    return b;
}

// Gives n consecutive 16-bit values from first on. They wrap past 0xFFFF, which the large fills
// rely on, being longer than 65,536 words.
std::vector<uint8_t> Words(size_t n, uint16_t first)
{
    std::vector<uint8_t> b(n * 2);
    for (size_t i = 0; i < n; ++i)
        codec::EncodeU16(static_cast<uint16_t>(first + i), b.data() + 2 * i);
    return b;
}

class Tqd : public OutputUnitTest<TqdModel> {
protected:
    // Each call makes a new model, so a test may start several variants in turn without one seeing
    // the writes of another.
    void StartTqd(std::map<std::string, uint32_t> key = {{"EnableFastWrite", 1}}, uint16_t variant = 0)
    {
        StartUnit(DeviceMask_TQD, std::make_shared<TqdModel>(variant), key);
    }
    kernel::NTSTATUS Fill(const std::vector<uint8_t>& bytes) { return WriteBytes(bytes); }
    // Re-initialisation and the OKS channels: the unit takes parameters.
    void Ready()
    {
        // The order matters: after a reset the unit refuses parameters until it is re-initialised,
        // and outside trim mode it then still refuses them until OKS channels are set. Trim mode
        // refuses the OKS call, so tests of that mode cannot use this helper.
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_SUCCESS);
        ASSERT_EQ(Ioctl(IOCTL_SET_OKS_PARAMS, OksRecords({{0, 500, 1000, 0}}), 0), STATUS_SUCCESS);
    }
};

TEST_F(Tqd, AdvancesBecomeStepperFactorsWithTheirCarry)
{
    StartTqd();
    Ready();
    EXPECT_EQ(model_->StepperFactor(), 0x1FFF);  // the re-initialisation's factor 0
    const struct {
        uint32_t advance;
        uint16_t factor;
    } steps[] = {
        {120, 41},     // carry 0 -> 1
        {4000, 1},     // D 3999: carry 1001
        {4000, 1},     // D 2999: carry 2001
        {1500, 0x1FFF},  // below the carry: factor 0, carry 501
    };
    for (const auto& s : steps) {
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(WithAdvance(s.advance)), 0), STATUS_SUCCESS) << s.advance;
        EXPECT_EQ(model_->StepperFactor(), s.factor) << s.advance;
    }
    // A reference run starts the carry again at 0.
    std::vector<uint8_t> axis(sizeof(_AxisParams), 0);
    // The carry stands at 501 here. Without the restart, an advance of 120 would lie below it and
    // give factor 0 instead of 41.
    axis[10] = 1;
    ASSERT_EQ(Ioctl(IOCTL_SET_AXIS_X_PARAMS, axis, 4), STATUS_SUCCESS);
    // With carry 0, 120 gives 41 and carries 1; then 119 gives 42, which makes exactly 119 steps
    // and carries 0; then 41 again.
    for (uint16_t factor : {41, 42, 41}) {
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(WithAdvance(120)), 0), STATUS_SUCCESS);
        EXPECT_EQ(model_->StepperFactor(), factor);
    }
    // Carry 1 now: 5,002 leaves 5,001 steps, more than one factor makes.
    const int64_t last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(WithAdvance(5002)), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070059, 0xE0070002}));
    // The refused call must leave the carry at 1: 5001 - 1 is 5000, the most one factor can make.
    // Had the carry been cleared, 5001 would be refused too.
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(WithAdvance(5001)), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->StepperFactor(), 1);
}

TEST_F(Tqd, ParametersOutsideTheChecksAreRefused)
{
    StartTqd();
    Ready();
    // Each row overrides defaults. In "P1 + P4 above P2", 745 + 256 is 1001 against 1000. In the
    // wrapping row the 32-bit sum is 0, which would pass a plain comparison. In the row of 256
    // units, P0 and P2 are raised to 70000 so that only the number of units is at fault. In the
    // last row the sum equals P2, and P4 must stay below P2.
    const struct {
        const char* name;
        std::vector<std::pair<int, uint32_t>> fields;
    } cases[] = {
        {"P0 zero", {{0, 0}}},
        {"P2 zero", {{2, 0}}},
        {"P3 zero", {{3, 0}}},
        {"P2 above P0", {{2, 20001}}},
        {"P3 above P2", {{3, 1001}}},
        {"P1 + P4 above P2", {{1, 745}}},
        {"P1 + P4 wrapping", {{1, 0xFFFFFF00u}}},
        {"P4 not a multiple", {{4, 300}}},
        {"P4 of 256 units", {{0, 70000}, {2, 70000}, {3, 500}, {4, 256 * 256}}},
        {"P4 at P2", {{1, 0}, {2, 1024}, {4, 1024}}},
    };
    for (const auto& c : cases) {
        Params params;
        for (const auto& [field, value] : c.fields)
            params.p[field] = value;
        const int64_t last = LastRecord();
        EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(params), 0), STATUS_INVALID_PARAMETER) << c.name;
        // A refusal leaves two events: first the specific cause, then 0xE0070002 for the failed
        // call.
        EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070005, 0xE0070002})) << c.name;
    }
    Params inverted;
    inverted.inverted = 1;
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(inverted), 0), STATUS_INVALID_PARAMETER);
    // No refused call may leave a trigger code standing: either nothing was written or the last
    // write was 0.
    EXPECT_TRUE(model_->TriggerWrites().empty() || model_->TriggerWrites().back() == 0);
    // The refusals have not disturbed the unit, so the defaults are still taken without another
    // re-initialisation.
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->SyncSector(), 0);  // P4 256 is one unit: sector 0

    // Without OKS channels outside trim mode, and after a reset, parameters are refused.
    ASSERT_EQ(Ioctl(IOCTL_RESET, {}, 0), STATUS_SUCCESS);
    int64_t last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007000A, 0xE0070002}));
    // The two refusals differ in their first event: 0xE007000A while the unit is not
    // re-initialised, 0xE007000F once it is but has no OKS channels. The channels set in Ready did
    // not survive the reset.
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_SUCCESS);
    last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007000F, 0xE0070002}));
}

TEST_F(Tqd, TriggerModesWriteTheirCodes)
{
    StartTqd();
    Ready();
    const struct {
        const char* name;
        uint32_t p4;
        uint16_t code;
    } cases[] = {
        {"no delay", 0, 5},
        {"delay changed", 512, 12},
        {"delay kept", 512, 10},
    };
    for (const auto& c : cases) {
        Params params;
        params.p[4] = c.p4;
        model_->ClearTriggerWrites();
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(params), 0), STATUS_SUCCESS) << c.name;
        // Each start writes its code once and then 0 twice, so no code is left standing.
        EXPECT_EQ(model_->TriggerWrites(), (std::vector<uint16_t>{c.code, 0, 0})) << c.name;
    }
    // The sector is the number of 256 units less one: 512 / 256 - 1 = 1.
    EXPECT_EQ(model_->SyncSector(), 1);
}

TEST_F(Tqd, TrimModeTakesDelaysInUnitsOf512AndTriggersMode4)
{
    StartTqd({{"EnableFastWrite", 1}, {"EnableTrimMode", 1}}, 3);
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_SUCCESS);
    std::vector<uint8_t> answer;
    ASSERT_EQ(Ioctl(IOCTL_GET_HARDWARE_INFO, {}, sizeof(_HardwareInfo), &answer), STATUS_SUCCESS);
    // The delay unit reported here, 0x200, is the one by which P4 is judged below: the default of
    // 256 is refused and 512 is taken.
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(answer.data() + 16), 0x200u);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(answer.data() + 34), 120000u);
    EXPECT_EQ(Ioctl(IOCTL_SET_OKS_PARAMS, OksRecords({{0, 500, 1000, 0}}), 0), STATUS_UNSUCCESSFUL);
    Params params;
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(params), 0), STATUS_INVALID_PARAMETER);  // 256
    params.p[4] = 512;
    model_->ClearTriggerWrites();
    // Parameters are accepted although no OKS channel was ever set, which outside this mode would
    // fail.
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(params), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->TriggerWrites(), (std::vector<uint16_t>{13, 0, 0}));
    // A trim-capable unit holds twice the words.
    EXPECT_EQ(Fill(Words(0xFFFFF, 0)), STATUS_SUCCESS);
}

TEST_F(Tqd, MemoryVariantsSetTheCapacityAndTheBurstWrites)
{
    for (uint16_t variant : {0, 4}) {
        StartTqd({{"EnableFastWrite", 1}}, variant);
        Ready();
        EXPECT_EQ(Fill(Words(0x7FFFF, 0)), STATUS_SUCCESS) << variant;
        const int64_t last = LastRecord();
        // 0x80000 words are one more than variant 0 holds, so the same fill separates the two
        // capacities.
        EXPECT_EQ(Fill(Words(0x80000, 0)), variant == 4 ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER) << variant;
        if (variant == 0) {
            EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
        }
    }
    StartTqd({{"EnableFastWrite", 1}}, 7);
    Ready();
    // Recording covers the fill alone, so writes to 0xA400 made while starting up do not count.
    Bed().Board(0).Recorder().SetRecording(true);
    ASSERT_EQ(Fill(Words(8, 0x100)), STATUS_SUCCESS);
    Bed().Board(0).Recorder().SetRecording(false);
    std::vector<uint16_t> burstSwitch;
    for (const auto& c : Bed().Board(0).Recorder().Cycles())
        if (c.op == 'W' && c.address == 0xA400)
            burstSwitch.push_back(c.value);
    // Exactly one 1 and then one 0: the burst switch is not left on after the fill.
    EXPECT_EQ(burstSwitch, (std::vector<uint16_t>{1, 0}));
    std::vector<uint16_t> expected;
    for (uint16_t i = 0; i < 8; ++i)
        expected.push_back(static_cast<uint16_t>(0x100 + i));
    EXPECT_EQ(model_->Fill(model_->CurrentBank()), expected);
}

TEST_F(Tqd, OksChannelsAreProgrammedWithTheirPauses)
{
    StartTqd();
    ASSERT_EQ(Ioctl(IOCTL_SET_OKS_PARAMS, OksRecords({{0, 500, 1000, 0}}), 0), STATUS_SUCCESS);
    const auto writes = model_->ChannelWrites();
    // Levels of 0 to 1000 are scaled to 0 to 255. 500 gives 127.5, cut to 127, and the next
    // register takes the rest, 128; 1000 gives 255. The three channels without a record are
    // written as well, with level 0 and its rest 255. The register groups go out in the order B8,
    // B4, B0, BC.
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0xB8, 127}, {0xB9, 128}, {0xBA, 255}, {0xBB, 0}, {0xB4, 0}, {0xB5, 255}, {0xB6, 0}, {0xB7, 0},
        {0xB0, 0},   {0xB1, 255}, {0xB2, 0},   {0xB3, 0}, {0xBC, 0}, {0xBD, 255}, {0xBE, 0}, {0xBF, 0},
    };
    ASSERT_EQ(writes.size(), expected.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(std::make_pair(writes[i].reg, writes[i].value), expected[i]) << i;
        if (i > 0) {
            EXPECT_GE(writes[i].time - writes[i - 1].time, 20'000'000u) << i;  // two pauses of 10 ms
        }
    }
    model_->ClearChannelWrites();
    ASSERT_EQ(Ioctl(IOCTL_SET_OKS_PARAMS, OksRecords({{5, 0, 0, 0}}), 0), STATUS_SUCCESS);
    const auto modeWrites = model_->ChannelWrites();
    // Four more writes than the sixteen above. The fifth, right after the first four, puts 2 into
    // register 0x0F.
    ASSERT_EQ(modeWrites.size(), 20u);
    EXPECT_EQ(modeWrites[4].reg, 0x0F);
    EXPECT_EQ(modeWrites[4].value, 2);
    model_->ClearChannelWrites();
    // The bad inputs are records that disagree in their first field, levels above 1000, a first
    // field of 16, a last field of 1005, five records where four channels exist, and a length that
    // is no multiple of the record size.
    for (const auto& bad : {OksRecords({{0, 0, 0, 0}, {1, 0, 0, 0}}), OksRecords({{0, 1001, 0, 0}}),
                            OksRecords({{0, 0, 1001, 0}}), OksRecords({{16, 0, 0, 0}}),
                            OksRecords({{0, 0, 0, 1005}}), std::vector<uint8_t>(5 * 16, 0),
                            std::vector<uint8_t>(17, 0)}) {
        const int64_t last = LastRecord();
        EXPECT_EQ(Ioctl(IOCTL_SET_OKS_PARAMS, bad, 0), STATUS_INVALID_PARAMETER);
        EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
    }
    // Checks come before programming, so a refused call changes no channel, not even those ahead
    // of the bad record.
    EXPECT_TRUE(model_->ChannelWrites().empty());
}

TEST_F(Tqd, BankFillsAreCheckedAgainstTheOutputSum)
{
    StartTqd();
    Ready();
    const int64_t start = LastRecord();
    // With two banks, four rounds come back to banks filled earlier, and that is when their sums
    // are compared. The second fill of 50 words makes sure that a bank filled in two parts still
    // adds up.
    for (int fill = 0; fill < 4; ++fill) {
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_SUCCESS) << fill;
        ASSERT_EQ(Fill(Words(100, static_cast<uint16_t>(1000 * (fill + 1)))), STATUS_SUCCESS) << fill;
        ASSERT_EQ(Fill(Words(50, 7)), STATUS_SUCCESS) << fill;
    }
    EXPECT_EQ(EventsSince(start), std::vector<uint32_t>{});
    // The unit's sum goes wrong: the next first write into a bank warns, and the fill goes on.
    TqdModel::Faults faults;
    faults.sumWrong = true;
    model_->SetFaults(faults);
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_SUCCESS);
    Bed().ClearTraces();
    ASSERT_EQ(Fill(Words(10, 1)), STATUS_SUCCESS);
    // Counted from the start of the test, so this one warning is also the only event of all the
    // rounds.
    EXPECT_EQ(EventsSince(start), std::vector<uint32_t>{0xA007005F});
    bool traced = false;
    // The line is matched up to the bank number, which depends on the toggles so far.
    for (const auto& line : Bed().Traces())
        traced = traced || line.find("Warning VELDDrvDevice_TQD::Write: Wrong checksum for Bank ") != std::string::npos;
    EXPECT_TRUE(traced);
    std::vector<uint8_t> status;
    ASSERT_EQ(Ioctl(IOCTL_GET_OUTPUT_STATUS, {}, sizeof(_OutputStatus), &status), STATUS_SUCCESS);
    EXPECT_EQ(status[0], 1);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(status.data() + 6), model_->CurrentBank());
}

TEST_F(Tqd, MemoryTestChecksBothBanksAndTriggerModeZeroReadsBack)
{
    StartTqd({{"EnableFastWrite", 1}, {"EnableMemoryTest", 1}});
    Ready();
    ASSERT_EQ(Fill(Words(64, 0x4000)), STATUS_SUCCESS);
    model_->ClearTriggerWrites();
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_SUCCESS);
    const auto codes = model_->TriggerWrites();
    // Code 9 need only occur somewhere among the writes, since the normal trigger codes are
    // written in the same call.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 9), codes.end());
    // The copy holds one bank: a fill past it is refused.
    ASSERT_EQ(Fill(Words(0x7FFF0, 0)), STATUS_SUCCESS);
    const int64_t before = LastRecord();
    EXPECT_EQ(Fill(Words(0x10, 0)), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(EventsSince(before), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));

    TqdModel::Faults faults;
    faults.stuckWord = 1234;
    model_->SetFaults(faults);
    const int64_t last = LastRecord();
    // The memory test is part of the re-initialisation, so one stuck word makes that call fail
    // with its own event, 0xE007005D.
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007005D, 0xE0070002}));
}

TEST_F(Tqd, WithInterruptsABankToggleWaitEndsAtTheToggle)
{
    StartTqd({{"EnableFastWrite", 1}, {"EnableInterrupt", 1}});
    Ready();
    // New parameters make the next fill wait for a bank toggle; without them there would be no
    // wait to measure.
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_SUCCESS);
    const uint64_t start = kernel::NowNanoseconds();
    const size_t toggles = model_->Toggles().size();
    Bed().Board(0).Recorder().SetRecording(true);
    ASSERT_EQ(Fill(Words(10, 1)), STATUS_SUCCESS);
    Bed().Board(0).Recorder().SetRecording(false);
    const uint64_t end = kernel::NowNanoseconds();
    size_t statusReads = 0;
    // The comparison adds 1 for each read of 0xA400, so polling would show as a large count.
    for (const auto& c : Bed().Board(0).Recorder().Cycles())
        statusReads += c.op == 'R' && c.address == 0xA400;
    EXPECT_LT(statusReads, 10u);  // it slept on the interrupt instead of polling
    const auto times = model_->Toggles();
    // One toggle happened during the fill, so the last time in the list is the one that ended the
    // wait.
    ASSERT_EQ(times.size(), toggles + 1);
    EXPECT_GE(times.back(), start);
    EXPECT_LT(end - times.back(), 1'000'000u);  // woken at the toggle, not after a time-out
    EXPECT_LT(end - start, 200'000'000u);
}

TEST_F(Tqd, FloatingRegistersFailTheWaitsAndNeverHang)
{
    // A TQD device on a board without the unit: every register floats.
    auto board = MaskBoard(DeviceMask_TQD);
    // StartTqd would plug in a model, so the board is set up by hand with the mask bit but no
    // unit.
    board.config.units = 0;
    board.key["EnableFastWrite"] = 1;
    Start({board});
    file_ = Bed().Open();
    ASSERT_TRUE(file_);
    int64_t last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_UNSUCCESSFUL);
    auto ids = EventsSince(last);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 0xE0070002u);
    // The number of events before the final one is left open; the test only requires that
    // 0xE0070041 is among them.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE0070041u), ids.end());
    last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_UNSUCCESSFUL);
    ids = EventsSince(last);
    // The failed re-initialisation does not count as done: the unit refuses parameters just as
    // after a reset.
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE007000Au), ids.end());
    EXPECT_TRUE(Bed().Deadlocks().empty());
}

TEST(OutputUnits, ConstructionWithoutTheirDispatcherObjectsFails)
{
    // The base device makes its dispatcher objects first; the fault is moved along until it
    // finds the unit's own (the RXA's semaphore or run-buffer event, the TQD's copy event).
    const struct {
        uint32_t mask;
        const char* trace;
        const char* name;
    } units[] = {
        {DeviceMask_RXA, "VELDDrv: Error VELDDrvDevice_RXA::VELDDrvDevice_RXA(constructor): Members not initialized "
                         "properly! Status: 0xC0000287", "RXA"},
        {DeviceMask_TQD, "VELDDrv: Error VELDDrvDevice_TQD::VELDDrvDevice_TQD(constructor): Members not initialized "
                         "properly! Status: 0xC0000287", "TQD"},
    };
    for (const auto& unit : units) {
        bool seen = false;
        // The position of the unit's own object is not fixed here. An attempt that hits one of the
        // base device's objects lacks the trace and is passed over, and the search ends at the
        // first match.
        for (uint32_t nth = 1; nth <= 8 && !seen; ++nth) {
            testing_support::KernelTestBed bed({MaskBoard(unit.mask)});
            kernel::InjectFault(kernel::Fault::DispatcherCreation, nth);
            ASSERT_EQ(bed.Load(&DriverEntry), STATUS_SUCCESS) << unit.name;
            // Cleared before the loop can go on, so a fault that was not reached does not carry
            // over into the next bed.
            kernel::ClearFaults();
            const auto traces = bed.Traces();
            if (std::find(traces.begin(), traces.end(), unit.trace) == traces.end())
                continue;
            seen = true;
            EXPECT_EQ(bed.Kernel().AddDeviceStatus(0), kernel::Status(0xC0000287)) << unit.name;
            // Only the unit's device is given up; the base device made before it stays.
            EXPECT_EQ(bed.StackNames(0), (std::vector<std::string>{"VELDDrvDevice1"})) << unit.name;
        }
        EXPECT_TRUE(seen) << unit.name;
    }
}

}  // namespace
}  // namespace velddrv_test
