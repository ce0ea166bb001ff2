// HeadModel: the head of a 7000-series machine on the port simulator, for the tests of the
// machine classes. It counts the head's position from the step strobes (every write to 0xA700,
// the engraving board's strobe; on the scanner bit 0 of the writes to 0x5700) in the direction
// of bit 9 of 0x8700 (scanner: bit 0 of 0x5F00), 1 counting up (toward the front), and answers
// the drive-control board's sensor word 0x5300: the left and right sensor (bits 11, 12), the
// left and right limit switch (bits 1, 2) read 0 (active) at their set positions, the light
// barrier (bit 13) 0 (clear) unless interrupted, the ink (bit 4) 0 (enough), the other bits 1. The engraving board's status 0x8300 carries
// the encoder (bit 7) and the pulse generator's lock (bit 6) as functions of the status reads
// and the virtual time. Safe for the threads of one test; the read functions run under the
// simulator's lock and touch only the model's own state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "testing/ports/PortSimulator.h"

namespace testing_support {

class HeadModel {
public:
    enum class Board { kEngraving, kScanner };
    enum class Input { kLeftSensor, kRightSensor, kLeftSwitch, kRightSwitch };
    // (status reads so far, virtual time in nanoseconds) -> the bit's level.
    using BitFunction = std::function<bool(uint64_t reads, uint64_t time)>;

    explicit HeadModel(PortSimulator& sim, Board board = Board::kEngraving);
    ~HeadModel();
    HeadModel(const HeadModel&) = delete;
    HeadModel& operator=(const HeadModel&) = delete;

    int64_t Position() const { return position_.load(); }
    void SetPosition(int64_t position) { position_.store(position); }
    uint64_t Steps() const { return steps_.load(); }

    // A left input is active at and below the position, a right one at and above it; none: the
    // input never becomes active.
    void SetInputAt(Input input, std::optional<int64_t> position);
    void SetLightBarrierInterrupted(bool interrupted) { barrierInterrupted_.store(interrupted); }
    void SetEncoder(BitFunction encoder);
    void SetPll(BitFunction pll);

private:
    void OnStep();
    WORD SensorWord() const;

    PortSimulator& sim_;
    const Board board_;
    std::atomic<int64_t> position_{0};
    std::atomic<uint64_t> steps_{0};
    std::atomic<bool> forward_{false};
    std::atomic<bool> barrierInterrupted_{false};
    mutable std::mutex lock_;
    std::optional<int64_t> inputs_[4];
    BitFunction encoder_;
    BitFunction pll_;
};

}  // namespace testing_support
