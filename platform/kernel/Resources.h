// A board's resources as the PnP manager hands them to a start request (raw and translated
// lists carry the same values here), and the register ranges a driver maps from them.
#pragma once

#include <cstdint>

#include "platform/kernel/Status.h"

namespace kernel {

namespace board {
class SimulatedBoard;
}
class InterruptLine;

struct ResourceList {
    struct Range {
        bool present = false;
        uint64_t base = 0;
        uint32_t length = 0;
    };
    struct Interrupt {
        bool present = false;
        uint32_t vector = 0;
        uint32_t level = 0;
        bool shared = true;
        bool levelTriggered = true;
    };
    Range memory;
    Range io;
    Interrupt interrupt;
};

// A mapped register range (memory or I/O) of one board. Offsets are into the range; an offset
// beyond it reads as all ones and is dropped on write. Safe from any thread.
class RegisterRange {
public:
    // Maps the memory range (memory = true) or the I/O range of the resources.
    // STATUS_INSUFFICIENT_RESOURCES when the range is missing, cannot be mapped or the mapping
    // fault fires.
    NTSTATUS Map(const ResourceList& resources, bool memory);
    void Unmap();
    bool IsMapped() const { return board_ != nullptr; }
    uint32_t Length() const { return length_; }
    uint64_t Base() const { return base_; }

    uint8_t inb(uint32_t offset) const { return static_cast<uint8_t>(Read(offset, 8)); }
    uint16_t inw(uint32_t offset) const { return static_cast<uint16_t>(Read(offset, 16)); }
    uint32_t ind(uint32_t offset) const { return Read(offset, 32); }
    void outb(uint32_t offset, uint8_t value) const { Write(offset, 8, value); }
    void outw(uint32_t offset, uint16_t value) const { Write(offset, 16, value); }
    void outd(uint32_t offset, uint32_t value) const { Write(offset, 32, value); }

private:
    uint32_t Read(uint32_t offset, uint8_t width) const;
    void Write(uint32_t offset, uint8_t width, uint32_t value) const;
    board::SimulatedBoard* board_ = nullptr;
    uint64_t base_ = 0;
    uint32_t length_ = 0;
};

}  // namespace kernel
