// A fault switch of the task allocator for tests: the allocation after the next `skip`
// successful ones fails once (CoTaskMemAlloc and a growing CoTaskMemRealloc return null), so a
// test can show what a component does when an out-parameter array cannot be made. Process-wide;
// safe from any thread.
#pragma once

namespace com {

// Arms the switch; -1 disarms it.
void FailTaskMemAllocation(int skip);
// True when the armed switch fires for this allocation (then it disarms itself).
bool TaskMemAllocationFails();

}  // namespace com
