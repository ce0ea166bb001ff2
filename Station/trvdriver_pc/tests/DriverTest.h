// Fixture of the machine driver tests: the port simulator with its virtual clock, the status
// window recorder, no last error, emulation off, the log going to a file of the test's data
// root, and the board objects created. At the end the driver state is emptied and the setup
// store let go, so that each test reads the setup of its own data root.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Station/card7000/Card7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Registry.h"
#include "testing/ports/DeviceName.h"
#include "testing/ports/HwViewRecorder.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace trvdriver_test {

using testing_support::CountLines;
using testing_support::LogLines;
using testing_support::PortSimulator;

using testing_support::SetDeviceName;

// Whether the lines hold the expected ones in this order (others may come between).
inline bool HoldsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const std::string& line : expected) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end())
            return false;
        ++at;
    }
    return true;
}

// Whether the log holds the lines in this order.
inline bool LogHoldsInOrder(const std::vector<std::string>& expected) { return HoldsInOrder(LogLines(), expected); }

class DriverTest : public testing::Test {
protected:
    DriverTest()
    {
        testing_support::SendLogToFile();
        TRVERROR_ClearError();
        ASM_SetEmulation(0);
        EXPECT_EQ(1, CARD7000_CreateCardObjects());
        sim.ClearEvents();
    }
    ~DriverTest() override
    {
        helpkit::SetCheckForMessageHookForTests(nullptr);
        trvdriver::State().Clear();
        trvdriver::CloseHardwareInfo();
        CARD7000_DeleteCardObjects();
        ASM_SetEmulation(0);
        HDWSETUP_CleanUpDLL();
    }

    PortSimulator sim;
    testing_support::HwViewRecorder window;
};

}  // namespace trvdriver_test
