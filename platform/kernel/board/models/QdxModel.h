// The drive-control unit's model: analog words 0 to 3, digital word A, step word B and direction
// word C (bus addresses 0x4300 to 0x5F00, plain offsets 3 to 10), and two axes X and Z of
// `QdxAxisLength` steps (board value, default 100,000), each starting in its middle. Every write
// to the step word with bit 0 (bit 4) set moves axis X (Z) one step in the direction of word C
// bit 0 (bit 4), 1 counting up, and is counted by the axis' step counter (read in two words,
// cleared by a read of its clear register). The switches read 1 at an axis' ends, the sensors
// within 100 steps of them. Input word 1 carries the drum's sync impulse (bit 12, during the
// first thousandth of each revolution), the 10 V reference (bit 14, present by default) and the
// NTC fault (bit 15, clear by default). Tests may force input bits on, and read what was
// written and when each step came on the project clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

class QdxModel : public BusUnit {
public:
    explicit QdxModel(uint32_t axisLength = 100000);

    uint32_t AxisLength() const { return length_; }
    int64_t Position(int axis);
    void SetPosition(int axis, int64_t position);
    // Project-clock nanoseconds of each step of the axis, in order.
    std::vector<uint64_t> StepTimes(int axis);
    void ClearStepTimes();
    uint32_t StepCounter(int axis);
    // The last word written at the bus address (0 before any write), and how many writes came.
    uint16_t LastWrite(uint16_t busAddress);
    uint32_t WriteCount(uint16_t busAddress);
    // Bits read as 1 whatever the axes and the drum give.
    void ForceInputs(uint16_t word1, uint16_t word2);
    void SetReference(bool present);
    void SetNtc(bool fault);
    // Called on the stepping thread after each step, outside the model's lock, with the axis and
    // its step count so far (a test's action in the middle of a move).
    void SetStepHook(std::function<void(int axis, uint32_t steps)> hook);

    bool Decodes(uint16_t busAddress) const override;
    uint16_t Read(uint16_t busAddress) override;
    void Write(uint16_t busAddress, uint16_t value) override;
    bool DecodesOffset(uint16_t offset) const override { return offset >= 3 && offset <= 10; }
    uint16_t ReadOffset(uint16_t offset) override;
    void WriteOffset(uint16_t offset, uint16_t value) override;

private:
    uint16_t ReadKey(uint16_t key);
    void WriteKey(uint16_t key, uint16_t value);
    uint16_t Word1() const;
    uint16_t Word2() const;
    void Step(int axis, bool up);
    std::function<void(int, uint32_t)> hook_;

    std::mutex mutex_;
    uint32_t length_;
    std::array<int64_t, 2> position_{};
    std::array<uint32_t, 2> counter_{};
    std::array<std::vector<uint64_t>, 2> stepTimes_;
    std::map<uint16_t, uint16_t> last_;
    std::map<uint16_t, uint32_t> writes_;
    uint16_t forced1_ = 0, forced2_ = 0;
    bool reference_ = true;
    bool ntc_ = false;
};

}  // namespace kernel::board
