/*
 * Turns trace calls and failed assertions into text for the debugger output; the assertion path
 * also writes to stderr and never returns.
 */
#include "platform/mfc/AfxDebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/DebugOutput.h"
#include "platform/win32/Format.h"

void AfxTrace(LPCSTR lpszFormat, ...)
{
    if (!lpszFormat)
        return;
    va_list args;
    va_start(args, lpszFormat);
    std::string text = win32::FormatV(lpszFormat, args);
    // The text is complete here, so the argument list can end before the output call.
    va_end(args);
    OutputDebugString(text.c_str());
}

void AfxAssertFailedLine(LPCSTR lpszFileName, int nLine)
{
    std::string text = win32::Format("Assertion failed: %s(%d)\n", lpszFileName ? lpszFileName : "?", nLine);
    OutputDebugString(text.c_str());
    std::fputs(text.c_str(), stderr);
    std::abort();
}
