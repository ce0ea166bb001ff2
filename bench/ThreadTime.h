// The time the calling thread has run, for ratios taken inside one benchmark: an operation and
// its yardstick timed on it alike are both spared the time the core spends on other processes of
// a loaded machine.
#pragma once

#include <time.h>

namespace bench {

inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

}  // namespace bench
