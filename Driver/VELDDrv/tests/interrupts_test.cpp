// Interrupts and start failures: the path from a unit's request through the routines of every
// port to one DPC, the named event and the callback; and what a start does when the board lacks
// something.
#include "Driver/VELDDrv/SmartPort.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/Kernel.h"
#include "testing/kernel/Golden.h"
#include "testing/kernel/ScriptedBusUnit.h"

namespace velddrv_test {
namespace {

using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;

// Counts how often the port's notification hook runs. Tests create fresh ports, so the count
// starts at 0 and needs no reset.
class CountingPort : public velddrv::CSmartPort {
public:
    void OnInterruptNotification() override { ++notifications; }
    int notifications = 0;
};

class Interrupts : public DriverTest {
protected:
    // The test keeps its own pointer to the unit so that it can raise the interrupt and read the
    // acknowledgement count later. The resources are read only after the start, since the tests
    // hand them to Initialize for ports of their own.
    void SetUp() override
    {
        unit_ = std::make_shared<testing_support::ScriptedBusUnit>(std::set<uint16_t>{0x8000});
        StartWithUnit(unit_);
        resources_ = Bed().Kernel().Bus().Resources(0);
    }
    std::shared_ptr<testing_support::ScriptedBusUnit> unit_;
    kernel::ResourceList resources_;
};

TEST_F(Interrupts, OneDpcSetsTheEventAndNotifiesEachRegisteredPortOnce)
{
    // The last record number so far marks where the start's events end, so the check below sees
    // just the two entries from a and b. An empty log counts as record 0.
    const auto before = EventsAfter(0);
    kernel::Device owner("TestPort1");
    CountingPort a, b;
    a.SetOwner(&owner);
    b.SetOwner(&owner);
    ASSERT_EQ(a.Initialize(&resources_, &resources_, 0x8000, 1, true, false, true), STATUS_SUCCESS);
    ASSERT_EQ(b.Initialize(&resources_, &resources_, 0x8400, 1, true, false, true), STATUS_SUCCESS);
    // Each connection logs its information event.
    EXPECT_EQ(EventIds(EventsAfter(before.empty() ? 0 : before.back().record)),
              (std::vector<uint32_t>{0x6007004E, 0x6007004E}));
    // Clearing the event first means that a wait which succeeds below can only be due to
    // RaiseInterrupt.
    a.ClearInterruptEvent();
    // Recording begins after both Initialize calls, which keeps their own register accesses out of
    // the expected list.
    Bed().Board(0).Recorder().SetRecording(true);
    unit_->RaiseInterrupt();
    EXPECT_EQ(unit_->Acknowledgements(), 1);
    EXPECT_EQ(a.notifications, 1);
    EXPECT_EQ(b.notifications, 1);
    // A timeout of 0 polls without waiting, so the event must already be set when RaiseInterrupt
    // returns.
    EXPECT_TRUE(a.WaitForInterrupt(kernel::Timeout::RelativeMs(0)));
    EXPECT_TRUE(b.WaitForInterrupt(kernel::Timeout::RelativeMs(0)));  // a notification event: every waiter
    // The first routine saw bit 0 of 250 and acknowledged; the next pass found it clear.
    EXPECT_TRUE(testing_support::MatchesGolden(Bed().Board(0).Recorder().Accesses(),
                                               {"R8 250 = 0x01", "W8 249 = 0x01", "R8 250 = 0x00"}));
}

TEST_F(Interrupts, ADpcWithOtherArgumentsDoesNothing)
{
    CountingPort a;
    ASSERT_EQ(a.Initialize(&resources_, &resources_, 0x8000, 1, true, false, true), STATUS_SUCCESS);
    a.ClearInterruptEvent();
    kernel::NTSTATUS status;
    auto callback = Bed().Kernel().OpenOrCreateCallback("\\callbackVELDDrv1", false, &status);
    ASSERT_TRUE(callback);
    // Calls the callback directly, with no interrupt raised. The second argument is the driver's
    // own constant and the first is 1, so one wrong argument must be enough for the port to
    // neither count a notification nor set the event.
    callback->Notify(reinterpret_cast<void*>(1), reinterpret_cast<void*>(velddrv::kDpcArgument2));
    EXPECT_EQ(a.notifications, 0);
    EXPECT_FALSE(a.WaitForInterrupt(kernel::Timeout::RelativeMs(0)));
    Bed().Kernel().ReleaseObject("\\callbackVELDDrv1");
}

TEST_F(Interrupts, CleanupDisablesTheInterruptThenDisconnects)
{
    CountingPort a;
    ASSERT_EQ(a.Initialize(&resources_, &resources_, 0x8000, 1, true, false, true), STATUS_SUCCESS);
    Bed().Board(0).Recorder().SetRecording(true);
    // The recorded order matters: 0 goes to 249 before 240 is read. Recording starts after
    // Initialize, so the two accesses come from Cleanup alone.
    a.Cleanup();
    EXPECT_TRUE(testing_support::MatchesGolden(Bed().Board(0).Recorder().Accesses(), {"W8 249 = 0x00", "R8 240 = 0x00"}));
    EXPECT_FALSE(a.IsInitialized());
}

// One row of the table below: the faults given to the board and the trace lines its failed start
// must leave.
struct StartFailure {
    const char* name;
    kernel::board::BoardFaults faults;
    std::vector<std::string> traces;  // must appear in this order
};

TEST_F(DriverTest, StartFailuresTable)
{
    kernel::board::BoardFaults stuck;
    stuck.stuckZeros = 0x00000100;
    kernel::board::BoardFaults noMemory;
    noMemory.noMemoryRange = true;
    // Both ranges have to be missing for this failure. With only the memory range gone the port
    // falls back to the io range and the start succeeds, as
    // WithoutMemoryRangeTheSameStartRunsOnTheIoRange shows.
    kernel::board::BoardFaults noRanges;
    noRanges.noMemoryRange = true;
    noRanges.noIoRange = true;
    kernel::board::BoardFaults noIrq;
    noIrq.noInterrupt = true;
    // Closes each row: whatever fails inside the port's Initialize, OnStartDevice then reports the
    // port as not initialized.
    const std::string notInitialized = "VELDDrv: Error VELDDrvDevice::OnStartDevice(): m_IoPortDummy NOT initialized!";
    const StartFailure cases[] = {
        {"stuck bit", stuck,
         {"VELDDrv: Error CSmartPort::Initialize() pcilogio32 card not initialized properly", notInitialized}},
        {"no interrupt", noIrq, {"VELDDrv: Error CSmartPort::Initialize(): Cannot initialize irq", notInitialized}},
        {"no ranges", noRanges,
         {"VELDDrv: Warning CSmartPort::Initialize(): Cannot initialize memory port! Try to map io port",
          "VELDDrv: Error CSmartPort::Initialize(): Cannot initialize io port", notInitialized}},
    };
    for (const StartFailure& c : cases) {
        auto board = MaskBoard(0);
        board.config.faults = c.faults;
        Start({board});
        EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_UNSUCCESSFUL) << c.name;
        auto traces = Bed().Traces();
        // Each search starts at the previous match, which enforces the order while allowing other
        // traces in between. After a match at index 5 the next search covers 5 onwards. On a miss
        // the position stays put, so the rest of the row is still checked.
        size_t at = 0;
        for (const std::string& expected : c.traces) {
            auto it = std::find(traces.begin() + at, traces.end(), expected);
            EXPECT_NE(it, traces.end()) << c.name << ": " << expected;
            at = it == traces.end() ? at : static_cast<size_t>(it - traces.begin());
        }
        const auto events = EventsAfter(0);
        ASSERT_FALSE(events.empty()) << c.name;
        // The failed start must be the last thing logged, and the packet must name PNP as the
        // request that failed.
        EXPECT_EQ(events.back().id, 0xE0070001u) << c.name;
        EXPECT_EQ(events.back().packet[kernel::packet::MajorFunction], kernel::IRP_MJ_PNP) << c.name;
        // The port was cleaned up: no interface to open.
        kernel::NTSTATUS status = STATUS_SUCCESS;
        EXPECT_FALSE(Bed().Open(0, &status)) << c.name;
        // Drops this row's kernel and board before the next row sets up its own.
        bed_.reset();
    }
}

TEST_F(DriverTest, WithoutMemoryRangeTheSameStartRunsOnTheIoRange)
{
    auto board = MaskBoard(0);
    board.config.faults.noMemoryRange = true;
    bed_.reset();
    // Builds the bed by hand so that the recorder is on before Load, which already runs the
    // device's start. The 15 accesses expected below cover that whole start, so recording later
    // would change the count.
    bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector{board});
    Bed().Board(0).Recorder().SetRecording(true);
    ASSERT_EQ(Bed().Load(&DriverEntry), STATUS_SUCCESS);
    EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_SUCCESS);
    const auto traces = Bed().Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(),
                        "VELDDrv: Warning CSmartPort::Initialize(): Cannot initialize memory port! Try to map io port"),
              traces.end());
    EXPECT_EQ(Bed().Board(0).Recorder().Accesses().size(), 15u);
}

TEST_F(DriverTest, AFailedEventCreationFailsTheStartThroughIsInitialized)
{
    bed_.reset();
    bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector{MaskBoard(0)});
    // The base device's semaphore is the first dispatcher object; the port's bus lock the second.
    kernel::InjectFault(kernel::Fault::DispatcherCreation, 2);
    // Load succeeds although the device cannot start; the failure shows in StartStatus. The faults
    // are cleared right after it so that the injected one cannot reach later creations.
    ASSERT_EQ(Bed().Load(&DriverEntry), STATUS_SUCCESS);
    kernel::ClearFaults();
    EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_UNSUCCESSFUL);
    const auto traces = Bed().Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "VELDDrv: Error CSmartPort::Initialize(): No portsynchronisation event"),
              traces.end());
}

}  // namespace
}  // namespace velddrv_test
