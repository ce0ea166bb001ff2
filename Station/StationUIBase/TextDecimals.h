// DDX_TextDecimals: dialog data exchange of a double shown with a chosen number of decimals, over
// ui::Window (platform/ui/DataExchange.h), so Qt dialogs and dialog logic without Qt share it.
// Loading shows the value formatted "%.<decimals>f"; saving reads the text back as atof does in
// the C locale: leading blanks, the longest number prefix, 0 when there is none (so "2,5" reads
// as 2). A control id the dialog lacks does nothing and writes one log line. Part of
// StationUIBase; GUI thread only.
#pragma once

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/ui/DataExchange.h"

STATIONUIBASE_LOCAL void DDX_TextDecimals(CDataExchange* pDX, int nIDC, double& value, int decimals);
