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

TEST(StationProgramTest, LinesFollowTheKeyTheProgramHasAtEachLine)
{
    TRVERROR_SetErrorLevel(0);  // the library's first call gives the program its key
    trverr32_test::SetLogSettings("C:\\LOGS\\OURS.TSC", "33");
    const char* const theirKey = "Software\\OtherMaker\\TraceScope\\LOGData";
    station_test::SetUserValue(theirKey, "File", "C:\\LOGS\\THEIRS.TSC");
    station_test::SetUserValue(theirKey, "Level", "33");

    // Between the lines the program switches its key and back, and nothing is written to the
    // registry: each line still goes to the file of the profile the program has at that line.
    TRVERROR_WriteToLOGFile("ours %d\n", 1);
    char* const ours = const_cast<char*>(theApp.m_pszRegistryKey);
    theApp.m_pszRegistryKey = strdup("OtherMaker");
    TRVERROR_WriteToLOGFile("theirs %d\n", 2);
    std::free(const_cast<char*>(theApp.m_pszRegistryKey));
    theApp.m_pszRegistryKey = ours;
    TRVERROR_WriteToLOGFile("ours %d\n", 3);

    EXPECT_EQ("ours 1\n|ours 3\n|", trverr32_test::LogTexts(station_test::DriveFile('c', "LOGS/OURS.TSC")));
    EXPECT_EQ("theirs 2\n|", trverr32_test::LogTexts(station_test::DriveFile('c', "LOGS/THEIRS.TSC")));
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
