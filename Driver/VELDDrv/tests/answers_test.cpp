// Base answers: what the base device answers for each code, the size checks and the events of
// its failures, the byte count bound by the caller's room, and the armed word write.
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Faults.h"
#include "testing/kernel/ScriptedBusUnit.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;

// Sends requests to a loaded driver and compares the returned status, the bytes that come back and
// the events logged meanwhile. The base answers come from a table run over one open file on a
// board of mask 0. The port tests put a scripted unit on the bus and follow the arm byte of
// IOCTL_WRITE_PORT: arming holds the port for that handle, and the next WriteFile sends its words
// and gives the port back. Event checks note the newest record before a request and read only what
// was added after it.
struct AnswerCase {
    const char* name;
    uint32_t code;
    std::vector<uint8_t> input;
    uint32_t output;
    kernel::NTSTATUS status;
    std::vector<uint8_t> answer;  // the bytes that come back
    uint32_t event;               // 0: no event
};

class BaseAnswers : public DriverTest {
protected:
    // A fatal failure here, also one inside StartOne, keeps the test body from running, so the
    // tests can use file_ without checking it.
    void SetUp() override
    {
        StartOne(0);
        file_ = Bed().Open();
        ASSERT_TRUE(file_);
    }
    std::shared_ptr<kernel::FileObject> file_;
};

std::vector<uint8_t> HardwareInfoWithMask(uint32_t mask)
{
    // The answer is 135 bytes long with the mask as a little-endian value at offset 12; the other
    // bytes are expected to be zero.
    std::vector<uint8_t> b(135, 0);
    win32::WriteLittleEndian<uint32_t>(b.data() + 12, mask);
    return b;
}

TEST_F(BaseAnswers, Table)
{
    // Wrong sizes expect event 0xE0070005 and an unknown code 0xE0070002. Some codes need exact
    // sizes: hardware info takes 135 bytes of room but neither 134 nor an input byte, and the axis
    // codes need 2068 bytes in and 4 out, so each axis row breaks one of the two. Output status
    // instead fills the room it gets, 4 of its 19 bytes being a success. Channel status succeeds
    // with no bytes at all, whatever the room.
    const AnswerCase cases[] = {
        {"hardware info", IOCTL_GET_HARDWARE_INFO, {}, 135, STATUS_SUCCESS, HardwareInfoWithMask(0), 0},
        {"hardware info short", IOCTL_GET_HARDWARE_INFO, {}, 134, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"hardware info with input", IOCTL_GET_HARDWARE_INFO, {1}, 135, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"status", IOCTL_GET_HARDWARE_STATUS, {}, 9, STATUS_SUCCESS, std::vector<uint8_t>(9, 0), 0},
        {"status short", IOCTL_GET_HARDWARE_STATUS, {}, 8, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"set error two bytes", IOCTL_SET_ERROR, {1, 1}, 0, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"read port sizes", IOCTL_READ_PORT, {0, 0x83}, 4, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"write port sizes", IOCTL_WRITE_PORT, {0, 0x83, 0, 0}, 0, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"axis x sizes", IOCTL_SET_AXIS_X_PARAMS, std::vector<uint8_t>(2067), 4, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"axis z sizes", IOCTL_SET_AXIS_Z_PARAMS, std::vector<uint8_t>(2068), 0, STATUS_INVALID_PARAMETER, {}, 0xE0070005},
        {"unknown code", 0x80002040, {}, 0, STATUS_INVALID_PARAMETER, {}, 0xE0070002},
        {"output status", IOCTL_GET_OUTPUT_STATUS, {}, 19, STATUS_SUCCESS, std::vector<uint8_t>(19, 0), 0},
        {"output status into 4", IOCTL_GET_OUTPUT_STATUS, {}, 4, STATUS_SUCCESS, std::vector<uint8_t>(4, 0), 0},
        {"ipg pulses", IOCTL_GET_IPG_ENCODER_PULSES, {}, 21, STATUS_SUCCESS, std::vector<uint8_t>(21, 0), 0},
        {"sync impulse", IOCTL_GET_SYNC_IMPULSE, {}, 1, STATUS_SUCCESS, {0}, 0},
        {"operating hours", IOCTL_GET_OPERATING_HOURS, {}, 4, STATUS_SUCCESS, {0, 0, 0, 0}, 0},
        {"axis y status", IOCTL_GET_AXIS_Y_STATUS, {}, 13, STATUS_SUCCESS, std::vector<uint8_t>(13, 0), 0},
        {"set output params", IOCTL_SET_OUTPUT_PARAMS, std::vector<uint8_t>(31, 7), 0, STATUS_SUCCESS, {}, 0},
        {"channel status keeps the units' count", IOCTL_GET_CHANNEL_STATUS, {}, 39, STATUS_SUCCESS, {}, 0},
    };
    for (const AnswerCase& c : cases) {
        // The baseline is taken anew for each row, so an event logged by one row is not counted
        // against the next. An empty log gives 0.
        const int64_t before = EventsAfter(0).empty() ? 0 : EventsAfter(0).back().record;
        std::vector<uint8_t> answer;
        EXPECT_EQ(Bed().Ioctl(*file_, c.code, c.input, c.output, &answer), c.status) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        const auto events = EventsAfter(before);
        if (c.event == 0) {
            EXPECT_TRUE(events.empty()) << c.name;
        } else {
            // Must be fatal, since the lines below index events[0]. It also ends the table, so
            // later rows do not run after such a failure.
            ASSERT_EQ(events.size(), 1u) << c.name;
            EXPECT_EQ(events[0].id, c.event) << c.name;
            EXPECT_EQ(events[0].Field32(kernel::packet::IoControlCode), c.code) << c.name;
            EXPECT_EQ(events[0].Field32(kernel::packet::FinalStatus), static_cast<uint32_t>(c.status)) << c.name;
        }
    }
}

TEST_F(BaseAnswers, SetErrorWithoutByteSetsTheFlagAndZeroClearsIt)
{
    std::vector<uint8_t> status;
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_SET_ERROR, {}, 0), STATUS_SUCCESS);
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_GET_HARDWARE_STATUS, {}, 9, &status), STATUS_SUCCESS);
    EXPECT_EQ(status[0], 1);
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_SET_ERROR, {0}, 0), STATUS_SUCCESS);
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_GET_HARDWARE_STATUS, {}, 9, &status), STATUS_SUCCESS);
    EXPECT_EQ(status[0], 0);
    // Any byte other than zero is expected to set the flag, which reads back as 1 and not as the 5
    // that was sent.
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_SET_ERROR, {5}, 0), STATUS_SUCCESS);
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_GET_HARDWARE_STATUS, {}, 9, &status), STATUS_SUCCESS);
    EXPECT_EQ(status[0], 1);
}

TEST_F(BaseAnswers, AFullStackOfPlaceholdersStillAnswersEveryCode)
{
    auto board = MaskBoard(0x1BE);
    // The units lack bit 0x20 of the key's mask 0x1BE, so the mask read back below shows that the
    // answer follows the key and not the models on the board.
    board.config.units = 0x19E;
    board.keyStrings["NIOSSrecFile"] = "C:\\nios.srec";  // the YKF unit needs its name, not the file
    Start({board});
    auto file = Bed().Open();
    ASSERT_TRUE(file);
    std::vector<uint8_t> info;
    ASSERT_EQ(Bed().Ioctl(*file, IOCTL_GET_HARDWARE_INFO, {}, 135, &info), STATUS_SUCCESS);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(info.data() + 12), 0x1BEu);
    // The size check has to hold with the full stack too: no device in it may accept the short
    // buffer in place of the base device.
    EXPECT_EQ(Bed().Ioctl(*file, IOCTL_GET_HARDWARE_INFO, {}, 134), STATUS_INVALID_PARAMETER);
}

// The armed word write and the port requests.
class PortRequests : public DriverTest {
protected:
    void Begin(uint32_t fastWrite)
    {
        // The unit sits at bus addresses 0x8000 and 0x8400. The tests reach them through ports
        // 0x8300 and 0x8700, so the address seen on the bus differs from the port in the request.
        unit_ = std::make_shared<testing_support::ScriptedBusUnit>(std::set<uint16_t>{0x8000, 0x8400});
        auto board = MaskBoard(0);
        board.key["EnableFastWrite"] = fastWrite;
        board.config.extraUnits.push_back(unit_);
        Start({board});
        file_ = Bed().Open();
        ASSERT_TRUE(file_);
        // Switched on last, so that the recorder holds the cycles of the test's own requests and
        // not those of loading the driver or opening the file.
        Bed().Board(0).Recorder().SetRecording(true);
    }
    uint32_t WriteBytes(kernel::FileObject& file, const std::vector<uint8_t>& bytes, kernel::NTSTATUS* status)
    {
        // Starts at 0 so that a write which fails without setting the count reads as nothing
        // written. The status goes out through the pointer, which must not be null.
        uint32_t written = 0;
        *status = Bed().Kernel().WriteFile(file, bytes.empty() ? nullptr : bytes.data(),
                                           static_cast<uint32_t>(bytes.size()), &written);
        return written;
    }
    std::shared_ptr<testing_support::ScriptedBusUnit> unit_;
    std::shared_ptr<kernel::FileObject> file_;
};

TEST_F(PortRequests, ReadPortMakesOneReadCycleAtItsAddress)
{
    Begin(0);
    unit_->QueueRead(0x8400, 0x0BAD);
    std::vector<uint8_t> answer;
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_READ_PORT, PortRead(0x8700), 2, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, Bytes({0xAD, 0x0B}));
    // Comparing the whole list also proves that no second cycle was made. The word 0x0BAD comes
    // back low byte first, as AD 0B.
    EXPECT_EQ(Bed().Board(0).Recorder().Cycles(), (std::vector<kernel::board::BusCycle>{{'R', 0x8400, 0x0BAD}}));
}

TEST_F(PortRequests, WritePortMakesOneWrite)
{
    Begin(0);
    // With an arm byte of 0 the value goes out within the request itself, and no WriteFile
    // follows.
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_WRITE_PORT, PortWrite(0x8300, 0x1234, 0), 0), STATUS_SUCCESS);
    EXPECT_EQ(unit_->Writes(), (std::vector<testing_support::ScriptedBusUnit::WriteRecord>{{0x8000, 0x1234}}));
}

TEST_F(PortRequests, ArmedWriteMakesFourWordsPlainOrFastAndFreesThePort)
{
    for (uint32_t fast : {0u, 1u}) {
        Begin(fast);
        // The value of an arming request is not put on the bus: the list below begins with the
        // first word of the WriteFile, not with this 0.
        ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_WRITE_PORT, PortWrite(0x8300, 0, 1), 0), STATUS_SUCCESS);
        kernel::NTSTATUS status;
        // Eight bytes make four words, low byte first: 1, 0 is the word 1. All four go to the same
        // address, in the order given.
        EXPECT_EQ(WriteBytes(*file_, {1, 0, 2, 0, 3, 0, 4, 0}, &status), 8u);
        EXPECT_EQ(status, STATUS_SUCCESS);
        EXPECT_EQ(unit_->Writes(), (std::vector<testing_support::ScriptedBusUnit::WriteRecord>{
                                       {0x8000, 1}, {0x8000, 2}, {0x8000, 3}, {0x8000, 4}}));
        // Fast writes put strobe and data into 32-bit writes of register 252.
        bool wide = false;
        // One 32-bit write is enough to show the fast path, and a plain write must make none; the
        // words that reach the unit are the same for both.
        for (auto& a : Bed().Board(0).Recorder().Accesses())
            wide |= a.op == 'W' && a.width == 32;
        EXPECT_EQ(wide, fast == 1) << "fast " << fast;
        // The port is free again: a read succeeds at once.
        EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_READ_PORT, PortRead(0x8300), 2), STATUS_SUCCESS);
    }
}

TEST_F(PortRequests, ArmedWriteRefusesAnOddLengthAndAFailedMapping)
{
    Begin(0);
    struct Case {
        std::vector<uint8_t> bytes;
        bool failMapping;
        kernel::NTSTATUS status;
        uint32_t event;
    };
    const Case cases[] = {
        {{1, 0, 2}, false, STATUS_INVALID_PARAMETER, 0xE0070005},
        {{1, 0}, true, kernel::STATUS_UNSUCCESSFUL, 0xE0070004},
    };
    for (const Case& c : cases) {
        const auto before = EventsAfter(0);
        ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_WRITE_PORT, PortWrite(0x8300, 0, 1), 0), STATUS_SUCCESS);
        // Set after the arming request, so that it is the mapping of the write's buffer that fails
        // and not something in the request before it.
        if (c.failMapping)
            kernel::InjectFault(kernel::Fault::BufferMapping, 1);
        kernel::NTSTATUS status;
        EXPECT_EQ(WriteBytes(*file_, c.bytes, &status), 0u);
        EXPECT_EQ(status, c.status);
        const auto events = EventsAfter(before.empty() ? 0 : before.back().record);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, c.event);
        // The arming request is a device control, so the major function shows that the event
        // belongs to the write.
        EXPECT_EQ(events[0].packet[kernel::packet::MajorFunction], kernel::IRP_MJ_WRITE);
        // Nothing may go out before the checks are done: the three bytes of the first case hold
        // one whole word, and even that must not reach the unit.
        EXPECT_TRUE(unit_->Writes().empty());
    }
    // Faults are set through free functions and not through the bed, so they are cleared here to
    // keep them out of later tests.
    kernel::ClearFaults();
}

TEST_F(PortRequests, UnarmedWriteCompletesWithNothingWritten)
{
    Begin(0);
    kernel::NTSTATUS status;
    // Without arming, the write is a success with a count of 0, so a caller learns only from the
    // count that its bytes went nowhere.
    EXPECT_EQ(WriteBytes(*file_, {1, 0, 2, 0}, &status), 0u);
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_TRUE(unit_->Writes().empty());
}

TEST_F(PortRequests, WhileArmedAnotherHandleTimesOutAfterOneSecondAndClosingFreesThePort)
{
    Begin(0);
    auto other = Bed().Open();
    ASSERT_TRUE(other);
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_WRITE_PORT, PortWrite(0x8300, 0, 1), 0), STATUS_SUCCESS);
    // Drops the accesses made while arming, so that the empty list below speaks for the other
    // handle's request alone.
    Bed().Board(0).Recorder().Clear();
    const auto before = EventsAfter(0);
    const uint64_t start = Bed().Clock().Elapsed();
    EXPECT_EQ(Bed().Ioctl(*other, IOCTL_READ_PORT, PortRead(0x8300), 2), kernel::STATUS_IO_TIMEOUT);
    // The clock counts in nanoseconds: the wait must last at least one second and less than 1.1.
    // It is the bed's clock, so the test does not depend on the speed of the machine.
    EXPECT_GE(Bed().Clock().Elapsed() - start, 1'000'000'000u);
    EXPECT_LT(Bed().Clock().Elapsed() - start, 1'100'000'000u);
    // The request that timed out must not have touched the board, where it could disturb the
    // handle that holds the port.
    EXPECT_TRUE(Bed().Board(0).Recorder().Accesses().empty());
    const auto events = EventsAfter(before.empty() ? 0 : before.back().record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 0xE0070043u);
    // Closing the arming handle gives the port back at once.
    ASSERT_EQ(Bed().Kernel().CloseFile(*file_), STATUS_SUCCESS);
    const uint64_t freed = Bed().Clock().Elapsed();
    EXPECT_EQ(Bed().Ioctl(*other, IOCTL_READ_PORT, PortRead(0x8300), 2), STATUS_SUCCESS);
    // Less than one millisecond, so the read cannot have waited for a timeout first.
    EXPECT_LT(Bed().Clock().Elapsed() - freed, 1'000'000u);
}

TEST_F(PortRequests, BusAddressZeroIsRefusedByRetarget)
{
    Begin(0);
    const auto before = EventsAfter(0);
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_READ_PORT, PortRead(0), 2), STATUS_INVALID_PARAMETER);
    const auto events = EventsAfter(before.empty() ? 0 : before.back().record);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 0xE0070043u);
    // A good read after the refused one shows that the refusal did not leave the port held.
    EXPECT_EQ(Bed().Ioctl(*file_, IOCTL_READ_PORT, PortRead(0x8300), 2), STATUS_SUCCESS);
}

TEST_F(DriverTest, PlainModeReachesOnlyPortsOfTheBoardsRange)
{
    // The unit has no bus addresses here, only the offset 0x10 in the board's own I/O range, and
    // the mask 0x01 replaces the bus-interface mask 0.
    auto unit = std::make_shared<testing_support::ScriptedBusUnit>(std::set<uint16_t>{}, std::set<uint16_t>{0x10});
    auto board = MaskBoard(0x01);
    board.config.units = 0x01;
    board.config.extraUnits.push_back(unit);
    Start({board});
    auto file = Bed().Open();
    ASSERT_TRUE(file);
    // The base is known only once the bed has given the board its resources. Requests carry the
    // absolute port, base + 0x10, while the unit sees the offset 0x10.
    const uint16_t base = static_cast<uint16_t>(Bed().Kernel().Bus().Resources(0).io.base);
    unit->QueueRead(0x10, 0x7E57);
    std::vector<uint8_t> answer;
    ASSERT_EQ(Bed().Ioctl(*file, IOCTL_READ_PORT, PortRead(base + 0x10), 2, &answer), STATUS_SUCCESS);
    EXPECT_EQ(answer, Bytes({0x57, 0x7E}));
    ASSERT_EQ(Bed().Ioctl(*file, IOCTL_WRITE_PORT, PortWrite(base + 0x10, 0x4242, 0), 0), STATUS_SUCCESS);
    EXPECT_EQ(unit->Writes(), (std::vector<testing_support::ScriptedBusUnit::WriteRecord>{{0x10, 0x4242}}));
    // The last port below the range, the first one past its 256 ports, and 0x80, which would be
    // inside if it were taken as an offset instead of an absolute port.
    for (uint16_t port : {uint16_t(base - 1), uint16_t(base + 0x100), uint16_t(0x80)}) {
        const auto before = EventsAfter(0);
        EXPECT_EQ(Bed().Ioctl(*file, IOCTL_READ_PORT, PortRead(port), 2), STATUS_INVALID_PARAMETER) << port;
        const auto events = EventsAfter(before.empty() ? 0 : before.back().record);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, 0xE0070005u);
    }
}

}  // namespace
}  // namespace velddrv_test
