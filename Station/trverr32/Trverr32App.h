// CTrverr32App: trverr32's application object. It lives in the library's own module state; its
// title "TRVERR32.DLL" is the caption of the library's standard boxes. It starts at the library's
// first export call, not while the library is loaded: it takes the profile key "TarvoTrv" and
// gives it to the calling application when that has none. When the library unloads after a
// start, it runs TRVERROR_CleanUpDLL.
#pragma once

#include "platform/mfc/Afx.h"

class CTrverr32App : public CWinApp {
public:
    CTrverr32App();
    BOOL InitInstance() override;
    int ExitInstance() override;
};
