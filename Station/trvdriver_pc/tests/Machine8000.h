// A small machine of the 8000 protocol for the tests of CStepperMotor8000: a CHw7000 that
// sends its controller commands in 8000 frames (GVL8000_RepSendTxt), with a settable ZEB front
// position and speed factor (fast over slow ascent while the high speed is set). It records
// each command it sends.
#pragma once

#include <string>
#include <vector>

#include "Station/card7000/GVL7000.h"
#include "Station/trvdriver_pc/Hw7000.h"

namespace trvdriver_test {

class Machine8000 : public CHw7000 {
public:
    Machine8000() { SetSpindleAscent(0.01); }

    BOOL SendKommando(const char* command) override
    {
        sent.emplace_back(command != nullptr ? command : "");
        return GVL8000_RepSendTxt(command);
    }
    BOOL SendKommandoWithAnswer(const char* command, char* answer) override
    {
        return GVL8000_RepReceiveTxt(command, answer);
    }
    BOOL IsZebFrontPos() override { return zebFrontPos; }
    void SetSMSpeedHigh(BOOL high) override { m_bSMSpeedHigh = high; }
    void SetSpeedFactor(double factor) { SetSpindleAscent(0.01, 0.01 * factor, 0.0); }

    BOOL zebFrontPos = 0;
    std::vector<std::string> sent;
};

}  // namespace trvdriver_test
