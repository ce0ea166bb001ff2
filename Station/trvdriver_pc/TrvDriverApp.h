// CDLLApp: TrvDriver's application object "TRVDRIVER.DLL", in the library's own module state.
// It starts at the library's first export call, not while the library is loaded, so loading
// touches neither the log nor the data root. InitInstance keeps the profile in the registry
// under Software\TarvoTrv\TRVDRIVER.DLL (the machine classes read "Settings\IncreasePlotPower"
// there). At unload, ExitInstance runs only when the library started.
#pragma once

#include "platform/mfc/Afx.h"

class CDLLApp : public CWinApp {
public:
    CDLLApp();
    ~CDLLApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
};
