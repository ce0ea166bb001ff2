// DDX_INIData: dialog data exchange between a control and a profile entry (CINIData), over
// ui::Window (platform/ui/DataExchange.h). A control whose class name is "BUTTON" (upper-cased;
// check boxes, radio buttons) exchanges its check state: loading sets the entry's double value
// truncated to a whole number, saving stores the state (0, 1 or 2) as a word. Any other control
// exchanges its text: loading shows the value as it is, or, with a format, the value as a double
// formatted with it ("%.2lf"); saving stores the text. Nothing is validated: a value that does
// not parse loads as 0. A control id the dialog lacks does nothing and writes one log line.
// Part of StationUIBase; GUI thread only.
#pragma once

#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/ui/DataExchange.h"

STATIONUIBASE_LOCAL void DDX_INIData(CDataExchange* pDX, int nIDC, CINIData& data, LPCTSTR format = nullptr);
