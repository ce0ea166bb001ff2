/*
 * Logs each word written at the plain offset and reads back the low byte of the last one, or its
 * complement when that value is set to fail.
 */
#include "platform/kernel/board/models/PzjModel.h"

#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {

std::vector<uint16_t> PzjModel::Writes()
{
    std::lock_guard lock(mutex_);
    return writes_;
}

uint16_t PzjModel::ReadOffset(uint16_t)
{
    std::lock_guard lock(mutex_);
    const uint16_t echo = last_ & 0xFF;
    // With 0x41 set to fail, its echo is 0xBE. The echo is 0 to 255, so -1 matches none.
    return static_cast<int>(echo) == failAt_.load() ? static_cast<uint16_t>(echo ^ 0xFF) : echo;
}

void PzjModel::WriteOffset(uint16_t, uint16_t value)
{
    std::lock_guard lock(mutex_);
    last_ = value;
    writes_.push_back(value);
}

std::unique_ptr<BusUnit> MakePzjModel(const BoardConfig& config)
{
    if (!config.PlainInterface())
        return nullptr;
    return std::make_unique<PzjModel>();
}

}  // namespace kernel::board
