// CDLLApp: trven832's application object "TRVEN832.DLL", in the library's own module state. It
// starts at the library's first export call, not while the library is loaded; InitInstance logs
// "TRVEN832.DLL InitInstance \n". When the library unloads, ExitInstance deletes the setup copy.
#pragma once

#include "platform/mfc/Afx.h"

class CDLLApp : public CWinApp {
public:
    CDLLApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
};
