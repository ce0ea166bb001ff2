// GetKeyState over the installed key source (Keys.h): bit 0 (0x0001) while the key's toggle
// state is on. The down state is left to GetAsyncKeyState (asking the source for it here would
// take its "pressed since" bit). The headless source reports no toggle.
// Safe from any thread.
#pragma once

#include "platform/win32/Keys.h"

#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3

// The state of a key; 0 for a code outside 1..254.
SHORT GetKeyState(int virtualKey);
