// The service locator as the component kit calls it: the process-wide observer, logger, module
// manager and progress service that the host registers, and the log entry DllLogMsg. These are
// exported by the OmbraGlobals library (the one locator of the process).
//
// DllSet<X>(p) registers p (a null p does nothing); DllGet<X>(out) writes the registered service
// with a reference for the caller, or null when none is registered; DllRelease<X>() ends the
// registration. DllLogMsg passes level, full source path, line and text to the registered
// logger and drops the line when there is none. See the locator's own documentation for threads.
#pragma once

#include "Includes/HostItf.h"
#include "win32/WinTypes.h"

#define OMBRAGLOBALS_API __attribute__((visibility("default")))

OMBRAGLOBALS_API void DllSetObserver(IObserver* p);
OMBRAGLOBALS_API void DllGetObserver(IObserver** out);
OMBRAGLOBALS_API void DllReleaseObserver();

OMBRAGLOBALS_API void DllSetLogger(ILogger* p);
OMBRAGLOBALS_API void DllGetLogger(ILogger** out);
OMBRAGLOBALS_API void DllReleaseLogger();

OMBRAGLOBALS_API void DllSetModuleMgr(IModuleMgr* p);
OMBRAGLOBALS_API void DllGetModuleMgr(IModuleMgr** out);
OMBRAGLOBALS_API void DllReleaseModuleMgr();

OMBRAGLOBALS_API void DllSetProgressMgr(IProgress* p);
OMBRAGLOBALS_API void DllGetProgressMgr(IProgress** out);
OMBRAGLOBALS_API void DllReleaseProgressMgr();

// One log line: framework code passes level 4096 (0x1000), its full source path, the line and
// a one-line English text (8-bit text is UTF-8).
OMBRAGLOBALS_API void DllLogMsg(int level, const char* file, int line, const char* text);
OMBRAGLOBALS_API void DllLogMsg(int level, const char* file, int line, const WCHAR* text);
