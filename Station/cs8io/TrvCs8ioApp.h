// CDLLApp: trvcs832's application object "TRVCS832.DLL", in the library's own module state. It
// starts at the library's first export call, not while the library is loaded; InitInstance logs
// "TRVCS832.DLL InitInstance \n".
#pragma once

#include "platform/mfc/Afx.h"

class CDLLApp : public CWinApp {
public:
    CDLLApp();
    BOOL InitInstance() override;
};
