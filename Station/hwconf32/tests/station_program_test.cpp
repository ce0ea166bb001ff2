// HWCONF32 as a station program uses it: the program's own application object with the key
// "TarvoTrv", the library loaded, and a second program that shares the registry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/StationUIBase/tests/ProfileFiles.h"
#include "platform/mfc/WinApp.h"

namespace {

class CStationTestApp : public CWinApp {
public:
    CStationTestApp() : CWinApp("STATIONTEST") {}
};

CStationTestApp theApp;

// Runs the probe program with the arguments; its standard output.
std::string Probe(const std::string& arguments)
{
    const std::string command = std::string(HWCONF32_PROBE_PATH) + " " + arguments;
    FILE* probe = popen(command.c_str(), "r");
    if (probe == nullptr)
        return "<no probe>";
    std::string output;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, probe) != nullptr)
        output += chunk;
    pclose(probe);
    return output;
}

class StationProgramTest : public testing::Test {
protected:
    StationProgramTest() { theApp.SetRegistryKey("TarvoTrv"); }
    ~StationProgramTest() override { HDWSETUP_CleanUpDLL(); }
};

TEST_F(StationProgramTest, AStationStartsWithTheDefaultsOfItsDevice)
{
    station_test::SetUserValue("Software\\TarvoTrv\\DefaultSettings\\1GlobalSettings", "Device", "KOR9112_EL8000");
    station_test::SetUserValue("Software\\TarvoTrv\\DefaultSettings\\KOR9112_EL8000", "RPMMin", "300");
    HDWSETUP_InitDefaultList();
    char device[30] = {};
    HDWSETUP_GetDevice(device, sizeof device);
    EXPECT_STREQ("KOR9112_EL8000", device);
    EXPECT_DOUBLE_EQ(300, HDWSETUP_GetSetupValue(0));
    EXPECT_DOUBLE_EQ(500, HDWSETUP_GetSetupValue(22));
    HDWSETUP_SetSetupValue(0, 320);
    HDWSETUP_CleanUpDLL();
    EXPECT_EQ("320.00000\n", Probe("value 0"));
    EXPECT_EQ("KOR9112_EL8000\n", Probe("device"));
    // The program's own profile name is back after the store's entries used "Settings".
    EXPECT_STREQ("STATIONTEST", theApp.m_pszProfileName);
}

TEST_F(StationProgramTest, ReadsSeeWhatAnotherProgramWrote)
{
    EXPECT_DOUBLE_EQ(450, HDWSETUP_GetSetupValue(0));
    EXPECT_EQ("", Probe("set 0 275.5"));
    EXPECT_DOUBLE_EQ(275.5, HDWSETUP_GetSetupValue(0));
}

}  // namespace
