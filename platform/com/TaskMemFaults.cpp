/*
 * Counts task allocations down to a single simulated failure, using one atomic counter in which a
 * negative value means disarmed.
 */
#include "platform/com/TaskMemFaults.h"

#include <atomic>

namespace {

std::atomic<int> g_skip{-1};

}  // namespace

namespace com {

void FailTaskMemAllocation(int skip)
{
    g_skip.store(skip);
}

bool TaskMemAllocationFails()
{
    int skip = g_skip.load();
    while (skip >= 0) {
        // With skip 2, two calls return false, and the third returns true and leaves -1. A failed
        // exchange reloads `skip`, so racing threads each consume their own step.
        if (g_skip.compare_exchange_weak(skip, skip - 1))
            return skip == 0;
    }
    return false;
}

}  // namespace com
