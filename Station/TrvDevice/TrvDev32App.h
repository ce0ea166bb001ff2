// CDLLApp: TrvDev32's application object "TRVDEV32.DLL". It starts at the library's first
// export call, not while the library is loaded, so loading touches neither the log nor the data
// root. The facade has no module state of its own to switch: its start runs under the caller's,
// so InitRegistryKey gives the calling program's application object its key. At unload,
// ExitInstance runs only when the library started.
#pragma once

#include "platform/mfc/Afx.h"

class CDLLApp : public CWinApp {
public:
    CDLLApp();
    ~CDLLApp() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
};
