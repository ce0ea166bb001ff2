// What one simulated board carries: the units fitted (DeviceMask bits), the further values its
// unit models read, the fault switches of the board itself, and any extra units a test plugs in.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kernel::board {

class BusUnit;

struct BoardFaults {
    uint32_t stuckOnes = 0;           // register-test bits of 252 that read back as 1
    uint32_t stuckZeros = 0;          // ... and as 0
    bool strobeReadsWrong = false;    // register 253 reads back with bit 3 flipped
    bool noMemoryRange = false;       // the memory range cannot be mapped
    bool noIoRange = false;           // no I/O range in the resources
    bool noInterrupt = false;         // no interrupt in the resources
};

struct BoardConfig {
    uint32_t units = 0x19E;  // DeviceMask bits of the units fitted; bit 0: the PZJ interface board
    std::map<std::string, uint32_t> values;       // further 32-bit values of the board's key
    std::map<std::string, std::string> strings;   // further string values
    BoardFaults faults;
    std::vector<std::shared_ptr<BusUnit>> extraUnits;  // a test's units, asked before the models

    bool PlainInterface() const { return (units & 1u) != 0; }
    uint32_t Value(const std::string& name, uint32_t fallback) const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

}  // namespace kernel::board
