// The application object whose profile the station classes use: the process's (the main
// program's) when it has one, else the one of the module that compiles these classes in.
#pragma once

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/mfc/Afx.h"

namespace station_ui_base {

STATIONUIBASE_LOCAL inline CWinApp* ProfileApplication()
{
    if (CWinApp* app = AfxGetAppModuleState()->m_pCurrentWinApp)
        return app;
    return AfxGetStaticModuleState()->m_pCurrentWinApp;
}

}  // namespace station_ui_base
