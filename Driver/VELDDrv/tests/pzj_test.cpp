// The PZJ interface check at start: the loopback of 0 to 255, the closing 0, and a failing
// interface that fails the start while the devices below still start.
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Faults.h"
#include "platform/kernel/board/models/PzjModel.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;

class Pzj : public DriverTest {
protected:
    void TearDown() override { kernel::ClearFaults(); }
    void StartWith(int failAt)
    {
        model_->FailEchoAt(failAt);
        auto board = MaskBoard(DeviceMask_PZJ);
        board.config.units = DeviceMask_PZJ;
        board.config.extraUnits.push_back(model_);
        Start({board});
    }
    std::shared_ptr<kernel::board::PzjModel> model_ = std::make_shared<kernel::board::PzjModel>();
};

TEST_F(Pzj, GoodInterfacePassesEveryValueThenGetsZero)
{
    StartWith(-1);
    EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_SUCCESS);
    std::vector<uint16_t> expected;
    for (uint16_t v = 0; v <= 255; ++v)
        expected.push_back(v);
    expected.push_back(0);
    EXPECT_EQ(model_->Writes(), expected);
    const auto ids = EventIds(EventsAfter(0));
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 0xE0070027u), ids.end());
}

TEST_F(Pzj, InterfaceFailingAtOneValueFailsTheStartButTheBaseStillStarts)
{
    const struct {
        int failAt;
    } cases[] = {{255}, {0}, {128}};
    for (const auto& c : cases) {
        model_ = std::make_shared<kernel::board::PzjModel>();
        StartWith(c.failAt);
        EXPECT_EQ(Bed().Kernel().StartStatus(0), STATUS_UNSUCCESSFUL) << c.failAt;
        // The test stops at the first mismatch and writes no closing 0.
        EXPECT_EQ(model_->Writes().size(), static_cast<size_t>(c.failAt) + 1) << c.failAt;
        const auto ids = EventIds(EventsAfter(0));
        EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE0070027u), ids.end()) << c.failAt;
        // The base device below started: the board's interface is on and a file opens.
        EXPECT_TRUE(Bed().Open()) << c.failAt;
    }
}

TEST_F(Pzj, UnmappableRangeIsTracedAndWritesNothing)
{
    kernel::InjectFault(kernel::Fault::RangeMapping, 1);  // the first mapping is this device's
    StartWith(-1);
    EXPECT_FALSE(kernel::NT_SUCCESS(Bed().Kernel().StartStatus(0)));
    EXPECT_TRUE(model_->Writes().empty());
    const auto traces = Bed().Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(),
                        "VELDDrv: Error VELDDrvDevice_PZJ::OnStartDevice(): m_IoPort_W_HELPER NOT initialized!"),
              traces.end());
    const auto ids = EventIds(EventsAfter(0));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE0070001u), ids.end());
}

}  // namespace
}  // namespace velddrv_test
