// CHwconf32App: HWCONF32's application object, in the library's own module state. Its profile
// serves the setup store when the program has no application object of its own. At load it
// takes the registry key "TarvoTrv"; at unload it runs TRVERROR_CleanUpDLL, then
// HDWSETUP_CleanUpDLL (which deletes the store object).
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/mfc/Afx.h"

class HWCONF32_LOCAL CHwconf32App : public CWinApp {
public:
    CHwconf32App();
    BOOL InitInstance() override;
    int ExitInstance() override;
};
