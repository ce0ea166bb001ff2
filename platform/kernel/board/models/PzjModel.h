// The PZJ interface's model: plain port offset 0 echoes the low byte last written and keeps
// every word written. A fault switch makes the echo wrong for one value.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

class PzjModel : public BusUnit {
public:
    // The echo of `value` reads back with its low byte flipped; -1 switches the fault off.
    void FailEchoAt(int value) { failAt_ = value; }
    std::vector<uint16_t> Writes();

    bool Decodes(uint16_t) const override { return false; }
    uint16_t Read(uint16_t) override { return 0xFFFF; }
    void Write(uint16_t, uint16_t) override {}
    bool DecodesOffset(uint16_t offset) const override { return offset == 0; }
    uint16_t ReadOffset(uint16_t offset) override;
    void WriteOffset(uint16_t offset, uint16_t value) override;

private:
    std::mutex mutex_;
    std::atomic<int> failAt_{-1};
    uint16_t last_ = 0;
    std::vector<uint16_t> writes_;
};

}  // namespace kernel::board
