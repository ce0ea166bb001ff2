// The 8000-series engraver base for the tests of CStepperMotor8000, with a settable ZEB front
// position and speed factor (fast over slow ascent while the high speed is set).
#pragma once

#include "Station/trvdriver_pc/HwKo8000.h"

namespace trvdriver_test {

class Machine8000 : public CHwKo8000 {
public:
    Machine8000() { SetSpindleAscent(0.01); }

    BOOL IsZebFrontPos() override { return zebFrontPos; }
    void SetSMSpeedHigh(BOOL high) override { m_bSMSpeedHigh = high; }
    void SetSpeedFactor(double factor) { SetSpindleAscent(0.01, 0.01 * factor, 0.0); }

    BOOL zebFrontPos = 0;
};

}  // namespace trvdriver_test
