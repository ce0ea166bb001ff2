// Fixture of the board tests: the port simulator with its virtual clock installed, every port
// shadow and the library-wide board state reset, no last error, emulation off, the library's
// log going to a file of the test's data root, and the board objects created. At the end the
// setup store is let go, so that each test reads the setup of its own data root.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Ports.h"
#include "platform/ports/Trvasm32.h"

namespace card7000_test {

using testing_support::PortEvent;
using testing_support::PortSimulator;
using testing_support::Step;

using testing_support::CountLines;
using testing_support::kLogFile;
using testing_support::LogLines;
using testing_support::SendLogToFile;

class CardTest : public testing::Test {
protected:
    CardTest()
    {
        SendLogToFile();
        card7000::ResetPortShadows();
        TRVERROR_ClearError();
        ASM_SetEmulation(0);
        EXPECT_EQ(1, CARD7000_CreateCardObjects());
        sim.ClearEvents();
    }
    ~CardTest() override
    {
        CARD7000_DeleteCardObjects();
        ASM_SetEmulation(0);
        // The setup store holds its values for the process: the next test reads its own root.
        HDWSETUP_CleanUpDLL();
    }

    void Emulate() { CARD7000_SetEmulation(1); sim.ClearEvents(); }

    PortSimulator sim;
};

}  // namespace card7000_test
