// The engraving output unit's model: sixteen write registers at bus addresses 0x8300 to 0xBF00
// (plain offsets 0x0C to 0x1B) and the read registers at the same addresses: status, digital
// inputs, identity (`RxaIdentity`, a board value), the two memory counters, the echo of the
// control word and the six simmer read-backs.
//
// Everything the status shows is worked out from the project clock at the read, following the
// board's drum: busy (bits 0 and 12) for 1 us after each data word; write allowed (bit 1) from an
// arming until the acknowledge bit 4 of the control word goes low; the current bank (bit 2 set:
// bank 1). With automatic advance on (control bit 8) an arming starts the output at the next
// revolution, where the banks toggle; output active (bit 3) from the arming to that toggle; the sync impulse (bit 4, the
// first thousandth of each revolution), the encoder (bit 5) and laser (bit 7) pulse trains, each
// high in the first half of its pulses; unit ready (bit 6). The echo follows control bits 0 to 8 10 us after each control word. A memory counter
// is held at 0 while its enable bit is clear and counts the data words written into its bank.
//
// Data words: while the control word's use-encoder bit (5) is set they are kept as they came,
// one raw row per run of words; otherwise they are coded bytes, decoded back to pixel words up to
// the end word 0x0202. Tests read the rows received, every other register write in order, and
// switch the faults on.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kernel/board/BusUnit.h"

namespace kernel::board {

class RxaModel : public BusUnit {
public:
    explicit RxaModel(uint16_t identity = 0x0A01);

    struct Faults {
        bool resetIndication = false;   // echo bit 15: the unit was reset
        bool echoStuck = false;         // the echo never follows the control word
        bool encoderBusy = false;       // status bit 0 stays set
        bool notReady = false;          // status bit 6 reads 0
        bool bankStuck = false;         // the banks never toggle
        int simmerWrong = -1;           // this simmer read-back (0 to 4) reads back wrong
    };
    void SetFaults(const Faults& faults);
    void SetInputs(uint8_t inputs);

    using WriteRecord = std::pair<uint16_t, uint16_t>;  // (bus address, value)
    // Every register write but the data words, in order.
    std::vector<WriteRecord> Writes();
    void ClearWrites();
    uint16_t LastWrite(uint16_t busAddress);
    // The rows received: decoded coded rows and raw rows, in order.
    std::vector<std::vector<uint16_t>> Rows();
    uint32_t DataWords();
    uint16_t ControlWord();
    uint32_t CurrentBank();
    // Reads of the status register so far.
    uint64_t StatusReads();

    bool Decodes(uint16_t busAddress) const override;
    uint16_t Read(uint16_t busAddress) override;
    void Write(uint16_t busAddress, uint16_t value) override;
    bool DecodesOffset(uint16_t offset) const override { return offset >= 0x0C && offset <= 0x1B; }
    uint16_t ReadOffset(uint16_t offset) override;
    void WriteOffset(uint16_t offset, uint16_t value) override;

private:
    uint16_t ReadKey(uint16_t key);
    void WriteKey(uint16_t key, uint16_t value);
    void Control(uint16_t value, uint64_t now);
    void Data(uint16_t value, uint64_t now);
    // Brings the banks up to the drum's revolution count.
    void Turn();
    uint16_t Status(uint64_t now);
    uint16_t Echo(uint64_t now) const;
    void CloseRawRow();

    std::mutex mutex_;
    uint16_t identity_;
    Faults faults_;
    uint8_t inputs_ = 0;
    uint16_t control_ = 0;
    uint16_t echoBefore_ = 0;
    uint64_t echoAt_ = 0;
    bool writeAllowed_ = true;
    uint64_t busyUntil_ = 0;
    uint32_t bank_ = 1;
    bool toggleArmed_ = false;   // armed: the banks toggle at the next revolution
    uint64_t revolution_ = 0;
    std::array<uint16_t, 2> counters_{};
    std::array<uint16_t, 6> simmer_{};
    uint32_t simmerIndex_ = 0;
    std::vector<WriteRecord> writes_;
    std::array<uint16_t, 16> last_{};
    std::vector<std::vector<uint16_t>> rows_;
    std::vector<uint16_t> raw_;
    bool rawOpen_ = false;
    std::vector<uint8_t> coded_;
    uint32_t dataWords_ = 0;
    uint64_t statusReads_ = 0;
};

}  // namespace kernel::board
