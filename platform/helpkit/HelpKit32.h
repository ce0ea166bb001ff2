// HelpKit32: the maker's helper library of window, path and text routines that the station
// libraries and programs link. This stand-in holds the calls the system uses so far; later
// users add theirs here. Every call is stateless apart from the module-folder override for
// tests, and safe from any thread.
#pragma once

#include <functional>

#include "platform/win32/WinTypes.h"

#define HELPKIT32_API __attribute__((visibility("default")))

extern "C" {

// The number at the start of the text as a double, in the C locale whatever the process's
// locale: leading blanks and tabs are skipped, then an optional sign, digits with an optional
// point and an optional exponent. 0 when the text does not start with a number (or is null);
// a number beyond the double range gives +-HUGE_VAL, one below it 0.
HELPKIT32_API double HELPER_atof(LPCSTR text);

// Non-zero when the directory exists (a Windows path: drive letters are the data root's drive
// folders). 0 for a file, a missing path, a path that does not convert, or null.
HELPKIT32_API BOOL HELPER_IsPathAvailable(LPCSTR directory);

// Non-zero when the directory exists and cannot take new files: none of its write permission
// bits is set (the same answer for root as for an operator), or it lies on a file system
// mounted read-only. 0 for a writable or missing directory, a file, or null. PathReadOnly.cpp.
HELPKIT32_API BOOL HELPER_IsPathReadOnly(LPCSTR directory);

// Non-zero when the name is an existing file (not a folder). PathReadOnly.cpp.
HELPKIT32_API BOOL HELPER_IsFileAvailable(LPCSTR fileName);

// Resamples a curve of sourceCount points to targetCount points: target[j] is the source at
// x = j * (sourceCount - 1) / (targetCount - 1), linear between its two neighbours, plus 0.5
// and truncated, then clamped to minimum ... maximum. One target point takes source[0]; one
// source point fills the target with it. A count below 1 or a null pointer does nothing.
// LinearInterpolation.cpp.
HELPKIT32_API void HELPER_LinearInterpolation(const WORD* source, int sourceCount, WORD* target, int targetCount,
                                              int minimum, int maximum);

// The folder of the module's file, ending in a backslash, cut to length - 1 characters and a
// NUL. A module is named by any address inside it, as an HMODULE is on Windows (the address of
// one of its functions or statics); null names the program. Returns 0 (and an empty buffer when
// there is one) when the module is unknown or the folder does not fit.
HELPKIT32_API BOOL HELPER_GetModulePath(HMODULE module, LPSTR buffer, int length);

// Handles the calling thread's pending messages once (translate and dispatch each; a quit is
// left for the thread's own loop) and returns. The long waits of the machine layers call it in
// every pass, so that the application stays responsive and an operator's abort arrives.
// CheckForMessage.cpp.
HELPKIT32_API void HELPER_CheckForMessage();

// Window helpers over ui::Window (WindowHelpers.cpp).
// The first top-level window of the data root (this program's or another's) whose title holds
// `title` (flag 1) or equals it (flag 0), case-sensitively; null when there is none.
HELPKIT32_API HWND HELPER_FindWindow(LPCSTR title, int flag);
// The folder dialog, starting at `start`: non-zero with the chosen folder (Windows form, cut to
// length - 1 characters and a NUL) in the buffer; 0 when none was chosen, the folder does not
// fit, or no folder dialog exists (headless). The help file is not used.
HELPKIT32_API BOOL HELPER_GetPathDialog(HWND owner, LPSTR buffer, int length, LPCSTR start, LPCSTR helpFile);
// Enables or disables every child control of the window; nothing for a null or stale handle.
HELPKIT32_API void HELPER_EnableAllChildWindows(HWND window, BOOL enable);
// Centres the window on its parent (on the screen without one).
HELPKIT32_API void HELPER_CenterWindow(HWND window);

}  // extern "C"

namespace helpkit {

// For tests: makes HELPER_GetModulePath answer `folder` (a Windows or host path, a backslash
// is appended when missing) for every module; null or empty returns to the real folders.
HELPKIT32_API void SetModuleFolderForTests(LPCSTR folder);

// For tests: a callback that HELPER_CheckForMessage runs inside every call, after the messages
// (null: none). Tests abort a wait with it or change the simulated machine while a wait runs.
using CheckForMessageHook = std::function<void()>;
HELPKIT32_API void SetCheckForMessageHookForTests(CheckForMessageHook hook);

}  // namespace helpkit
