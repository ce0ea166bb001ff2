// The builder and the teardown behind GetSynchStruct, exported so that tests build pools of
// any processor count on any machine and stop them again.
#pragma once

#include "Basic/APP/MathKit/MathKitRepeat.h"

namespace mathkit::detail {

// A pool for `processors` CPUs: with 1 (or fewer) no workers and no events; else
// processors + 8 workers, each idle with its own thread, and processors + 15 free event
// records. Never null.
SynchStruct* BuildSynchStruct(int processors);

// Stops the pool's workers: sets the stop flag, wakes every worker and joins each, waiting at
// most 2 s in all. When all have stopped, closes every handle and frees the records and
// returns true; otherwise leaves everything allocated (a worker may still touch it) and
// returns false. Null does nothing and returns true.
bool TearDownSynchStruct(SynchStruct* pool);

// The number of CPUs GetSynchStruct sizes the pool for: the processor-count override while it
// is set, else the bits of the process affinity mask.
int AffinityProcessorCount();

// Makes the platform objects the pool uses before the library object, so they outlive its
// unload hook.
void PreparePoolPlatform();

// The unload hook: tears the process pool down when it was built.
void TearDownProcessPool();

}  // namespace mathkit::detail
