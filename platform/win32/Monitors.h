// The display monitors and the display's colour profile, as the settings store finds them at
// start. No display is attached to the process, so the monitors come from a provider that tests
// install; with none installed the whole screen (GetSystemMetrics' size, Display.h) is the one
// monitor, as on a system without multi-monitor support. The colour profile is
// "<system directory>\color\Monitor.icm" when that file exists. Safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/WinTypes.h"

using MonitorProvider = std::function<std::vector<RECT>()>;

// Installs `provider` as the source of the monitor rectangles; an empty one removes it.
void SetMonitorProvider(MonitorProvider provider);
// The rectangles of the display monitors, the primary one first.
std::vector<RECT> EnumDisplayMonitorRects();
// The path of the display's colour profile, or an empty text when the system has none.
std::string GetDisplayColorProfile();
