// The re-issued axis request, the event log's packet and text, the ring's bound, the trace
// prefix, and the linear interpolation.
#include "Driver/VELDDrv/VELDDrv.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Kernel.h"
#include "testing/kernel/RecordingFilter.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using testing_support::RecordingFilter;

// Follows requests and their traces through the driver from outside. A recording filter placed on
// top of a board's stack sees both the caller's axis request and the internal one the driver sends
// in its place, and answers the internal X request itself, so the bytes that reach the caller show
// the way back. Other tests provoke failures and read the logged packets, the size of the log and
// the trace lines. The interpolation is called directly and needs no test bed.
std::unique_ptr<RecordingFilter> FilterOnTop(testing_support::KernelTestBed& bed, size_t board)
{
    auto filter = std::make_unique<RecordingFilter>();
    filter->SetScript(kernel::IRP_MJ_INTERNAL_DEVICE_CONTROL, IOCTL_SET_AXIS_X_PARAMS, [](kernel::Request& r) {
        codec::EncodeU32(0x00C0FFEE, r.SystemBuffer());
        r.Complete(STATUS_SUCCESS, 4);
        return true;
    });
    filter->InsertAbove(bed.Kernel().StackTop(board));
    return filter;
}

TEST_F(DriverTest, AxisRequestIsReissuedInternallyWithTheSameCodeAndSizes)
{
    StartOne(0);
    // Inserted before the file is opened, so the create request is the first entry and the axis
    // request stands at index 1.
    auto filter = FilterOnTop(Bed(), 0);
    auto file = Bed().Open();
    ASSERT_TRUE(file);
    std::vector<uint8_t> params(2068);
    _AxisParams axis;
    axis.target = 1234;
    codec::Encode(axis, params.data());
    std::vector<uint8_t> answer;
    ASSERT_EQ(Bed().Ioctl(*file, IOCTL_SET_AXIS_X_PARAMS, params, 4, &answer), STATUS_SUCCESS);
    // The filter wrote 0x00C0FFEE into the internal request only, so these bytes prove that its
    // answer was carried back to the caller's request.
    EXPECT_EQ(answer, Bytes({0xEE, 0xFF, 0xC0, 0x00}));
    const auto seen = filter->Requests();
    ASSERT_EQ(seen.size(), 3u);  // create, then the request and its re-issue
    EXPECT_EQ(seen[1].major, kernel::IRP_MJ_DEVICE_CONTROL);
    EXPECT_EQ(seen[2].major, kernel::IRP_MJ_INTERNAL_DEVICE_CONTROL);
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(seen[i].code, IOCTL_SET_AXIS_X_PARAMS);
        EXPECT_EQ(seen[i].inputLength, 2068u);
        EXPECT_EQ(seen[i].outputLength, 4u);
        // The whole input is compared, not just its length, since the re-issue has to carry the
        // same 2068 bytes.
        EXPECT_EQ(seen[i].input, params);
    }
    EXPECT_EQ(Bed().Ioctl(*file, IOCTL_SET_AXIS_X_PARAMS, std::vector<uint8_t>(2067), 4), STATUS_INVALID_PARAMETER);
    Bed().Kernel().StackTop(0);
    filter.reset();
}

TEST_F(DriverTest, WithTwoBoardsTheReissueReachesTheCallersOwnStack)
{
    Start({MaskBoard(0), MaskBoard(0)});
    auto first = FilterOnTop(Bed(), 0);
    auto second = FilterOnTop(Bed(), 1);
    auto file = Bed().Open(0);
    ASSERT_TRUE(file);
    // The filter has no script for the Z code, so here the re-issue is not answered by the filter
    // as the X request is.
    ASSERT_EQ(Bed().Ioctl(*file, IOCTL_SET_AXIS_Z_PARAMS, std::vector<uint8_t>(2068), 4), STATUS_SUCCESS);
    ASSERT_EQ(first->Requests().size(), 3u);
    EXPECT_EQ(first->Requests()[2].major, kernel::IRP_MJ_INTERNAL_DEVICE_CONTROL);
    // Both boards have the same mask, so only the stack tells them apart. A re-issue sent to the
    // wrong board would show up here.
    EXPECT_TRUE(second->Requests().empty());
}

TEST_F(DriverTest, EventPacketMatchesTheLayoutAndTheReaderGetsItsText)
{
    StartOne(0);
    auto file = Bed().Open();
    ASSERT_TRUE(file);
    const auto before = EventsAfter(0);
    // One byte less than the 135 needed, which logs exactly one event.
    ASSERT_EQ(Bed().Ioctl(*file, IOCTL_GET_HARDWARE_INFO, {}, 134), STATUS_INVALID_PARAMETER);
    const auto events = EventsAfter(before.empty() ? 0 : before.back().record);
    ASSERT_EQ(events.size(), 1u);
    const LoggedEvent& e = events[0];
    ASSERT_EQ(e.packet.size(), 152u);
    EXPECT_EQ(e.packet[0], 0x0E);  // major function
    EXPECT_EQ(e.packet[1], 0);     // retry count
    EXPECT_EQ(win32::ReadLittleEndian<uint16_t>(&e.packet[2]), 0);   // dump data size
    EXPECT_EQ(win32::ReadLittleEndian<uint16_t>(&e.packet[4]), 2);   // strings
    EXPECT_EQ(win32::ReadLittleEndian<uint16_t>(&e.packet[6]), 40);  // string offset
    EXPECT_EQ(e.Field32(12), 0xE0070005u);
    EXPECT_EQ(e.Field32(20), 0xC000000Du);
    EXPECT_EQ(e.Field32(28), IOCTL_GET_HARDWARE_INFO);
    std::string file_name, line;
    size_t at = 40;
    // Two strings of 16-bit characters follow each other, each closed by a zero unit; a character
    // ends the loop only when both its bytes are zero. The 17 characters of the file name and
    // their terminator take 36 bytes, so the second string begins at 40 + 36 = 76.
    for (; e.packet[at] || e.packet[at + 1]; at += 2)
        file_name.push_back(static_cast<char>(e.packet[at]));
    for (at += 2; e.packet[at] || e.packet[at + 1]; at += 2)
        line.push_back(static_cast<char>(e.packet[at]));
    EXPECT_EQ(file_name, "VELDDrvDevice.cpp");
    // The line number moves whenever the driver's source is edited, so it is read from the packet
    // and put into the expected text instead of being fixed here.
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(e.device, "VELDDrvDevice1");
    EXPECT_EQ(e.text, "VELDDrvDevice1: (File: VELDDrvDevice.cpp, Line: " + line +
                          ") Error invalid arguments for ioctl call!\r\n");
}

TEST_F(DriverTest, TheRingKeepsItsNewestEntries)
{
    StartOne(0);
    // Lowered so that 150 failures overrun it. Each unknown code logs one event, and the last 100
    // must remain.
    Bed().Kernel().Log().SetCapacity(100);
    auto file = Bed().Open();
    ASSERT_TRUE(file);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(Bed().Ioctl(*file, 0x80002040, {}, 0), STATUS_INVALID_PARAMETER);
    const auto events = EventsAfter(0);
    ASSERT_EQ(events.size(), 100u);
    // 100 entries spanning 99 numbers have no gaps, so the entries that went are the oldest and
    // not some from the middle.
    EXPECT_EQ(events.back().record - events.front().record, 99);
    EXPECT_EQ(events.back().id, 0xE0070002u);
}

TEST_F(DriverTest, EveryTraceLineBeginsWithTheDriversPrefix)
{
    auto board = MaskBoard(0);
    // The missing memory range, the refused port 0 and the empty interpolation table below are
    // there to draw trace lines from different places; their results are not checked.
    board.config.faults.noMemoryRange = true;
    Start({board});
    auto file = Bed().Open();
    ASSERT_TRUE(file);
    Bed().Ioctl(*file, IOCTL_READ_PORT, PortRead(0), 2);
    uint32_t y = 0;
    GetLinearInterpolatedValue(nullptr, nullptr, 0, 0, &y);
    const auto traces = Bed().Traces();
    ASSERT_FALSE(traces.empty());
    for (const std::string& t : traces)
        EXPECT_EQ(t.rfind("VELDDrv: ", 0), 0u) << t;
}

// GVL's table A: x 0 to 3800 in steps of 100.
const uint32_t kTableAy[] = {24,  28,  32,  36,  40,  44,  48,  53,  58,  62,  67,  72,  78,
                             83,  88,  94,  100, 105, 111, 117, 123, 130, 136, 143, 149, 156,
                             163, 170, 177, 184, 191, 198, 206, 213, 221, 229, 236, 244, 252};

TEST(Interpolation, Table)
{
    std::vector<uint32_t> ax;
    // Must give as many points as kTableAy has values, 39, because one count is passed for both
    // arrays.
    for (uint32_t i = 0; i < 39; ++i)
        ax.push_back(i * 100);
    struct Case {
        const char* name;
        std::vector<uint32_t> x, y;
        uint32_t at;
        uint32_t expected;
    };
    const std::vector<uint32_t> ay(std::begin(kTableAy), std::end(kTableAy));
    // 150 lies halfway between 100 and 200, whose values are 28 and 32, hence 30; past the last
    // point the last value 252 stands. The rows where one side falls while the other rises matter
    // because the values are unsigned: 0 - 100 would wrap around. The inverse row swaps the
    // arrays, so 30 leads back to 150.
    const Case cases[] = {
        {"between", ax, ay, 150, 30},
        {"on a point", ax, ay, 100, 28},
        {"beyond: nearest", ax, ay, 5000, 252},
        {"one point", {7}, {99}, 12345, 99},
        {"falling x", {200, 100, 0}, {32, 28, 24}, 150, 30},
        {"y falls as x rises", {0, 100}, {100, 0}, 50, 50},
        {"y rises as x falls", {100, 0}, {0, 100}, 50, 50},
        {"inverse of the table", ay, ax, 30, 150},
    };
    for (const Case& c : cases) {
        uint32_t y = 0;
        ASSERT_EQ(GetLinearInterpolatedValue(c.x.data(), c.y.data(), static_cast<uint32_t>(c.x.size()), c.at, &y),
                  STATUS_SUCCESS)
            << c.name;
        EXPECT_EQ(y, c.expected) << c.name;
    }
    uint32_t y = 0;
    // A count of 0 is refused although both arrays are valid, as there is no point to take a value
    // from.
    EXPECT_EQ(GetLinearInterpolatedValue(ax.data(), ay.data(), 0, 1, &y), STATUS_INVALID_PARAMETER);
}

}  // namespace
}  // namespace velddrv_test
