#include "Station/trvdriver_pc/TrvDriverApp.h"

#include "Station/StationUIBase/IdleLoop.h"
#include "Station/StationUIBase/RegistryKey.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"

namespace {

CDLLApp theApp;

bool StartLibrary() { return theApp.InitInstance() != FALSE; }

void EndLibrary() { theApp.ExitInstance(); }

// Gives the library's start its work and ends the library when it unloads.
struct LibraryLifetime {
    LibraryLifetime() { trvdriver::g_libraryStart.SetWork(&StartLibrary, &EndLibrary); }
    ~LibraryLifetime() { trvdriver::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

CDLLApp::CDLLApp() : CWinApp("TRVDRIVER.DLL") {}

CDLLApp::~CDLLApp() = default;

BOOL CDLLApp::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    TRVERROR_WriteToLOGFile("TRVDRIVER.DLL InitInstance \n");
    // The key is set already, so this changes nothing here; it keys the program's application
    // object where that has none.
    InitRegistryKey("TarvoTrv");
    return TRUE;
}

int CDLLApp::ExitInstance() { return CWinApp::ExitInstance(); }

extern "C" {

TRVDRIVER_API BOOL TRVDRIVER_PreTranslateMessage(MSG* message)
{
    TRVDRIVER_ENTER();
    return theApp.PreTranslateMessage(message);
}

TRVDRIVER_API BOOL TRVDRIVER_OnIdle()
{
    TRVDRIVER_ENTER();
    return station_ui_base::RunIdleLoop(theApp);
}

}  // extern "C"
