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
#include "testing/ports/HwViewRecorder.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace trvdriver_test {

using testing_support::CountLines;
using testing_support::LogLines;
using testing_support::PortSimulator;

// Writes the device name of the setup store; call before the store is first used.
inline void SetDeviceName(const char* name)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, &disposition);
    RegSetValueEx(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  static_cast<DWORD>(std::strlen(name) + 1));
    RegCloseKey(key);
}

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
