/*
 * Records register writes as pairs: a select write is only remembered, and each data write is
 * logged with the select in force. Bus and plain-offset accesses both end in Store, so they share
 * one select and one log.
 */
#include "platform/kernel/board/models/IpgModel.h"

#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {
namespace {

// Dropping the low ten bits gives keys 0 and 1, so 0x0000 to 0x03FF all select and 0x0400 to
// 0x07FF all carry data.
constexpr uint16_t kSelectKey = 0x0300 >> 10;
constexpr uint16_t kDataKey = 0x0700 >> 10;

}  // namespace

std::vector<IpgModel::Pair> IpgModel::Writes()
{
    std::lock_guard lock(mutex_);
    return writes_;
}

void IpgModel::ClearWrites()
{
    std::lock_guard lock(mutex_);
    writes_.clear();
}

bool IpgModel::Decodes(uint16_t busAddress) const
{
    const uint16_t key = busAddress >> 10;
    return key == kSelectKey || key == kDataKey;
}

uint16_t IpgModel::Read(uint16_t) { return 0; }

void IpgModel::Write(uint16_t busAddress, uint16_t value) { Store((busAddress >> 10) == kSelectKey, value); }

void IpgModel::WriteOffset(uint16_t offset, uint16_t value) { Store(offset == 1, value); }

void IpgModel::Store(bool select, uint16_t value)
{
    std::lock_guard lock(mutex_);
    if (select)
        select_ = value;
    else
        writes_.emplace_back(select_, value);
}

std::unique_ptr<BusUnit> MakeIpgModel(const BoardConfig& config)
{
    if ((config.units & 0x02u) == 0)
        return nullptr;
    return std::make_unique<IpgModel>();
}

}  // namespace kernel::board
