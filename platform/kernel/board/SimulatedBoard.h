// One simulated PCI board: its register file behind a 256-byte memory range and a 256-port I/O
// range (the same registers answer on both), the bus interface that turns register writes into
// bus cycles to the unit models, and its shared interrupt line.
//
// Bus interface registers (8-bit unless said): 240 dummy read; 248 bus control; 249 interrupt
// enable and acknowledge; 250 interrupt status (bit 0 while a unit requests); 252 32-bit access to
// 252..255; 253 bus address bits 10..15 with the read (bit 6) and write (bit 7) strobes, active
// low; 254 16-bit data. A read cycle fetches the word of bus address H << 10 into 254 when 253
// goes to H | 0x80 with 248 = 2; a write cycle latches 254 when 253 goes to H | 0x40. A 32-bit
// write to 252 sets data and strobe at once; in burst mode (bus address 0xA700 := 1) every strobe
// edge of such a write latches a word. With 248 = 0x0F register 252 is a plain register.
//
// The PZJ interface board (BoardConfig bit 0) maps I/O port offsets straight to unit registers
// and has no bus interface and no interrupt. Accesses are serialised per board and may come from
// any thread; an access that raises the line delivers the interrupt on that thread afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/Interrupt.h"
#include "platform/kernel/board/BoardConfig.h"
#include "platform/kernel/board/BusRecorder.h"
#include "platform/kernel/board/BusUnit.h"
#include "platform/kernel/board/DrumModel.h"

namespace kernel::board {

inline constexpr uint16_t kBurstSwitchAddress = 0xA700;

class SimulatedBoard : public InterruptSource, private UnitHost {
public:
    SimulatedBoard(uint32_t index, BoardConfig config);
    ~SimulatedBoard() override;

    uint32_t Index() const { return index_; }
    const BoardConfig& Config() const { return config_; }
    bool PlainInterface() const { return config_.PlainInterface(); }

    // Register access by offset (0..255) and width; an offset outside the range reads as all
    // ones and is dropped on write.
    uint32_t Read(uint32_t offset, uint8_t width);
    void Write(uint32_t offset, uint8_t width, uint32_t value);

    // Plugs in a unit (asked before the fitted unit models).
    void AddUnit(std::shared_ptr<BusUnit> unit);
    BusRecorder& Recorder() { return recorder_; }
    InterruptLine& Line() { return line_; }
    DrumModel& Drum() override { return drum_; }
    bool BurstMode() const { return burst_; }

    // The line is raised while the interrupt is enabled and a unit requests it.
    bool LineRaised() override;
    // Looks at the line after a unit changed its request outside a register access.
    void InterruptRequestChanged() override;

private:
    uint64_t ScheduleUnitEvent(uint64_t delayNs, std::function<void()> event) override;
    BusUnit* UnitAt(uint16_t busAddress);
    BusUnit* UnitAtOffset(uint16_t offset);
    uint16_t BusRead(uint16_t address);
    void BusWrite(uint16_t address, uint16_t value);
    void WriteStrobe(uint8_t value, bool wide);
    bool PendingLocked();

    uint32_t index_;
    BoardConfig config_;
    std::vector<std::shared_ptr<BusUnit>> units_;
    std::recursive_mutex mutex_;
    BusRecorder recorder_;
    InterruptLine line_;
    DrumModel drum_;
    // Register file.
    uint8_t busControl_ = 0x0E;   // 248
    uint8_t irqControl_ = 0;      // 249
    uint8_t strobe_ = 0xFF;       // 253
    uint16_t data_ = 0xFFFF;      // 254
    uint8_t low252_ = 0;          // 252 (byte)
    uint32_t plain252_ = 0;       // 252 as a plain register (248 = 0x0F)
    bool burst_ = false;
    bool held_ = false;           // a burst word held back (rising edge with data 0)
    uint16_t heldAddress_ = 0;
    std::vector<uint64_t> events_;
};

}  // namespace kernel::board
