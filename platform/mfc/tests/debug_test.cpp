/*
 * Checks that formatted trace text reaches the debug log, and that a failed assertion ends the
 * process after naming its source file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/mfc/AfxDebug.h"
#include "platform/win32/DataRoot.h"

namespace {

std::string DebugLog()
{
    std::ifstream in(win32::DataFolder("logs") / "debug.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AfxTrace, FormatsIntoTheDebugOutput)
{
    LONG value = -7;
    AfxTrace("value=%ld name=%s\n", value, "x");
    EXPECT_NE(DebugLog().find("value=-7 name=x\n"), std::string::npos) << DebugLog();
}

TEST(AfxAssert, AFailedAssertionNamesItsLineAndAborts)
{
    // The death check runs the statement in a child process and matches its error output as a
    // regular expression, hence the escaped parentheses.
    EXPECT_DEATH(AfxAssertFailedLine("Source.cpp", 42), "Source.cpp\\(42\\)");
#ifndef NDEBUG
    EXPECT_DEATH(ASSERT(1 == 2), "debug_test.cpp");
#endif
    int evaluated = 0;
    VERIFY(++evaluated == 1);  // evaluated in every build
    EXPECT_EQ(evaluated, 1);
}

}  // namespace
