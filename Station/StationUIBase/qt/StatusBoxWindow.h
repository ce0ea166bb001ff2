// The status box of the hardware-status calls (HDWGUI_ShowStatusBox, platform/hwview): a small
// frameless window in the middle of the screen that shows the text of one message of the
// shared message table (TRVERROR_GetMessage) until it is hidden. InstallStatusBoxWindow puts
// it in place; the other hardware-status calls go on to the handler that was there before.
// Part of StationUIBaseQt; GUI thread only.
#pragma once

#include "Station/StationUIBase/StationUIBaseExport.h"

class QWidget;

// Installs the status box (once; later calls do nothing).
STATIONUIBASE_LOCAL void InstallStatusBoxWindow();
// The status box while it is shown; null otherwise (for tests).
STATIONUIBASE_LOCAL QWidget* StatusBoxWindow();
