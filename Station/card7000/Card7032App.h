// CDLLApp: card7032's application object "CARD7032.DLL", in the library's own module state.
// It starts at the library's first use (the first call of an export), not while the library is
// loaded, so that loading touches neither the log nor the data root; InitInstance logs
// "CARD7032.DLL InitInstance \n". When the library unloads, ExitInstance deletes the board
// objects.
#pragma once

#include "platform/mfc/Afx.h"

class CDLLApp : public CWinApp {
public:
    CDLLApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
};
