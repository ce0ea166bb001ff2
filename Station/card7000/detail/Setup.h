// The setup values the boards read from the setup store (HWCONF32).
#pragma once

namespace card7000 {

enum SetupIndex : int {
    kSpindleAscentSlowMMPerStep = 47,
    kEcoSimmerMainFreq = 118,
    kEcoSimmerMainDuty = 119,
    kEcoSimmerDelay = 120,
    kEcoSimmerFreq = 121,
    kEcoSimmerDuty = 122,
    kEcoSimmerOffsync = 123,
};

double SetupValue(SetupIndex index);

}  // namespace card7000
