// The debugger output. With no debugger to show it, OutputDebugString appends the text to
// logs/debug.log under the data root (DataRoot.h), UTF-8 without a BOM: the text as given,
// plus a line feed when it does not end with one, so each call is one or more whole lines.
// A text that is not valid UTF-8 is taken as Windows-1252 and converted. One call is one
// append, so lines of several threads or processes never interleave. Safe from any thread.
#pragma once

#include "platform/win32/WinTypes.h"

// A null or empty text writes nothing.
void OutputDebugString(LPCSTR text);
inline void OutputDebugStringA(LPCSTR text) { OutputDebugString(text); }
