/*
 * Compares each write to the output port with the one before to find the step edges, and moves two
 * signed positions from which the sensor bits are computed at read time. The step lists are a
 * record only: setting a position adds nothing to them, and clearing them moves nothing.
 */
#include "testing/ports/OpticsModel.h"

namespace testing_support {

OpticsModel::OpticsModel(PortSimulator& sim) : sim_(sim)
{
    sim_.SetWriteObserver(0xAB00, [this](WORD value, uint64_t time) { OnOutputs(value, time); });
    sim_.SetReadFunction(0x8700, [this](uint64_t, uint64_t) {
        std::lock_guard<std::mutex> guard(lock_);
        WORD inputs = 0xFFFF;
        if (lens_ <= 0)
            inputs = static_cast<WORD>(inputs & ~0x0001);
        if (optic_ <= 0)
            inputs = static_cast<WORD>(inputs & ~0x0008);
        return inputs;
    });
}

OpticsModel::~OpticsModel()
{
    sim_.SetWriteObserver(0xAB00, nullptr);
    sim_.SetReadFunction(0x8700, nullptr);
}

void OpticsModel::OnOutputs(WORD value, uint64_t time)
{
    std::lock_guard<std::mutex> guard(lock_);
    const int direction = (value & 0x04) != 0 ? 1 : -1;
    // Each write with bit 1 low renews the time, so a step carries that of the last low write.
    // From outputs_ at 0, writes of 0x04 and 0x06 make one step forward.
    if ((value & 0x02) == 0)
        lowTime_ = time;
    else if ((outputs_ & 0x02) == 0) {
        lens_ += direction;
        lensSteps_.push_back({direction, lowTime_, time});
    }
    // Both edges count: 0x04 to 0x0C is +1, then 0x0C to 0x00 is -1, the direction coming from the
    // new value.
    if (((outputs_ ^ value) & 0x08) != 0) {
        optic_ += direction;
        opticSteps_.emplace_back(direction, time);
    }
    // Stored last, since both comparisons above need the previous write.
    outputs_ = value;
}

void OpticsModel::SetLens(long steps)
{
    std::lock_guard<std::mutex> guard(lock_);
    lens_ = steps;
}

void OpticsModel::SetOptic(long halfSteps)
{
    std::lock_guard<std::mutex> guard(lock_);
    optic_ = halfSteps;
}

long OpticsModel::Lens() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return lens_;
}

long OpticsModel::Optic() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return optic_;
}

std::vector<OpticsModel::LensStep> OpticsModel::LensSteps() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return lensSteps_;
}

std::vector<std::pair<int, uint64_t>> OpticsModel::OpticHalfSteps() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return opticSteps_;
}

void OpticsModel::ClearSteps()
{
    std::lock_guard<std::mutex> guard(lock_);
    lensSteps_.clear();
    opticSteps_.clear();
}

}  // namespace testing_support
