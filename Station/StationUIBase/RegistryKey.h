// The registry-key helpers every station library compiles in: they give the calling
// application's application object its profile key ("TarvoTrv") once, or take it away. Each
// runs under the calling application's module state and uses the process's application object,
// else the module's own (see INIData.h). Call from the user-interface thread.
#pragma once

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/mfc/Afx.h"

// 1 when the platform keeps profiles in the registry; always so here.
STATIONUIBASE_LOCAL int IsRegistryProfilePlatform();

// Sets the application's registry key to `key` when it has none yet; a null or empty key drops
// the key instead, so the profile returns to the INI file.
STATIONUIBASE_LOCAL void InitRegistryKey(LPCTSTR key);

// The same routine under the name the station programs use.
STATIONUIBASE_LOCAL inline void SetProfileRegistryKey(LPCTSTR key) { InitRegistryKey(key); }

// Sets the application's registry key (SetRegistryKey, which also makes the application's name
// its profile name) only when it has no registry key yet. Nothing for a null application.
STATIONUIBASE_LOCAL void SetRegistryKeyOnce(CWinApp* app, LPCTSTR key);

// Frees and clears the application's registry key; profile calls then use the INI file named by
// the profile name. Nothing for a null application.
STATIONUIBASE_LOCAL void DropRegistryKey(CWinApp* app);
