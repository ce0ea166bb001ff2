/*
 * Simulates two stepped axes behind a small register block. Bus addresses and plain offsets are
 * both turned into one key, and ReadKey and WriteKey do the work under the mutex. A step-word
 * write moves the axes by the direction word stored earlier, so the direction must be written
 * first. Input words are composed afresh at each read from positions, drum phase and test
 * settings.
 */
#include "platform/kernel/board/models/QdxModel.h"

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/board/DrumModel.h"
#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {
namespace {

// Bus address bits 10 to 15 of each register; plain offset = key - 0x10 + 3.
constexpr uint16_t kWrda0 = 0x10, kWrda3 = 0x13, kPlSc = 0x14, kCsetkt = 0x15, kCsedir = 0x17;
// Read and write registers share key values: 0x12 is an analog word when written but clears axis
// X's step counter when read.
constexpr uint16_t kRdan = 0x10, kCntALow = 0x11, kClrA = 0x12, kClrB = 0x13, kRddc = 0x14, kCntAHigh = 0x15,
                   kCntBLow = 0x16, kCntBHigh = 0x17;
constexpr int64_t kSensorInset = 100;

uint16_t KeyOf(uint16_t busAddress) { return static_cast<uint16_t>(busAddress >> 10); }
// Offset 3 gives key 0x10 and offset 10 gives 0x17, the same range that Decodes accepts on the
// bus.
uint16_t KeyOfOffset(uint16_t offset) { return static_cast<uint16_t>(offset - 3 + 0x10); }

}  // namespace

QdxModel::QdxModel(uint32_t axisLength) : length_(axisLength)
{
    position_.fill(axisLength / 2);
}

int64_t QdxModel::Position(int axis)
{
    std::lock_guard lock(mutex_);
    return position_[axis];
}

void QdxModel::SetPosition(int axis, int64_t position)
{
    std::lock_guard lock(mutex_);
    // The value is not limited to the axis length; the next step brings it back into range.
    position_[axis] = position;
}

std::vector<uint64_t> QdxModel::StepTimes(int axis)
{
    std::lock_guard lock(mutex_);
    return stepTimes_[axis];
}

void QdxModel::ClearStepTimes()
{
    std::lock_guard lock(mutex_);
    for (auto& times : stepTimes_)
        times.clear();
}

uint32_t QdxModel::StepCounter(int axis)
{
    std::lock_guard lock(mutex_);
    return counter_[axis];
}

uint16_t QdxModel::LastWrite(uint16_t busAddress)
{
    std::lock_guard lock(mutex_);
    // A lookup with find adds no entry, so asking about an unwritten register leaves the map
    // unchanged.
    auto it = last_.find(KeyOf(busAddress));
    return it == last_.end() ? 0 : it->second;
}

uint32_t QdxModel::WriteCount(uint16_t busAddress)
{
    std::lock_guard lock(mutex_);
    auto it = writes_.find(KeyOf(busAddress));
    return it == writes_.end() ? 0 : it->second;
}

void QdxModel::ForceInputs(uint16_t word1, uint16_t word2)
{
    std::lock_guard lock(mutex_);
    forced1_ = word1;
    forced2_ = word2;
}

void QdxModel::SetReference(bool present)
{
    std::lock_guard lock(mutex_);
    reference_ = present;
}

void QdxModel::SetNtc(bool fault)
{
    std::lock_guard lock(mutex_);
    ntc_ = fault;
}

void QdxModel::SetStepHook(std::function<void(int axis, uint32_t steps)> hook)
{
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

bool QdxModel::Decodes(uint16_t busAddress) const
{
    const uint16_t key = KeyOf(busAddress);
    return key >= 0x10 && key <= 0x17;
}

uint16_t QdxModel::Read(uint16_t busAddress) { return ReadKey(KeyOf(busAddress)); }
void QdxModel::Write(uint16_t busAddress, uint16_t value) { WriteKey(KeyOf(busAddress), value); }
uint16_t QdxModel::ReadOffset(uint16_t offset) { return ReadKey(KeyOfOffset(offset)); }
void QdxModel::WriteOffset(uint16_t offset, uint16_t value) { WriteKey(KeyOfOffset(offset), value); }

// Forced bits are the starting value and the rest is only added by OR, so forcing can set a bit
// but cannot clear one.
uint16_t QdxModel::Word1() const
{
    uint16_t word = forced1_;
    if (reference_)
        word |= 1u << 14;
    if (ntc_)
        word |= 1u << 15;
    if (UnitHost* host = Host()) {
        DrumModel& drum = host->Drum();
        // A drum at rest gives no impulse, even if it stopped within the first thousandth of its
        // turn.
        if (drum.Rpm() != 0 && drum.PhaseMillionths() < 1000)
            word |= 1u << 12;
    }
    return word;
}

// Switch and sensor overlap at an end: with a length of 100,000, axis X at 99,900 sets bit 12
// alone, and at 100,000 bits 2 and 12, which is 0x1004.
uint16_t QdxModel::Word2() const
{
    uint16_t word = forced2_;
    const int64_t end = length_;
    // Per axis: switch left, switch right, sensor left, sensor right.
    constexpr uint16_t bits[2][4] = {{1u << 1, 1u << 2, 1u << 11, 1u << 12}, {1u << 3, 1u << 4, 1u << 13, 1u << 14}};
    for (int axis = 0; axis < 2; ++axis) {
        const int64_t p = position_[axis];
        if (p <= 0)
            word |= bits[axis][0];
        if (p >= end)
            word |= bits[axis][1];
        if (p <= kSensorInset)
            word |= bits[axis][2];
        if (p >= end - kSensorInset)
            word |= bits[axis][3];
    }
    return word;
}

uint16_t QdxModel::ReadKey(uint16_t key)
{
    std::lock_guard lock(mutex_);
    switch (key) {
    case kRdan: return Word1();
    case kRddc: return Word2();
    // The read itself is the clear command, and the 0 it returns is not the old count.
    case kClrA: counter_[0] = 0; return 0;
    case kClrB: counter_[1] = 0; return 0;
    case kCntALow: return static_cast<uint16_t>(counter_[0]);
    case kCntAHigh: return static_cast<uint16_t>(counter_[0] >> 16);
    case kCntBLow: return static_cast<uint16_t>(counter_[1]);
    case kCntBHigh: return static_cast<uint16_t>(counter_[1] >> 16);
    default: return 0xFFFF;
    }
}

// A step against an end is still counted and timed although the position stays put, so the counter
// can run ahead of the distance moved.
void QdxModel::Step(int axis, bool up)
{
    int64_t& p = position_[axis];
    p += up ? 1 : -1;
    if (p < 0)
        p = 0;
    if (p > static_cast<int64_t>(length_))
        p = length_;
    ++counter_[axis];
    stepTimes_[axis].push_back(NowNanoseconds());
}

void QdxModel::WriteKey(uint16_t key, uint16_t value)
{
    std::function<void(int, uint32_t)> hook;
    std::array<uint32_t, 2> counts{};
    bool stepped[2] = {false, false};
    {
        std::lock_guard lock(mutex_);
        // A write to another key, such as 0x16, leaves no trace in LastWrite or WriteCount.
        if (!(key >= kWrda0 && key <= kWrda3) && key != kPlSc && key != kCsetkt && key != kCsedir)
            return;
        last_[key] = value;
        ++writes_[key];
        if (key != kCsetkt)
            return;
        // Until a direction has been written it counts as 0, which steps both axes down.
        const uint16_t direction = last_.count(kCsedir) ? last_[kCsedir] : 0;
        // Both bits are looked at in one write, so 0x11 steps X and Z together.
        stepped[0] = (value & 0x01) != 0;
        stepped[1] = (value & 0x10) != 0;
        if (stepped[0])
            Step(0, (direction & 0x01) != 0);
        if (stepped[1])
            Step(1, (direction & 0x10) != 0);
        // The hook and the counts are copied under the lock and used after its release. A hook may
        // thus call the model's own methods, which would deadlock on this mutex if it were still
        // held.
        hook = hook_;
        // The counts are the sizes of the step time lists, so ClearStepTimes restarts them while
        // the step counter runs on.
        counts = {static_cast<uint32_t>(stepTimes_[0].size()), static_cast<uint32_t>(stepTimes_[1].size())};
    }
    for (int axis = 0; axis < 2; ++axis)
        if (stepped[axis] && hook)
            hook(axis, counts[axis]);
}

std::unique_ptr<BusUnit> MakeQdxModel(const BoardConfig& config)
{
    // The unit is built only when its bit is set in the configuration; otherwise the caller gets
    // null.
    if ((config.units & 0x04u) == 0)
        return nullptr;
    return std::make_unique<QdxModel>(config.Value("QdxAxisLength", 100000));
}

}  // namespace kernel::board
