// CSplash32App: SPLASH32's application object, in the library's own module state. It starts
// at the first export call (the one library start of StationUIBase) and registers the library's
// bitmaps (405, the default picture) and strings (1, the rights notice; 2, the notice line with
// a year) under the library's module handle.
#pragma once

#include "Station/StationUIBase/LibraryStart.h"
#include "platform/mfc/Afx.h"

class CSplash32App : public CWinApp {
public:
    CSplash32App();
    BOOL InitInstance() override;
    int ExitInstance() override;
};

namespace splash32 {

extern station_ui_base::LibraryStart g_libraryStart;
CSplash32App& App();

}  // namespace splash32

#define SPLASH32_ENTER() STATION_LIBRARY_ENTER(splash32::g_libraryStart)
