// The hardware-information routine of the boards: shows a text to the operator in the
// hardware-status window (HWVIEW32) as message 3016 for 4 s, then hides and closes the window.
// On the calling thread, which it blocks for the 4 s (Sleep on the one clock).
#pragma once

#include "platform/win32/WinTypes.h"

namespace card7000 {

// Opens the window on first use (code 1002) and keeps its handle while it is open.
DWORD HardwareInfoWindow();
void ShowHardwareInfo(const char* text);

}  // namespace card7000
