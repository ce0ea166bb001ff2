// The simulated PCI bus: the boards of the machine, listed from the registry
// (HKEY_LOCAL_MACHINE\HARDWARE\SimulatedPci\Board<n>, n from 0 and consecutive; value `Units`
// and the further values of the unit models) or from a test's BoardConfig list. With no key the
// bus holds one bus-interface board with the units 0x19E. Each board has a 256-byte memory range,
// a 256-port I/O range and one shared interrupt. The board list is fixed at construction; the
// boards themselves are safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/Resources.h"
#include "platform/kernel/board/BoardConfig.h"
#include "platform/kernel/board/SimulatedBoard.h"

namespace kernel::board {

inline constexpr const char* kSimulatedPciKey = "HARDWARE\\SimulatedPci";

class SimulatedPciBus {
public:
    explicit SimulatedPciBus(std::vector<BoardConfig> boards);
    // The board list the registry describes. Refuses a configuration with more than one of the
    // units 0x10, 0x20, 0x40 on one board (throws std::invalid_argument naming the board).
    static std::vector<BoardConfig> ConfigsFromRegistry();

    size_t BoardCount() const { return boards_.size(); }
    SimulatedBoard& Board(size_t index) { return *boards_.at(index); }
    // The resources of board `index` (faults of its configuration applied).
    ResourceList Resources(size_t index) const;
    // The board whose memory or I/O range starts at `base`; null when none.
    SimulatedBoard* BoardAt(uint64_t base, bool memory);
    SimulatedBoard* BoardWithVector(uint32_t vector);

private:
    std::vector<std::unique_ptr<SimulatedBoard>> boards_;
};

// The bus of the process's kernel (set by the kernel for its life; null without one).
SimulatedPciBus* CurrentBus();
void SetCurrentBus(SimulatedPciBus* bus);

}  // namespace kernel::board
