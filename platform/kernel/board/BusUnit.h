// The seam between the simulated board and its unit models. A unit answers reads and writes by
// bus address (the bus-interface board: only bits 10 to 15 matter) or by plain port offset (the
// PZJ interface board), may request the board's interrupt and may schedule events on the
// project clock through its host. Calls come from the thread that made the access, one at a time
// per board (the board serialises them).
#pragma once

#include <cstdint>
#include <functional>

namespace kernel::board {

class DrumModel;

// What a unit sees of its board.
class UnitHost {
public:
    virtual ~UnitHost() = default;
    // The unit's interrupt request changed; the board looks at its line again.
    virtual void InterruptRequestChanged() = 0;
    // Runs `event` after `delayNs` of project time, with the board locked; returns its id.
    virtual uint64_t ScheduleUnitEvent(uint64_t delayNs, std::function<void()> event) = 0;
    virtual DrumModel& Drum() = 0;
};

class BusUnit {
public:
    virtual ~BusUnit() = default;
    void Attach(UnitHost* host) { host_ = host; }

    // Bus-interface board: whether the unit decodes this bus address, and its cycles.
    virtual bool Decodes(uint16_t busAddress) const = 0;
    virtual uint16_t Read(uint16_t busAddress) = 0;
    virtual void Write(uint16_t busAddress, uint16_t value) = 0;
    // PZJ board: plain port offsets of the unit's registers.
    virtual bool DecodesOffset(uint16_t) const { return false; }
    virtual uint16_t ReadOffset(uint16_t) { return 0xFFFF; }
    virtual void WriteOffset(uint16_t, uint16_t) {}
    // Interrupt request; writing 1 to the board's interrupt control acknowledges it.
    virtual bool InterruptRequested() const { return false; }
    virtual void AcknowledgeInterrupt() {}

protected:
    UnitHost* Host() const { return host_; }

private:
    UnitHost* host_ = nullptr;
};

}  // namespace kernel::board
