// For programs that run without the test main (benchmarks, fuzz replays): gives the process a
// data root of its own, enters the multi-threaded apartment and registers the Lines module there,
// once, on the first call. The root lives until the process ends. Header only; the program links
// TarvoTesting and PlatformCom.
#pragma once

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "testing/TestHome.h"

namespace lines {

inline void EnsureLinesProcess(const char* linesServerPath)
{
    static testing_support::TestHome* home = [linesServerPath] {
        auto* made = new testing_support::TestHome();
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        com::RegisterServerModule(linesServerPath);
        return made;
    }();
    (void)home;
}

}  // namespace lines
