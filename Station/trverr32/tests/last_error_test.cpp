// The last-error record and its log lines.
#include <gtest/gtest.h>

#include <string>

#include "Station/trverr32/tests/Trverr32Fixture.h"

namespace {

using station_test::DriveFile;
using trverr32_test::SetLogSettings;

// Reads back the one log file these tests write to.
class LastErrorTest : public trverr32_test::Trverr32Test {
protected:
    // Returns the whole file each time, so expected texts grow with every record in a test.
    static std::string Log() { return trverr32_test::LogTexts(DriveFile('c', "LOGS/ERRORS.TSC")); }
};

// ClearError resets the error flag but keeps the code and writes no line. Storing 0 also leaves
// the flag down, yet it replaces the code and is logged, with null texts printed as "(null)".
TEST_F(LastErrorTest, StateMachine)
{
    // 40 is 0x28: 0x08 selects the error records, 0x20 lets lines without bit 0x40 through.
    SetLogSettings("C:\\LOGS\\ERRORS.TSC", "40");  // error records
    TRVERROR_SetLastDebugError(2, "x", "f", 7);
    EXPECT_EQ(1, TRVERROR_IsError());
    EXPECT_EQ(2u, TRVERROR_GetLastError());
    EXPECT_EQ("Error: 2 (x),    File: f Line: 7\n|", Log());

    TRVERROR_ClearError();
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_EQ(2u, TRVERROR_GetLastError());
    TRVERROR_ClearError();  // clearing twice changes nothing
    EXPECT_EQ(2u, TRVERROR_GetLastError());

    TRVERROR_SetLastDebugError(0, nullptr, nullptr, 0);
    EXPECT_EQ(0, TRVERROR_IsError());
    EXPECT_EQ(0u, TRVERROR_GetLastError());
    EXPECT_EQ("Error: 2 (x),    File: f Line: 7\n|Error: 0 ((null)),    File: (null) Line: 0\n|", Log());

    TRVERROR_SetLastDebugError(0x80000005u, "y", "g", 1);
    EXPECT_EQ(1, TRVERROR_IsError());
    EXPECT_EQ(0x80000005u, TRVERROR_GetLastError());
}

// With TRUE only the diagnostic line is written; with FALSE the code is stored too, which adds an
// error record. A null message drops the "Message:" part.
TEST_F(LastErrorTest, LogMessage)
{
    SetLogSettings("C:\\LOGS\\ERRORS.TSC", "44");  // diagnostics and error records
    TRVERROR_SetLastDebugError(1, "before", "f", 1);
    TRVERROR_LogMessage(TRUE, 4, 5, "m", "f", 9);  // not stored
    EXPECT_EQ(1u, TRVERROR_GetLastError());
    TRVERROR_LogMessage(FALSE, 4, 6, nullptr, "g", 10);
    EXPECT_EQ(6u, TRVERROR_GetLastError());
    EXPECT_EQ(
        "Error: 1 (before),    File: f Line: 1\n|"
        "Error: 5,Level: 4, Message: m,File: f,Line: 9|"
        "Error: 6,Level: 4, File: g,Line: 10|"
        "Error: 6 ((null)),    File: g Line: 10\n|",
        Log());
}

// SetLanguage reports success, but the language stays 0.
TEST_F(LastErrorTest, TheEmptyAndLanguageExports)
{
    TRVERROR_LogMessageEx(7);
    TRVERROR_DebugCheck(7);
    EXPECT_EQ(1, TRVERROR_SetLanguage(3));
    EXPECT_EQ(0, TRVERROR_GetLanguage());
    TRVERROR_OnIdle();
    TRVERROR_CleanUpDLL();
}

}  // namespace
