// The pulse generator's model: a register select at bus address 0x0300 (plain offset 1) and the
// data of the selected register at 0x0700 (offset 2). It keeps every (select, data) pair written,
// in order, for a test to read; reads of the strobe answer 0.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

class IpgModel : public BusUnit {
public:
    using Pair = std::pair<uint16_t, uint16_t>;  // (select, data)
    std::vector<Pair> Writes();
    void ClearWrites();

    bool Decodes(uint16_t busAddress) const override;
    uint16_t Read(uint16_t busAddress) override;
    void Write(uint16_t busAddress, uint16_t value) override;
    bool DecodesOffset(uint16_t offset) const override { return offset == 1 || offset == 2; }
    uint16_t ReadOffset(uint16_t) override { return 0; }
    void WriteOffset(uint16_t offset, uint16_t value) override;

private:
    void Store(bool select, uint16_t value);
    std::mutex mutex_;
    uint16_t select_ = 0;
    std::vector<Pair> writes_;
};

}  // namespace kernel::board
