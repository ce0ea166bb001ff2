// Diagnostic macros of the class library: TRACE writes a formatted line to the debugger output
// (the log of the data root) in debug builds; ASSERT reports the failing source line and aborts
// in debug builds; VERIFY evaluates its expression in every build and asserts it in debug builds.
// In release builds (NDEBUG) TRACE and ASSERT compile to nothing. Safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

// Formats with the platform formatter and writes the text to the debugger output.
void AfxTrace(LPCSTR lpszFormat, ...);
// Reports a failed assertion (file and line) to the debugger output and to stderr, then aborts.
[[noreturn]] void AfxAssertFailedLine(LPCSTR lpszFileName, int nLine);

#ifndef NDEBUG
#define TRACE ::AfxTrace
#define ASSERT(f) ((f) ? (void)0 : ::AfxAssertFailedLine(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(pOb) ((pOb) != nullptr ? (pOb)->AssertValid() : ::AfxAssertFailedLine(__FILE__, __LINE__))
#else
#define TRACE(...) ((void)0)
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(pOb) ((void)0)
#endif

#define TRACE0(sz) TRACE("%s", sz)
#define TRACE1(sz, p1) TRACE(sz, p1)
#define TRACE2(sz, p1, p2) TRACE(sz, p1, p2)
#define TRACE3(sz, p1, p2, p3) TRACE(sz, p1, p2, p3)
