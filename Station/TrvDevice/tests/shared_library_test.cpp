// The shared libraries as a program links them: the facade drives the driver's machine, whose
// profile lives under the driver's own application name.
#include <gtest/gtest.h>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/ports/ControllerModel.h"
#include "testing/ports/DeviceName.h"
#include "testing/ports/LogLines.h"
#include "testing/ports/PortSimulator.h"

namespace {

// Runs the facade against the driver with a stored profile value and reads the effect from the
// command that reaches the controller model. The simulator and the controller come first, then the
// profile key and the device name, and only then the first facade call, because that call starts
// both libraries. The log counts at the end check that each of them started once.
TEST(TrvDev32Shared, TheDriversProfileKeepsThePlotPowerIncrease)
{
    testing_support::SendLogToFile();
    testing_support::PortSimulator sim;
    testing_support::ControllerModel controller(sim, testing_support::ControllerModel::Frames::k7000);
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\TRVDRIVER.DLL\\Settings", 0,
                                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition));
    const DWORD increase = 10;
    RegSetValueEx(key, "IncreasePlotPower", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&increase), sizeof increase);
    RegCloseKey(key);
    testing_support::SetDeviceName("KO7000");

    ASSERT_EQ(1, TRVDEVIC_InitEngraver(0));
    EXPECT_EQ(1, TRVDEVIC_SetPlotPower(150, 40, 500));
    ASSERT_FALSE(controller.Received().empty());
    // Only the last command matters here, as creating the machine may send others before it.
    EXPECT_EQ("Pp087", controller.Received().back());
    // Deletes the machine while the simulator and controller it talks to still exist.
    EXPECT_EQ(1, TRVDEVIC_ClearMaschinenType());
    EXPECT_EQ(1u, testing_support::CountLines("TRVDEV32.DLL InitInstance "));
    EXPECT_EQ(1u, testing_support::CountLines("TRVDRIVER.DLL InitInstance "));
    HDWSETUP_CleanUpDLL();
}

}  // namespace
