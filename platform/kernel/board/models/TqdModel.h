// The two-bank output memory unit's model: write registers RAM_WR, PH_HB2, SYNC, TRIGGER, SM,
// PH_LB, PH_HB and H_SM at bus addresses 0xA300 to 0xBF00 (plain offsets 0x1C to 0x23), and the
// read registers RAM_RD, STATUS, SYNC, SEKTOR_POS, SM and the three words of the output sum at
// the same addresses.
//
// The host fills the current bank (status bit 1 set: bank 2) word by word. The trigger codes 5,
// 10, 12 and 13 are accepted (status bit 5) until the next revolution of the board's drum, where
// the banks toggle and the filled bank is output for that revolution (status bit 2); 6 switches
// to the other bank at once; 3 holds the unit in reset (status bit 0) until 0 follows, which
// leaves it in bank 1; 9 reads the current bank back from its first word. At every toggle the
// board's interrupt is requested, and the output sum takes the 48-bit sum of the words of the
// bank whose output ended there. SM and SYNC read back what was written; the status carries the
// sync impulse (bit 8), the laser (bit 9) and encoder (bit 11) pulse trains, unit ready (bit 12)
// and the memory variant `TqdVariant` (board value, default 0) in bits 13 to 15. Tests read the
// OKS channel writes (register, value, time), the banks and the toggles, and switch faults on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

class TqdModel : public BusUnit {
public:
    explicit TqdModel(uint16_t variant = 0);

    struct Faults {
        bool resetIndication = false;  // status bit 0 stays set
        bool bankStuck = false;        // the banks never toggle
        bool notReady = false;         // status bit 12 reads 0
        bool sumWrong = false;         // the output sum is off by one
        int64_t stuckWord = -1;        // this word of either bank reads back wrong
    };
    void SetFaults(const Faults& faults);
    void SetSectorHigh(uint16_t bits8to10);

    struct ChannelWrite {
        uint16_t reg, value;
        uint64_t time;  // project-clock nanoseconds of the value's write
    };
    std::vector<ChannelWrite> ChannelWrites();
    void ClearChannelWrites();
    std::vector<uint16_t> TriggerWrites();
    void ClearTriggerWrites();
    uint16_t StepperFactor();
    uint16_t SyncSector();
    uint32_t CurrentBank();
    // Words written into the bank since its fill began.
    std::vector<uint16_t> Fill(uint32_t bank);
    // Project-clock nanoseconds of each toggle.
    std::vector<uint64_t> Toggles();

    bool Decodes(uint16_t busAddress) const override;
    uint16_t Read(uint16_t busAddress) override;
    void Write(uint16_t busAddress, uint16_t value) override;
    bool DecodesOffset(uint16_t offset) const override { return offset >= 0x1C && offset <= 0x23; }
    uint16_t ReadOffset(uint16_t offset) override;
    void WriteOffset(uint16_t offset, uint16_t value) override;
    bool InterruptRequested() const override { return irq_.load(); }
    void AcknowledgeInterrupt() override { irq_ = false; }

private:
    uint16_t ReadKey(uint16_t key);
    void WriteKey(uint16_t key, uint16_t value);
    void Trigger(uint16_t code);
    void Turn();
    void Toggle();
    void BeginFill(uint32_t bank);
    uint16_t Status();

    std::mutex mutex_;
    std::atomic<bool> irq_{false};
    uint16_t variant_;
    Faults faults_;
    uint16_t sectorHigh_ = 0;
    uint32_t bank_ = 1;
    bool inReset_ = false;
    bool accepted_ = false;
    uint64_t revolution_ = 0;
    uint64_t outputRevolution_ = UINT64_MAX;  // the revolution of the last output
    std::array<std::vector<uint16_t>, 2> banks_;
    std::array<uint32_t, 2> fillLength_{};
    std::array<uint64_t, 2> fillSum_{};
    uint64_t outputSum_ = 0;    // the sum of the last bank output to its end
    uint64_t pendingSum_ = 0;   // the sum of the bank being output
    uint32_t readIndex_ = 0;
    uint16_t sm_ = 0, sync_ = 0, phaseAddress_ = 0;
    std::vector<ChannelWrite> channel_;
    std::vector<uint16_t> triggers_;
    std::vector<uint64_t> toggles_;
};

}  // namespace kernel::board
