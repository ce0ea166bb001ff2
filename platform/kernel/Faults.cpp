/*
 * Keeps one atomic countdown per fault kind: arming stores n, each check lowers it, and zero means
 * disarmed.
 */
#include "platform/kernel/Faults.h"

#include <atomic>

namespace kernel {
namespace {

std::atomic<uint32_t> gRemaining[static_cast<size_t>(Fault::Count)];

}  // namespace

void InjectFault(Fault fault, uint32_t nth) { gRemaining[static_cast<size_t>(fault)] = nth; }

void ClearFaults()
{
    for (auto& r : gRemaining)
        r = 0;
}

bool FaultFires(Fault fault)
{
    auto& remaining = gRemaining[static_cast<size_t>(fault)];
    uint32_t value = remaining.load();
    while (value != 0) {
        // A failed exchange reloads value, so only one thread takes the step from 1 to 0.
        if (remaining.compare_exchange_weak(value, value - 1))
            return value == 1;
    }
    return false;
}

}  // namespace kernel
