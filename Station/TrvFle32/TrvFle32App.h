// CDLLApp: TrvFle32's application object "TRVFILE.DLL", in the library's own module state. It
// starts at the library's first export call, not while the library is loaded, so loading
// touches neither the log nor the data root: InitInstance keeps the profile in the registry
// under Software\TarvoTrv\TRVFILE.DLL and logs "TrvFle32.dll initialized\n". At unload,
// ExitInstance runs only when the library started: it deletes every file object still open
// (each closes its file) and logs "TRVFILE.DLL leaved\n".
#pragma once

#include "platform/mfc/Afx.h"

class CDLLApp : public CWinApp {
public:
    CDLLApp();
    ~CDLLApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
};
