// CHwconf32App: HWCONF32's application object, in the library's own module state. Its profile
// serves the setup store when the program has no application object of its own. It starts at
// the library's first export call, not while the library is loaded, and takes the registry key
// "TarvoTrv"; when the library unloads after a start, it runs TRVERROR_CleanUpDLL, then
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
