// MemoryBoardModel: the multi-beam memory board for tests on the port simulator. The status
// (0xA700) shows the reset flag, the accessible bank, the trigger-accepted flags, the PLL and
// the jumper ID; the bank switches a set time after each trigger command (5, 10, 12, 13
// written to 0xAF00), or never when the test says so. The zero-pulse counter is read at 0xAF00
// (bits 8..10). The model keeps the commands and the block words written (0xA300). Safe for
// the threads of one test.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "testing/ports/PortSimulator.h"

namespace testing_support {

class MemoryBoardModel {
public:
    explicit MemoryBoardModel(PortSimulator& sim);
    ~MemoryBoardModel();
    MemoryBoardModel(const MemoryBoardModel&) = delete;
    MemoryBoardModel& operator=(const MemoryBoardModel&) = delete;

    void SetJumperId(WORD id);
    void SetPllInRange(bool on);
    void SetResetOccurred(bool on);
    // Virtual nanoseconds from a trigger to its bank switch; `switches` false: never.
    void SetBankSwitch(bool switches, uint64_t delayNanoseconds = 100'000);
    // Flags (bits 5..7) the status shows from a trigger on.
    void SetAcceptedFlags(WORD flags);
    // Bits 2..7 shown for the next `reads` status reads (activity), then cleared.
    void SetActivity(WORD flags, uint64_t reads);
    void SetZeroPulses(WORD count);

    std::vector<WORD> Commands() const;
    std::vector<WORD> BlockWords() const;
    WORD Bank(uint64_t time) const;

private:
    WORD Status(uint64_t time);

    PortSimulator& sim_;
    mutable std::mutex lock_;
    WORD jumperId_ = 0;
    bool pll_ = true;
    bool reset_ = false;
    bool switches_ = true;
    uint64_t switchDelay_ = 100'000;
    WORD acceptedFlags_ = 0;
    WORD activity_ = 0;
    uint64_t activityReads_ = 0;
    WORD zeroPulses_ = 0;
    bool triggered_ = false;
    std::vector<uint64_t> triggerTimes_;
    std::vector<WORD> commands_;
    std::vector<WORD> blockWords_;
};

}  // namespace testing_support
