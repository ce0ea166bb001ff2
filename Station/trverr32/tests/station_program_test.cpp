// trverr32 in a program with an application object of its own and no registry key, used as a
// station program uses it.
#include <gtest/gtest.h>

#include <string>

#include "Station/StationUIBase/INIData.h"
#include "testing/ScriptedMessageBoxes.h"
#include "Station/trverr32/tests/Trverr32Fixture.h"
#include "platform/mfc/WinApp.h"

namespace {

class CStationTestApp : public CWinApp {
public:
    CStationTestApp() : CWinApp("STATIONTEST") {}
};

CStationTestApp theApp;

TEST(StationProgramTest, TheProgramGetsTheKeyAndLogsThroughItsProfile)
{
    // The program's application object is made after the library; the library's first call
    // gives it the key.
    TRVERROR_SetErrorLevel(0);
    EXPECT_STREQ("TarvoTrv", theApp.m_pszRegistryKey);
    EXPECT_STREQ("STATIONTEST", theApp.m_pszProfileName);

    trverr32_test::SetLogSettings("C:\\LOGS\\STATION.TSC", "40");
    TRVERROR_SetLastDebugError(2101, 0, "card7000", 42);
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(IDOK, TRVERROR_ShowErrorEx(2101, 0));

    // The error line with "(null)" for the text; the box announcement is filtered (40 lacks 16).
    EXPECT_EQ("Error: 2101 ((null)),    File: card7000 Line: 42\n|",
              trverr32_test::LogTexts(station_test::DriveFile('c', "LOGS/STATION.TSC")));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(1u, shown.size());
    char text[500];
    TRVERROR_GetMessage(2101, text, sizeof text);
    EXPECT_EQ(text, shown[0].text);
    EXPECT_NE(std::string::npos, shown[0].text.find('\n'));
    // The program's own profile name is back after the library's entries used "TraceScope".
    EXPECT_STREQ("STATIONTEST", theApp.m_pszProfileName);
}

TEST(StationProgramTest, AKeyTheProgramSetItselfIsKept)
{
    std::free(const_cast<char*>(theApp.m_pszRegistryKey));
    theApp.m_pszRegistryKey = strdup("OtherMaker");
    TRVERROR_SetErrorLevel(0);
    EXPECT_STREQ("OtherMaker", theApp.m_pszRegistryKey);
}

TEST(StationProgramTest, EachModuleHasItsOwnWriteBackSwitch)
{
    // The program's copy of the profile classes is switched off; the library's copy is not.
    const BOOL previous = CINIData::SetWriteBackSwitch(FALSE);
    TRVERROR_WriteToLOGFile("filtered\n");
    CINIData::SetWriteBackSwitch(previous);
    EXPECT_EQ("0", station_test::UserValue(trverr32_test::kLogKey, "Level").value_or("-"));
}

}  // namespace
