// The engraving output unit's device on its model: rows written raw or run-length coded, the
// output parameters with their checks, conversions and the order of the re-initialisation, the
// simmer generator, the reset indication, the outputs and inputs, the output status and the
// measurement of the laser and encoder pulses over one revolution of the drum.
#include <map>

#include "Driver/VELDDrv/VELDDrvDevice_IPG.h"
#include "Driver/VELDDrv/VELDDrvDevice_RXA.h"
#include "Driver/VELDDrv/tests/OutputUnitFixture.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/board/models/IpgModel.h"
#include "platform/kernel/board/models/RxaModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::STATUS_INSUFFICIENT_RESOURCES;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;
using kernel::board::RxaModel;

// These are full addresses, as the model's LastWrite takes them. Recorded cycles lack the low ten
// bits, so they are compared through Cycle, which turns 0x8300 into 0x8000.
constexpr uint16_t kWrexpa = 0x8300, kWrport = 0x8700, kLdsmot = 0x9F00, kWrokout = 0xAB00, kWrda1 = 0xAF00,
                   kWrda2 = 0xB300, kLdpv = 0xBB00, kExtended = 0xBF00, kIpgData = 0x0700;

// A bus cycle carries address bits 10 to 15 only.
constexpr uint16_t Cycle(uint16_t address) { return address & 0xFC00; }

// A set that passes all checks: P0 is not below P2, P3 lies within 1 to P2, and P1 + P4 = 110
// stays under P2 = 1000. A test that changes one field therefore knows what caused a refusal.
struct RxaDefaults {
    static constexpr uint32_t kP[7] = {20000, 10, 1000, 500, 100, 1000, 10};
};
using Params = velddrv_test::Params<RxaDefaults>;

std::vector<uint8_t> Encode(const Params& params) { return params.Bytes(); }
// Goes through the same request as a parameter set but asks for the re-initialisation, which along
// with valid simmer parameters must come before the first set.
std::vector<uint8_t> Reinitialisation() { return Params::Reinitialisation(); }

// For each of the two generators the record has a frequency (f0, f3) and a duty in thousandths
// (f1, f4). The mode decides whether the second pair and f2 count: in mode 0 they are ignored.
std::vector<uint8_t> SimmerRecord(uint32_t f0, uint32_t f1, uint32_t f2, uint32_t f3, uint32_t f4, uint32_t mode)
{
    std::vector<uint8_t> b(sizeof(_SimmerParams));
    codec::Encode(_SimmerParams{f0, f1, f2, f3, f4, mode}, b.data());
    return b;
}

// An id and a value in eight bytes, encoded by the driver's codec.
std::vector<uint8_t> Record8(uint32_t id, uint32_t value)
{
    std::vector<uint8_t> b(8);
    codec::Encode(_AnalogOutput{id, value}, b.data());
    return b;
}

// Two bytes per word, so the length is even. A test of an odd length has to bring its own bytes.
std::vector<uint8_t> RowBytes(const std::vector<uint16_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i)
        codec::EncodeU16(words[i], bytes.data() + 2 * i);
    return bytes;
}

class Rxa : public OutputUnitTest<RxaModel> {
protected:
    // Each test calls this itself, since the key and the drum speed differ. The default turns the
    // fast write on; an empty key leaves it off.
    void StartRxa(std::map<std::string, uint32_t> key = {{"EnableFastWrite", 1}}, uint32_t rpm = 500)
    {
        StartUnit(DeviceMask_RXA, std::make_shared<RxaModel>(), key, rpm);
    }
    kernel::NTSTATUS WriteRow(const std::vector<uint8_t>& bytes, uint32_t* written = nullptr)
    {
        return WriteBytes(bytes, written);
    }
    // Simmer, re-initialisation and one parameter set: the unit takes rows.
    void Ready(const Params& params = {})
    {
        // Parameters are refused until both the simmer and the re-initialisation have succeeded,
        // so they go last. A unit reset undoes both, and tests call this again to recover. A
        // failed assertion here leaves the helper, not the test.
        ASSERT_EQ(Ioctl(IOCTL_SET_SIMMER_PARAMS, SimmerRecord(10000, 500, 0, 0, 0, 0), 0), STATUS_SUCCESS);
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_SUCCESS);
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(params), 0), STATUS_SUCCESS);
    }
    // The data words the unit received while recording.
    std::vector<uint16_t> DataWords()
    {
        // Collects what went over the bus, before the model decodes it, so coded words and the end
        // word are visible. Recording must have been on during the write.
        std::vector<uint16_t> words;
        for (const auto& c : Bed().Board(0).Recorder().Cycles())
            if (c.op == 'W' && c.address == Cycle(kWrexpa))
                words.push_back(c.value);
        return words;
    }
};

// Reads from any offset, aligned or not, as the records have fields at 6, 10 and 34. The caller
// makes sure that four bytes follow the offset.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return win32::ReadLittleEndian<uint32_t>(bytes.data() + offset);
}

std::vector<uint16_t> Repeat(uint16_t word, size_t n) { return std::vector<uint16_t>(n, word); }

// Four set words are one run of 64 bits, coded 0xC0 and a pad byte. The first byte goes low and a
// zero byte is sent as 0x02, giving 0x02C0, then the end word 0x0202. The 320 clear bits of the
// last case split into 127, 127 and 66.
TEST_F(Rxa, RowsAreCodedWhenThatIsShorterAndTheUnitDecodesThemBack)
{
    StartRxa();
    Ready();
    std::vector<uint16_t> run200 = Repeat(0xFFFF, 12);
    run200.push_back(0xFF00);  // 200 set bits, then 8 clear
    const struct {
        const char* name;
        std::vector<uint16_t> row;
        std::vector<uint16_t> bus;  // the data words, end word included
        bool useEncoder;
    } cases[] = {
        {"four set words", Repeat(0xFFFF, 4), {0x02C0, 0x0202}, false},
        {"a run cut at 127", run200, {0xC9FF, 0x0208, 0x0202}, false},
        {"one word is not shorter", {0xFFFF}, {0xFFFF}, true},
        {"mixed bits go raw", {0x1234, 0x5678}, {0x1234, 0x5678}, true},
        {"long clear runs", Repeat(0x0000, 20), {0x7F7F, 0x0242, 0x0202}, false},
    };
    std::vector<std::vector<uint16_t>> sent;
    for (const auto& c : cases) {
        // The log is cleared and recording switched on around the write alone, so DataWords holds
        // the words of this one row.
        Bed().Board(0).Recorder().Clear();
        Bed().Board(0).Recorder().SetRecording(true);
        const std::vector<uint8_t> bytes = RowBytes(c.row);
        const std::vector<uint8_t> copy = bytes;
        uint32_t written = 0;
        ASSERT_EQ(WriteRow(bytes, &written), STATUS_SUCCESS) << c.name;
        Bed().Board(0).Recorder().SetRecording(false);
        // The count reported is that of the caller's bytes even when fewer words went out, and the
        // comparison with the copy shows that coding leaves the caller's buffer as it was.
        EXPECT_EQ(written, bytes.size()) << c.name;
        EXPECT_EQ(bytes, copy) << c.name;
        EXPECT_EQ(DataWords(), c.bus) << c.name;
        // Bit 0x0020 tells the unit how to take the row: set for a raw one, clear for a coded one.
        // It must change with each row, which is why the cases mix both kinds.
        EXPECT_EQ((model_->ControlWord() & 0x0020) != 0, c.useEncoder) << c.name;
        sent.push_back(c.row);
    }
    // The model keeps rows in decoded form, so raw and coded rows alike must come back as the
    // words handed in, in the order of writing.
    EXPECT_EQ(model_->Rows(), sent);
}

// The same row goes out as two words when the fast write is on. Here all four are sent as they
// are, with no end word.
TEST_F(Rxa, WithoutFastWriteEveryRowIsRaw)
{
    StartRxa({});
    Ready();
    Bed().Board(0).Recorder().SetRecording(true);
    ASSERT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_SUCCESS);
    EXPECT_EQ(DataWords(), Repeat(0xFFFF, 4));
    EXPECT_NE(model_->ControlWord() & 0x0020, 0);
    EXPECT_EQ(model_->Rows(), (std::vector<std::vector<uint16_t>>{Repeat(0xFFFF, 4)}));
}

TEST_F(Rxa, WriteRequestsAreCheckedAndNeedAnInitialisedUnit)
{
    StartRxa();
    // The 7 shows that the count is really set to 0. An empty write succeeds even though the unit
    // has not been initialised.
    uint32_t written = 7;
    EXPECT_EQ(WriteRow({}, &written), STATUS_SUCCESS);
    EXPECT_EQ(written, 0u);
    int64_t last = LastRecord();
    // Three bytes are not a whole number of words. This is found before the unit's state matters,
    // so the events are those of a bad parameter and not 0xE007000C.
    EXPECT_EQ(WriteRow({1, 2, 3}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
    last = LastRecord();
    // A well-formed row fails on a unit that is not initialised, with an event of its own, and no
    // data word goes out.
    EXPECT_EQ(WriteRow(RowBytes({1, 2})), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007000C, 0xE0070002}));
    EXPECT_EQ(model_->DataWords(), 0u);

    // The run buffer cannot grow: the row is refused and nothing reaches the unit.
    Ready();
    // The fault is armed after Ready, so the first allocation to fail is one made for the row.
    kernel::InjectFault(kernel::Fault::PoolAllocation, 1);
    last = LastRecord();
    EXPECT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_INSUFFICIENT_RESOURCES);
    kernel::ClearFaults();
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070004, 0xE0070002}));
    EXPECT_EQ(model_->DataWords(), 0u);
    // The same row passes once memory is there again, so the refused one left the unit ready for
    // writing.
    EXPECT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_SUCCESS);
}

// Checks the sequence and not just the final state, since another order could end with the same
// control word.
TEST_F(Rxa, ReinitialisationMakesItsStepsInOrder)
{
    StartRxa();
    ASSERT_EQ(Ioctl(IOCTL_SET_SIMMER_PARAMS, SimmerRecord(10000, 500, 0, 0, 0, 0), 0), STATUS_SUCCESS);
    // Recording starts after the simmer request, whose own cycles do not belong to the sequence.
    Bed().Board(0).Recorder().SetRecording(true);
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_SUCCESS);
    std::vector<std::pair<uint16_t, uint16_t>> steps;
    // Cycles to the data address are let through too, so a row word sent during the
    // re-initialisation would break the comparison. The dropped low address bits are put back with
    // 0x0300.
    for (const auto& c : Bed().Board(0).Recorder().Cycles())
        if (c.op == 'W' && (c.address == Cycle(kWrport) || c.address == Cycle(kIpgData) ||
                            c.address == Cycle(kWrexpa)))
            steps.emplace_back(static_cast<uint16_t>(c.address | 0x0300), c.value);
    // Shutter off, the IPG at 5,000 pulses, automatic advance off (the unit allows writes, so no
    // arming), automatic advance on, both memory counters reset, shutter on.
    std::vector<std::pair<uint16_t, uint16_t>> expected = {{kWrport, 0x041B}};
    for (uint16_t word : ComputeIpgDividers(5000).data)
        expected.emplace_back(kIpgData, word);
    // Read by the bits that change: 0x0100 is the automatic advance, the two lowest bits drop to 0
    // for the counter reset and return, and 0x0040 opens the shutter at the end. The first word
    // equals the one before the divider words because the advance was already off.
    for (uint16_t word : {0x041B, 0x051B, 0x0518, 0x051B, 0x055B})
        expected.emplace_back(kWrport, word);
    EXPECT_EQ(steps, expected);
}

// Bit 15 marks a delay that is not 0 and the low byte holds the count: 1000 gives 15 and 20000 is
// cut off at 255. The larger values must stay at that limit; a product that wrapped at 32 bits
// could drop back to a small count.
TEST_F(Rxa, PulseWordOfTheDelayIsTakenInSixtyFourBits)
{
    StartRxa();
    Ready();
    const struct {
        uint32_t p5;
        uint16_t word;
    } cases[] = {{1000, 0x800F}, {0, 0x0000}, {20000, 0x80FF}, {2863312, 0x80FF}, {100000, 0x80FF}};
    for (const auto& c : cases) {
        Params params;
        params.p[5] = c.p5;
        // A row between the sets: the unit outputs once per arming.
        ASSERT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_SUCCESS) << c.p5;
        ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(params), 0), STATUS_SUCCESS) << c.p5;
        EXPECT_EQ(model_->LastWrite(kLdpv), c.word) << c.p5;
    }
    // The advance divider is P2 / P6.
    EXPECT_EQ(model_->LastWrite(kLdsmot), 100);
    // The explicit pulse sets bit 14 of the stored pulse word and clears it again.
    ASSERT_EQ(Ioctl(IOCTL_SET_PULSE_EXPLICIT, {1}, 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kLdpv), 0xC0FF);
    ASSERT_EQ(Ioctl(IOCTL_SET_PULSE_EXPLICIT, {0}, 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kLdpv), 0x80FF);
}

TEST_F(Rxa, OutputParametersOutsideTheChecksAreRefused)
{
    StartRxa();
    const int64_t before = LastRecord();
    // The re-initialisation needs no simmer and logs nothing, but the parameter set after it does
    // need one and fails with 0xE007000C.
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_SUCCESS);
    EXPECT_EQ(EventsSince(before), std::vector<uint32_t>{});
    int64_t last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007000C, 0xE0070002}));
    ASSERT_EQ(Ioctl(IOCTL_SET_SIMMER_PARAMS, SimmerRecord(10000, 500, 0, 0, 0, 0), 0), STATUS_SUCCESS);
    // Each case breaks the defaults in one field, mostly by one: 999 is below P2 = 1000, and 901 +
    // 100 exceeds it. In the wrapping case 0xFFFFFFF0 + 100 is 84 in 32 bits, which would look
    // like a small sum.
    const struct {
        const char* name;
        int field;
        uint32_t value;
    } cases[] = {
        {"P1 wide", 1, 65536}, {"P2 wide", 2, 65536}, {"P3 wide", 3, 65536}, {"P4 wide", 4, 65536},
        {"P6 wide", 6, 65536}, {"P0 zero", 0, 0},     {"P2 zero", 2, 0},     {"P3 zero", 3, 0},
        {"P0 below P2", 0, 999}, {"P3 above P2", 3, 1001}, {"P1 + P4 above P2", 1, 901},
        {"P1 + P4 wrapping", 1, 0xFFFFFFF0u},
    };
    for (const auto& c : cases) {
        // Starts from the defaults each time, so an earlier case cannot be the reason for a
        // refusal.
        Params params;
        params.p[c.field] = c.value;
        last = LastRecord();
        EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode(params), 0), STATUS_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070005, 0xE0070002})) << c.name;
    }
    // The pulse word is still untouched, so none of the refused sets reached the unit. The
    // defaults then pass, which shows that the refusals did not block it.
    EXPECT_EQ(model_->LastWrite(kLdpv), 0);
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kLdpv), 0x800F);
}

// The frequency word is 12,000,000 / f - 1, so 10000 gives 1199. The duty word counts the rest of
// the period: 100 of 1000 at 6000 counts leaves 5400, stored as 5399. A full duty leaves 0, and 0
// - 1 becomes 0xFFFF. In the second case f2 = 10 gives 119.
TEST_F(Rxa, SimmerWordsAreWrittenAndReadBack)
{
    StartRxa();
    const struct {
        const char* name;
        std::vector<uint8_t> record;
        std::vector<uint16_t> words;
    } cases[] = {
        {"duty half", SimmerRecord(10000, 500, 0, 2000, 100, 1), {1199, 599, 0, 5999, 5399, 0x8000}},
        {"duty whole wraps to the cap", SimmerRecord(10000, 1000, 10, 0, 0, 2), {1199, 0xFFFF, 119, 0, 0, 0xA000}},
        {"mode 0 copies generator 1", SimmerRecord(10000, 500, 77, 3, 999, 0), {1199, 599, 0, 1199, 599, 0x0000}},
    };
    for (const auto& c : cases) {
        Bed().Board(0).Recorder().Clear();
        Bed().Board(0).Recorder().SetRecording(true);
        ASSERT_EQ(Ioctl(IOCTL_SET_SIMMER_PARAMS, c.record, 0), STATUS_SUCCESS) << c.name;
        Bed().Board(0).Recorder().SetRecording(false);
        std::vector<uint16_t> words;
        // Six words go to the one extended address, so their order is what tells them apart; the
        // mode word comes last.
        for (const auto& cycle : Bed().Board(0).Recorder().Cycles())
            if (cycle.op == 'W' && cycle.address == Cycle(kExtended))
                words.push_back(cycle.value);
        EXPECT_EQ(words, c.words) << c.name;
    }
    // The three refusals are a duty above 1000 in the first generator, the same in the second, and
    // a mode of 4.
    for (const auto& bad : {SimmerRecord(10000, 1001, 0, 0, 0, 1), SimmerRecord(10000, 0, 0, 0, 1001, 1),
                            SimmerRecord(10000, 500, 0, 0, 0, 4)}) {
        const int64_t last = LastRecord();
        EXPECT_EQ(Ioctl(IOCTL_SET_SIMMER_PARAMS, bad, 0), STATUS_INVALID_PARAMETER);
        EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070005, 0xE0070002}));
    }
    RxaModel::Faults faults;
    // The model now reads a word back wrongly, so the check after writing cannot succeed and the
    // driver has to give up after its attempts.
    faults.simmerWrong = 3;
    model_->SetFaults(faults);
    // Earlier writes are dropped so that the count below covers this request alone.
    model_->ClearWrites();
    const int64_t last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_SIMMER_PARAMS, SimmerRecord(10000, 500, 0, 0, 0, 0), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070040, 0xE0070002}));
    EXPECT_EQ(model_->Writes().size(), 5u * 7u);  // five attempts of six words and a clearing 0
    // The simmer is not valid after the failure: new parameters are refused.
    model_->SetFaults({});
    // The re-initialisation still passes because it does not depend on the simmer, so the refusal
    // of the set comes from the lost simmer state.
    ASSERT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_SUCCESS);
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Encode({}), 0), STATUS_UNSUCCESSFUL);
}

TEST_F(Rxa, UnitResetFailsWritesUntilTheNextReinitialisation)
{
    StartRxa();
    Ready();
    ASSERT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_SUCCESS);
    RxaModel::Faults faults;
    // The unit reports that it was reset, which means its settings are gone. The row must fail
    // even though the driver had it initialised.
    faults.resetIndication = true;
    model_->SetFaults(faults);
    int64_t last = LastRecord();
    EXPECT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007000A, 0xE007000A, 0xE0070002}));
    // The indication is gone but the driver remembers the reset, so rows keep failing. A row
    // accepted here would go to a unit without parameters.
    model_->SetFaults({});
    last = LastRecord();
    EXPECT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007000A, 0xE0070002}));
    std::vector<uint8_t> status;
    ASSERT_EQ(Ioctl(IOCTL_GET_OUTPUT_STATUS, {}, sizeof(_OutputStatus), &status), STATUS_SUCCESS);
    // Byte 0 is the initialised flag; it shows the remembered state to the caller too.
    EXPECT_EQ(status[0], 0);
    // The reset forgot the simmer too: it comes again, then the re-initialisation.
    Ready();
    EXPECT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_SUCCESS);

    // A reset seen in the middle of the output-parameter change fails it and leaves nothing hung.
    faults.resetIndication = true;
    model_->SetFaults(faults);
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_UNSUCCESSFUL);
    // The failure happens on the way through several steps, and whatever the request held must be
    // released. The full sequence below then has to work again.
    EXPECT_TRUE(Bed().Deadlocks().empty());
    model_->SetFaults({});
    Ready();
}

TEST_F(Rxa, OutputsInputsStatusAndHardwareInformation)
{
    StartRxa();
    // Ids 9 and 10 are this unit's analog outputs with 12 bits: 1000 gives 4095 and 500 gives
    // 2047, rounded down.
    ASSERT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Record8(9, 1000), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kWrda1), 4095);
    ASSERT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Record8(10, 500), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kWrda2), 2047);
    EXPECT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Record8(9, 1001), 0), STATUS_INVALID_PARAMETER);
    // An id that is not among this unit's outputs is accepted and writes nothing, so the output
    // keeps the 4095 from before.
    EXPECT_EQ(Ioctl(IOCTL_SET_ANALOG_OUTPUT, Record8(3, 1000), 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kWrda1), 4095);

    std::vector<uint8_t> five(5, 0);
    // The id is a 32-bit value, and setting its low byte is enough because the rest is 0. Byte 4
    // is the state.
    five[0] = 3;
    five[4] = 1;
    ASSERT_EQ(Ioctl(IOCTL_SET_DIGITAL_OUTPUT, five, 0), STATUS_SUCCESS);
    five[0] = 8;
    ASSERT_EQ(Ioctl(IOCTL_SET_DIGITAL_OUTPUT, five, 0), STATUS_SUCCESS);
    // Output n is bit n - 1, and the word keeps earlier outputs: id 3 gives 0x04 and id 8 adds
    // 0x80. Id 9 is past the end and leaves the word alone.
    EXPECT_EQ(model_->LastWrite(kWrokout), 0x0084);
    five[0] = 9;
    ASSERT_EQ(Ioctl(IOCTL_SET_DIGITAL_OUTPUT, five, 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->LastWrite(kWrokout), 0x0084);

    // Ids 73 to 80 are bits 0 to 7, so 0x81 sets ids 73 and 80. Id 53 is outside the range and
    // leaves its byte, which is the high byte of the first id and therefore 0.
    model_->SetInputs(0x81);
    std::vector<uint8_t> ids(16);
    for (uint32_t j = 0; j < 4; ++j)
        win32::WriteLittleEndian<uint32_t>(ids.data() + 4 * j, std::vector<uint32_t>{73, 74, 80, 53}[j]);
    std::vector<uint8_t> answer;
    ASSERT_EQ(Ioctl(IOCTL_GET_DIGITAL_INPUT, ids, 4, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, (std::vector<uint8_t>{1, 0, 1, 0}));
    // The answer takes one byte per id, so 16 bytes for four ids is refused.
    EXPECT_EQ(Ioctl(IOCTL_GET_DIGITAL_INPUT, ids, 16), STATUS_INVALID_PARAMETER);

    ASSERT_EQ(Ioctl(IOCTL_SET_ERROR, {1}, 0), STATUS_SUCCESS);
    EXPECT_NE(model_->ControlWord() & 0x0800, 0);
    ASSERT_EQ(Ioctl(IOCTL_SET_ERROR, {0}, 0), STATUS_SUCCESS);
    EXPECT_EQ(model_->ControlWord() & 0x0800, 0);

    ASSERT_EQ(Ioctl(IOCTL_GET_HARDWARE_INFO, {}, sizeof(_HardwareInfo), &answer), STATUS_SUCCESS);
    // The records are read field by field at their offsets.
    EXPECT_EQ(U32At(answer, 0), 0x0A01u);
    EXPECT_EQ(U32At(answer, 16), 1u);
    EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 20, answer.begin() + 25), (std::vector<uint8_t>{0, 1, 1, 1, 0}));
    EXPECT_EQ(U32At(answer, 34), 0xFFFFu);

    Ready();
    ASSERT_EQ(Ioctl(IOCTL_GET_OUTPUT_STATUS, {}, sizeof(_OutputStatus), &answer), STATUS_SUCCESS);
    // Initialised, write allowed, both decoders ready, output height not reached (armed: the
    // output starts at the next revolution), repeat height reached.
    EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.begin() + 6), (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
    // Goes from 1 to 2 with the row written below.
    EXPECT_EQ(U32At(answer, 6), 1u);
    EXPECT_EQ(answer[18], 1);  // contiguous
    ASSERT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_SUCCESS);
    ASSERT_EQ(Ioctl(IOCTL_GET_OUTPUT_STATUS, {}, sizeof(_OutputStatus), &answer), STATUS_SUCCESS);
    EXPECT_EQ(U32At(answer, 6), 2u);
    // The row is four words long but travels coded as 0x02C0 and 0x0202. The test adds both counts
    // and so does not depend on which of them holds the words.
    EXPECT_EQ(U32At(answer, 10) + U32At(answer, 14), 2u);  // the coded row's two words
    // The height not reached in the status before the row is reported as reached after it.
    EXPECT_EQ(answer[4], 1);
}

// No Ready is needed: the measurement runs on a unit that has been started but not initialised. At
// 50 revolutions a minute one revolution takes 1.2 seconds.
TEST_F(Rxa, MeasurementCountsOneRevolution)
{
    StartRxa({}, 50);
    std::vector<uint8_t> answer;
    ASSERT_EQ(Ioctl(IOCTL_GET_IPG_ENCODER_PULSES, {}, sizeof(_IPGAndEncoderPulses), &answer), STATUS_SUCCESS);
    ASSERT_EQ(answer.size(), 21u);
    EXPECT_EQ(U32At(answer, 0), 20000u);
    EXPECT_EQ(U32At(answer, 4), 0u);
    EXPECT_EQ(U32At(answer, 8), 5000u);
    EXPECT_EQ(U32At(answer, 12), 5000u);
    EXPECT_EQ(answer[20], 1);

    RxaModel::Faults faults;
    // A unit that is not ready must fail the request with an event of its own.
    faults.notReady = true;
    model_->SetFaults(faults);
    const int64_t last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_GET_IPG_ENCODER_PULSES, {}, sizeof(_IPGAndEncoderPulses)), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070042, 0xE0070002}));
}

TEST_F(Rxa, WaitsThatNeverEndFailOnTheirTimers)
{
    StartRxa();
    Ready();
    RxaModel::Faults faults;
    // The unit stays busy for good, so the row can end only through the driver's timer. The clock
    // is read right before and right after to bound that wait to between 1 and 1.3 seconds.
    faults.encoderBusy = true;
    model_->SetFaults(faults);
    const uint64_t start = kernel::NowNanoseconds();
    int64_t last = LastRecord();
    EXPECT_EQ(WriteRow(RowBytes(Repeat(0xFFFF, 4))), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE007002C, 0xE0070002}));
    const uint64_t waited = kernel::NowNanoseconds() - start;
    EXPECT_GE(waited, 1'000'000'000u);
    EXPECT_LT(waited, 1'300'000'000u);
    // The first fault is cleared before the second is set, so the failure of the re-initialisation
    // comes from the stuck echo and not from the busy encoder.
    faults = {};
    faults.echoStuck = true;
    model_->SetFaults(faults);
    last = LastRecord();
    EXPECT_EQ(Ioctl(IOCTL_SET_OUTPUT_PARAMS, Reinitialisation(), 0), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(EventsSince(last), (std::vector<uint32_t>{0xE0070032, 0xE0070002}));
}

}  // namespace
}  // namespace velddrv_test
