// For programs that run without the test main (benchmarks, fuzz replays): gives the process a
// data root of its own, enters the multi-threaded apartment and registers Lines and LineWorks
// there, once, on the first call. The root lives until the process ends. Header only; the
// program links TestingModel and TarvoTesting.
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "testing/TestHome.h"

namespace modeltest {

inline void EnsureModelsProcess()
{
    static testing_support::TestHome* home = [] {
        auto* made = new testing_support::TestHome();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        com::RegisterServerModule(TARVO_LINES_SERVER);
        com::RegisterServerModule(TARVO_LINEWORKS_SERVER);
        return made;
    }();
    (void)home;
}

}  // namespace modeltest
