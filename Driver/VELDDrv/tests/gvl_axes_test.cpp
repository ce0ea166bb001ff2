// The GVL unit's axes on the controller model: profile upload, the move through the base device's
// internal re-issue with its start detection, polls, stop and final command, the limits that a
// filter above the stack adds to the internal status, the reference run with its back-off, a stop
// from another thread and the move timer of each axis.
#include <algorithm>
#include <atomic>
#include <thread>

#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/board/models/GvlModel.h"
#include "testing/kernel/RecordingFilter.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::board::GvlModel;
using kernel::STATUS_INVALID_PARAMETER;
using kernel::STATUS_SUCCESS;
using kernel::STATUS_UNSUCCESSFUL;
using testing_support::RecordingFilter;

std::string Hp(const char* letters, uint32_t v)
{
    return std::string(letters) + std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                                              static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::vector<uint8_t> AxisRecord(uint32_t target, uint32_t direction = 1, bool reference = false, bool stop = false,
                                uint32_t rampLength = 0)
{
    alignas(4) _AxisParams p;
    p.target = target;
    p.direction = direction;
    p.referenceRun = reference ? 1 : 0;
    p.stop = stop ? 1 : 0;
    p.rampLength = rampLength;
    for (uint32_t i = 0; i < 1024; ++i)
        p.ramp[i] = static_cast<uint16_t>(1000 + i);
    std::vector<uint8_t> b(2068);
    codec::Encode(p, b.data());
    return b;
}

// A thread that takes part in the virtual clock from before this returns, so that time waits for
// it as soon as it runs.
template <class F>
std::thread Participant(F f)
{
    std::atomic<bool> in{false};
    std::thread t([&in, f] {
        kernel::ParticipantScope participant;
        in = true;
        f();
    });
    while (!in)
        std::this_thread::yield();
    return t;
}

class GvlAxesTest : public DriverTest {
protected:
    void SetUp() override
    {
        model_ = std::make_shared<GvlModel>();
        auto board = MaskBoard(0);
        board.key["DeviceMask"] = DeviceMask_GVL;
        board.config.extraUnits.push_back(model_);
        Start({board});
        filter_ = std::make_unique<RecordingFilter>();
        for (uint32_t code : {IOCTL_GET_AXIS_X_STATUS, IOCTL_GET_AXIS_Z_STATUS}) {
            const int axis = code == IOCTL_GET_AXIS_X_STATUS ? 0 : 1;
            // The drive unit's part of the status: the limit flags go into the buffer, and the
            // request goes on to the GVL unit for position and moving flag.
            filter_->SetScript(kernel::IRP_MJ_INTERNAL_DEVICE_CONTROL, code, [this, axis](kernel::Request& r) {
                ++statusReads_[axis];
                if (r.OutputLength() >= 8 && limits_)
                    for (int k = 0; k < 4; ++k)
                        r.SystemBuffer()[4 + k] = limits_(axis, k) ? 1 : 0;
                return false;
            });
        }
        filter_->InsertAbove(Bed().Kernel().StackTop(0));
        file_ = Bed().Open();
        ASSERT_TRUE(file_);
    }
    void TearDown() override
    {
        // The filter leaves the stack before the stack goes.
        file_.reset();
        filter_.reset();
        bed_.reset();
    }
    kernel::NTSTATUS Axis(uint32_t code, const std::vector<uint8_t>& record, std::vector<uint8_t>* answer = nullptr)
    {
        return Bed().Ioctl(*file_, code, record, 4, answer);
    }
    int64_t LastRecord()
    {
        const auto events = EventsAfter(0);
        return events.empty() ? 0 : events.back().record;
    }
    std::vector<std::string> Commands(char axisLetter)
    {
        std::vector<std::string> out;
        for (const auto& c : model_->Commands())
            if (c[0] == axisLetter || (axisLetter == 'X' && c.substr(0, 2) == "Hp") ||
                (axisLetter == 'Z' && c.substr(0, 2) == "Ro"))
                out.push_back(c);
        return out;
    }
    void Pass(int64_t ms) { kernel::DelayExecution(kernel::Timeout::RelativeMs(ms)); }

    std::shared_ptr<GvlModel> model_;
    std::unique_ptr<RecordingFilter> filter_;
    std::shared_ptr<kernel::FileObject> file_;
    std::function<bool(int axis, int flag)> limits_;
    std::atomic<int> statusReads_[2] = {0, 0};
};

TEST_F(GvlAxesTest, ProfileUpload)
{
    struct Case {
        uint32_t n;
        kernel::NTSTATUS status;
        size_t commands;
    };
    const Case cases[] = {{1024, STATUS_SUCCESS, 1025}, {1, STATUS_SUCCESS, 2}, {0, STATUS_SUCCESS, 0},
                          {1025, STATUS_INVALID_PARAMETER, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        model_->ClearLogs();
        EXPECT_EQ(Axis(IOCTL_SET_AXIS_Z_PARAMS, AxisRecord(0, 1, false, false, c.n)), c.status);
        std::vector<std::string> profile;
        for (const auto& cmd : model_->Commands())
            if (cmd.substr(0, 2) == "Zr" || cmd.substr(0, 2) == "Zs")
                profile.push_back(cmd);
        ASSERT_EQ(profile.size(), c.commands);
        if (c.status != STATUS_SUCCESS) {
            EXPECT_TRUE(model_->Commands().empty());
        }
        if (c.commands == 0)
            continue;
        EXPECT_EQ(profile[0], std::string("Zr") + char(c.n >> 8) + char(c.n & 0xFF));
        EXPECT_EQ(profile[1], std::string("Zs") + std::string(2, '\0') + char(1000 >> 8) + char(1000 & 0xFF));
        const auto loaded = model_->Profile(1);
        ASSERT_EQ(loaded.size(), c.n);
        EXPECT_EQ(loaded.back(), 1000 + c.n - 1);
    }
    // A stop record sends no profile.
    model_->ClearLogs();
    EXPECT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(0, 1, false, true, 10)), STATUS_SUCCESS);
    EXPECT_TRUE(model_->Commands().empty());
}

TEST_F(GvlAxesTest, MoveRunsToItsTargetAndAnswersTheRest)
{
    model_->SetAxisSpeed(10'000);
    std::vector<uint8_t> answer;
    const uint64_t start = kernel::NowNanoseconds();
    ASSERT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(5000), &answer), STATUS_SUCCESS);
    EXPECT_GE(kernel::NowNanoseconds() - start, 500'000'000u);
    EXPECT_EQ(answer, Bytes({0, 0, 0, 0}));  // 5000 - 5000
    EXPECT_EQ(model_->Position(0), 5000);
    auto c = Commands('X');
    ASSERT_GE(c.size(), 7u);
    // The internal status read before the move asks "Xm" as well.
    EXPECT_EQ(c[0], "Xm");
    c.erase(c.begin());
    const auto times = model_->CommandTimes();
    EXPECT_EQ(c[0], "Xm");
    EXPECT_EQ(c[1], Hp("Hp", 5000));
    EXPECT_EQ(c.back(), Hp("Hp", 0));
    const auto stop = std::find(c.begin(), c.end(), "Xt");
    ASSERT_NE(stop, c.end());
    for (auto it = c.begin() + 2; it != c.end() - 1; ++it)
        if (it != stop) {
            EXPECT_EQ(*it, "Xm");
        }
    // Polls are 250 ms apart: the half second takes two or three of them.
    EXPECT_GE(times.back() - times[2], 500'000'000u);
    EXPECT_LT(times.back() - times[2], 1'000'000'000u);
    EXPECT_TRUE(Bed().Deadlocks().empty());
    EXPECT_TRUE(Commands('Z').empty());
}

TEST_F(GvlAxesTest, ReferenceRunSendsAllOnes)
{
    model_->SetReferenceTravel(1000);
    std::vector<uint8_t> answer;
    ASSERT_EQ(Axis(IOCTL_SET_AXIS_Z_PARAMS, AxisRecord(7, 0, true), &answer), STATUS_SUCCESS);
    const auto c = Commands('Z');
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[2], Hp("Ro", 0xFFFFFFFFu));
    // No limit was reached: no back-off, and the answer is 7 - (-1000).
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(answer.data()), 1007u);
}

TEST_F(GvlAxesTest, LimitsStopOrRefuseAMove)
{
    // A limit already set: no move command at all.
    limits_ = [](int, int flag) { return flag == 2; };
    int64_t before = LastRecord();
    EXPECT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(5000)), STATUS_UNSUCCESSFUL);
    for (const auto& c : model_->Commands())
        EXPECT_NE(c.substr(0, 2), "Hp");
    auto ids = EventIds(EventsAfter(before));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE0070008u), ids.end());

    // A limit that comes during the move: the axis is stopped and the move fails.
    model_->ClearLogs();
    limits_ = [this](int, int flag) { return flag == 3 && model_->Position(0) > 2000; };
    before = LastRecord();
    EXPECT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(100'000)), STATUS_UNSUCCESSFUL);
    const auto c = Commands('X');
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[2], Hp("Hp", 100'000));
    EXPECT_NE(std::find(c.begin(), c.end(), "Xt"), c.end());
    EXPECT_FALSE(model_->Moving(0));
    ids = EventIds(EventsAfter(before));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE0070007u), ids.end());

    // A limit of the other side met by a reference run is seen by the last status read: the
    // run fails with the limit's event instead of succeeding without an answer.
    model_->ClearLogs();
    model_->SetReferenceTravel(1000);
    limits_ = [this](int, int flag) { return flag == 3 && !model_->Moving(0) && model_->Position(0) != 0; };
    before = LastRecord();
    std::vector<uint8_t> answer;
    EXPECT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(10, 0, true), &answer), STATUS_UNSUCCESSFUL);
    EXPECT_TRUE(answer.empty());
    ids = EventIds(EventsAfter(before));
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], 0xE0070008u);
    EXPECT_NE(Commands('X').back(), Hp("Hp", 0));
}

TEST_F(GvlAxesTest, MovingAxisAtTheStartIsRefused)
{
    model_->SetAxisSpeed(1);
    // Start a slow move by hand, then ask for another.
    ASSERT_EQ(Bed().Ioctl(*file_, IOCTL_TRANSMIT_COMMAND, {'H', 'p', 0, 0, 0x10, 0}, 0), STATUS_SUCCESS);
    const int64_t before = LastRecord();
    EXPECT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(5)), STATUS_UNSUCCESSFUL);
    const auto ids = EventIds(EventsAfter(before));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 0xE0070006u), ids.end());
}

TEST_F(GvlAxesTest, ReferenceRunIntoItsLimitBacksOff)
{
    model_->SetReferenceTravel(1000);
    std::atomic<bool> backOff{false};
    std::vector<uint8_t> backOffRecord;
    filter_->SetScript(kernel::IRP_MJ_DEVICE_CONTROL, IOCTL_SET_AXIS_X_PARAMS, [&](kernel::Request& r) {
        if (r.OriginalInput()[11] != 0) {
            backOffRecord.assign(r.OriginalInput(), r.OriginalInput() + r.InputLength());
            backOff = true;
        }
        return false;
    });
    // The left sensor is reached near the end of the reference travel and left by the back-off.
    limits_ = [&](int axis, int flag) { return axis == 0 && flag == 2 && !backOff && model_->Position(0) <= -500; };
    std::vector<uint8_t> answer;
    ASSERT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(42, 0, true), &answer), STATUS_SUCCESS);
    ASSERT_TRUE(backOff);
    alignas(4) _AxisParams p;
    codec::Decode(backOffRecord.data(), p);
    EXPECT_EQ(p.target, 42u);
    EXPECT_EQ(p.direction, 1u);
    EXPECT_EQ(p.referenceRun, 1);
    EXPECT_EQ(p.singleStep, 1);
    EXPECT_EQ(p.fast, 1);
    EXPECT_EQ(p.rampLength, 0u);
    const auto c = Commands('X');
    EXPECT_EQ(std::count(c.begin(), c.end(), Hp("Hp", 0xFFFFFFFFu)), 2);
    EXPECT_EQ(std::count(c.begin(), c.end(), Hp("Hp", 0)), 2);  // the back-off's end and the run's
    EXPECT_TRUE(Bed().Deadlocks().empty());

    // Already at the limit: no move, straight to the back-off.
    model_->ClearLogs();
    backOff = false;
    limits_ = [&](int, int flag) { return flag == 2 && !backOff; };
    ASSERT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(42, 0, true)), STATUS_SUCCESS);
    EXPECT_TRUE(backOff);
    const auto again = Commands('X');
    EXPECT_EQ(std::count(again.begin(), again.end(), Hp("Hp", 0xFFFFFFFFu)), 1);  // the back-off's only
}

TEST_F(GvlAxesTest, StopFromAnotherThreadEndsTheMove)
{
    model_->SetAxisSpeed(1000);
    std::atomic<kernel::NTSTATUS> moved{kernel::STATUS_PENDING};
    std::vector<uint8_t> answer;
    std::thread mover = Participant([&] { moved = Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(1'000'000), &answer); });
    for (int i = 0; i < 100 && !model_->Moving(0); ++i)
        Pass(100);
    EXPECT_TRUE(model_->Moving(0));
    Pass(2000);
    EXPECT_EQ(Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(0, 1, false, true)), STATUS_SUCCESS);
    // The stop returns once the move has ended: the axis is stopped and its move closed (the
    // mover's request may still be on its way back up).
    EXPECT_FALSE(model_->Moving(0));
    const auto c = Commands('X');
    EXPECT_NE(std::find(c.begin(), c.end(), "Xt"), c.end());
    EXPECT_EQ(c.back(), Hp("Hp", 0));
    for (int i = 0; i < 100 && moved.load() == kernel::STATUS_PENDING; ++i)
        Pass(100);
    mover.join();
    EXPECT_EQ(moved.load(), STATUS_SUCCESS);
    const int32_t reached = model_->Position(0);
    EXPECT_GT(reached, 1000);
    EXPECT_LT(reached, 10'000);
    EXPECT_EQ(win32::ReadLittleEndian<uint32_t>(answer.data()), 1'000'000u - static_cast<uint32_t>(reached));

    // A stop while nothing moves returns at once.
    const uint64_t at = kernel::NowNanoseconds();
    EXPECT_EQ(Axis(IOCTL_SET_AXIS_Z_PARAMS, AxisRecord(0, 1, false, true)), STATUS_SUCCESS);
    EXPECT_LT(kernel::NowNanoseconds() - at, 100'000'000u);
}

TEST_F(GvlAxesTest, EachAxisHasItsOwnMoveTimeout)
{
    GvlModel::Faults faults;
    faults.axisNeverStops = true;
    model_->SetFaults(faults);
    std::atomic<kernel::NTSTATUS> x{kernel::STATUS_PENDING}, z{kernel::STATUS_PENDING};
    const int64_t before = LastRecord();
    std::thread xMover = Participant([&] { x = Axis(IOCTL_SET_AXIS_X_PARAMS, AxisRecord(50)); });
    for (int i = 0; i < 100 && !model_->Moving(0); ++i)
        Pass(100);
    Pass(300'000);
    std::thread zMover = Participant([&] { z = Axis(IOCTL_SET_AXIS_Z_PARAMS, AxisRecord(50)); });
    for (int i = 0; i < 100 && (x.load() == kernel::STATUS_PENDING || z.load() == kernel::STATUS_PENDING); ++i)
        Pass(60'000);
    xMover.join();
    zMover.join();
    EXPECT_EQ(x.load(), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(z.load(), STATUS_UNSUCCESSFUL);
    const auto commands = model_->Commands();
    const auto times = model_->CommandTimes();
    auto timeOf = [&](const std::string& c) -> uint64_t {
        const auto it = std::find(commands.begin(), commands.end(), c);
        return it == commands.end() ? 0 : times[static_cast<size_t>(it - commands.begin())];
    };
    // Each stop comes 600 s after its own axis started, whatever the other axis did meanwhile.
    const uint64_t xRun = (timeOf("Xt") - timeOf(Hp("Hp", 50))) / 1'000'000'000u;
    const uint64_t zRun = (timeOf("Zt") - timeOf(Hp("Ro", 50))) / 1'000'000'000u;
    EXPECT_EQ(xRun, 600u);
    EXPECT_EQ(zRun, 600u);
    EXPECT_GE((timeOf(Hp("Ro", 50)) - timeOf(Hp("Hp", 50))) / 1'000'000'000u, 299u);
    const auto ids = EventIds(EventsAfter(before));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0xE0070007u), 2);
}

}  // namespace
}  // namespace velddrv_test
