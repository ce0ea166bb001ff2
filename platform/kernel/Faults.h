// Fault injection for tests: the n-th call of a kind fails (counted from the arming on, 1 =
// the next one). Each kind fails once per arming. Safe from any thread.
#pragma once

#include <cstdint>

namespace kernel {

enum class Fault : uint8_t {
    PoolAllocation,
    RangeMapping,
    InterruptConnection,
    DispatcherCreation,  // events and semaphores
    ThreadCreation,
    RequestBuilding,
    BufferMapping,
    RegistryOpen,
    DeviceAttach,
    Count
};

// Arms `fault` to fire at its n-th call from now (0 disarms).
void InjectFault(Fault fault, uint32_t nth);
// Disarms every fault.
void ClearFaults();
// Counts a call of the kind; true when this call must fail.
bool FaultFires(Fault fault);

}  // namespace kernel
