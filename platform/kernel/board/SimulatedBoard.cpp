/*
 * Serves register accesses by offset and turns edges of the strobe register into bus cycles for
 * the first unit that decodes the address. Read and Write work under the board's mutex;
 * WriteStrobe sends latched data out through BusWrite or fetches a word through BusRead. Once that
 * lock is released the interrupt line is examined and, if raised, delivered on the calling thread.
 * A board with the plain interface bypasses the strobe logic and hands offsets straight to its
 * units.
 */
#include "platform/kernel/board/SimulatedBoard.h"

#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/board/UnitModels.h"

namespace kernel::board {
namespace {

constexpr uint8_t kReadStrobe = 0x40;   // bit 6, active low
constexpr uint8_t kWriteStrobe = 0x80;  // bit 7, active low

// Only the upper six address bits come from the strobe byte, so the low ten are zero: 0x69 gives
// 0x29 << 10 = 0xA400.
uint16_t BusAddressOf(uint8_t strobe) { return static_cast<uint16_t>((strobe & 0x3F) << 10); }

}  // namespace

// config_ is declared before drum_, so it is already filled when the drum reads its values; the
// moved-from parameter must not be used here.
SimulatedBoard::SimulatedBoard(uint32_t index, BoardConfig config)
    : index_(index), config_(std::move(config)), line_(*this),
      drum_(config_.Value("DrumRpm", 500), config_.Value("EncoderPulsesPerRevolution", 5000),
            config_.Value("LaserPulsesPerRevolution", 20000))
{
    // Extra units go in first because the lookups take the first match, which lets them stand in
    // for a fitted model at the same address.
    for (auto& unit : config_.extraUnits)
        AddUnit(unit);
    for (auto& unit : MakeUnitModels(config_))
        AddUnit(std::move(unit));
}

SimulatedBoard::~SimulatedBoard()
{
    // Scheduled callbacks hold a bare pointer to this board, so they are cancelled before its
    // members go away.
    for (uint64_t id : events_)
        CancelEvent(id);
}

void SimulatedBoard::AddUnit(std::shared_ptr<BusUnit> unit)
{
    std::lock_guard lock(mutex_);
    unit->Attach(this);
    units_.push_back(std::move(unit));
}

BusUnit* SimulatedBoard::UnitAt(uint16_t busAddress)
{
    for (auto& unit : units_)
        if (unit->Decodes(busAddress))
            return unit.get();
    return nullptr;
}

BusUnit* SimulatedBoard::UnitAtOffset(uint16_t offset)
{
    for (auto& unit : units_)
        if (unit->DecodesOffset(offset))
            return unit.get();
    return nullptr;
}

uint16_t SimulatedBoard::BusRead(uint16_t address)
{
    BusUnit* unit = UnitAt(address);
    const uint16_t value = unit ? unit->Read(address) : 0xFFFF;  // no unit: the bus floats
    if (recorder_.Active())
        recorder_.Cycle('R', address, value);
    return value;
}

void SimulatedBoard::BusWrite(uint16_t address, uint16_t value)
{
    if (recorder_.Active())
        recorder_.Cycle('W', address, value);
    // Compares the upper six bits only, since a strobe cannot express the rest: the switch at
    // 0xA700 is reached as 0xA400. The write still goes on to the unit there.
    if ((address >> 10) == (kBurstSwitchAddress >> 10)) {
        if (value == 0 && held_)
            held_ = false;  // the closing edge of an odd burst carried no word
        burst_ = value != 0;
    }
    if (BusUnit* unit = UnitAt(address))
        unit->Write(address, value);
}

void SimulatedBoard::WriteStrobe(uint8_t value, bool wide)
{
    const uint8_t old = strobe_;
    strobe_ = value;
    const uint16_t address = BusAddressOf(value);
    // Reading needs the falling edge of bit 6, not just its low level, so repeating the same
    // strobe value fetches nothing new.
    if ((old & kReadStrobe) && !(value & kReadStrobe) && busControl_ == 2)
        data_ = BusRead(address);
    const bool falling = (old & kWriteStrobe) && !(value & kWriteStrobe);
    const bool rising = !(old & kWriteStrobe) && (value & kWriteStrobe);
    // In a burst both edges of the write strobe carry a word, so two 32-bit writes move two words
    // without an idle write between them.
    if (wide && burst_) {
        if (held_) {
            // Another 32-bit write follows the held edge: it was a word after all, unless this
            // write switches the burst off.
            const bool switchOff = falling && (address >> 10) == (kBurstSwitchAddress >> 10) && data_ == 0;
            held_ = false;
            if (!switchOff)
                BusWrite(heldAddress_, 0);
        }
        // A rising edge with data 0 is ambiguous: it may be a zero word or just the strobe
        // returning to idle after an odd number of words. It is held until a later write settles
        // which. Only zeros are held, which is why the delayed BusWrite can pass a literal 0.
        if (rising && data_ == 0) {
            held_ = true;
            heldAddress_ = address;
        } else if (falling || rising) {
            BusWrite(address, data_);
        }
        return;
    }
    // Outside a burst, and for byte writes to 253, the rising edge only ends the cycle.
    if (falling)
        BusWrite(address, data_);
}

// Callers hold mutex_, as the list of units is walked here.
bool SimulatedBoard::PendingLocked()
{
    for (auto& unit : units_)
        if (unit->InterruptRequested())
            return true;
    return false;
}

uint32_t SimulatedBoard::Read(uint32_t offset, uint8_t width)
{
    ChargeRegisterAccess();
    // All ones in the access width, 0xFF for 8 bits and 0xFFFF for 16; width must be 1 to 32 for
    // the shift to be valid. It is the answer for unhandled offsets and also the mask for unit
    // reads.
    uint32_t value = 0xFFFFFFFFu >> (32 - width);
    {
        std::lock_guard lock(mutex_);
        if (offset < 256) {
            if (PlainInterface()) {
                BusUnit* unit = UnitAtOffset(static_cast<uint16_t>(offset));
                value = unit ? (unit->ReadOffset(static_cast<uint16_t>(offset)) & value) : value;
            } else {
                switch (offset) {
                case 240: value = 0; break;
                case 248: value = busControl_; break;
                case 249: value = irqControl_; break;
                case 250: value = PendingLocked() ? 1 : 0; break;
                case 252:
                    if (width == 32)
                        value = busControl_ == 0x0F
                                    ? ((plain252_ | config_.faults.stuckOnes) & ~config_.faults.stuckZeros)
                                    : (uint32_t{data_} << 16) | (uint32_t{strobe_} << 8) | low252_;
                    else
                        value = low252_;
                    break;
                case 253: value = config_.faults.strobeReadsWrong ? (strobe_ ^ 0x08) : strobe_; break;
                case 254: value = width == 8 ? (data_ & 0xFF) : data_; break;
                case 255: value = data_ >> 8; break;
                default: break;
                }
            }
        }
        if (recorder_.Active())
            recorder_.Access('R', width, offset, value, NowNanoseconds());
    }
    // Done after the scope above has released the mutex, so delivery does not run under the lock
    // taken for this access.
    if (LineRaised())
        line_.Deliver();
    return value;
}

void SimulatedBoard::Write(uint32_t offset, uint8_t width, uint32_t value)
{
    ChargeRegisterAccess();
    {
        std::lock_guard lock(mutex_);
        if (recorder_.Active())
            recorder_.Access('W', width, offset, value, NowNanoseconds());
        // The access has been recorded by now; leaving here also skips the line check.
        if (offset >= 256)
            return;
        if (PlainInterface()) {
            if (BusUnit* unit = UnitAtOffset(static_cast<uint16_t>(offset)))
                unit->WriteOffset(static_cast<uint16_t>(offset), static_cast<uint16_t>(value));
        } else {
            switch (offset) {
            case 248: busControl_ = static_cast<uint8_t>(value); break;
            case 249:
                irqControl_ = static_cast<uint8_t>(value);
                // Writing bit 0 as 1 enables the interrupt and acknowledges every unit at once;
                // writing it as 0 disables it and leaves the requests pending.
                if (value & 1)
                    for (auto& unit : units_)
                        unit->AcknowledgeInterrupt();
                break;
            case 252:
                if (width == 32 && busControl_ == 0x0F) {
                    plain252_ = value;
                } else if (width == 32) {
                    low252_ = static_cast<uint8_t>(value);
                    // The data must be in place before WriteStrobe runs, because the edge latches
                    // data_. From an idle strobe, 0x00056900 writes 5 to bus address 0xA400.
                    data_ = static_cast<uint16_t>(value >> 16);
                    WriteStrobe(static_cast<uint8_t>(value >> 8), true);
                } else {
                    low252_ = static_cast<uint8_t>(value);
                }
                break;
            case 253: WriteStrobe(static_cast<uint8_t>(value), false); break;
            case 254:
                // A byte write replaces the low half and keeps the high half.
                data_ = width == 8 ? static_cast<uint16_t>((data_ & 0xFF00) | (value & 0xFF))
                                   : static_cast<uint16_t>(value);
                break;
            default: break;
            }
        }
    }
    if (LineRaised())
        line_.Deliver();
}

bool SimulatedBoard::LineRaised()
{
    if (PlainInterface() || config_.faults.noInterrupt)
        return false;
    std::lock_guard lock(mutex_);
    return (irqControl_ & 1) && PendingLocked();
}

void SimulatedBoard::InterruptRequestChanged()
{
    if (LineRaised())
        line_.Deliver();
}

uint64_t SimulatedBoard::ScheduleUnitEvent(uint64_t delayNs, std::function<void()> event)
{
    // The unit's event runs under the board mutex like a register access, and the line is checked
    // only after that lock is released.
    const uint64_t id = ScheduleEvent(delayNs, [this, event = std::move(event)] {
        {
            std::lock_guard lock(mutex_);
            event();
        }
        InterruptRequestChanged();
    });
    // A unit may schedule from inside its own Read or Write, where this thread already holds the
    // mutex; being recursive, it can be taken again.
    std::lock_guard lock(mutex_);
    events_.push_back(id);
    return id;
}

}  // namespace kernel::board
